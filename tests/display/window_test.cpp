// The factory's choice, the adapter walk and the verdict on a window.
#include "fixture.h"

#include "display/adapter_walk.h"
#include "support/event_capture.h"
#include "support/imports.h"
#include "trace/provider.h"

namespace kiv::test {
namespace {

using driver::Adapter;
using driver::Monitor;

// Checks the display layer against a simulated driver: which Direct3D version the factory picks,
// which adapter a load finds, and what verdict a window gets from its place and size. A test sets
// up adapters with `driver::Reset` and `Configure` or the fixture's `Load`, moves the window, and
// then asks either `CanKivImageBeDisplayedInWindow` or `Establish`. The first reports in the
// shared `caps` word, the second as a status. Injected failures and recorded calls show how far
// the code got, so those records are cleared after the setup and before the call under test.
const Adapter kOtherMaker = {.vendor_id = 0x1234, .description = "Other Graphics"};

// Returns the primary monitor's area without the taskbar, found through the point (0, 0), which
// lies on the primary monitor by definition.
Rect WorkArea()
{
    MONITORINFO info = {};
    // Windows reads the size first to tell which structure it was given; without it the call fails
    // and the rectangle stays zero.
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return Rect::From(info.rcWork);
}

// The edges count as inside on all four sides, so a corner at (100, 50) still meets an area that
// ends there, while one at x = 101 misses. The fit compares areas, not sides: the crossing
// rectangle is 70 high in an area 50 high, yet its 10 * 70 = 700 is below 5000 and it fits. The
// one around it has 102 * 52 = 5304 and does not.
TEST(IsIntersect, LooksForACornerOfTheSmallerRectangleInTheLarger)
{
    const Rect area = {0, 0, 100, 50};
    const struct {
        const char* name;
        Rect rect;
        bool intersects;
        bool fits;
    } cases[] = {
        {"inside", {10, 10, 20, 20}, true, true},
        {"equal", area, true, true},
        {"touching by the top-left corner", {100, 50, 110, 60}, true, true},
        {"touching by the top-right corner", {-10, 50, 0, 60}, true, true},
        {"touching by the bottom-left corner", {100, -10, 110, 0}, true, true},
        {"touching by the bottom-right corner", {-10, -10, 0, 0}, true, true},
        {"one pixel away", {101, 0, 110, 10}, false, true},
        {"crossing without a corner inside", {40, -10, 50, 60}, false, true},
        {"around it", {-1, -1, 101, 51}, true, false},
        {"around it, with an area beyond 32 bits", {-32768, -32768, 32768, 32768}, true, false},
    };
    // The 65536 by 65536 rectangle has an area of 2^32, which would be 0 in 32-bit arithmetic and
    // would then seem to fit.
    EventCapture capture(nullptr);
    trace::RegisterProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        // Starts as the opposite of the expected answer, so a call that leaves the value unwritten
        // fails the test.
        bool fits = !c.fits;
        EXPECT_EQ(IsIntersect(&c.rect, &area, &fits), c.intersects);
        EXPECT_EQ(fits, c.fits);
        // Only a miss has an Exit event, which tells the fit.
        const std::vector<CapturedEvent> exits = capture.Events(82);
        EXPECT_EQ(exits.size(), c.intersects ? 0U : 1U);
        if (!exits.empty()) {
            EXPECT_EQ(exits[0]["bCanFit"].number, uint64_t{c.fits});
        }
    }
    trace::UnregisterProvider();
    // Equal rectangles intersect in the table above, so the false here comes from the null pointer
    // alone: without a place for the fit, the answer is no.
    EXPECT_FALSE(IsIntersect(&area, &area, nullptr));
}

// The factory tries Direct3D 11 unless the flags ask for 9Ex, and falls back to 9Ex when the probe
// fails at any of the steps listed. A probe that leaves early, such as one without a device,
// records only its Enter. Failing the second `GetContentProtectionCaps` also leaves Enter alone,
// while failing the first adds an Exit.
TEST(Factory, ChoosesDirect3D11OnlyWhenAllowedAndAbleToDecryptInHardware)
{
    const struct {
        const char* name;
        uint32_t version;
        uint32_t flags = 0;
        driver::Settings settings = {};
        const char* failing = nullptr;
        unsigned nth = 1;
        /// What the probe's events say: it is left out, or it answered no to the capabilities it was given.
        std::vector<std::string> probe = {"Enter"};
    } cases[] = {
        {.name = "able", .version = 11},
        {.name = "other flags", .version = 11, .flags = ~KIV_INIT_DIRECT3D9},
        {.name = "asked for 9Ex", .version = 9, .flags = KIV_INIT_DIRECT3D9, .probe = {}},
        {.name = "no hardware protection",
         .version = 9,
         .settings = {.hardware_protection = false},
         .probe = {"Enter", "Exit"}},
        {.name = "no decryption blit", .version = 9, .settings = {.decryption_blt = false}, .probe = {"Enter", "Exit"}},
        {.name = "no device", .version = 9, .failing = "D3D11CreateDevice"},
        {.name = "no video device", .version = 9, .failing = "ID3D11VideoDevice"},
        {.name = "no protection at all",
         .version = 9,
         .failing = "GetContentProtectionCaps",
         .probe = {"Enter", "Exit"}},
        {.name = "not the maker's type", .version = 9, .failing = "GetContentProtectionCaps", .nth = 2},
    };
    EventCapture capture(nullptr);
    trace::RegisterProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is reset before it is configured, so that a failure armed for the previous
        // case cannot reach this one.
        driver::Reset();
        driver::Configure(c.settings);
        if (c.failing)
            driver::FailCall(c.failing, E_FAIL, c.nth);
        capture.Clear();
        std::shared_ptr<KivLumo> display = KivLumo::GetKivLumo(c.flags, false, false, true);
        const std::vector<CapturedEvent> events = capture.Events();
        // The factory's own event has to come last, after those of the probe. The check for an
        // empty list is needed because `back()` on an empty vector is undefined.
        EXPECT_EQ(events.empty() ? "" : events.back().function, "KivLumo::GetKivLumo");
        std::vector<std::string> probe;
        for (const CapturedEvent& event : events) {
            if (event.function == "IsHwDrmSupported")
                probe.push_back(event.state);
        }
        EXPECT_EQ(probe, c.probe);

        EXPECT_EQ(display->GetDXVersion(), c.version);
        // The display must go before the live objects are counted, or its own objects would be
        // taken for leaks of the probe.
        display.reset();
        // The call is counted even when it is made to fail, so 1 means that the probe was tried
        // and 0 that the flag skipped it.
        EXPECT_EQ(driver::CallCount("D3D11CreateDevice"), c.flags & KIV_INIT_DIRECT3D9 ? 0U : 1U);
        EXPECT_EQ(driver::LiveObjects(), std::vector<std::string>{});
    }
    trace::UnregisterProvider();
}

