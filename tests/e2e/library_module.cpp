// Loading a private copy of the built kesKiv.dll.
#include "e2e/library_module.h"

#include "support/simulated_applet.h"

#include <stdexcept>

namespace kiv::test {

LibraryModule::LibraryModule()
{
    wchar_t text[MAX_PATH];
    if (GetEnvironmentVariableW(kLibraryCopyVariable, text, MAX_PATH)) {
        path_ = text;
    } else {
        GetTempPathW(MAX_PATH, text);
        ownFolder_ = text + (L"kiv-" + std::to_wstring(GetCurrentProcessId()));
        path_ = ownFolder_ + L"\\kesKiv.dll";
        CreateDirectoryW(ownFolder_.c_str(), nullptr);
        if (!CopyFileW(FolderBesideProgram(L"kesKiv.dll").c_str(), path_.c_str(), FALSE))
            throw std::runtime_error("cannot copy kesKiv.dll");
        SetEnvironmentVariableW(kLibraryCopyVariable, path_.c_str());
    }
    Load();
}

LibraryModule::~LibraryModule()
{
    Unload();
    if (!ownFolder_.empty()) {
        SetEnvironmentVariableW(kLibraryCopyVariable, nullptr);
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(ownFolder_.c_str());
    }
}

void LibraryModule::Load()
{
    module_.Reset(LoadLibraryW(path_.c_str()));
    if (!module_)
        throw std::runtime_error("cannot load kesKiv.dll: error " + std::to_string(GetLastError()));

    const auto find = [this]<class Function>(Function*& function, const char* name) {
        function = FindExport<Function>(module_.Get(), name);
        if (!function)
            throw std::runtime_error(std::string("kesKiv.dll does not export ") + name);
    };
#define KIV_FIND(name) find(name, #name);
    KIV_EXPORTS(KIV_FIND)
#undef KIV_FIND
}

bool LibraryModule::LockIsFree() const
{
    constexpr DWORD kPatienceMs = 30000;
    const auto call = [](void* self) WINAPI -> DWORD {
        return static_cast<const LibraryModule*>(self)->KIVStatusToString(nullptr, 0, 0);
    };
    const UniqueHandle thread(CreateThread(nullptr, 0, call, const_cast<LibraryModule*>(this), 0, nullptr));
    return WaitForSingleObject(thread.Get(), kPatienceMs) == WAIT_OBJECT_0;
}

} // namespace kiv::test
