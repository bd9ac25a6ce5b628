// An HKEY_LOCAL_MACHINE of the test's own.
#pragma once

#include "support/imports.h"
#include "support/owners.h"

#include <string>

namespace kiv::test {

/// While it lives, this program's `RegOpenKeyExW` finds an empty tree in place of HKEY_LOCAL_MACHINE. The system's
/// own libraries still see the real one.
class PrivateRegistry {
public:
    PrivateRegistry();
    ~PrivateRegistry();

    void SetBytes(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, size_t size) const;
    void SetText(const std::wstring& key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) const
    {
        SetBytes(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }

private:
    static LSTATUS WINAPI Open(HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key);

    const std::wstring name_ = L"Software\\kesKiv test " + std::to_wstring(GetCurrentProcessId());
    UniqueRegKey root_;
    Redirection redirection_{nullptr, "RegOpenKeyExW", Open};
};

} // namespace kiv::test
