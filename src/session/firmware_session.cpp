// The library's own requests to the firmware applet.
#include "session/firmware_session.h"

#include "session/description_trace.h"

namespace kiv {
namespace {

using trace::Fn;
using trace::Msg;
using trace::Scope;
namespace ev = trace::ev;

uint32_t WindowCapacity(bool hasKeypad)
{
    return hasKeypad ? kPinPadResponseBytes : kWindowResponseBytes;
}

KivResultType ExitWindowRequest(const Scope& scope, const WindowResponse& response, KivResultType status)
{
    scope.Exit(ev::WindowRequestExit, response.subCommand, response.windowType, response.imageSize, status);
    return status;
}

} // namespace

struct KesKivSession::Answer {
    Bytes payload;
    size_t receivedLength = 0; ///< with the trailer
    uint32_t neededLength = 0; ///< of a payload that found no room, where the peer told it
};

KesKivSession::KesKivSession()
{
    const trace::PlainScope scope(Fn::KesKivSession_Constructor);
}

KesKivSession::~KesKivSession()
{
    const trace::PlainScope scope(Fn::KesKivSession_Destructor);
}

KivResultType KesKivSession::EstablishSession(const EstablishParams* params)
{
    const Scope scope(Fn::KesKivSession_EstablishSession);
    if (const KivProps* props = params ? params->props : nullptr)
        scope.Enter(ev::WindowPropsEnter, props->WindowHandle, props->WindowBackgroundColor, props->AppletInstanceId);
    else
        scope.EnterNull(trace::kNullPointerPassed);
    if (!params)
        return scope.Exit(KIV_S_SUCCESS);

    const ZebResult result = params->applet ? params->applet->AddRef() : kZebNoSession;
    scope.Note(ev::AppletReferenceTaken, Msg::CreateSession, result);
    if (result != kZebSuccess && result != kZebSessionExists)
        return scope.Exit(KIV_E_INTERNAL_SERVICE_ERROR);
    applet_ = params->applet;
    framing_.emplace(applet_->commsFlags());
    return scope.Exit(KIV_S_SUCCESS);
}

KivResultType KesKivSession::CloseSession()
{
    const Scope scope(Fn::KesKivSession_CloseSession, ev::PlainEnter);
    framing_.reset();
    ZebSession* applet = std::exchange(applet_, nullptr);
    return scope.Exit(applet && applet->Release() == kZebSuccess ? KIV_S_SUCCESS : KIV_E_INTERNAL_SERVICE_ERROR);
}

KivResultType KesKivSession::ZebSendRecv(KivOQA& framing, Bytes request, MutableBytes response, Answer& answer)
{
    const Scope scope(Fn::KesKivSession_ZebSendRecv, ev::ZebSendRecvEnter, &framing, request.size(), request.data(),
                      response.size(), response.data(), &answer.receivedLength, &answer.payload);
    ZebDataBuffer buffer = ZebDataBuffer::For(request, response);
    const ZebResult result = applet_->SendAndRecv(&buffer, KIV_ZEB_COMMAND_ID);
    scope.Note(ev::ExchangeReturned, Msg::ZebSendAndReceiveDataReturned, result);
    const bool exceedsOffer = buffer.receiveLength > response.size();

    if (result != kZebSuccess) {
        scope.Note(ev::ExchangeFailed, Msg::HandleZebError);
        if (result == kZebInsufficientBuffer && exceedsOffer)
            answer.neededLength = buffer.receiveLength - framing.GetResponseOverhead();
        return scope.Exit(MapExchangeError(result));
    }
    if (buffer.ReceivedNothing() && framing.IsDirectMode() && !exceedsOffer)
        return scope.Exit(KIV_S_SUCCESS);
    if (buffer.ReceivedNothing() || exceedsOffer) {
        scope.Note(ev::ExchangeEmpty, Msg::ReturnedBufferIsInvalid);
        return scope.Exit(exceedsOffer ? KIV_E_INTERNAL_SERVICE_ERROR : KIV_E_INSUFFICIENT_BUFFER_SIZE);
    }

    scope.Note(ev::ExchangeProcessing, Msg::CallingOqaProcessResp);
    answer.receivedLength = buffer.receiveLength;
    return scope.Exit(framing.FindPayload(response.first(answer.receivedLength), answer.payload));
}

template <class Request>
KivResultType KesKivSession::Send(Message& message, const Envelope& envelope, const Request& request,
                                  uint32_t expectedPayload, Answer& answer)
{
    if (!framing_)
        return KIV_E_INVALID_SESSION;
    KivOQA& framing = *framing_;
    if (const KivResultType status = message.Compose(framing, envelope, request))
        return status;
    if (const KivResultType status = message.OfferResponse(framing, expectedPayload))
        return status;
    return ZebSendRecv(framing, message.request(), message.response(), answer);
}

template <class Request>
KivResultType KesKivSession::SendWindowRequest(const Scope& scope, const Envelope& envelope, const Request& request,
                                               uint32_t capacity, WindowResponse& response)
{
    Message message(scope);
    Answer answer;
    if (const KivResultType status = Send(message, envelope, request, capacity, answer))
        return status;
    // An answer longer than its room is not read, so the caller finds no image in it.
    if (answer.payload.size() <= capacity)
        response = ParseWindowResponse(answer.payload);
    return KIV_S_SUCCESS;
}

template <class Request>
KivResultType KesKivSession::SendUnanswered(const Scope& scope, const Request& request)
{
    Message message(scope);
    Answer answer;
    return Send(message, {kInputDataType}, request, 0, answer);
}

KivResultType KesKivSession::SendKivStdWindowRequest(const KivStdImage* image, WindowResponse& response)
{
    const Scope scope(Fn::KesKivSession_SendKivStdWindowRequest);
    response = {};
    if (!image) {
        scope.EnterNull(trace::kNullPointerPassed);
        return ExitWindowRequest(scope, response, KIV_E_INVALID_PARAMS);
    }
    trace::EnterWithDescription(scope, ev::WindowRequestEnter, std::tuple(), *image);

    const KivResultType status = SendWindowRequest(scope, {kImageDataType}, StdWindowRequest{*image},
                                                   WindowCapacity(image->KivImageType == KIV_IMAGE_PINPAD), response);
    return ExitWindowRequest(scope, response, status);
}

KivResultType KesKivSession::SendKivStdWindowRequestEx(uint32_t imageType, uint32_t flags, const KivStdImageEx* record,
                                                       uint32_t recordLength, WindowResponse& response,
                                                       uint32_t sessionHandle, KivContextHandle contextHandle)
{
    const Scope scope(Fn::KesKivSession_SendKivStdWindowRequestEx);
    response = {};
    if (!record) {
        scope.EnterNull(trace::kPointerPassedIsNull);
        return ExitWindowRequest(scope, response, KIV_E_INTERNAL_SERVICE_ERROR);
    }
    trace::EnterWithExtendedDescription(scope, sessionHandle, imageType, *record, recordLength);

    const ExtendedWindowRequest request{imageType, flags, *record, recordLength, sessionHandle, contextHandle};
    if (!request.IsComplete())
        return ExitWindowRequest(scope, response, KIV_E_INVALID_PARAMS);
    const Envelope envelope{
        .dataType = flags & KIV_FLAG_INDEPENDENT_BUTTONS ? kIndependentButtonDataType : kImageDataType,
        .contextHandle = contextHandle,
        .statesPayloadLength = false,
    };
    const bool hasKeypad =
        (imageType == KIV_IMAGE_PINPAD || imageType == KIV_IMAGE_CUSTOM) && contextHandle != kPadFrameContext;
    const KivResultType status = SendWindowRequest(scope, envelope, request, WindowCapacity(hasKeypad), response);
    return ExitWindowRequest(scope, response, status);
}

KivResultType KesKivSession::GetImageFromFw(uint32_t imageHandle, uint32_t imageSize, MutableBytes destination)
{
    const Scope scope(Fn::KesKivSession_GetImageFromFw, ev::GetImageFromFwEnter, imageHandle, imageSize,
                      destination.data());
    if (!framing_)
        return scope.Exit(KIV_E_INVALID_SESSION);
    KivOQA& framing = *framing_;
    if (destination.size() < uint64_t{imageSize} + framing.GetResponseOverhead())
        return scope.Exit(KIV_E_INVALID_PARAMS);
    scope.Note(ev::ChunkCount, Msg::NumberOfChunks, (uint64_t{imageSize} + kImageChunkBytes - 1) / kImageChunkBytes);

    // Every chunk but the last is asked for with the same request; the applet keeps the place.
    Message message(scope);
    ChunkRequest request{imageHandle, 0};
    for (uint32_t offset = 0; offset < imageSize; offset += request.chunkLength) {
        if (const uint32_t length = std::min(imageSize - offset, kImageChunkBytes); length != request.chunkLength) {
            request.chunkLength = length;
            if (const KivResultType status = message.Compose(framing, {kImageDataType}, request))
                return scope.Exit(status);
        }
        if (!ReceiveChunk(framing, message.request(), request.chunkLength, destination.subspan(offset))) {
            scope.Note(ev::ChunkFailed, Msg::KesKivSessionZebSendReceiveFailed);
            return scope.Exit(KIV_E_FAILURE);
        }
        scope.Note(ev::ChunkFetched, Msg::ZEBSendRecvSuccessful);
    }
    return scope.Exit(KIV_S_SUCCESS);
}

bool KesKivSession::ReceiveChunk(KivOQA& framing, MutableBytes request, uint32_t length, MutableBytes place)
{
    // The trailer lands right behind the chunk, where the next chunk overwrites it.
    const MutableBytes response = place.first(length + framing.GetResponseOverhead());
    framing.SetResponseLength(request, static_cast<uint16_t>(response.size()));
    framing.BuildResponseTrailer(response, static_cast<uint16_t>(length));

    Answer answer;
    return ZebSendRecv(framing, request, response, answer) == KIV_S_SUCCESS &&
           answer.receivedLength == response.size() && answer.payload.size() >= length;
}

KivResultType KesKivSession::SubmitClickInput(uint32_t imageType, std::span<const KivImagePosition> points,
                                              SubCommand subCommand, uint32_t* responseLength, uint8_t* response)
{
    return SubmitClicks(imageType, {subCommand, points, {}}, responseLength, response);
}

KivResultType KesKivSession::SubmitClickInput(uint32_t imageType, Bytes buttonKeys, SubCommand subCommand,
                                              uint32_t* responseLength, uint8_t* response)
{
    return SubmitClicks(imageType, {subCommand, {}, buttonKeys}, responseLength, response);
}

KivResultType KesKivSession::SubmitClicks(uint32_t imageType, const ClickRequest& clicks, uint32_t* responseLength,
                                          uint8_t* response)
{
    const Scope scope(Fn::KesKivSession_SubmitClickInput, ev::SubmitClickInputEnter, imageType);
    if (clicks.Count() > kMostInputItems)
        return scope.Exit(KIV_E_CLICK_INPUT_COUNT_MAX);

    const uint32_t capacity = responseLength ? *responseLength : 0;
    Message message(scope);
    Answer answer;
    KivResultType status = Send(message, {kInputDataType}, clicks, capacity, answer);
    if (!responseLength)
        return scope.Exit(status);

    if (response && answer.payload.size() > capacity) {
        status = KIV_E_INSUFFICIENT_BUFFER_SIZE;
        answer.neededLength = static_cast<uint32_t>(answer.payload.size());
    }
    if (status == KIV_E_INSUFFICIENT_BUFFER_SIZE) {
        if (answer.neededLength != 0)
            *responseLength = answer.neededLength;
    } else if (response) {
        // An applet may explain its refusal in the response, so that is handed on too.
        const Bytes given = status == KIV_S_SUCCESS ? answer.payload : message.response();
        std::copy_n(given.begin(), std::min<size_t>(given.size(), capacity), response);
        if (status == KIV_S_SUCCESS)
            *responseLength = static_cast<uint32_t>(given.size());
    }
    return scope.Exit(status);
}

KivResultType KesKivSession::SubmitCaptchaString(uint32_t length, const wchar_t* text)
{
    const Scope scope(Fn::KesKivSession_SubmitCaptchaString, ev::PlainEnter);
    if (!text && length != 0)
        return scope.Exit(KIV_E_INVALID_PARAMS);
    if (length > kMostInputItems)
        return scope.Exit(KIV_E_CAPTCHA_INPUT_LENGTH_MAX);
    return scope.Exit(SendUnanswered(scope, CaptchaRequest{{text, length}}));
}

KivResultType KesKivSession::KivCancel(uint32_t appParam)
{
    const Scope scope(Fn::KesKivSession_KivCancel, ev::CancelEnter, appParam);
    return scope.Exit(SendUnanswered(scope, CancelRequest{}));
}

} // namespace kiv
