// The capability word that the display path and the host-interface loader fill.
#pragma once

#include <cstdint>

namespace kiv {

struct KivCaps {
    enum Bit : uint32_t {
        AdapterFound = 0x1,      ///< the maker's graphics adapter is present
        MonitorConnected = 0x2,  ///< it drives a monitor
        PrimaryMonitor = 0x4,    ///< that monitor is the primary one
        ZebLoaded = 0x8,         ///< the host-interface library is loaded with its entry points
        ZebInitialized = 0x10,   ///< the load step has loaded and initialised it
        WindowOnMonitor = 0x40,  ///< a window was given and lies on some monitor
        WindowInside = 0x80,     ///< it lies wholly inside the work area of the maker's monitor
        WindowSpanning = 0x100,  ///< it meets that work area without lying inside it
        WindowOnAdapter = 0x200, ///< its monitor is the maker's monitor
        WindowFits = 0x400,      ///< it is no larger than the work area and the output
        SizeSupported = 0x800,   ///< the display path can present at its size
        CallFailed = 0x1000,     ///< a Windows or Direct3D call failed during the checks
    };

    bool Has(Bit bit) const { return (flags & bit) != 0; }
    void Set(Bit bit) { flags |= bit; }
    void Clear(Bit bit) { flags &= ~static_cast<uint32_t>(bit); }

    uint32_t flags = 0;
};

} // namespace kiv
