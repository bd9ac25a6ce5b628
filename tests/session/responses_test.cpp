// What the firmware session makes of the applet's answers, honest and not.
#include "session/fake_host.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

using Reply = FakeHost::Reply;

// first, first + 1, ... modulo 251, so that no chunk looks like another.
ByteVector Counting(size_t size, size_t first = 0)
{
    ByteVector bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((first + i) % 251);
    return bytes;
}

KivResultType AskForOkBox(Conversation& talk, WindowResponse& response)
{
    KivStdImage image = {};
    image.KivImageType = KIV_IMAGE_OK_BOX;
    return talk.session.SendKivStdWindowRequest(&image, response);
}

TEST(WindowAnswer, IsReadFieldByField)
{
    for (const uint32_t mode : {kFramed, kDirect}) {
        Conversation talk(mode);
        talk.Answer(Counting(228));
        WindowResponse response;
        ASSERT_EQ(AskForOkBox(talk, response), KIV_S_SUCCESS);

        EXPECT_EQ(response.subCommand, 0);
        EXPECT_EQ(response.windowType, 1);
        EXPECT_EQ(response.imageHandle, 0x02030405U);
        EXPECT_EQ(ToHex(response.streamKey), "060708090a0b0c0d0e0f101112131415");
        EXPECT_EQ(ToHex(response.iv), "161718191a1b1c1d1e1f202122232425");
        EXPECT_EQ(response.imageSize, 0x26272829U);
        const WindowResponse::Button& first = response.buttons[0];
        EXPECT_EQ(std::tuple(first.x, first.y, first.width, first.height), std::tuple(0x2A2B, 0x2C2D, 0x2E2F, 0x3031));
        EXPECT_EQ(response.buttons[9].height, 0x7879);
        EXPECT_EQ(ToHex(response.buttonKeys), "dadbdcdddedfe0e1e2e3");
    }
}

TEST(WindowAnswer, ThatEndsEarlyHasZeroForTheRest)
{
    EXPECT_EQ(ParseWindowResponse(Counting(41)).imageSize, 0U);
    const WindowResponse response = ParseWindowResponse(Counting(42));
    EXPECT_EQ(response.imageSize, 0x26272829U);
    EXPECT_EQ(response.buttons[0].x, 0);
    EXPECT_EQ(response.buttonKeys[0], 0);
}

TEST(WindowAnswer, ThatFailsLeavesNothingOfItselfOrOfAnEarlierOne)
{
    const struct {
        const char* name;
        uint32_t mode;
        Reply reply;
        KivResultType status;
        int32_t lastError = 0;
    } cases[] = {
        {"the applet refuses", kFramed, {Framed(Counting(228), 13)}, 38, 13},
        {"the applet has died", kFramed, {Framed(Counting(228)), {}, 0x400}, 24},
        {"an unknown result", kDirect, {Counting(228), {}, 0x999}, 11},
        {"the result that is a success for closing", kFramed, {{}, {}, -11}, 11},
        {"no bytes", kFramed, {}, 14},
        {"more received than offered", kFramed, {Framed(Counting(228)), 243}, 11},
        {"more received than offered, direct", kDirect, {Counting(228), 229}, 11},
        {"a length that is right in its low 16 bits", kFramed, {Framed(Counting(228)), 0x10000 + 242}, 11},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        Conversation talk(expected.mode);
        talk.host.replies = {expected.reply};
        WindowResponse response = ParseWindowResponse(Counting(228));
        EXPECT_EQ(AskForOkBox(talk, response), expected.status);
        EXPECT_EQ(talk.session.GetOqaLastError(), expected.lastError);
        EXPECT_EQ(response.imageSize, 0U);
        EXPECT_EQ(ToHex(response.streamKey), std::string(32, '0'));
    }
}

