// The payloads of the requests to the applet.
#include "session/requests.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kiv {
namespace {

constexpr uint32_t kLogoPixelBytes = 3;

// The sizes that the interface counts, which are those of a 32-bit program.
constexpr uint32_t kButtonTableBytes = 4 * KIV_PAD_BUTTONS;
constexpr uint32_t kDataBlockBytes = 8;
static_assert(sizeof(KivStdImage) == 50 && sizeof(KivImagePosition) == 4);
static_assert(sizeof(void*) != 4 ||
              (sizeof(KivStdImageEx) == kExtendedFixedBytes && sizeof(KivDataBlock) == kDataBlockBytes));

// An extended payload is this much longer than its description and data. What its fields leave over is zero.
constexpr uint32_t kExtendedExtraBytes = 4;

Bytes BytesAt(const void* address, size_t size)
{
    return {static_cast<const uint8_t*>(address), size};
}

ByteWriter& Begin(ByteWriter& out, SubCommand subCommand)
{
    return out.U8(static_cast<uint8_t>(subCommand));
}

void WriteColors(ByteWriter& out, std::initializer_list<uint32_t> colors)
{
    // A COLORREF holds 0x00BBGGRR; the wire wants its top byte, then red, green and blue.
    for (const uint32_t color : colors) {
        for (const int shift : {24, 0, 8, 16})
            out.U8(static_cast<uint8_t>(color >> shift));
    }
}

uint64_t LogoBytes(const KivStdImage& image)
{
    return uint64_t{image.LogoWidth} * image.LogoHeight * kLogoPixelBytes;
}

// Visits the data blocks that are present, in the order in which they travel.
template <class Visitor>
void ForEachDataBlock(const KivStdImageEx& image, Visitor visit)
{
    if (image.PadFrameData)
        visit(*image.PadFrameData);
    if (image.AuxDataPair) {
        visit(image.AuxDataPair[0]);
        visit(image.AuxDataPair[1]);
    }
    if (image.AuxData)
        visit(*image.AuxData);
}

// An independent-button pad is rendered piece by piece, and each request has the size of its piece.
void WriteRenderedSize(ByteWriter& out, const KivStdImageEx& image, KivContextHandle contextHandle)
{
    if (!image.ButtonPositions)
        out.U16(image.ImageWidth).U16(image.ImageHeight);
    else if (contextHandle == kPadFrameContext)
        out.U16(image.ImageWidth).U16(kPadFrameHeight);
    else
        out.U16(image.ButtonWidth).U16(image.ButtonHeight);
}

void WriteOptionalBlocks(ByteWriter& out, const KivStdImageEx& image)
{
    if (image.DistinctButtonColors) {
        std::array<uint32_t, KIV_PAD_BUTTONS> colors;
        std::memcpy(colors.data(), image.DistinctButtonColors, sizeof colors);
        for (const uint32_t color : colors)
            WriteColors(out, {color});
    }
    // The one field that the applet takes in host order.
    if (image.ButtonPositions)
        out.Put(BytesAt(image.ButtonPositions, kButtonTableBytes));
    ForEachDataBlock(image, [&](const KivDataBlock& block) { out.U32(block.Length).Put({block.Data, block.Length}); });
}

} // namespace

uint64_t DescriptionLength(const KivStdImage& image)
{
    return sizeof image + LogoBytes(image);
}

uint32_t DescriptionLength(const KivStdImageEx& image)
{
    // By the pointers alone: the length is checked against this before anything behind them may be read.
    uint32_t length = kExtendedFixedBytes;
    for (const auto& [block, bytes] : {std::pair<const void*, uint32_t>{image.DistinctButtonColors, kButtonTableBytes},
                                       {image.ButtonPositions, kButtonTableBytes},
                                       {image.PadFrameData, kDataBlockBytes},
                                       {image.AuxDataPair, 2 * kDataBlockBytes},
                                       {image.AuxData, kDataBlockBytes}}) {
        if (block)
            length += bytes;
    }
    return length;
}

void StdWindowRequest::Write(ByteWriter& out) const
{
    Begin(out, SubCommand::Window).U8(image.KivImageType).U32(image.Reserved1).U32(image.AppParam);
    out.U16(image.ImageWidth).U16(image.ImageHeight).U8(image.FrameBorderWidth);
    out.U16(image.ButtonWidth).U16(image.ButtonHeight).U8(image.ButtonBorderWidth);
    out.U8(image.FontType).U8(image.TextLength);
    WriteColors(out, {image.KivImageColor, image.FrameColor, image.FrameBorderColor, image.ButtonColor,
                      image.ButtonBorderColor, image.FontColor});
    out.U16(image.LogoWidth).U16(image.LogoHeight);
    out.Put(BytesAt(&image + 1, static_cast<size_t>(LogoBytes(image))));
}

bool ExtendedWindowRequest::IsComplete() const
{
    bool complete = true;
    ForEachDataBlock(image, [&](const KivDataBlock& block) { complete &= block.Data || block.Length == 0; });
    return complete;
}

uint64_t ExtendedWindowRequest::Length() const
{
    uint64_t length = uint64_t{kExtendedExtraBytes} + descriptionLength;
    ForEachDataBlock(image, [&](const KivDataBlock& block) { length += block.Length; });
    return length;
}

void ExtendedWindowRequest::Write(ByteWriter& out) const
{
    Begin(out, flags == 0 ? SubCommand::Window : SubCommand::WindowWithFlags);
    out.U8(static_cast<uint8_t>(flags)).U8(static_cast<uint8_t>(imageType)).U32(sessionHandle).U32(image.AppParam);
    WriteRenderedSize(out, image, contextHandle);
    out.U16(image.ImagePositionX).U16(image.ImagePositionY);
    WriteColors(out, {image.KivImageColor, image.FontColor, image.FrameColor, image.FrameBorderColor});
    out.U32(image.FrameBorderWidth).U16(image.ButtonWidth).U16(image.ButtonHeight);
    WriteColors(out, {image.ButtonColor, image.ButtonBorderColor});
    out.U32(image.ButtonBorderWidth);
    WriteOptionalBlocks(out, image);
}

void ChunkRequest::Write(ByteWriter& out) const
{
    Begin(out, SubCommand::ImageChunk).U32(imageHandle).U32(chunkLength);
}

void ClickRequest::Write(ByteWriter& out) const
{
    Begin(out, subCommand).U8(static_cast<uint8_t>(Count()));
    for (const KivImagePosition& point : points)
        out.U16(point.ImagePositionX).U16(point.ImagePositionY);
    out.Put(buttonKeys);
}

void CaptchaRequest::Write(ByteWriter& out) const
{
    Begin(out, SubCommand::Submit).U8(static_cast<uint8_t>(text.size()));
    for (const wchar_t unit : text) {
        char narrow[MB_LEN_MAX];
        const int length = unit == L'\0' ? 0 : std::wctomb(narrow, unit);
        if (length <= 0 || static_cast<size_t>(length) > out.Remaining())
            break;
        out.Put(BytesAt(narrow, static_cast<size_t>(length)));
    }
}

void CancelRequest::Write(ByteWriter& out)
{
    Begin(out, SubCommand::Cancel);
}

} // namespace kiv
