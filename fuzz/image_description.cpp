// Whatever an application describes: each request is refused unsent, or travels whole with true lengths.
//
// The input is a byte for the mode and the kind, then the 50 bytes of a standard description, or the first 48 of
// an extended one with a byte for the blocks present, its flags, its context, and a 32-bit length for each block.
#include "applet_link.h"
#include "core/image_description.h"

#include <cstring>
#include <vector>

namespace kiv::fuzz {
namespace {

// Bytes are really there only up to this count. A longer claim cannot fit a message, so it must never be read.
constexpr uint64_t kMostBytesProvided = 70000;

size_t Provided(uint64_t claimed)
{
    return claimed <= kMostBytesProvided ? static_cast<size_t>(claimed) : 1;
}

void ReadRecord(ByteReader& input, void* record, size_t size)
{
    static_cast<void>(input.Copy({static_cast<uint8_t*>(record), std::min(size, input.Remaining())}));
}

KivResultType SendStandard(AppletLink& link, ByteReader& input, uint64_t& payloadLength)
{
    KivStdImage image = {};
    ReadRecord(input, &image, sizeof image);
    const uint64_t logo = uint64_t{3} * image.LogoWidth * image.LogoHeight;
    std::vector<uint8_t> record(sizeof image + Provided(logo));
    std::memcpy(record.data(), &image, sizeof image);

    payloadLength = 50 + logo;
    if (CheckDescription(image, static_cast<uint32_t>(payloadLength)) == KIV_S_SUCCESS)
        Require(payloadLength <= 65000 && image.LogoWidth <= image.ImageWidth);
    WindowResponse response;
    return link.session.SendKivStdWindowRequest(reinterpret_cast<const KivStdImage*>(record.data()), response);
}

KivResultType SendExtended(AppletLink& link, ByteReader& input, uint64_t& payloadLength)
{
    KivStdImageEx image = {};
    ReadRecord(input, &image, offsetof(KivStdImageEx, DistinctButtonColors));
    const auto present = Next<uint8_t>(input);
    const auto flags = Next<uint8_t>(input);
    const auto context = Next<uint8_t>(input);

    const std::vector<uint32_t> colors(KIV_PAD_BUTTONS);
    const std::vector<KivImagePosition> positions(KIV_PAD_BUTTONS);
    std::vector<uint8_t> data[4];
    KivDataBlock blocks[4] = {};
    image.DistinctButtonColors = present & 1 ? colors.data() : nullptr;
    image.ButtonPositions = present & 2 ? positions.data() : nullptr;
    image.PadFrameData = present & 4 ? &blocks[0] : nullptr;
    image.AuxDataPair = present & 8 ? &blocks[1] : nullptr;
    image.AuxData = present & 16 ? &blocks[3] : nullptr;

    const uint32_t length = DescriptionLength(image);
    if (CheckDescription(image, length, KIV_IMAGE_PINPAD) == KIV_S_SUCCESS)
        Require(image.FrameBorderWidth <= image.ImageWidth && image.ButtonBorderWidth <= image.ImageHeight);
    payloadLength = 4 + length;
    constexpr uint8_t kBitOfBlock[] = {4, 8, 8, 16};
    constexpr uint8_t kNullData = 32;
    for (size_t i = 0; i < std::size(blocks); ++i) {
        const uint32_t claimed = present & kBitOfBlock[i] ? Next<uint32_t>(input) : 0;
        data[i].resize(Provided(claimed));
        blocks[i] = {claimed, present & kNullData ? nullptr : data[i].data()};
        payloadLength += claimed != 0 && !blocks[i].Data ? UINT32_MAX : claimed;
    }
    WindowResponse response;
    return link.session.SendKivStdWindowRequestEx(1, flags, &image, length, response, 1, context);
}

void Run(ByteReader input)
{
    const auto choice = Next<uint8_t>(input);
    const bool direct = choice & 1;
    std::vector<uint8_t> sent;
    AppletLink link(direct, [&](ZebDataBuffer& buffer) {
        sent.assign(buffer.transmit, buffer.transmit + buffer.transmitLength);
        return kZebAppletAborted;
    });

    uint64_t payloadLength = 0;
    const KivResultType status = (choice & 2 ? SendExtended : SendStandard)(link, input, payloadLength);
    const uint64_t whole = payloadLength + (direct ? 0 : 19);
    if (whole > 0xFFFF) {
        Require(status == KIV_E_INVALID_PARAMS && sent.empty());
        return;
    }
    Require(status == KIV_E_APP_SESSION_ABORTED && sent.size() == whole);
    Require(direct || (sent[6] * 256U + sent[7] == whole - 8 && sent.back() == 0));
}

} // namespace
} // namespace kiv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kiv::fuzz::Run(kiv::ByteReader({data, size}));
    return 0;
}