TEST(WindowAnswer, LongerThanItsRoomIsNotRead)
{
    // The length check lets the payload's last byte be the trailer's first.
    for (const uint32_t capacity : {228, 308}) {
        SCOPED_TRACE(capacity);
        ByteVector overlapping = Framed(Counting(capacity));
        overlapping.back() = static_cast<uint8_t>(capacity + 1);
        Conversation talk(kFramed);
        talk.host.replies = {{overlapping}};
        WindowResponse response = ParseWindowResponse(Counting(228));
        KivStdImage image = {};
        image.KivImageType = capacity == 228 ? KIV_IMAGE_OK_BOX : KIV_IMAGE_PINPAD;
        EXPECT_EQ(talk.session.SendKivStdWindowRequest(&image, response), KIV_S_SUCCESS);
        EXPECT_EQ(response.imageSize, 0U);
        EXPECT_EQ(ToHex(response.streamKey), std::string(32, '0'));
        EXPECT_EQ(response.imageHandle, 0U);
    }
}

TEST(ImageFetch, ReceivesEachChunkInItsPlace)
{
    // Each chunk's room ends in a trailer that says how much it holds, all but its status.
    const std::string whole = "00010000 0065 2206 2200";
    const struct {
        uint32_t mode;
        uint32_t size;
        std::vector<uint32_t> chunks;
        std::vector<std::string> presets;
    } cases[] = {
        {kFramed, 0, {}, {}},
        {kFramed, 17408, {8704, 8704}, {whole, whole}},
        {kFramed, 17412, {8704, 8704, 4}, {whole, whole, "00010000 0065 000a 0004"}},
        {kDirect, 17409, {8704, 8704, 1}, {}},
    };
    for (const auto& [mode, size, chunks, presets] : cases) {
        SCOPED_TRACE(size);
        Conversation talk(mode);
        for (size_t i = 0; i < chunks.size(); ++i)
            talk.Answer(Counting(chunks[i], i * 8704));
        ByteVector image(size + (talk.direct ? 0 : 14));
        ASSERT_EQ(talk.session.GetImageFromFw(7, size, image), KIV_S_SUCCESS);

        ASSERT_EQ(talk.host.calls.size(), chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            const FakeHost::Call& call = talk.host.calls[i];
            const size_t lengthAt = talk.direct ? 7 : 25;
            EXPECT_EQ(call.request.at(lengthAt) * 256U + call.request.at(lengthAt + 1), chunks[i]);
            EXPECT_EQ(call.receive, &image[i * 8704]);
            if (!talk.direct) {
                const std::span<const uint8_t> trailer = std::span(call.arrived).last(14);
                EXPECT_EQ(ToHex(trailer.first(8)) + ToHex(trailer.last(2)), ToHex(FromHex(presets.at(i))));
            } else {
                EXPECT_EQ(call.arrived, ByteVector(call.capacity)) << "nothing is preset";
            }
        }
        image.resize(size);
        EXPECT_EQ(image, Counting(size));
    }
}

