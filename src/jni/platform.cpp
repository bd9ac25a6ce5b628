// The Java binding's lock and its way to the AWT native library, on Windows.
#include "jni/platform.h"

#include "support/owners.h"

namespace kiv::jni {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;

} // namespace

BindingLock::BindingLock() noexcept
{
    AcquireSRWLockExclusive(&g_lock);
}

BindingLock::~BindingLock()
{
    ReleaseSRWLockExclusive(&g_lock);
}

void* OpenAwtModule() noexcept
{
    return LoadLibraryW(L"jawt.dll");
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
