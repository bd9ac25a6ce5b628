// Loads the simulated host interface and enters it in the registry.
#include "support/simulated_applet.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kiv::test {

void PointLibraryAtZeb(const std::wstring& directory)
{
    const std::wstring value = L'%' + std::wstring(kZebDirectoryVariable) + L'%';
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\zeb_service", L"FILELOCALE",
                        REG_EXPAND_SZ, value.c_str(), bytes) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the host interface's service key");
    SetEnvironmentVariableW(kZebDirectoryVariable, directory.c_str());
}

std::wstring FolderBesideProgram(const std::wstring& name)
{
    wchar_t program[MAX_PATH];
    const std::wstring path(program, GetModuleFileNameW(nullptr, program, MAX_PATH));
    return path.substr(0, path.rfind(L'\\') + 1) + name;
}

SimulatedApplet::SimulatedApplet()
{
    const std::wstring directory = FolderBesideProgram(L"zeb");
    PointLibraryAtZeb(directory);
    module_.Reset(LoadLibraryW((directory + L"\\ZEB.dll").c_str()));
    if (!module_)
        throw std::runtime_error("cannot load the simulated ZEB.dll");
    control_ = FindExport<sim::applet::ControlFunction>(module_.Get(), sim::applet::kControlExport)();
    control_->Reset();
}

SimulatedApplet::~SimulatedApplet()
{
    for (const std::string& violation : control_->Violations())
        ADD_FAILURE() << "the applet saw a protocol violation: " << violation;
    // The library may still hold handles, but the hook refers to a test that is over.
    control_->SetAnswerHook(nullptr);
}

} // namespace kiv::test
