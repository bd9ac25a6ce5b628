// The two buffers of one exchange with the applet.
#include "session/message.h"

namespace kiv {

using trace::Msg;
namespace ev = trace::ev;

// Allocates the request and then the response of one exchange, both sized by the framing's
// overhead. The order matters, because `OfferResponse` writes the capacity it settled on into the
// header of the request built here.
KivResultType Message::AllocateRequest(const KivOQA& framing, const Envelope& envelope, uint64_t payloadLength)
{
    // Framed, the longest payload is 65535 - 19 = 65516 bytes. Subtracting on this side keeps a
    // huge length from wrapping.
    if (payloadLength > kMostMessageBytes - framing.GetRequestOverhead())
        return KIV_E_INVALID_PARAMS;
    request_ = Buffer::ForSecret(payloadLength + framing.GetRequestOverhead());
    if (!request_) {
        scope_.Note(ev::RequestAllocationFailed, Msg::KivOqaReqMsgAllocError);
        return KIV_E_MEMORY;
    }
    framing.BuildRequest(request(), envelope.dataType, envelope.contextHandle,
                         envelope.statesPayloadLength ? static_cast<uint16_t>(payloadLength) : 0);
    return KIV_S_SUCCESS;
}

KivResultType Message::OfferResponse(const KivOQA& framing, uint32_t expectedPayload)
{
    const auto capacity = static_cast<uint16_t>(
        std::min<uint64_t>(uint64_t{expectedPayload} + framing.GetResponseOverhead(), kMostMessageBytes));
    // Framed, the trailer alone makes this 14 or more; 0 arises in the direct mode when no payload
    // is expected.
    if (capacity != 0) {
        response_ = Buffer::ForSecret(capacity);
        if (!response_) {
            scope_.Note(ev::ResponseAllocationFailed, Msg::KivOqaRespMsgAllocError);
            return KIV_E_MEMORY;
        }
    }
    framing.SetResponseLength(request(), capacity);
    return KIV_S_SUCCESS;
}

} // namespace kiv
