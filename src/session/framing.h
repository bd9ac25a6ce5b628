// The framing of applet messages: a header before each request and a trailer behind each response, big-endian.
//
//     request   version:4 type:2 length:2 context:4 dataType:2 responseLength:2 payloadLength:2 payload spare:1
//     response  payload version:4 type:2 length:2 appletStatus:4 payloadLength:2
//
// In the direct mode both are the bare payload.
#pragma once

#include "kesKiv.h"
#include "support/bytes.h"

namespace kiv {

using KivDataType = uint16_t;
using KivContextHandle = uint32_t;

/// The longest request or response, framing included: the length fields have 16 bits.
inline constexpr size_t kMostMessageBytes = 0xFFFF;

/// A buffer given to any operation must have room for the overhead, and no more than `kMostMessageBytes`; only
/// responses, which are checked, may be shorter.
class KivOQA {
public:
    /// What `GetLastError` answers, beside 0 and the applet's own statuses.
    static constexpr int32_t kResponseTooShort = -2;
    static constexpr int32_t kWrongMessageType = -3;
    static constexpr int32_t kWrongVersion = -4;

    explicit KivOQA(uint32_t commsMode) : commsMode_(commsMode) {}

    /// The framing error or the applet's status of the last response.
    int32_t GetLastError() const { return lastError_; }
    bool IsDirectMode() const { return (commsMode_ & KIV_COMMSMODE_DIRECT) != 0; }

    uint32_t GetRequestOverhead() const;
    uint32_t GetResponseOverhead() const;

    /// The part of a whole request that is its payload.
    MutableBytes GetRequestPayload(MutableBytes request) const;

    /// Writes the header of a zero-filled `request`, but for the response length. `payload` is copied into place
    /// unless it is empty; false, with nothing written, when it does not fit.
    bool BuildRequest(MutableBytes request, KivDataType dataType, KivContextHandle contextHandle,
                      uint16_t payloadLength, Bytes payload = {}) const;

    /// Tells the applet the size of the whole response buffer.
    void SetResponseLength(MutableBytes request, uint16_t responseLength) const;

    /// Presets the trailer at the end of a response buffer, but for the applet's status.
    void BuildResponseTrailer(MutableBytes response, uint16_t payloadLength) const;

    /// Checks the trailer of a framed response and converts it to host order in place. On success `payloadLength`
    /// bytes lie at the start of `response`. Two liberties of the protocol are honoured: a response of exactly 15
    /// bytes begins with its trailer, and a payload may reach one byte into the trailer.
    KivResultType ValidateRespAndFlipToHBO(MutableBytes response, uint16_t& payloadLength);

    /// Checks a response of either mode and finds its payload, without copying it.
    KivResultType FindPayload(MutableBytes response, Bytes& payload);

    /// Checks a response and, when both pointers are given, copies its payload. `*destinationLength` gives the
    /// capacity and receives the payload's length; a payload that does not fit is not copied, yet is a success.
    KivResultType ProcessResponse(MutableBytes response, uint8_t* destination, uint32_t* destinationLength);

    /// The status for an applet status other than 0.
    static KivResultType MapOQAErrorToKIVError(uint32_t appletStatus);

private:
    uint32_t commsMode_;
    int32_t lastError_ = 0;
};

} // namespace kiv
