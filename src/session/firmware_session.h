// The conversation with the firmware applet during one secure display session.
#pragma once

#include "session/message.h"
#include "session/requests.h"
#include "session/window_response.h"
#include "session/zeb_session.h"

#include <optional>

namespace kiv {

struct EstablishParams {
    uint32_t appletInstanceId = 0;
    const KivProps* props = nullptr;
    ZebSession* applet = nullptr; ///< borrowed; it must outlive the firmware session's `CloseSession`
};

/// Nothing throws, and every buffer that held a message is wiped before it is freed.
///
/// Beyond the statuses that its comment names, each request may answer `KIV_E_MEMORY`; `KIV_E_INVALID_PARAMS`, with
/// nothing sent, when it would pass `kMostMessageBytes`; a status of `MapZebError` or of the framing;
/// `KIV_E_INSUFFICIENT_BUFFER_SIZE` for a framed exchange that brought no bytes; `KIV_E_INTERNAL_SERVICE_ERROR` for
/// one that claims more than was offered; and `KIV_E_INVALID_SESSION` when the session is not established.
class KesKivSession {
public:
    KesKivSession();
    KesKivSession(const KesKivSession&) = delete;
    KesKivSession& operator=(const KesKivSession&) = delete;
    /// Does not give the applet session's reference back; `CloseSession` does.
    ~KesKivSession();

    /// Takes a reference to the applet session; `KIV_E_INTERNAL_SERVICE_ERROR` when that is not alive.
    /// A null `params` is a success that sets nothing up.
    KivResultType EstablishSession(const EstablishParams* params);
    /// Safe in any state; `KIV_E_INTERNAL_SERVICE_ERROR` when no reference could be given back.
    KivResultType CloseSession();

    /// Has the applet render `image`, which its logo follows in memory. `response` is all zero after a failure, and
    /// after an answer too long for its room, which succeeds with no image.
    KivResultType SendKivStdWindowRequest(const KivStdImage* image, WindowResponse& response);

    /// The same for an extended description, or for the piece of it that `contextHandle` names. `recordLength` is
    /// its `DescriptionLength`. A data block with a length and no bytes gives `KIV_E_INVALID_PARAMS`.
    KivResultType SendKivStdWindowRequestEx(uint32_t imageType, uint32_t flags, const KivStdImageEx* record,
                                            uint32_t recordLength, WindowResponse& response, uint32_t sessionHandle,
                                            KivContextHandle contextHandle);

    /// Receives the encrypted image straight into `destination`, which may be uninitialised and needs room for
    /// `imageSize` + `GetResponseOverhead()` bytes. A chunk that fails or comes short gives `KIV_E_FAILURE`.
    KivResultType GetImageFromFw(uint32_t imageHandle, uint32_t imageSize, MutableBytes destination);

    /// Sends clicks, as points of the image or as keys of independent buttons; more than `kMostInputItems` give
    /// `KIV_E_CLICK_INPUT_COUNT_MAX`. The last two arguments are null when no answer is wanted.
    ///
    /// `*responseLength` gives the capacity, past which nothing is written, and receives the answer's length. An
    /// answer that does not fit gives `KIV_E_INSUFFICIENT_BUFFER_SIZE`, with the length needed where the peer told
    /// it. After any other failed exchange `response` holds the bytes as they came, and the length is unchanged.
    KivResultType SubmitClickInput(uint32_t imageType, std::span<const KivImagePosition> points, SubCommand subCommand,
                                   uint32_t* responseLength, uint8_t* response);
    KivResultType SubmitClickInput(uint32_t imageType, Bytes buttonKeys, SubCommand subCommand,
                                   uint32_t* responseLength, uint8_t* response);

    /// Reads at most `length` units of `text`, which may be null only when that is 0 (`KIV_E_INVALID_PARAMS`).
    /// More than `kMostInputItems` give `KIV_E_CAPTCHA_INPUT_LENGTH_MAX`.
    KivResultType SubmitCaptchaString(uint32_t length, const wchar_t* text);

    /// Cancels the applet's image; `appParam` is only traced.
    KivResultType KivCancel(uint32_t appParam);

    /// Exchanges a message of the application's own. `out` and `outLength` are optional and work as in
    /// `KivOQA::ProcessResponse`. `*appletStatus` receives the framing's last error when that refused the response,
    /// else 0. In the direct mode the caller's buffers are handed on as they are, whatever their size.
    static KivResultType SendRecv(ZebSession* applet, KivContextHandle contextHandle, KivDataType dataType,
                                  uint32_t inLength, const uint8_t* in, uint32_t* outLength, uint8_t* out,
                                  int32_t* appletStatus, int32_t commandId);

    /// Both are 0 when the session is not established.
    uint32_t GetResponseOverhead() const { return framing_ ? framing_->GetResponseOverhead() : 0; }
    int32_t GetOqaLastError() const { return framing_ ? framing_->GetLastError() : 0; }

private:
    struct Answer;

    /// The exchange through which all of the library's own requests go. The payload stays where it was received.
    KivResultType ZebSendRecv(KivOQA& framing, Bytes request, MutableBytes response, Answer& answer);

    /// Composes `request` in `message` and exchanges it, offering room for `expectedPayload` bytes.
    template <class Request>
    KivResultType Send(Message& message, const Envelope& envelope, const Request& request, uint32_t expectedPayload,
                       Answer& answer);
    template <class Request>
    KivResultType SendWindowRequest(const trace::Scope& scope, const Envelope& envelope, const Request& request,
                                    uint32_t capacity, WindowResponse& response);
    template <class Request>
    KivResultType SendUnanswered(const trace::Scope& scope, const Request& request);

    bool ReceiveChunk(KivOQA& framing, MutableBytes request, uint32_t length, MutableBytes place);
    KivResultType SubmitClicks(uint32_t imageType, const ClickRequest& clicks, uint32_t* responseLength,
                               uint8_t* response);

    // Both are set from a successful `EstablishSession` to `CloseSession`.
    std::optional<KivOQA> framing_;
    ZebSession* applet_ = nullptr;
};

} // namespace kiv
