// Finding the maker's monitor and the window's place on it.
#include "display/adapter_walk.h"

#include "keyexchange/maker_ids.h"
#include "trace/debug.h"

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <string_view>

namespace kiv {

using namespace trace;

namespace {

uint64_t Area(const Rect& rect)
{
    // The width is widened first, so that the product is formed in 64 bits and cannot wrap at 32.
    return uint64_t{rect.Width()} * rect.Height();
}

char Lower(char c)
{
    // std::tolower takes only EOF and the values of unsigned char, so a negative char has to be
    // converted before the call.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

wchar_t Lower(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(c));
}

} // namespace

bool IsIntersect(const Rect* r1, const Rect* r2, bool* canFit)
{
    const Scope scope(Fn::KivLumo_IsIntersect, ev::IsIntersectEnter, r1 ? *r1 : Rect{}, r2 ? *r2 : Rect{});
    // For a null pointer nothing is written to `*canFit`, so its value counts only when all three
    // were given.
    if (!r1 || !r2 || !canFit)
        return false;

    *canFit = Area(*r1) <= Area(*r2);
    // A window of 800x600 has 480000 pixels and a work area of 1920x1040 has 1996800, so the
    // window is `inner`. With equal areas `r1` is.
    const Rect& inner = *canFit ? *r1 : *r2;
    const Rect& outer = *canFit ? *r2 : *r1;
    if (outer.Holds(inner.left, inner.top) || outer.Holds(inner.right, inner.top) ||
        outer.Holds(inner.left, inner.bottom) || outer.Holds(inner.right, inner.bottom))
        return true;

    scope.Exit(ev::IsIntersectExit, *canFit);
    return false;
}

void PrintWindowOn(const OperationLog& log, const wchar_t* name, const Rect& area, const Rect& window)
{
    log.Prefix();
    DebugPrintW(L"%s(L[%d] T[%d] R[%d] B[%d] %dx%d) NRXWindow(L[%d] T[%d] R[%d] B[%d] %dx%d)\n", name, area.left,
                area.top, area.right, area.bottom, area.Width(), area.Height(), window.left, window.top, window.right,
                window.bottom, window.Width(), window.Height());
}

AdapterWalk::AdapterWalk(Direct3D version, HWND window) : log_(version, "GetKivHardwareId"), window_(window)
{
    // Without a window `windowMonitor_` stays null, and VisitMonitor then ends the walk at the
    // first monitor whose details it can read.
    if (!window)
        return;
    // Direct3D 11 takes the nearest monitor for a window that lies on none; for Direct3D 9 the
    // answer is then null, which is logged as a failed call.
    windowMonitor_ = MonitorFromWindow(window, Pick(version, MONITOR_DEFAULTTONEAREST, MONITOR_DEFAULTTONULL));
    if (!windowMonitor_)
        log_.WindowsCallFailed("MonitorFromWindow");
}

template <class Char>
bool AdapterWalk::Recognise(uint32_t vendorId, std::span<Char> description, const wchar_t* format)
{
    // Gives the search and the printing below a terminator, at the cost of the last character. The
    // span must not be empty.
    description.back() = 0;
    const auto end = std::find(description.begin(), description.end(), 0);
    std::transform(description.begin(), end, description.begin(), [](Char c) { return Lower(c); });
    log_.Prefix();
    DebugPrintW(format, description.data());

    // Vendor and name must both match. The description is in lower case by now, so a capital in
    // the constant would never be found.
    const std::string_view maker = VELOR_ADAPTER_NAME;
    if (vendorId != VELOR_PCI_VENDOR_ID || std::search(description.begin(), end, maker.begin(), maker.end()) == end)
        return false;
    seen_.Set(KivCaps::AdapterFound);
    return true;
}

bool AdapterWalk::RecogniseAdapter(uint32_t vendorId, std::span<wchar_t> description)
{
    return Recognise(vendorId, description, L"GFX adapter: %s\n");
}

bool AdapterWalk::RecogniseAdapter(uint32_t vendorId, std::span<char> description)
{
    // In a wide format string on Windows, %S stands for a narrow string.
    return Recognise(vendorId, description, L"GFX adapter: %S\n");
}

bool AdapterWalk::VisitMonitor(uint32_t adapter, HMONITOR monitor, const Rect& desktop)
{
    seen_.Set(KivCaps::MonitorConnected);
    MONITORINFOEXW info = {};
    // The size tells GetMonitorInfoW that this is the extended structure, whose szDevice is
    // printed below.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return EndWithFailure("GetMonitorInfoW");

    const bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    if (primary)
        seen_.Set(KivCaps::PrimaryMonitor);
    log_.Prefix();
    DebugPrintW(L"Velor GFX adapter monitor is primary?: %s\n", primary ? L"Yes" : L"No");
    log_.Prefix();
    DebugPrintW(L"Monitor device: %s\n", info.szDevice);
    adapter_ = static_cast<int32_t>(adapter);

    return !windowMonitor_ || LocateWindow({monitor, Rect::From(info.rcWork), desktop});
}

bool AdapterWalk::LocateWindow(const Place& candidate)
{
    seen_.Set(KivCaps::WindowOnMonitor);
    RECT bounds = {};
    if (!GetWindowRect(window_, &bounds))
        return EndWithFailure("GetWindowRect");
    windowRect_ = Rect::From(bounds);
    const Rect& area = candidate.workArea;
    PrintWindowOn(log_, L"Monitor", area, windowRect_);

    seen_.Set(KivCaps::WindowFits);
    bool fits = false;
    // A monitor that the window does not meet leaves `place_` as it was, and the walk goes on.
    if (!IsIntersect(&windowRect_, &area, &fits))
        return false;
    // Any contact counts as spanning at first; WindowInside replaces it below once the window
    // proves to lie wholly in the work area.
    seen_.Set(KivCaps::WindowSpanning);
    if (!fits)
        seen_.Clear(KivCaps::WindowFits);
    place_ = candidate;
    // From here on caps() answers this copy, so flags gathered at later monitors do not change it
    // unless the window meets one of those too.
    atPlace_ = seen_;

    // The window only reaches into this monitor. Its own may be one of the maker's too.
    if (windowMonitor_ != candidate.monitor) {
        // Forgetting the adapter and monitor makes HasMonitor false until later visits find them
        // again, while `place_` and its flags stay as a fallback.
        seen_ = {};
        return false;
    }
    atPlace_.Set(KivCaps::WindowOnAdapter);
    // Two opposite corners are enough, because a rectangle that holds both holds everything
    // between them.
    if (area.Holds(windowRect_.left, windowRect_.top) && area.Holds(windowRect_.right, windowRect_.bottom)) {
        atPlace_.Set(KivCaps::WindowInside);
        atPlace_.Clear(KivCaps::WindowSpanning);
    }
    return true;
}

bool AdapterWalk::EndWithFailure(const char* call)
{
    log_.WindowsCallFailed(call);
    NoteFailedCall();
    // True tells the caller to stop the walk, not that the visit succeeded.
    return true;
}

} // namespace kiv
