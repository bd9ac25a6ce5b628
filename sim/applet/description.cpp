// Parses window requests.
#include "description.h"

#include <algorithm>

namespace sim::applet {
namespace {

constexpr uint8_t kIndependentButtonsFlag = 0x4;
constexpr size_t kExtendedSizeOffset = 11;
constexpr size_t kTableBytes = kButtons * 4;
/// Zeros at the end of an extended request: these, and four more for each run of data.
constexpr size_t kFixedPadding = 17;

Color ReadColor(Reader& reader)
{
    return reader.U32() & 0xFFFFFF;
}

/// No border wider than this fits any image, and sums of such widths stay within an int.
int ReadWideBorder(Reader& reader)
{
    return static_cast<int>(std::min<uint32_t>(reader.U32(), UINT16_MAX));
}

void ReadCommonFields(Reader& reader, Description& description)
{
    description.session_handle = reader.U32();
    description.app_param = reader.U32();
    description.width = reader.U16();
    description.height = reader.U16();
}

void ReadStandard(Reader& reader, Description& description)
{
    Require(description.type >= WindowType::PinPad && description.type <= WindowType::Captcha,
            "a standard window's type is unknown");
    ReadCommonFields(reader, description);
    description.frame_border = reader.U8();
    description.button_width = reader.U16();
    description.button_height = reader.U16();
    description.button_border = reader.U8();
    reader.U8(); // the font selector; there is one face
    description.text_length = reader.U8();
    description.background = ReadColor(reader);
    description.frame = ReadColor(reader);
    description.frame_border_color = ReadColor(reader);
    description.button_colors.fill(ReadColor(reader));
    description.button_border_color = ReadColor(reader);
    description.font = ReadColor(reader);
    description.logo_width = reader.U16();
    description.logo_height = reader.U16();
    description.logo = reader.Rest();
    Require(description.logo.size() == uint64_t{3} * description.logo_width * description.logo_height,
            "the logo's bytes do not match its size");
}

void ReadExtended(Reader& reader, Description& description)
{
    Require(description.HasDigits(), "an extended window's type is unknown");
    ReadCommonFields(reader, description);
    description.x = reader.U16();
    description.y = reader.U16();
    description.background = ReadColor(reader);
    description.font = ReadColor(reader);
    description.frame = ReadColor(reader);
    description.frame_border_color = ReadColor(reader);
    description.frame_border = ReadWideBorder(reader);
    description.button_width = reader.U16();
    description.button_height = reader.U16();
    description.button_colors.fill(ReadColor(reader));
    description.button_border_color = ReadColor(reader);
    description.button_border = ReadWideBorder(reader);
    description.optional_blocks = reader.Rest();
}

/// Whether `bytes` are up to four runs of data, each after its length, and then just the padding due for them.
bool ReadDataBlocks(View bytes, std::optional<View>& first)
{
    constexpr size_t kMostRuns = 4;
    Reader reader(bytes);
    first.reset();
    for (size_t runs = 0; runs <= kMostRuns; ++runs) {
        const View rest = reader.Rest();
        const size_t padding = kFixedPadding + 4 * runs;
        if (rest.size() <= padding)
            return rest.size() == padding && std::ranges::all_of(rest, [](uint8_t byte) { return byte == 0; });
        const uint32_t length = reader.U32();
        if (length > reader.Rest().size())
            return false;
        const View data = reader.Take(length);
        first = first.value_or(data);
    }
    return false;
}

} // namespace

Description ReadDescription(View payload)
{
    Reader reader(payload);
    Description description;
    description.sub_command = SubCommand{reader.U8()};
    // Under the shared sub-command, this is a standard window's type, never 0, or an extended one's flags, always 0.
    // Under the other it is the low byte of the flags, which is 0 when only higher flags are set.
    const uint8_t second = reader.U8();
    description.extended = description.sub_command == SubCommand::FlaggedWindow || second == 0;
    if (description.extended) {
        description.flags = second;
        description.independent_buttons = second & kIndependentButtonsFlag;
        description.type = WindowType{reader.U8()};
        ReadExtended(reader, description);
    } else {
        description.type = WindowType{second};
        ReadStandard(reader, description);
    }
    return description;
}

void ReadOptionalBlocks(Description& description, bool with_positions)
{
    const View blocks = description.optional_blocks;
    const auto data_begin_at = [&](size_t offset) {
        return offset <= blocks.size() && ReadDataBlocks(blocks.subspan(offset), description.first_data);
    };
    const size_t position_bytes = with_positions ? kTableBytes : 0;
    Reader reader(blocks);
    if (!data_begin_at(position_bytes)) {
        Require(data_begin_at(kTableBytes + position_bytes), "the optional blocks do not add up to the request");
        for (Color& color : description.button_colors)
            color = ReadColor(reader);
    }
    for (size_t i = 0; with_positions && i < kButtons; ++i) {
        const View corner = reader.Take(4); // little-endian, unlike all else
        description.positions.push_back({corner[0] | corner[1] << 8, corner[2] | corner[3] << 8,
                                         description.button_width, description.button_height});
    }
}

Bytes PadIdentity(View payload)
{
    Bytes identity(payload.begin(), payload.end());
    std::fill_n(identity.begin() + kExtendedSizeOffset, 4, 0);
    return identity;
}

} // namespace sim::applet
