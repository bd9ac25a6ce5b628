// The simulated host interface, set up so that the library finds and loads it as it would the real one.
#pragma once

#include "applet/applet_control.h"
#include "support/owners.h"

#include <string>

namespace kiv::test {

/// The service key's FILELOCALE always holds this variable, between percent signs, so each process has its own say.
inline constexpr wchar_t kZebDirectoryVariable[] = L"KIV_ZEB_DIRECTORY";

/// Makes the library of this process look for ZEB.dll in `directory`. Throws when the registry cannot be written.
void PointLibraryAtZeb(const std::wstring& directory);

/// The folder `name` beside this program; "zeb" holds the simulator.
std::wstring FolderBesideProgram(const std::wstring& name);

/// Points the library at the simulator and keeps that loaded, so that its records outlast the library's unloading
/// it. It starts reset; `applet->` reaches sim::applet::Control. Throws when the simulator cannot be loaded.
class SimulatedApplet {
public:
    SimulatedApplet();
    /// Fails the running test for each protocol violation still on record: a test that provokes one clears the records.
    ~SimulatedApplet();

    sim::applet::Control* operator->() const { return control_; }
    sim::applet::Control& operator*() const { return *control_; }
    HMODULE Module() const { return module_.Get(); }

private:
    UniqueModule module_;
    sim::applet::Control* control_ = nullptr;
};

} // namespace kiv::test
