// Owners of Windows resources.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <utility>

namespace kiv {

using Microsoft::WRL::ComPtr;

/// Holds one handle, of which the zero value means none, and hands it to `Close` in the end.
template <class Handle, auto Close>
class Owner {
public:
    Owner() = default;
    explicit Owner(Handle handle) : handle_(handle) {}
    Owner(Owner&& other) noexcept : handle_(other.Detach()) {}
    Owner& operator=(Owner&& other) noexcept
    {
        Reset(other.Detach());
        return *this;
    }
    ~Owner() { Reset(); }

    explicit operator bool() const { return handle_ != Handle{}; }
    Handle Get() const { return handle_; }

    /// Closes what is held and gives the address for a call to fill.
    Handle* Put()
    {
        Reset();
        return &handle_;
    }

    [[nodiscard]] Handle Detach() { return std::exchange(handle_, Handle{}); }

    void Reset(Handle handle = Handle{})
    {
        if (Handle old = std::exchange(handle_, handle); old != Handle{})
            Close(old);
    }

private:
    Handle handle_{};
};

// The address of an imported function is no constant, so each is called through one of our own.
namespace closer {
inline void KernelObject(HANDLE handle)
{
    CloseHandle(handle);
}
inline void Module(HMODULE module)
{
    FreeLibrary(module);
}
inline void RegistryKey(HKEY key)
{
    RegCloseKey(key);
}
inline void GdiObject(HGDIOBJ object)
{
    DeleteObject(object);
}
inline void LocalBlock(HLOCAL block)
{
    LocalFree(block);
}
inline void TaskBlock(void* block)
{
    CoTaskMemFree(block);
}
} // namespace closer

using UniqueHandle = Owner<HANDLE, closer::KernelObject>;
using UniqueModule = Owner<HMODULE, closer::Module>;
using UniqueRegKey = Owner<HKEY, closer::RegistryKey>;
template <class Handle>
using UniqueGdiObject = Owner<Handle, closer::GdiObject>;
template <class Element>
using UniqueLocal = Owner<Element*, closer::LocalBlock>;
template <class Element>
using UniqueTaskMemory = Owner<Element*, closer::TaskBlock>;

/// `hr`, or `E_POINTER` when the call that was to fill `objects` claims success and has left one empty.
template <class... Interfaces>
HRESULT Delivered(HRESULT hr, const ComPtr<Interfaces>&... objects)
{
    return SUCCEEDED(hr) && (... || !objects) ? E_POINTER : hr;
}

/// `GetProcAddress` with the function's own type.
template <class Function>
Function* FindExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace kiv
