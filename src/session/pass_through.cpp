// The exchange of the application's own messages with the applet.
#include "session/firmware_session.h"

namespace kiv {
namespace {

using trace::Msg;
namespace ev = trace::ev;

// Carries one message of the application to the applet and its answer back. `Run` picks the path
// by the applet session's mode: the direct one lends the caller's buffers to the transfer, while
// the framed one copies through a `Message` and lets the framing check the answer. Both go through
// `Transfer`, which vets the result and the received length before anything reads the answer.
class PassThrough {
public:
    PassThrough(const trace::Scope& scope, ZebSession& applet, int32_t commandId)
        : scope_(scope), applet_(applet), commandId_(commandId), framing_(applet.commsFlags())
    {
    }

    KivResultType Run(const Envelope& envelope, Bytes in, uint32_t* outLength, uint8_t* out)
    {
        return framing_.IsDirectMode() ? RunDirect(in, outLength, out) : RunFramed(envelope, in, outLength, out);
    }

    int32_t appletStatus() const { return framing_.GetLastError(); }

private:
    KivResultType RunDirect(Bytes in, uint32_t* outLength, uint8_t* out)
    {
        // Without `out` the capacity is 0, whatever `*outLength` says.
        ZebDataBuffer buffer = ZebDataBuffer::For(in, {out, out && outLength ? *outLength : 0});
        const KivResultType status = Transfer(buffer);
        // An answer without bytes is accepted here, unlike in the framed mode, where at least a
        // trailer must come. After a failure the caller's length is left alone.
        if (status == KIV_S_SUCCESS && outLength)
            *outLength = buffer.receiveLength;
        return status;
    }

    KivResultType RunFramed(const Envelope& envelope, Bytes in, uint32_t* outLength, uint8_t* out)
    {
        Message message(scope_);
        if (const KivResultType status = message.Compose(framing_, envelope, PassThroughRequest{in}))
            return status;
        // Even when no answer is wanted, this makes room for the 14 bytes of the trailer, which
        // carries the applet's status.
        if (const KivResultType status = message.OfferResponse(framing_, outLength ? *outLength : 0))
            return status;

        ZebDataBuffer buffer = ZebDataBuffer::For(message.request(), message.response());
        if (const KivResultType status = Transfer(buffer))
            return status;
        if (buffer.ReceivedNothing())
            return RefuseBuffer(KIV_E_INSUFFICIENT_BUFFER_SIZE);
        // `Transfer` has made sure that `receiveLength` is within the buffer, which `first` relies
        // on.
        return framing_.ProcessResponse(message.response().first(buffer.receiveLength), out, outLength);
    }

    KivResultType Transfer(ZebDataBuffer& buffer)
    {
        // Kept aside because the call replaces the capacity with the number of bytes received.
        const uint32_t offered = buffer.receiveLength;
        const ZebResult result = applet_.SendAndRecv(&buffer, commandId_);
        scope_.Note(ev::PassThroughReturned, Msg::ZebReturned, result);
        if (result != kZebSuccess)
            return MapExchangeError(result);
        return buffer.receiveLength > offered ? RefuseBuffer(KIV_E_INTERNAL_SERVICE_ERROR) : KIV_S_SUCCESS;
    }

    KivResultType RefuseBuffer(KivResultType status) const
    {
        scope_.Note(ev::PassThroughEmpty, Msg::ZebReturnedBufferIsInvalid);
        return status;
    }

    trace::Scope scope_;
    ZebSession& applet_;
    int32_t commandId_;
    KivOQA framing_;
};

} // namespace

KivResultType KesKivSession::SendRecv(ZebSession* applet, KivContextHandle contextHandle, KivDataType dataType,
                                      uint32_t inLength, const uint8_t* in, uint32_t* outLength, uint8_t* out,
                                      int32_t* appletStatus, int32_t commandId)
{
    const trace::Scope scope(trace::Fn::KesKivSession_SendRecv);
    // This choice affects the trace alone; a null `outLength` does not stop the exchange.
    if (outLength)
        scope.Enter(ev::PassThroughEnter, applet, contextHandle, dataType, inLength, *outLength, out, commandId);
    else
        scope.EnterNull(trace::kNullPointerPassed);

    KivResultType status = KIV_E_INVALID_PARAMS;
    int32_t reported = 0;
    // A null `in` is accepted for an empty message. Otherwise nothing is sent and the preset
    // status stands.
    if (applet && (in || inLength == 0)) {
        PassThrough exchange(scope, *applet, commandId);
        status = exchange.Run({dataType, contextHandle}, {in, inLength}, outLength, out);
        // Stays 0 when the exchange failed before a response reached the framing.
        reported = exchange.appletStatus();
    }
    if (appletStatus)
        *appletStatus = reported;
    scope.Exit(ev::PassThroughExit, reported, status);
    return status;
}

} // namespace kiv