TEST(ImageFetch, StopsAtAChunkThatIsNotWhole)
{
    ByteVector overlapping = Framed(Counting(8703));
    std::copy_n(FromHex("2200").begin(), 2, overlapping.end() - 2);
    ByteVector understated = Framed(Counting(8704));
    understated.end()[-2] = 0x21;
    const struct {
        const char* name;
        uint32_t mode;
        Reply second;
    } cases[] = {
        {"short", kFramed, {Framed(Counting(8703))}},
        {"short, direct", kDirect, {Counting(8703)}},
        {"empty, direct", kDirect, {}},
        {"short by the byte that a trailer may overlap", kFramed, {overlapping}},
        {"shorter by its trailer than by its size", kFramed, {understated}},
        {"too long", kDirect, {Counting(8705)}},
        {"refused", kFramed, {Framed(Counting(8704), 12)}},
        {"lost", kFramed, {{}, {}, 0x400}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        Conversation talk(expected.mode);
        talk.Answer(Counting(8704));
        talk.host.replies.push_back(expected.second);
        ByteVector image(3 * 8704 + 14);
        EXPECT_EQ(talk.session.GetImageFromFw(7, 3 * 8704, image), KIV_E_FAILURE);
        EXPECT_EQ(talk.host.calls.size(), 2U);
    }
}

TEST(ImageFetch, NeedsRoomForTheLastTrailer)
{
    Conversation talk(kFramed);
    ByteVector image(100 + 13);
    EXPECT_EQ(talk.session.GetImageFromFw(7, 100, image), KIV_E_INVALID_PARAMS);
    EXPECT_EQ(talk.session.GetImageFromFw(7, 0xFFFFFFFF, image), KIV_E_INVALID_PARAMS);
    EXPECT_TRUE(talk.host.calls.empty());
}

// An exchange into a buffer of four bytes, with two more behind it that are not the applet's.
struct AnswerCase {
    const char* name;
    uint32_t mode;
    Reply reply;
    KivResultType status;
    uint32_t length;
    const char* buffer = "eeeeeeeeeeee";
    int32_t appletStatus = 0;
};

template <class Exchange>
void ExpectAnswers(std::initializer_list<AnswerCase> cases, Exchange exchange)
{
    for (const AnswerCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        Conversation talk(expected.mode);
        talk.host.replies = {expected.reply};
        ByteVector buffer(6, 0xEE);
        uint32_t length = 4;
        int32_t appletStatus = 99;
        EXPECT_EQ(exchange(talk, length, buffer.data(), appletStatus), expected.status);
        EXPECT_EQ(length, expected.length);
        EXPECT_EQ(ToHex(buffer), expected.buffer);
        EXPECT_EQ(appletStatus, expected.appletStatus);
    }
}

Reply FiveBytesInTheRoomOfFour()
{
    return {FromHex("01020304 00010000 0065 000a 00000000 0005")};
}

TEST(ClickAnswer, NeverPassesTheCallersCapacity)
{
    ExpectAnswers(
        {
            {"fills it", kFramed, {Framed({1, 2, 3, 4})}, 0, 4, "01020304eeee"},
            {"is shorter", kDirect, {{1, 2}}, 0, 2, "0102eeeeeeee"},
            {"is empty, direct", kDirect, {}, 0, 0},
            {"claims one byte more", kFramed, FiveBytesInTheRoomOfFour(), 14, 5},
            {"has no room, and says how much", kFramed, {{}, 54, 0x200}, 14, 40},
            {"has no room, and says how much, direct", kDirect, {{}, 54, 0x200}, 14, 54},
            {"has no room, and does not say", kFramed, {{}, 18, 0x200}, 14, 4},
            {"claims more than was offered", kDirect, {{1, 2, 3, 4}, 6000}, 11, 4, "01020304eeee"},
            {"is a refusal with a reason", kFramed, {Framed({1, 2, 3, 4}, 13)}, 38, 4, "01020304eeee", 13},
        },
        [](Conversation& talk, uint32_t& length, uint8_t* buffer, int32_t& appletStatus) {
            const KivResultType status =
                talk.session.SubmitClickInput(1, ByteVector{1}, SubCommand::Submit, &length, buffer);
            appletStatus = talk.session.GetOqaLastError();
            return status;
        });
}

TEST(PassThroughAnswer, ReachesTheCallerWithTheAppletsStatus)
{
    ExpectAnswers(
        {
            {"framed", kFramed, {Framed({1, 2})}, 0, 2, "0102eeeeeeee"},
            {"direct", kDirect, {{1, 2, 3}}, 0, 3, "010203eeeeee"},
            {"does not fit", kFramed, FiveBytesInTheRoomOfFour(), 0, 5},
            {"refused", kFramed, {Framed({}, 13)}, 38, 4, "eeeeeeeeeeee", 13},
            {"no trailer", kFramed, {{1, 2, 3}}, 11, 4, "eeeeeeeeeeee", -2},
            {"no bytes", kFramed, {}, 14, 4},
            {"no room", kDirect, {{}, 54, 0x200}, 14, 4},
            {"more than was offered", kFramed, {Framed({1, 2, 3, 4}), 19}, 11, 4},
            {"more than was offered, direct", kDirect, {{}, 5}, 11, 4},
        },
        [](Conversation& talk, uint32_t& length, uint8_t* buffer, int32_t& appletStatus) {
            return KesKivSession::SendRecv(&talk.applet, 0, 1, 0, nullptr, &length, buffer, &appletStatus, 1);
        });
}

TEST(PassThroughAnswer, IsOfferedNoRoomAtANullAddress)
{
    Conversation talk(kDirect);
    uint32_t length = 100;
    EXPECT_EQ(KesKivSession::SendRecv(&talk.applet, 0, 1, 0, nullptr, &length, nullptr, nullptr, 1), KIV_S_SUCCESS);
    EXPECT_EQ(talk.host.calls.at(0).capacity, 0U);
}

} // namespace
} // namespace kiv::test