// Where the two Direct3D paths are expected to answer differently, the tests of this suite branch
// on `On11()`.
ON_BOTH_PATHS(Window);

// An adapter counts only if both its vendor id and its name match, the name without regard to
// case. An adapter on the second monitor lacks the bit 0x4 that one on the primary has, giving 0x3
// instead of 0x7. An unreadable monitor keeps 0x3, adds 0x1000 and leaves the index at -1.
TEST_P(Window, LoadingFindsTheMakersAdapterByItsIdAndItsName)
{
    const struct {
        const char* name;
        std::vector<Adapter> adapters;
        uint32_t caps;
        int32_t adapter;
    } cases[] = {
        {"on the primary monitor", {{}}, 0x7, 0},
        {"second in the list, on another monitor", {kOtherMaker, {.outputs = {Monitor::Second}}}, 0x3, 1},
        // The walk ends at the first of the maker's adapters that drives a monitor.
        {"two of the maker's", {{}, {.outputs = {Monitor::Second}}}, 0x7, 0},
        {"name in capitals", {{.description = "The VELOR 9"}}, 0x7, 0},
        {"the id without the name", {{.description = "Velo Graphics"}}, 0, -1},
        {"the name without the id", {{.vendor_id = 0x1234}}, 0, -1},
        {"no adapter", {}, 0, -1},
        {"unreadable monitor", {{.outputs = {Monitor::Invalid}}}, 0x1003, -1},
    };
    EventCapture capture(nullptr);
    trace::RegisterProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        EXPECT_EQ(Load({.adapters = c.adapters}), KIV_S_SUCCESS);
        EXPECT_EQ(caps.flags, c.caps);
        // The walk, the window check and the load step each end with the word that they found.
        const std::vector<CapturedEvent> walks = capture.Events(85);
        // Asserted rather than expected, since the next lines read the first element.
        ASSERT_EQ(walks.size(), 1U);
        EXPECT_EQ(walks[0]["pKivCapsFill"].number, c.caps);
        // The event carries the index as an unsigned number, so -1 is compared as 0xFFFFFFFF.
        EXPECT_EQ(walks[0]["iAdapter"].number, static_cast<uint32_t>(c.adapter));
        std::vector<uint64_t> words;
        for (const CapturedEvent& event : capture.Events(87))
            words.push_back(event["pKivCaps"].number);
        EXPECT_EQ(words, std::vector<uint64_t>(2, c.caps));
    }
    trace::UnregisterProvider();

    // Only the maker's adapter can tell whether it has overlays, whatever adapter comes first.
    for (const std::vector<Adapter>& adapters :
         {std::vector<Adapter>{{}}, {kOtherMaker, {.outputs = {Monitor::Second}}}}) {
        // Without overlays the load still succeeds on Direct3D 11 and finds the adapter; on 9Ex it
        // fails and the adapter is not reported as found.
        EXPECT_EQ(Load({.adapters = adapters, .overlay = false}), On11() ? KIV_S_SUCCESS : KIV_E_WINAPI_FAILURE);
        EXPECT_EQ(caps.Has(KivCaps::AdapterFound), On11());
    }
}

