// The lines for an attached debugger.
#include "support/event_capture.h"
#include "trace/debug.h"

#include <gtest/gtest.h>

namespace kiv::trace {
namespace {

using Lines = std::vector<std::string>;

class DebugLines : public testing::Test {
protected:
    std::string prefix = "[" + std::to_string(GetCurrentThreadId()) + "] [KIV] ";
    test::EventCapture capture{nullptr};
};

TEST_F(DebugLines, AreCutAtTheEndOfTheirBuffers)
{
    for (const size_t length : {2046, 2047, 2048, 4094, 4095, 4096, 10000}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        capture.Clear();
        DebugPrintA("%s", text.c_str());
        TraceApi(true, "KIV", "%s", text.c_str());
        DebugPrintW(L"%s", std::wstring(length, L'x').c_str());
        EXPECT_EQ(capture.Lines(),
                  (Lines{text.substr(0, 2047), (prefix + text).substr(0, 2047), text.substr(0, 4095)}));
    }
}

TEST_F(DebugLines, OfTheExportsNeedToBeEnabledAndAWholePrefix)
{
    TraceApi(false, "KIV", "%s\n", "disabled");
    TraceApi(true, std::string(3000, 't').c_str(), "%s\n", "the prefix does not fit");
    TraceApi(true, "KIV", "%s:0x%X:%d\n", "KIVInit", 0xFFFFFFFEU, 33);
    EXPECT_EQ(capture.Lines(), Lines{prefix + "KIVInit:0xFFFFFFFE:33\n"});
}

TEST_F(DebugLines, ReportAFailedCallWithTheSystemsTextWhereThereIsOne)
{
    SetLastError(0x2000ABCD);
    ReportFailedCall("Operation", "Call");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    ReportFailedCall("Operation", "Call");

    const Lines lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "Operation: Call failed with error(2000ABCD): ");
    const std::string head = "Operation: Call failed with error(578): ";
    EXPECT_EQ(lines[1].substr(0, head.size()), head);
    EXPECT_GT(lines[1].size(), head.size());
}

} // namespace
} // namespace kiv::trace
