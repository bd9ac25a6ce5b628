// Whatever the host interface answers: to a window request, an image fetch, clicks or a pass-through message.
//
// The input is a byte for the mode and the operation, a 16-bit size, and replies of the form
// {flags, 16-bit filler length, 16-bit length, bytes, [16-bit result], [32-bit reported length]}.
#include "applet_link.h"

#include <vector>

namespace kiv::fuzz {
namespace {

constexpr uint8_t kHasResult = 1;
constexpr uint8_t kLiesAboutLength = 2;
constexpr uint8_t kFiller = 0xA5;

// The filler, which comes before the bytes, lets a short input be a whole chunk. Adds the reported length to
// `reported`.
ZebResult Reply(ByteReader& input, ZebDataBuffer& buffer, uint64_t& reported)
{
    const auto flags = Next<uint8_t>(input);
    std::vector<uint8_t> reply(Next<uint16_t>(input), kFiller);
    if (Bytes bytes; input.Take(Next<uint16_t>(input), bytes))
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    const ZebResult result = flags & kHasResult ? static_cast<int16_t>(Next<uint16_t>(input)) : kZebSuccess;

    // Writing all that was offered shows whether it is really there.
    std::fill_n(buffer.receive, buffer.receiveLength, 0);
    std::copy_n(reply.begin(), std::min<size_t>(reply.size(), buffer.receiveLength), buffer.receive);
    buffer.receiveLength = flags & kLiesAboutLength ? Next<uint32_t>(input) : static_cast<uint32_t>(reply.size());
    reported += buffer.receiveLength;
    return result;
}

void Run(ByteReader input)
{
    const auto choice = Next<uint8_t>(input);
    const uint32_t size = Next<uint16_t>(input);
    uint64_t received = 0;
    uint64_t exchanges = 0;
    AppletLink link(choice & 1, [&](ZebDataBuffer& buffer) {
        ++exchanges;
        return Reply(input, buffer, received);
    });
    const uint32_t overhead = link.session.GetResponseOverhead();
    uint32_t length = size;

    switch (choice / 2 % 4) {
    case 0: {
        KivStdImage image = {};
        image.KivImageType = static_cast<uint8_t>(size);
        WindowResponse response;
        const KivResultType status = link.session.SendKivStdWindowRequest(&image, response);
        Require(response.imageSize == 0 || (status == KIV_S_SUCCESS && received >= 42));
        break;
    }
    case 1: {
        std::vector<uint8_t> image(size + overhead);
        if (link.session.GetImageFromFw(1, size, image) == KIV_S_SUCCESS)
            Require(received == size + exchanges * overhead);
        break;
    }
    case 2: {
        std::vector<uint8_t> answer(size);
        if (link.session.SubmitClickInput(1, Bytes(), SubCommand::Submit, &length, answer.data()) == KIV_S_SUCCESS)
            Require(length <= size && length <= received);
        break;
    }
    default: {
        std::vector<uint8_t> answer(size);
        int32_t appletStatus = 0;
        if (KesKivSession::SendRecv(&link.applet, 0, 1, 0, nullptr, &length, answer.data(), &appletStatus, 1) ==
            KIV_S_SUCCESS)
            Require(appletStatus == 0 && length <= size + 1);
    }
    }
}

} // namespace
} // namespace kiv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kiv::fuzz::Run(kiv::ByteReader({data, size}));
    return 0;
}