// The cases with an explicit left edge sit on the limits. With the left at `work.right -
// outerWidth` the right edge falls exactly on the work area's and passes; one pixel more and the
// window spans displays. The second monitor begins at x = `screenWidth`, so `screenWidth - 10`
// leaves a strip of 10 pixels on the first.
TEST_P(Window, GetsItsVerdictBeforeAnyDeviceIsMade)
{
    const Rect work = WorkArea();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const Adapter twoMonitors = {.outputs = {Monitor::Primary, Monitor::Second}};
    // The window with its frame is what must fit; its client area alone would fit where the window does not.
    const int outerWidth = kWindowWidth + window.FrameSize().cx;
    const int outerHeight = kWindowHeight + window.FrameSize().cy;
    const struct {
        const char* name;
        KivResultType verdict;
        driver::Settings settings = {};
        int left = 40;
    } cases[] = {
        {"another maker's adapter", KIV_E_UNAVAILABLE, {.adapters = {kOtherMaker}}},
        // DXGI tells nothing of an adapter without a monitor.
        {"no monitor",
         On11() ? KIV_E_UNAVAILABLE : KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU,
         {.adapters = {{.outputs = {Monitor::None}}}}},
        {"on another adapter's monitor",
         KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY,
         {.adapters = {kOtherMaker, {.outputs = {Monitor::Second}}}}},
        {"off every monitor", KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY, {}, -5000},
        {"wider than the display mode", KIV_E_CANNOT_DISPLAY_IMAGE, {.display_mode = SIZE{outerWidth - 1, 600}}},
        {"higher than the display mode", KIV_E_CANNOT_DISPLAY_IMAGE, {.display_mode = SIZE{800, outerHeight - 1}}},
        {"one pixel over the edge", KIV_E_IMAGE_SPANNING_DISPLAYS, {}, work.right - outerWidth + 1},
        {"mostly on the next monitor", KIV_E_IMAGE_SPANNING_DISPLAYS, {.adapters = {twoMonitors}}, screenWidth - 10},
        {"unreadable monitor", KIV_E_WINAPI_FAILURE, {.adapters = {{.outputs = {Monitor::Invalid}}}}},
        {"touching the edge", KIV_S_SUCCESS, {}, work.right - outerWidth},
        {"as large as the display mode", KIV_S_SUCCESS, {.display_mode = SIZE{outerWidth, outerHeight}}},
        {"on the maker's monitor, which is the second",
         KIV_S_SUCCESS,
         {.adapters = {kOtherMaker, {.outputs = {Monitor::Second}}}},
         screenWidth + 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.MoveTo(c.left, 40);
        Load(c.settings);
        // Cleared after the load, so that only calls made while establishing the session are
        // counted.
        driver::ClearCalls();
        EXPECT_EQ(Establish(), c.verdict);
        // A refused window must cost no device: the creating call is made once on success and not
        // at all otherwise.
        EXPECT_EQ(driver::CallCount(On11() ? "D3D11CreateDeviceAndSwapChain" : "CreateDeviceEx"),
                  c.verdict == KIV_S_SUCCESS ? 1U : 0U);
    }

    // Larger than the work area, it reaches over every edge, and yet is told that it cannot fit.
    window.Resize(static_cast<int>(work.Width()) + 20, static_cast<int>(work.Height()) + 20);
    window.MoveTo(work.left - 10, work.top - 10);
    Load();
    EXPECT_EQ(Establish(), KIV_E_CANNOT_DISPLAY_IMAGE);
    // On an output that is larger still, its size fits, and it only spans the edges of the work area.
    const SIZE larger = {static_cast<LONG>(work.Width()) + 100, static_cast<LONG>(work.Height()) + 100};
    Load({.display_mode = larger});
    EXPECT_EQ(Establish(), KIV_E_IMAGE_SPANNING_DISPLAYS);
    window.Resize(kWindowWidth, kWindowHeight);
}

// One display object follows the window without being loaded again, so each check has to replace
// what the last one found, both the monitor's rectangle and the bits in the word.
TEST_P(Window, IsFollowedFromMonitorToMonitor)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const std::vector<Adapter> oneWithTwoOutputs = {{.outputs = {Monitor::Primary, Monitor::Second}}};
    const std::vector<Adapter> twoWithOneEach = {{}, {.outputs = {Monitor::Second}}};
    // The outputs are larger than the work areas, which are what is kept.
    const SIZE larger = {static_cast<LONG>(WorkArea().Width()) + 100, static_cast<LONG>(WorkArea().Height()) + 100};
    // Both arrangements give the maker two monitors: as two outputs of one adapter on Direct3D 11,
    // as two adapters with one output each on 9Ex.
    Load({.adapters = On11() ? oneWithTwoOutputs : twoWithOneEach, .display_mode = larger});
    // Loading alone chooses no monitor; the first check of a window does.
    EXPECT_EQ(display->GetMonitor(), nullptr);

    // Set to a failure so that the S_OK expected below must have been written by the call.
    HRESULT hr = E_FAIL;
    Rect area;
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), S_OK);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(caps.flags, 0xEC7U);
    display->GetMonitorRect(&area);
    EXPECT_EQ(area, WorkArea());

    window.MoveTo(screenWidth + 40, 40);
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), S_OK);
    EXPECT_TRUE(caps.Has(KivCaps::WindowInside));
    display->GetMonitorRect(&area);
    EXPECT_EQ(area.left, screenWidth);

    // Off every monitor: Direct3D 11 takes the nearest one for the window's, Direct3D 9Ex none.
    window.MoveTo(-5000, 40);
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), S_OK);
    // The call still returns S_OK, because the check itself worked; the verdict is in the word.
    // The exact values also show that bits left from the earlier monitors were cleared.
    EXPECT_EQ(caps.flags, On11() ? 0x447U : 0x7U);

    // Without a word to fill, nothing is looked at.
    hr = S_OK;
    driver::ClearCalls();
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(nullptr, &hr, window.Handle()), E_INVALIDARG);
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(driver::Calls(), std::vector<std::string>{});
}

