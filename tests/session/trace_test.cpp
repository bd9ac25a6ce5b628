// The events of the firmware session.
#include "session/fake_host.h"
#include "support/event_capture.h"
#include "trace/provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
        {{Framed({}, 12)}, {161, 196, 189}, "KIV_OQA_RET_E_MEMORY", 29},
        {{Framed({}, 13)}, {161, 196, 189}, "KIV_OQA_RET_E_INVALID_INPUT", 30},
        {{Framed({}, 14)}, {161, 196, 189}, "KIV_OQA_RET_E_NOT_IMPLEMENTED", 31},
        {{Framed({}, 15)}, {161, 196, 189}, "KIV_MSG_KIVOQA_UNKNOWN_OQA_RET_E_XXX", 133},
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

// The values that a reader of the trace sees for each step of the firmware session, written out by hand.
TEST_F(SessionTrace, GivesEachExchangeItsSizesAndResults)
{
    const auto address = [](const void* pointer) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    };
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[32] = {};
    uint32_t outLength = sizeof(out);
    int32_t appletStatus = 0;
    talk.host.replies = {{Framed({9, 8, 7})}};
    ASSERT_EQ(KesKivSession::SendRecv(&talk.applet, 0x11, 0x22, 4, in, &outLength, out, &appletStatus, 7),
              KIV_S_SUCCESS);
    ExpectNumbers(73, {{"pzebif", address(&talk.applet)}, {"ui32KivContextHandle", 0x11}, {"ui16KivDataType", 0x22}});
    ExpectNumbers(73, {{"ui32InDataBufferSize", 4}, {"pOutDataBufferSize", 32}, {"pOutDataBuffer", address(out)}});
    ExpectNumbers(73, {{"cmdID", 7}});
    ExpectNumbers(165, {{"State", 144}, {"Result", 0}});
    ExpectNumbers(74, {{"oqaStatus", 0}, {"KivResult", 0}});

    capture.Clear();
    talk.host.replies = {{Framed({}, 13)}};
    outLength = sizeof(out);
    KesKivSession::SendRecv(&talk.applet, 0x11, 0x22, 4, in, &outLength, out, &appletStatus, 7);
    ExpectNumbers(74, {{"oqaStatus", 13}, {"KivResult", 38}});

    capture.Clear();
    talk.host.replies = {{{}, {}, 0x400}};
    outLength = sizeof(out);
    KesKivSession::SendRecv(&talk.applet, 0x11, 0x22, 4, in, &outLength, out, &appletStatus, 7);
    ExpectNumbers(165, {{"Result", 0x400}});

    // An answer of nothing, where one was wanted.
    capture.Clear();
    outLength = sizeof(out);
    EXPECT_EQ(KesKivSession::SendRecv(&talk.applet, 0x11, 0x22, 4, in, &outLength, out, &appletStatus, 7),
              KIV_E_INSUFFICIENT_BUFFER_SIZE);
    ExpectNumbers(166, {{"State", 145}});

    // Its one byte travels with 19 of framing, and it asks for the 14 of an empty answer.
    capture.Clear();
    talk.Answer({});
    talk.session.KivCancel(0x80000001);
    ExpectNumbers(80, {{"uiAppParam", 0x80000001}});
    ExpectNumbers(72, {{"ui32ReqBufLen", 20}, {"ui32RecvBufLen", 14}});
    capture.Clear();
    talk.host.replies = {{{}, {}, 0x400}};
    talk.session.KivCancel(0x80000001);
    ExpectNumbers(159, {{"State", 138}, {"Result", 0x400}});

    // Two chunks: 8704 bytes and four.
    capture.Clear();
    talk.Answer(ByteVector(8704));
    talk.Answer({1, 2, 3, 4});
    ByteVector image(8708 + 14);
    ASSERT_EQ(talk.session.GetImageFromFw(0xA1A2A3A4, 8708, image), KIV_S_SUCCESS);
    ExpectNumbers(77, {{"qxHandle", 0xA1A2A3A4}, {"ImageSize", 8708}, {"pImageBuff", address(image.data())}});
    ExpectNumbers(169, {{"State", 146}, {"NumOfChunk", 2}});
    ExpectNumbers(167, {{"State", 147}});
    EXPECT_EQ(capture.Events(167).size(), 2U);

    // The second chunk fails, and nothing after it is fetched.
    capture.Clear();
    const size_t sent = talk.host.calls.size();
    talk.Answer(ByteVector(8704));
    talk.host.replies.push_back({{}, {}, 0x400});
    image.resize(3 * 8704 + 14);
    ASSERT_EQ(talk.session.GetImageFromFw(0xA1A2A3A4, 3 * 8704, image), KIV_E_FAILURE);
    ExpectNumbers(168, {{"State", 153}});
    EXPECT_EQ(capture.Events(167).size(), 1U);
    EXPECT_EQ(capture.Events(168).size(), 1U);
    EXPECT_EQ(talk.host.calls.size() - sent, 2U);

    // A window answer: sub-command 2, a CAPTCHA, handle, key, vector and an image of 256 bytes.
    capture.Clear();
    ByteVector window = FromHex("02 03 A1B2C3D4");
    window.resize(window.size() + 32);
    const ByteVector size = FromHex("00000100");
    window.insert(window.end(), size.begin(), size.end());
    talk.Answer(window);
    const KivStdImage standard = {0, 3, 0, 0x80000001, 100, 100, 1, 10, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    WindowResponse response;
    talk.session.SendKivStdWindowRequest(&standard, response);
    ExpectNumbers(76, {{"WindowResp_SubCommand", 2}, {"WindowResp_Windowtype", 3}, {"WindowResp_ImageSize", 256}});
    EXPECT_EQ(capture.Events(76).at(0)["WindowResp_Windowtype"].text, "Captcha");

    // The session takes its own reference on the applet's.
    capture.Clear();
    KesKivSession other;
    const KivProps props = {nullptr, 0, 1};
    const EstablishParams params = {1, &props, &talk.applet};
    ASSERT_EQ(other.EstablishSession(&params), KIV_S_SUCCESS);
    ExpectNumbers(158, {{"State", 137}, {"Result", 0}});
    ExpectNumbers(53, {{"KivProps_AppletInstanceId", 1}});
    other.CloseSession();

    // An applet session that has gone takes no reference, and says why.
    capture.Clear();
    talk.host.state = ZebSessionInfo::kAppletNotPresent;
    KesKivSession refused;
    EXPECT_EQ(refused.EstablishSession(&params), KIV_E_INTERNAL_SERVICE_ERROR);
    ExpectNumbers(158, {{"Result", 0xFFFFFFF4}});
}

