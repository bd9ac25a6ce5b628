// Finding, loading and freeing the host-interface library.
#include "session/zeb_loader.h"

#include "session/registry.h"
#include "session/signed_library.h"
#include "support/owners.h"

#include <array>
#include <cwchar>
#include <string_view>

namespace kiv {
namespace {

constexpr std::wstring_view kFileName = L"\\ZEB.dll";
constexpr DWORD kExpandedDirectoryChars = 4096;
constexpr uint32_t kGexDirectoryBytes = 256;
constexpr uint32_t kGexDirectoryChars = 256;

using PathBuffer = std::array<wchar_t, kExpandedDirectoryChars + kFileName.size()>;

// No owner: a static destructor would free the module under the loader lock.
HMODULE g_module = nullptr;
ZebEntryPoints g_entryPoints = {};

// The directory stays empty when neither service names one. False when the first's cannot be expanded.
bool FindDirectory(PathBuffer& path)
{
    if (const std::wstring directory = GetFileLocale(ZebServiceKey); !directory.empty()) {
        const DWORD chars = ExpandEnvironmentStringsW(directory.c_str(), path.data(), kExpandedDirectoryChars);
        return chars != 0 && chars <= kExpandedDirectoryChars;
    }
    uint32_t size = kGexDirectoryBytes;
    if (ReadRegString(HKEY_LOCAL_MACHINE, kGexServiceKey, kFileLocaleValue, path.data(), &size) == 0) {
        size = kGexDirectoryChars;
        FixupInstallPath(path.data(), &size);
    }
    return true;
}

bool FindEntryPoints(HMODULE module, ZebEntryPoints& zeb)
{
    const auto find = [module]<class Function>(Function*& entryPoint, const char* name) {
        entryPoint = FindExport<Function>(module, name);
        return entryPoint != nullptr;
    };
    return find(zeb.ZEB_Initialize, "ZEB_Initialize") && find(zeb.ZEB_Deinit, "ZEB_Deinit") &&
           find(zeb.ZEB_CreateSession, "ZEB_CreateSession") && find(zeb.ZEB_CloseSession, "ZEB_CloseSession") &&
           find(zeb.ZEB_SendAndRecv2, "ZEB_SendAndRecv2") && find(zeb.ZEB_GetSessionInfo, "ZEB_GetSessionInfo");
}

ZebResult LoadModule()
{
    PathBuffer path = {};
    if (!FindDirectory(path))
        return kZebBadDirectory;
    wchar_t* const name = path.data() + std::wcslen(path.data());
    name[kFileName.copy(name, kFileName.size())] = L'\0';

    UniqueModule module(LoadSignedLibrary(path.data(), nullptr, nullptr, nullptr, false));
    if (!module)
        return kZebNotLoaded;
    if (!FindEntryPoints(module.Get(), g_entryPoints))
        return kZebEntryPointMissing;
    g_module = module.Detach();
    return kZebSuccess;
}

} // namespace

ZebResult LoadZeb(KivCaps* caps) noexcept
{
    caps->Clear(KivCaps::ZebLoaded);
    if (!IsZebLoaded()) {
        if (const ZebResult result = LoadModule(); result != kZebSuccess)
            return result;
    }
    caps->Set(KivCaps::ZebLoaded);
    return CurrentHostInterface() ? kZebSuccess : InitializeHostInterface(g_entryPoints);
}

ZebResult UnloadZeb() noexcept
{
    if (!IsZebLoaded())
        return kZebNothingToUnload;
    const ZebResult result = DeinitializeHostInterface();
    const bool freed = FreeLibrary(std::exchange(g_module, nullptr));
    return result == kZebSuccess && !freed ? kZebNotLoaded : result;
}

bool IsZebLoaded() noexcept
{
    return g_module != nullptr;
}

} // namespace kiv
