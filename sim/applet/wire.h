// The bytes of messages: big-endian fields, the header of a request and the trailer of an answer.
#pragma once

#include "applet_control.h"

#include <optional>
#include <span>

namespace sim::applet {

using View = std::span<const uint8_t>;

enum class Status : uint32_t { Ok = 0, Memory = 12, InvalidInput = 13, NotImplemented = 14, WrongVersion = 301 };

/// Thrown to end a request with an applet status.
struct Refusal {
    Status status;
    const char* violation = nullptr; ///< set when the sender broke the protocol
};

/// Refuses the request as a protocol violation unless `condition` holds.
inline void Require(bool condition, const char* violation, Status status = Status::InvalidInput)
{
    if (!condition)
        throw Refusal{status, violation};
}

/// Reading past the end is a violation.
class Reader {
public:
    explicit Reader(View bytes) : rest_(bytes) {}

    View Rest() const { return rest_; }
    View Take(size_t count);
    uint8_t U8() { return Take(1)[0]; }
    uint16_t U16();
    uint32_t U32();
    void RequireEnd() const { Require(rest_.empty(), "the payload is longer than its fields"); }

private:
    View rest_;
};

void AppendU16(Bytes& bytes, uint16_t value);
void AppendU32(Bytes& bytes, uint32_t value);

struct Header {
    uint32_t context = 0;
    uint16_t data_type = 0;
    uint16_t payload_length = 0; ///< as declared, which is 0 for an extended window
};

struct Message {
    std::optional<Header> header; ///< none in the direct mode
    View payload;
    uint32_t room = 0; ///< for the answer's payload
};

/// Nobody tells the applet a session's mode. The library's direct messages begin with a sub-command, which is never
/// 0; an application's are taken as framed when they begin with a header's version and type.
bool IsFramed(const Request& request);

/// Checks the header, if there is one, against the request's size and the receive buffer's.
Message Unframe(const Request& request);

/// `payload` with its trailer.
Bytes Frame(Bytes payload, Status status);

} // namespace sim::applet