// What stands in for an Enter event whose fields lie behind a null pointer, and what the call answers then.
TEST_F(SessionTrace, SaysWhichPointerWasNullInItsOwnWords)
{
    WindowResponse response;
    KesKivSession unset;
    const struct {
        const char* name;
        std::function<KivResultType()> call;
        const char* wording;
        std::optional<KivResultType> status; ///< none: the call goes on with the pointers that it has
    } cases[] = {
        {"a session without parameters", [&] { return unset.EstablishSession(nullptr); }, "Null pointer passed.",
         KIV_S_SUCCESS},
        {"a standard window without its description",
         [&] { return talk.session.SendKivStdWindowRequest(nullptr, response); }, "Null pointer passed.",
         KIV_E_INVALID_PARAMS},
        {"an extended window without its record",
         [&] { return talk.session.SendKivStdWindowRequestEx(1, 0, nullptr, 68, response, 0, 0); },
         "Pointer Passed Is NULL", KIV_E_INTERNAL_SERVICE_ERROR},
        {"a pass-through without its length",
         [&] { return KesKivSession::SendRecv(&talk.applet, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 1); },
         "Null pointer passed.", std::nullopt},
    };
    for (const auto& [name, call, wording, status] : cases) {
        capture.Clear();
        const KivResultType answer = call();
        if (status) {
            EXPECT_EQ(answer, *status) << name;
        }
        const CapturedEvent enter = capture.Events().at(0);
        EXPECT_EQ(std::tuple(enter.id, enter.state, enter["Error"].text),
                  std::tuple(uint16_t{186}, std::string("Enter"), std::string(wording)))
            << name;
    }
}

} // namespace
} // namespace kiv::test
