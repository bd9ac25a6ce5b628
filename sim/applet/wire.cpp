// Reads request headers and writes answer trailers.
#include "wire.h"

#include <algorithm>

namespace sim::applet {
namespace {

constexpr uint32_t kVersion = 0x00010000;
constexpr uint16_t kRequestType = 100;
constexpr uint16_t kAnswerType = 101;
constexpr size_t kUncountedBytes = 8; // version, type and the length field itself
constexpr size_t kTrailerBytes = 14;

} // namespace

View Reader::Take(size_t count)
{
    Require(count <= rest_.size(), "the request ends within a field");
    const View taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
}

uint16_t Reader::U16()
{
    const View bytes = Take(2);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t Reader::U32()
{
    const uint32_t high = U16();
    return high << 16 | U16();
}

void AppendU16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

void AppendU32(Bytes& bytes, uint32_t value)
{
    AppendU16(bytes, static_cast<uint16_t>(value >> 16));
    AppendU16(bytes, static_cast<uint16_t>(value));
}

bool IsFramed(const Request& request)
{
    if (request.command == kLibraryCommand)
        return !request.bytes.empty() && request.bytes[0] == 0;
    Reader reader(request.bytes);
    return request.bytes.size() >= kUncountedBytes && reader.U32() == kVersion && reader.U16() == kRequestType;
}

Message Unframe(const Request& request)
{
    if (!IsFramed(request))
        return {std::nullopt, request.bytes, request.capacity};

    Reader reader(request.bytes);
    Require(reader.U32() == kVersion, "the header's version is wrong", Status::WrongVersion);
    Require(reader.U16() == kRequestType, "the header's type is not that of a request");
    Require(reader.U16() == request.bytes.size() - kUncountedBytes, "the header's length is not the request's");
    Header header;
    header.context = reader.U32();
    header.data_type = reader.U16();
    Require(reader.U16() == request.capacity, "the header's response length is not the receive buffer's");
    Require(request.capacity >= kTrailerBytes, "the receive buffer has no room for a trailer");
    header.payload_length = reader.U16();
    const View rest = reader.Rest();
    Require(!rest.empty() && rest.back() == 0, "the request does not end with a spare byte of 0");
    return {header, rest.first(rest.size() - 1), request.capacity - kTrailerBytes};
}

Bytes Frame(Bytes payload, Status status)
{
    const auto payload_length = static_cast<uint16_t>(payload.size());
    Bytes answer = std::move(payload);
    // An answer of 15 bytes is read as a trailer and a spare byte, so a payload of one byte needs a filler.
    if (payload_length == 1)
        answer.push_back(0);
    const auto length = static_cast<uint16_t>(answer.size() + kTrailerBytes - kUncountedBytes);
    AppendU32(answer, kVersion);
    AppendU16(answer, kAnswerType);
    AppendU16(answer, length);
    AppendU32(answer, static_cast<uint32_t>(status));
    AppendU16(answer, payload_length);
    return answer;
}

} // namespace sim::applet
