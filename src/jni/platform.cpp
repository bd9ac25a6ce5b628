// The Java binding's lock and its way to the AWT native library, on Windows.
#include "jni/platform.h"

#include "support/buffer.h"
#include "support/owners.h"

#include <string_view>

namespace kiv::jni {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;

/// The longest path that a module can have.
constexpr DWORD kMostModulePathChars = 32767;

} // namespace

BindingLock::BindingLock() noexcept
{
    AcquireSRWLockExclusive(&g_lock);
}

BindingLock::~BindingLock()
{
    ReleaseSRWLockExclusive(&g_lock);
}

// The AWT's library lies beside the runtime's own, which every JVM has loaded. Asked for by name alone, it would be
// looked for in the current folder too, before the runtime's, and whatever was planted there would run here.
void* OpenAwtModule() noexcept
{
    constexpr std::wstring_view kAwtName = L"jawt.dll";
    const HMODULE runtime = GetModuleHandleW(L"java.dll");
    if (!runtime)
        return LoadLibraryW(kAwtName.data());

    const Buffer room = Buffer::Zeroed(uint64_t{kMostModulePathChars + 1} * sizeof(wchar_t));
    if (!room)
        return nullptr;
    auto* path = reinterpret_cast<wchar_t*>(room.data());
    const DWORD chars = GetModuleFileNameW(runtime, path, kMostModulePathChars);
    const size_t folderChars = std::wstring_view(path, chars).find_last_of(L'\\') + 1;
    if (chars == 0 || chars >= kMostModulePathChars || folderChars == 0 ||
        folderChars + kAwtName.size() > kMostModulePathChars)
        return nullptr;
    path[folderChars + kAwtName.copy(path + folderChars, kAwtName.size())] = L'\0';
    // So that the library's own imports are found in the same folder.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

AwtEntry* FindAwtEntry(void* module) noexcept
{
    for (const char* name : {"_JAWT_GetAWT@8", "JAWT_GetAWT"}) {
        if (auto* entry = FindExport<AwtEntry>(static_cast<HMODULE>(module), name))
            return entry;
    }
    return nullptr;
}

void CloseAwtModule(void* module) noexcept
{
    FreeLibrary(static_cast<HMODULE>(module));
}

} // namespace kiv::jni