ON_DIRECT3D11(Window11);

// A window mostly on the maker's second monitor leads the walk past the first, which it meets, to the second.
TEST_P(Window11, KeepsTheResultOfTheLastOutputThatTheWalkCouldNotDescribe)
{
    constexpr HRESULT kUndescribed = DXGI_ERROR_DEVICE_REMOVED;
    window.MoveTo(GetSystemMetrics(SM_CXSCREEN) - 10, 40);
    Load({.adapters = {{.outputs = {Monitor::Primary, Monitor::Second}}}});

    // The second description is the one of the second output, so the first has already been read
    // and compared with the window.
    driver::FailCall("IDXGIOutput::GetDesc", kUndescribed, 2);
    HRESULT hr = S_OK;
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), kUndescribed);
    EXPECT_EQ(hr, kUndescribed);
    // The bit comes from the first output, which the window meets with 10 pixels, and it survives
    // the later failure.
    EXPECT_TRUE(caps.Has(KivCaps::WindowSpanning));

    // An armed failure serves for one call only, so it is set again here, and the last `Establish`
    // below runs without it.
    driver::FailCall("IDXGIOutput::GetDesc", kUndescribed, 2);
    driver::ClearCalls();
    // The session reports a general status, and the driver's own result is kept for
    // `GetLastHResult`.
    EXPECT_EQ(Establish(), KIV_E_INTERNAL_SERVICE_ERROR);
    EXPECT_EQ(display->GetLastHResult(), kUndescribed);
    EXPECT_EQ(driver::CallCount("D3D11CreateDeviceAndSwapChain"), 0U);

    // Described, the second monitor gives the window's own verdict.
    EXPECT_EQ(Establish(), KIV_E_IMAGE_SPANNING_DISPLAYS);
}

