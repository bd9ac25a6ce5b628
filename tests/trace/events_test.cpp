// The typed event writers, seen through the compiled manifest, and the check that holds the two together.
#include "support/event_capture.h"
#include "support/rect.h"
#include "trace/provider.h"
#include "trace/trace.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace kiv::trace {
namespace {

class TraceEvents : public testing::Test {
protected:
    TraceEvents() { RegisterProvider(); }
    ~TraceEvents() override { UnregisterProvider(); }

    test::EventCapture capture{nullptr};
};

TEST_F(TraceEvents, HaveTheBytesThatTheirTemplatesDeclare)
{
    const Scope init(Fn::KIVInit, ev::InitEnter, 4, "");
    init.Exit(ev::InitExit, 0x80000001U, 33);
    Write(Fn::GetDestRectCentered, ev::CenterRectExit, kExit, Rect{1, 2, 3, 4});
    Write(Fn::KesKivSession_GetImageFromFw, ev::ChunkCount, Msg::NumberOfChunks, 7);

    const std::vector<test::CapturedEvent> events = capture.Events();
    ASSERT_EQ(capture.Ids(), (std::vector<uint16_t>{1, 2, 46, 169}));
    EXPECT_EQ(events[0].Payload(), test::FromHex("04000000 45006e00740065007200 0000 04000000 00"));
    EXPECT_EQ(events[0]["CommsConfig"].text, "KIV_COMMSSESSION_NON_SHARED");
    EXPECT_EQ(events[1].Payload(), test::FromHex("04000000 4500780069007400 0000 01000080ffffffff 21000000"));
    EXPECT_EQ(events[2]["CenteredRectWindow_Left"].number, 1U);
    EXPECT_EQ(events[2]["CenteredRectWindow_Bottom"].number, 4U);
    EXPECT_EQ(events[3].Payload(), test::FromHex("86000000 92000000 07000000"));
    EXPECT_EQ(events[3].function, "KesKivSession::GetImageFromFw");
    EXPECT_EQ(events[3].state, "Number of chunks");
}

TEST_F(TraceEvents, GoToNoHandleAfterTheProviderIsReleased)
{
    UnregisterProvider();
    Write(Fn::KIVUnLoad, ev::PlainEnter, kEnter);
    EXPECT_TRUE(capture.Events().empty());
}

TEST_F(TraceEvents, OfSeveralThreadsDoNotMix)
{
    constexpr uint32_t kEach = 300;
    const auto write = [](Fn function) {
        for (uint32_t i = 0; i < kEach; ++i)
            Write(function, ev::CancelEnter, kEnter, function);
    };
    std::thread other(write, Fn::KIVInit);
    write(Fn::KIVDeInit);
    other.join();

    const std::vector<test::CapturedEvent> events = capture.Events();
    ASSERT_EQ(events.size(), 2 * kEach);
    for (const test::CapturedEvent& event : events)
        ASSERT_EQ(event["uiAppParam"].number, event["Function"].number);
}

TEST_F(TraceEvents, ThatDepartFromTheirTemplatesFailTheTest)
{
    const uint32_t known = 4;
    const uint32_t unknown = 999;
    const FieldBytes number = {&known, 4};
    const FieldBytes unmapped = {&unknown, 4};
    const FieldBytes text = {u"Exit", 10};
    const struct {
        Descriptor descriptor;
        std::vector<FieldBytes> fields;
        const char* complaint;
    } cases[] = {
        {{13, 4, 2}, {number, text}, "no such event"},
        {{52, 5, 2}, {number, text, number}, "descriptor"},
        {{52, 4, 1}, {number, text, number}, "descriptor"},
        {{52, 4, 2}, {number, text}, "2 fields in place of 3"},
        {{52, 4, 2}, {number, text, {&known, 2}}, "KivResult has 2 bytes"},
        {{52, 4, 2}, {number, {u"Exit", 8}, number}, "State does not end"},
        {{52, 4, 2}, {unmapped, text, number}, "KivFunctionName lacks 999"},
        {{160, 4, 2}, {number, unmapped}, "KivMessage lacks 999"},
        {{55, 4, 2}, {number, text, number}, "neither 0 nor 1"},
    };
    for (const auto& wrong : cases)
        EXPECT_NONFATAL_FAILURE(WriteEvent(wrong.descriptor, wrong.fields), wrong.complaint);
}

} // namespace
} // namespace kiv::trace
