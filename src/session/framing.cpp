// The framing of applet messages.
#include "session/framing.h"

#include "trace/trace.h"

#include <cstring>

namespace kiv {
namespace {

using trace::Fn;
using trace::Msg;
namespace ev = trace::ev;

// Puts the header on applet requests, and checks and removes the trailer of applet responses. A
// caller builds a request first, then patches in the response length once that buffer is sized. On
// the way back `ProcessResponse` goes through `FindPayload` to `ValidateRespAndFlipToHBO`, which
// leave their verdict on the latest response in `lastError_`. In the direct mode the same calls
// pass the bytes through unframed.
constexpr uint32_t kProtocolVersion = 0x00010000;
constexpr uint16_t kRequestType = 100;
constexpr uint16_t kResponseType = 101;
// A length field does not count the version, the type and itself.
constexpr size_t kUncountedBytes = 8;

// 4 + 2 + 2 + 4 + 2 + 2 + 2 bytes. The spare byte lies behind the payload, so it counts in the
// overhead of 19 but not here.
constexpr size_t kHeaderBytes = 18;
constexpr size_t kSpareBytes = 1;
constexpr size_t kResponseLengthOffset = 14;
constexpr size_t kPayloadLengthBytes = 2;

#pragma pack(push, 1)
// Copied over the received bytes as a whole, so it has to match them exactly: unpacked, it would
// be padded from 14 to 16 bytes.
struct Trailer {
    uint32_t version;
    uint16_t messageType;
    uint16_t length;
    uint32_t appletStatus;
    uint16_t payloadLength;
};
#pragma pack(pop)
constexpr size_t kTrailerBytes = 14;
static_assert(sizeof(Trailer) == kTrailerBytes);

constexpr size_t kTrailerFirstResponseBytes = 15;
constexpr size_t kToleratedOverlap = 1;

enum AppletStatus : uint32_t {
    kAppletSuccess = 0,
    kAppletOutOfMemory = 12,
    kAppletInvalidInput = 13,
    kAppletNotImplemented = 14,
    kAppletProtocolError = 301,
};

// The three fields with which both a header and a trailer begin.
ByteWriter BeginRecord(MutableBytes record, uint16_t messageType, size_t messageBytes)
{
    ByteWriter out(record);
    // A 10-byte payload makes a request of 29 bytes, whose field holds 21.
    out.U32(kProtocolVersion).U16(messageType).U16(static_cast<uint16_t>(messageBytes - kUncountedBytes));
    return out;
}

// Finds the trailer and converts it in place; false when the response is too short to have one.
bool FlipTrailer(MutableBytes response, Trailer& trailer)
{
    if (response.size() < kTrailerBytes)
        return false;
    const MutableBytes place =
        response.size() == kTrailerFirstResponseBytes ? response.first(kTrailerBytes) : response.last(kTrailerBytes);

    // All fields are read before the copy below overwrites them. Afterwards the buffer is in host
    // order, so a response can be checked just once: on a little-endian host a second pass would
    // read the version 0x00010000 as 0x00000100.
    ByteReader in(place);
    uint32_t version = 0;
    uint16_t messageType = 0;
    uint16_t length = 0;
    uint32_t appletStatus = 0;
    uint16_t payloadLength = 0;
    if (!in.Read(version) || !in.Read(messageType) || !in.Read(length) || !in.Read(appletStatus) ||
        !in.Read(payloadLength))
        return false;
    trailer = {version, messageType, length, appletStatus, payloadLength};
    std::memcpy(place.data(), &trailer, sizeof trailer);
    return true;
}

} // namespace

uint32_t KivOQA::GetRequestOverhead() const
{
    return IsDirectMode() ? 0 : kHeaderBytes + kSpareBytes;
}

uint32_t KivOQA::GetResponseOverhead() const
{
    return IsDirectMode() ? 0 : kTrailerBytes;
}

MutableBytes KivOQA::GetRequestPayload(MutableBytes request) const
{
    // Of a 29-byte request this is bytes 18 to 27. A request shorter than the overhead would make
    // the subtraction wrap.
    return IsDirectMode() ? request : request.subspan(kHeaderBytes, request.size() - GetRequestOverhead());
}

bool KivOQA::BuildRequest(MutableBytes request, KivDataType dataType, KivContextHandle contextHandle,
                          uint16_t payloadLength, Bytes payload) const
{
    // The payload goes first, so that a refusal leaves the header unwritten too. `Message` passes
    // none and fills the place itself afterwards.
    if (!ByteWriter(GetRequestPayload(request)).Put(payload).Ok())
        return false;
    if (!IsDirectMode()) {
        // This stops at byte 14. The response length there is skipped, for `SetResponseLength` to
        // fill, and the payload length goes into bytes 16 and 17.
        BeginRecord(request, kRequestType, request.size()).U32(contextHandle).U16(dataType);
        ByteWriter(request.first(kHeaderBytes).last(kPayloadLengthBytes)).U16(payloadLength);
    }
    return true;
}

void KivOQA::SetResponseLength(MutableBytes request, uint16_t responseLength) const
{
    if (!IsDirectMode())
        ByteWriter(request.subspan(kResponseLengthOffset)).U16(responseLength);
}

void KivOQA::BuildResponseTrailer(MutableBytes response, uint16_t payloadLength) const
{
    if (IsDirectMode())
        return;
    BeginRecord(response.last(kTrailerBytes), kResponseType, response.size());
    ByteWriter(response.last(kPayloadLengthBytes)).U16(payloadLength);
}

KivResultType KivOQA::ValidateRespAndFlipToHBO(MutableBytes response, uint16_t& payloadLength)
{
    const trace::Scope scope(Fn::KivOQA_ValidateRespAndFlipToHBO);
    // All refusals share one status, and `lastError_` tells some of them apart. Those that pass 0
    // leave just the trace to name the cause.
    const auto refuse = [&](int32_t error, const trace::Event<Msg>& event, Msg message) {
        lastError_ = error;
        scope.Note(event, message);
        return KIV_E_INTERNAL_SERVICE_ERROR;
    };

    Trailer trailer = {};
    if (!FlipTrailer(response, trailer))
        return refuse(kResponseTooShort, ev::ResponseTooShort, Msg::KivOqaSizeSmallerThanMinResp);
    // An applet that speaks another version says so in a trailer of that version.
    if (trailer.appletStatus == kAppletProtocolError)
        return refuse(0, ev::AppletProtocolError, Msg::KivOqaProtoApiVersionError);
    if (trailer.version != kProtocolVersion)
        return refuse(kWrongVersion, ev::ResponseVersionWrong, Msg::KivoqaOqaProtoApiVersionError);
    if (trailer.messageType != kResponseType)
        return refuse(kWrongMessageType, ev::ResponseTypeWrong, Msg::KivoqaRespTypeIncorrect);

    // Stored on success as well, which clears the error of an earlier response.
    lastError_ = static_cast<int32_t>(trailer.appletStatus);
    if (trailer.appletStatus != kAppletSuccess) {
        scope.Note(ev::ResponseNotOk, Msg::KivoqaRespNotOk);
        return MapOQAErrorToKIVError(trailer.appletStatus);
    }
    // A payload of 10 bytes needs a response of at least 23. The sum is made in `size_t` and adds
    // before it subtracts, so neither 0 nor 0xFFFF wraps.
    if (response.size() < trailer.payloadLength + kTrailerBytes - kToleratedOverlap)
        return refuse(0, ev::ResponseLengthWrong, Msg::KivoqaSarRespLengthIncorrect);

    scope.Note(ev::ResponseOk, Msg::KivoqaRespOk);
    payloadLength = trailer.payloadLength;
    return KIV_S_SUCCESS;
}

KivResultType KivOQA::FindPayload(MutableBytes response, Bytes& payload)
{
    if (IsDirectMode()) {
        lastError_ = 0;
        payload = response;
        return KIV_S_SUCCESS;
    }
    uint16_t payloadLength = 0;
    const KivResultType status = ValidateRespAndFlipToHBO(response, payloadLength);
    if (status == KIV_S_SUCCESS)
        payload = response.first(payloadLength);
    return status;
}

KivResultType KivOQA::ProcessResponse(MutableBytes response, uint8_t* destination, uint32_t* destinationLength)
{
    Bytes payload;
    const KivResultType status = FindPayload(response, payload);
    if (status == KIV_S_SUCCESS && destination && destinationLength) {
        // With room for 8 bytes and a payload of 20, nothing is copied and the length becomes 20;
        // the caller has to compare it with its capacity to notice.
        if (payload.size() <= *destinationLength)
            std::copy(payload.begin(), payload.end(), destination);
        *destinationLength = static_cast<uint32_t>(payload.size());
    }
    return status;
}

KivResultType KivOQA::MapOQAErrorToKIVError(uint32_t appletStatus)
{
    const auto mapped = [](KivResultType status, Msg message) {
        trace::Write(Fn::KivOQA_MapOQAErrorToKIVError, ev::AppletStatusMapped, message);
        return status;
    };
    switch (appletStatus) {
    case kAppletOutOfMemory:
        return mapped(KIV_E_MEMORY, Msg::KivOqaRetEMemory);
    case kAppletInvalidInput:
        return mapped(KIV_E_INVALID_APP_INPUT, Msg::KivOqaRetEInvalidInput);
    case kAppletNotImplemented:
        return mapped(KIV_E_APP_API_NOT_IMPLEMENTED, Msg::KivOqaRetENotImplemented);
    // A status of 0 would land here too and become an error, so success has to be sorted out
    // before the call.
    default:
        return mapped(KIV_E_INTERNAL_SERVICE_ERROR, Msg::KivoqaUnknownOqaRetEXxx);
    }
}

} // namespace kiv
