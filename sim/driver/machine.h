// The simulated machine's adapters and monitors, as the settings describe them.
#pragma once

#include "driver_control.h"

namespace kiv::driver {

uint32_t VendorOf(const Adapter& adapter);

HMONITOR HandleOf(Monitor monitor);

/// Where the monitor lies on the desktop, in the size that its output reports.
RECT DesktopOf(Monitor monitor);

/// What Windows' functions of these names would answer if Monitor::Second were real.
BOOL WINAPI SimulatedGetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
HMONITOR WINAPI SimulatedMonitorFromWindow(HWND window, DWORD flags);

} // namespace kiv::driver