// Holds the tests whose outcome belongs to the 9Ex path; the line below instantiates them with the
// version 9 alone.
class Window9 : public DisplayTest {};
INSTANTIATE_TEST_SUITE_P(Direct3D, Window9, testing::Values(9U), testing::PrintToStringParamName());

// The window meets the first monitor's work area but belongs to the second, so the walk goes on after it has
// placed the window; an adapter that cannot be named then ends the walk, and what was found of the window stands.
TEST_P(Window9, KeepsTheWindowsPlaceWhenALaterAdapterCannotBeNamed)
{
    window.MoveTo(GetSystemMetrics(SM_CXSCREEN) - 10, 40);
    Load({.adapters = {{}, {.outputs = {Monitor::Second}}}});

    driver::FailCall("GetAdapterIdentifier", E_FAIL, 2);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), S_OK);
    EXPECT_EQ(hr, S_OK);
    // Proves that the walk did reach the second adapter; had it ended at the first, the armed
    // failure would never have been used and the test would show nothing.
    EXPECT_EQ(driver::FailedCalls().size(), 1U);
    EXPECT_TRUE(caps.Has(KivCaps::WindowSpanning));
    EXPECT_FALSE(caps.Has(KivCaps::CallFailed));

    driver::FailCall("GetAdapterIdentifier", E_FAIL, 2);
    EXPECT_EQ(Establish(), KIV_E_IMAGE_SPANNING_DISPLAYS);
    // Unlike on Direct3D 11, the failure of the later adapter leaves no trace in the last result.
    EXPECT_EQ(display->GetLastHResult(), S_OK);

    // Before any window was placed, the failure is the verdict.
    window.MoveTo(40, 40);
    // Now the first adapter fails, before its monitor could be compared with the window, so the
    // error itself is returned.
    driver::FailCall("GetAdapterIdentifier", E_FAIL, 1);
    EXPECT_EQ(display->CanKivImageBeDisplayedInWindow(&caps, &hr, window.Handle()), E_FAIL);
    EXPECT_TRUE(caps.Has(KivCaps::CallFailed));
}

