// Copies of the probe library (probe.c) in a folder of the test's own.
#pragma once

#include "support/simulated_applet.h"

#include <filesystem>

namespace kiv::test {

class ProbeFolder {
public:
    static constexpr const wchar_t* kUnsigned = L".";
    static constexpr const wchar_t* kSignedByVelor = L"probes\\velor";
    static constexpr const wchar_t* kSignedByAnother = L"probes\\other";

    static bool HasRun() { return GetEnvironmentVariableW(L"KIV_PROBE_RAN", nullptr, 0) != 0; }

    ProbeFolder() { std::filesystem::create_directories(path_); }
    ~ProbeFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    /// Copies one kind of probe, in place of any file of that name, and gives the copy's path.
    std::wstring Put(const wchar_t* kind, const wchar_t* name) const
    {
        const std::wstring copy = path_ / name;
        if (!CopyFileW((FolderBesideProgram(kind) + L"\\session_probe.dll").c_str(), copy.c_str(), FALSE))
            throw std::runtime_error("cannot copy the probe");
        return copy;
    }

    std::wstring path() const { return path_; }

private:
    std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / ("kiv-probe-" + std::to_string(GetCurrentProcessId()));
};

} // namespace kiv::test
