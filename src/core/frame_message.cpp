// Parsing the frame message.
#include "core/frame_message.h"

#include "image/layout.h"
#include "trace/trace.h"

namespace kiv {
namespace {

using namespace trace;

// Turns the bytes of a submitted frame into a FrameMessage. ReadHeader checks the header and
// narrows the reader to the fields; ParseFrameMessage then takes a tag, a 32-bit length and a
// value at a time, in whatever order they come. Checks that need several fields wait until all are
// read. The pixels are not copied, so the message must outlive the frame.
constexpr uint8_t kFrameVersion = 1;
constexpr uint8_t kFrameMessageType = 2;
constexpr size_t kUnusedHeaderBytes = 2;
/// Before the count of elements.
constexpr size_t kUnusedElementsBytes = 1;

enum class Tag : uint8_t { Pixels = 1, Elements = 7, Size = 8, Iv = 9 };

// The header takes 1 + 1 + 4 + 2 = 8 bytes: version, type, length and two that are skipped. On
// success `fields` covers the `length` bytes that follow.
KivResultType ReadHeader(const Scope& scope, ByteReader message, ByteReader& fields)
{
    uint8_t version = 0;
    uint8_t type = 0;
    uint32_t length = 0;
    const bool whole =
        message.Read(version) && message.Read(type) && message.Read(length) && message.Skip(kUnusedHeaderBytes);

    // The values are judged only when the whole header is there; one that is cut short gets the
    // length error, whatever its version.
    if (whole && version != kFrameVersion) {
        scope.Note(ev::FrameVersionWrong, Msg::ReceivedIncorrectVersion, version);
        return KIV_E_INVALID_MSGUNIT_HEADER;
    }
    if (whole && type != kFrameMessageType) {
        scope.Note(ev::FrameTypeWrong, Msg::ReceivedMessageType, type);
        return KIV_E_INVALID_MSGUNIT_HEADER;
    }
    if (!whole || !message.Sub(length, fields)) {
        scope.Note(ev::FrameLengthWrong, Msg::HeaderLengthMismatch);
        return KIV_E_INSUFFICIENT_BUFFER_SIZE;
    }
    return KIV_S_SUCCESS;
}

bool ReadElement(ByteReader& records, KivMetadataObject& element)
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!records.Read(x) || !records.Read(y) || !records.Read(width) || !records.Read(height))
        return false;
    element = {x, y, width, height};
    // The unused parts are skipped so that the reader ends up at the start of the next record.
    return records.Copy(element.frameBytes) && records.Skip(sizeof element.unused1) &&
           records.Copy(element.frameWord) && records.Skip(sizeof element.unused2);
}

bool ReadElements(const Scope& scope, ByteReader value, std::vector<KivMetadataObject>& elements)
{
    uint32_t count = 0;
    // Dividing the bytes left avoids a product that could overflow, and keeps a huge count from
    // reaching the resize. With room for two records, a count of 3 is refused before anything is
    // allocated.
    if (!value.Skip(kUnusedElementsBytes) || !value.Read(count) ||
        count > value.Remaining() / sizeof(KivMetadataObject))
        return false;

    elements.resize(count);
    for (uint32_t index = 0; index < count; ++index) {
        KivMetadataObject& element = elements[index];
        if (!ReadElement(value, element))
            return false;
        scope.Note(ev::FrameElement, Msg::MetaDataObjectInfo, index, element.ObjectBoundX, element.ObjectBoundY,
                   element.ObjectBoundW, element.ObjectBoundH);
    }
    return true;
}

// Zero is refused, and so is a value too large for the signed coordinates of a rectangle.
bool IsDimension(uint32_t value)
{
    return value >= 1 && value <= INT32_MAX;
}

} // namespace

KivResultType ParseFrameMessage(Bytes message, FrameMessage& frame)
{
    const Scope scope(Fn::KesKiv_SubmitFrame);
    ByteReader fields;
    if (const KivResultType status = ReadHeader(scope, ByteReader(message), fields))
        return status;

    bool hasPixels = false;
    bool hasIv = false;
    while (!fields.Empty()) {
        uint8_t tag = 0;
        ByteReader value;
        if (!fields.Read(tag) || !fields.ReadPrefixed32(value))
            return KIV_E_INVALID_TLV_LENGTH;

        bool complete = true;
        // A tag may come twice, in which case the later value replaces the earlier one. An unknown
        // tag fails the whole message instead of being skipped.
        switch (static_cast<Tag>(tag)) {
        case Tag::Pixels:
            frame.pixels = value.Rest();
            hasPixels = true;
            break;
        case Tag::Elements:
            complete = ReadElements(scope, value, frame.elements);
            break;
        case Tag::Size:
            complete = value.Read(frame.width) && value.Read(frame.height);
            break;
        case Tag::Iv:
            complete = value.Copy(frame.iv);
            hasIv = true;
            break;
        default:
            return KIV_E_INVALID_TLV_TYPE;
        }
        if (!complete)
            return KIV_E_INVALID_TLV_LENGTH;
    }

    if (!hasPixels)
        return KIV_E_FRAME_TLV_NOT_FOUND;
    // The size needs no flag of its own: width and height start at 0, so a missing field fails
    // IsDimension.
    if (!IsDimension(frame.width) || !IsDimension(frame.height) || !hasIv)
        return KIV_E_EXPECTED_TLVS;
    // This has to wait for the end of the loop, because the size may follow the pixels. A 640 x
    // 480 frame needs 640 x 4 x 480 = 1228800 bytes.
    if (frame.pixels.size() < PictureBytes(frame.width, frame.height))
        return KIV_E_INVALID_TLV_LENGTH;
    return KIV_S_SUCCESS;
}

} // namespace kiv
