// Finding the maker's monitor and the window's place on it, whichever Direct3D lists the adapters.
#pragma once

#include "display/diagnostics.h"
#include "support/caps.h"
#include "support/rect.h"

#include <span>

namespace kiv {

/// Whether a corner of the smaller rectangle lies in the larger one, edges included; so two rectangles that only
/// cross do not intersect. `*canFit` tells that `r1` is not the larger in area. False for any null pointer.
bool IsIntersect(const Rect* r1, const Rect* r2, bool* canFit);

/// Writes "`name`(its edges and size) NRXWindow(the same)" to the debugger.
void PrintWindowOn(const OperationLog& log, const wchar_t* name, const Rect& area, const Rect& window);

/// One walk over the adapters. A display class enumerates them and hands over each monitor of the maker's.
class AdapterWalk {
public:
    static constexpr int32_t kNoAdapter = -1;

    /// A monitor whose work area the window meets.
    struct Place {
        HMONITOR monitor = nullptr;
        Rect workArea;
        /// The whole monitor; known on Direct3D 11 only.
        Rect desktop;
    };

    /// `window` may be null.
    AdapterWalk(Direct3D version, HWND window);

    const OperationLog& log() const { return log_; }

    /// Whether the adapter is the maker's. Lower-cases `description` in place.
    bool RecogniseAdapter(uint32_t vendorId, std::span<wchar_t> description);
    bool RecogniseAdapter(uint32_t vendorId, std::span<char> description);

    /// Looks at a monitor of the adapter just recognised. True when that ends the walk.
    bool VisitMonitor(uint32_t adapter, HMONITOR monitor, const Rect& desktop = {});

    void NoteFailedCall() { seen_.Set(KivCaps::CallFailed); }
    /// Whether the maker's monitor was seen, and the window not found to belong to another.
    bool HasMonitor() const { return seen_.Has(KivCaps::AdapterFound) && seen_.Has(KivCaps::MonitorConnected); }

    KivCaps caps() const { return place_.monitor ? atPlace_ : seen_; }
    int32_t adapter() const { return adapter_; }
    /// Without a monitor unless `caps` has `WindowInside` or `WindowSpanning`.
    const Place& place() const { return place_; }
    /// In screen coordinates.
    const Rect& windowRect() const { return windowRect_; }

private:
    template <class Char>
    bool Recognise(uint32_t vendorId, std::span<Char> description, const wchar_t* format);
    bool LocateWindow(const Place& candidate);
    bool EndWithFailure(const char* call);

    OperationLog log_;
    HWND window_;
    HMONITOR windowMonitor_ = nullptr;
    Rect windowRect_;
    int32_t adapter_ = kNoAdapter;
    KivCaps seen_;
    Place place_;
    KivCaps atPlace_;
};

} // namespace kiv
