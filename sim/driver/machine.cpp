// Adapters and monitors.
#include "machine.h"

#include "keyexchange/maker_ids.h"
#include "state.h"

#include <algorithm>

namespace kiv::driver {
namespace {

const HMONITOR kSecondMonitor = reinterpret_cast<HMONITOR>(0x5EC0);
const HMONITOR kInvalidMonitor = reinterpret_cast<HMONITOR>(0xBAD0);

RECT TrueBounds(Monitor monitor)
{
    RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (monitor == Monitor::Second)
        OffsetRect(&bounds, bounds.right, 0);
    return bounds;
}

int64_t AreaOn(Monitor monitor, const RECT& window)
{
    RECT common = TrueBounds(monitor);
    IntersectRect(&common, &common, &window);
    return int64_t{common.right - common.left} * (common.bottom - common.top);
}

bool HasSecondMonitor()
{
    const Lock lock;
    const std::vector<Adapter>& adapters = TheState().settings.adapters;
    return std::any_of(adapters.begin(), adapters.end(), [](const Adapter& adapter) {
        return std::count(adapter.outputs.begin(), adapter.outputs.end(), Monitor::Second) != 0;
    });
}

} // namespace

uint32_t VendorOf(const Adapter& adapter)
{
    return adapter.vendor_id.value_or(VELOR_PCI_VENDOR_ID);
}

HMONITOR HandleOf(Monitor monitor)
{
    switch (monitor) {
    case Monitor::Primary:
        return MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    case Monitor::Second:
        return kSecondMonitor;
    case Monitor::Invalid:
        return kInvalidMonitor;
    case Monitor::None:
        break;
    }
    return nullptr;
}

RECT DesktopOf(Monitor monitor)
{
    RECT bounds = TrueBounds(monitor);
    if (const std::optional<SIZE>& mode = TheState().settings.display_mode) {
        bounds.right = bounds.left + mode->cx;
        bounds.bottom = bounds.top + mode->cy;
    }
    return bounds;
}

BOOL WINAPI SimulatedGetMonitorInfoW(HMONITOR monitor, MONITORINFO* info)
{
    if (monitor != kSecondMonitor)
        return GetMonitorInfoW(monitor, info);
    if (!GetMonitorInfoW(HandleOf(Monitor::Primary), info))
        return FALSE;
    info->rcMonitor = info->rcWork = TrueBounds(Monitor::Second);
    info->dwFlags = 0;
    if (info->cbSize == sizeof(MONITORINFOEXW))
        lstrcpyW(static_cast<MONITORINFOEXW*>(info)->szDevice, L"\\\\.\\DISPLAY2");
    return TRUE;
}

HMONITOR WINAPI SimulatedMonitorFromWindow(HWND window, DWORD flags)
{
    RECT bounds;
    if (HasSecondMonitor() && GetWindowRect(window, &bounds) &&
        AreaOn(Monitor::Second, bounds) > AreaOn(Monitor::Primary, bounds))
        return kSecondMonitor;
    return MonitorFromWindow(window, flags);
}

} // namespace kiv::driver
