// The two buffers of one exchange with the applet.
#pragma once

#include "session/framing.h"
#include "support/buffer.h"
#include "trace/trace.h"

namespace kiv {

/// What the header of a request says of its payload.
struct Envelope {
    KivDataType dataType;
    KivContextHandle contextHandle = 0;
    bool statesPayloadLength = true; ///< else that field is 0
};

/// Both buffers are wiped in the end: they carry stream keys, clicks and the answers to them. A failed allocation
/// is traced within the scope of the operation, and gives `KIV_E_MEMORY`.
class Message {
public:
    explicit Message(const trace::Scope& scope) : scope_(scope) {}

    /// Builds the request from anything with `Length` and `Write`, like those of requests.h.
    /// `KIV_E_INVALID_PARAMS` when it is too long for a message, or writes more than it announced.
    template <class Request>
    KivResultType Compose(const KivOQA& framing, const Envelope& envelope, const Request& request)
    {
        if (const KivResultType status = AllocateRequest(framing, envelope, request.Length()))
            return status;
        ByteWriter payload(framing.GetRequestPayload(request_.span()));
        request.Write(payload);
        return payload.Ok() ? KIV_S_SUCCESS : KIV_E_INVALID_PARAMS;
    }

    /// Makes room for the response to a composed request, or for as much of it as a message can have.
    KivResultType OfferResponse(const KivOQA& framing, uint32_t expectedPayload);

    MutableBytes request() const { return request_.span(); }
    MutableBytes response() const { return response_.span(); }

private:
    KivResultType AllocateRequest(const KivOQA& framing, const Envelope& envelope, uint64_t payloadLength);

    trace::Scope scope_;
    Buffer request_;
    Buffer response_;
};

} // namespace kiv
