// The events that tell what the parser of frame messages found.
#include "core/frame_message.h"
#include "support/event_capture.h"
#include "trace/provider.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

class FrameTrace : public testing::Test {
protected:
    FrameTrace() { trace::RegisterProvider(); }
    ~FrameTrace() override { trace::UnregisterProvider(); }

    EventCapture capture{nullptr};
};

TEST_F(FrameTrace, NamesTheHeaderByteThatIsWrong)
{
    const struct {
        const char* message;
        uint16_t id;
        const char* text;
        uint64_t version;
    } cases[] = {
        {"07 02 00000000 0000", 150, "Received incorrect version", 7},
        {"01 03 00000000 0000", 151, "Received message type", 3},
        {"01 02 00000001 0000", 152, "Header length mismatch", 0},
    };
    for (const auto& [message, id, text, version] : cases) {
        SCOPED_TRACE(message);
        capture.Clear();
        FrameMessage frame;
        EXPECT_NE(ParseFrameMessage(FromHex(message), frame), KIV_S_SUCCESS);
        ASSERT_EQ(capture.Ids(), std::vector<uint16_t>{id});
        const CapturedEvent event = capture.Events().at(0);
        EXPECT_EQ(event.function, "KesKiv::SubmitFrame");
        EXPECT_EQ(event.state, text);
        if (version != 0) {
            EXPECT_EQ(event["Version"].number, version);
        }
    }
}

TEST_F(FrameTrace, ShowsEachElementInHostOrder)
{
    const std::string element = "00000001 00000002 00000003 01020304 a1a2a3 000000 b1b2 0000";
    ByteVector message = FromHex("01 02 00000000 0000 07 00000039 00 00000002" + element + element);
    message[5] = static_cast<uint8_t>(message.size() - 8);
    FrameMessage frame;
    ParseFrameMessage(message, frame);

    const std::vector<CapturedEvent> events = capture.Events(156);
    ASSERT_EQ(events.size(), 2U);
    for (uint64_t index = 0; index < events.size(); ++index) {
        const CapturedEvent& event = events[index];
        EXPECT_EQ(event.state, "MetaData Object Info");
        EXPECT_EQ(event["MetadataObject"].number, index);
        EXPECT_EQ(std::vector({event["ObjectBoundX"].number, event["ObjectBoundY"].number, event["ObjectBoundW"].number,
                               event["ObjectBoundH"].number}),
                  std::vector<uint64_t>({1, 2, 3, 0x01020304}));
    }
}

} // namespace
} // namespace kiv::test