// Has the signature that `GetWindowRect` and `GetClientRect` share, so one function stands in for
// both, and it sets a last error as a failing Windows call does.
BOOL WINAPI FailToMeasure(HWND, RECT*)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The window is measured both with its frame and without, and failing either measurement refuses
// the session. A null window handle counts as a window outside the display, whereas null
// properties are an invalid parameter.
TEST_P(Window, ThatIsMissingOrCannotBeMeasuredGetsNoSession)
{
    Load();
    for (const char* call : {"GetWindowRect", "GetClientRect"}) {
        const Redirection failing(nullptr, call, FailToMeasure);
        EXPECT_EQ(Establish(), KIV_E_WINAPI_FAILURE) << call;
    }

    KivProps props = {};
    EXPECT_EQ(display->EstablishSession(&props, &handle, &caps), KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY);
    EXPECT_EQ(display->EstablishSession(nullptr, &handle, &caps), KIV_E_INVALID_PARAMS);
    props.WindowHandle = window.Handle();
    // Everything else is valid here, so the status answers the missing capabilities word alone,
    // and the two paths name it differently.
    EXPECT_EQ(display->EstablishSession(&props, &handle, nullptr),
              On11() ? KIV_E_INVALID_PARAMS : KIV_E_INTERNAL_SERVICE_ERROR);
}

// A global, because the replacement for `GetDC` is a plain function and can carry no state of its
// own.
int g_deviceContextsTaken;

// Counts the request and hands out no device context, so even a caller that asks for one has
// nothing to paint on.
HDC WINAPI CountDeviceContext(HWND)
{
    ++g_deviceContextsTaken;
    return nullptr;
}

TEST_P(Window, ThatSpansDisplaysLeavesASessionInWhichEverythingFailsAndNothingIsPainted)
{
    // Not even the window of an earlier session may be painted.
    Start({}, true);
    display->CloseSession(true);
    // Ten pixels of the window now lie left of the primary monitor's edge at 0, which is enough to
    // span.
    window.MoveTo(-10, 40);
    ASSERT_EQ(Establish(), KIV_E_IMAGE_SPANNING_DISPLAYS);

    // Installed after `Establish`, so that only the calls on the refused session are counted.
    const Redirection counting(nullptr, "GetDC", CountDeviceContext);
    g_deviceContextsTaken = 0;
    driver::ClearCalls();
    const EncryptedPicture image(Picture::Pattern(8, 8));
    const KivImageObject object({.destination = image.rect}, nullptr);
    // True beforehand, so the false expected below must have been written although the call fails.
    bool alive = true;

    EXPECT_EQ(display->SetNewKey(kKey), E_FAIL);
    EXPECT_EQ(display->GetLumoSessionStatus(&alive), E_POINTER);
    EXPECT_FALSE(alive);
    EXPECT_EQ(display->DoDecryptionBlt(target, image.request), E_UNEXPECTED);
    EXPECT_EQ(display->DisplayVideo(nullptr, &image.rect, false, true, 0), E_UNEXPECTED);
    EXPECT_EQ(display->DoVideoProcessorBltEx(&kClient, Pad::kButtonSize, {}), E_UNEXPECTED);
    // The click effects return true even here, so their result does not tell whether they drew;
    // the count of device contexts below does.
    EXPECT_TRUE(display->DrawClickEffect(window.Handle(), &image.rect, 0, 0, 1, 1));
    EXPECT_TRUE(display->EraseClickEffect(&object));
    EXPECT_EQ(ShowPad(), E_UNEXPECTED);
    EXPECT_EQ(display->RefreshBackground(nullptr, 0, false, KivLumo::kRefreshDirect3D), E_UNEXPECTED);
    EXPECT_EQ(display->RefreshBackground(nullptr, 0, true, KivLumo::kRefreshGdi), E_FAIL);
    // Closing is the one status here that reports success: a session that never got a device can
    // still be closed.
    EXPECT_EQ(display->CloseSession(true), S_OK);

    EXPECT_EQ(g_deviceContextsTaken, 0);
    EXPECT_EQ(driver::Calls(), std::vector<std::string>{});
}

} // namespace
} // namespace kiv::test
