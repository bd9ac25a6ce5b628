// Registry settings for the library that no other test sees.
#pragma once

#include "support/imports.h"

#include <string>

namespace kiv::test {

/// While it lives, the library reads this process's own key in place of the machine's.
class PrivateSettings {
public:
    explicit PrivateSettings(HMODULE library) : redirection_(library, "RegOpenKeyExW", Open) {}
    ~PrivateSettings() { RegDeleteKeyW(HKEY_CURRENT_USER, Path().c_str()); }

    static void Set(const wchar_t* name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, Path().c_str(), name, REG_DWORD, &value, sizeof value);
    }

private:
    static std::wstring Path() { return L"Software\\KivSettings" + std::to_wstring(GetCurrentProcessId()); }

    static LSTATUS WINAPI Open(HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key)
    {
        if (root == HKEY_LOCAL_MACHINE && std::wstring_view(path) == L"Software\\Velor\\Services\\KES")
            return RegOpenKeyExW(HKEY_CURRENT_USER, Path().c_str(), options, access, key);
        return RegOpenKeyExW(root, path, options, access, key);
    }

    Redirection redirection_;
};

} // namespace kiv::test
