// The events of the firmware session.
#include "session/fake_host.h"
#include "support/event_capture.h"
#include "trace/provider.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

using Ids = std::vector<uint16_t>;

class SessionTrace : public testing::Test {
protected:
    SessionTrace() { trace::RegisterProvider(); }
    ~SessionTrace() override { trace::UnregisterProvider(); }

    void ExpectNumbers(uint16_t id, std::initializer_list<std::pair<const char*, uint64_t>> fields) const
    {
        const CapturedEvent event = capture.Events(id).at(0);
        for (const auto& [name, number] : fields)
            EXPECT_EQ(event[name].number, number) << name;
    }

    Conversation talk{kFramed};
    EventCapture capture{nullptr};
};

TEST_F(SessionTrace, TellsHowAnExchangeEnded)
{
    const struct {
        FakeHost::Reply reply;
        Ids within;
        const char* lastMessage;
        uint64_t messageId;
    } cases[] = {
        {{Framed({})}, {161, 197}, "KIVOQA_RESP_OK", 37},
        {{Framed({}, 13)}, {161, 196, 189}, "KIV_OQA_RET_E_INVALID_INPUT", 30},
        {{Framed({}, 301)}, {161, 193}, "KIV_OQA_PROTO_API_VERSION_ERROR", 33},
        {{ByteVector(13)}, {161, 192}, "KIV_OQA_SIZE_SMALLER_THAN_MIN_RESP", 32},
        {{ByteVector(14)}, {161, 194}, "KIVOQA_OQA_PROTO_API_VERSION_ERROR", 34},
        // The check of the message type has the text of the length check, under an event of its own.
        {{FromHex("00010000 0064 0006 00000000 0000")}, {161, 195}, "KIVOQA_SAR_RESP_LENGTH_INCORRECT", 35},
        {{FromHex("00010000 0065 0006 00000000 0002")}, {161, 199}, "KIVOQA_SAR_RESP_LENGTH_INCORRECT", 36},
        {{}, {160}, "Returned buffer is invalid", 139},
        {{{}, {}, 0x400}, {162}, "Handle zeb error", 141},
    };
    for (const auto& expected : cases) {
        capture.Clear();
        talk.host.replies = {expected.reply};
        talk.session.KivCancel(1);

        Ids ids = {80, 72, 159, 52, 52};
        ids.insert(ids.begin() + 3, expected.within.begin(), expected.within.end());
        ASSERT_EQ(capture.Ids(), ids);
        const CapturedEvent last = capture.Events().end()[-3];
        EXPECT_EQ(last.state, expected.lastMessage);
        EXPECT_EQ(last["State"].number, expected.messageId);
    }
}

TEST_F(SessionTrace, ShowsEachFieldOfADescriptionUnderItsName)
{
    WindowResponse response;
    const KivStdImage standard = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
    talk.session.SendKivStdWindowRequest(&standard, response);
    const CapturedEvent enter = capture.Events(75).at(0);
    for (size_t i = 2; i < enter.fields.size(); ++i)
        EXPECT_EQ(enter.fields[i].number, (i - 1) % 20) << enter.fields[i].name;

    const uint32_t colors[10] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 29};
    const KivStdImageEx extended = {1, 2, 3, 4, 5, 6, 7, 8, 9, 300, 11, 12, 13, 14, 15, colors, {}, {}, {}, {}};
    talk.session.SendKivStdWindowRequestEx(4, 0, &extended, 108, response, 77, 0);
    ExpectNumbers(116, {{"SessionHandle", 77}, {"ImagePositionY", 5}, {"KivImageType", 4}, {"AppParam", 1}});
    ExpectNumbers(116, {{"FrameBorderWidth", 255}, {"ButtonBorderWidth", 15}, {"FrameColor", 8}, {"FontColor", 7}});
    ExpectNumbers(116, {{"DistinctButtonColor9", 29}, {"MultiColorFlag", 1}, {"KivCreateImageParametersLen", 108}});
}

} // namespace
} // namespace kiv::test
