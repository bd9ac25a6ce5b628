// An HKEY_LOCAL_MACHINE of the test's own.
#include "session/private_registry.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

const PrivateRegistry* g_registry = nullptr;

UniqueRegKey Create(HKEY parent, const std::wstring& path)
{
    UniqueRegKey key;
    EXPECT_EQ(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Put(),
                              nullptr),
              ERROR_SUCCESS);
    return key;
}

} // namespace

PrivateRegistry::PrivateRegistry() : root_(Create(HKEY_CURRENT_USER, name_))
{
    g_registry = this;
}

PrivateRegistry::~PrivateRegistry()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
}

void PrivateRegistry::SetBytes(const std::wstring& key, const wchar_t* name, DWORD type, const void* data,
                               size_t size) const
{
    EXPECT_EQ(RegSetValueExW(Create(root_.Get(), key).Get(), name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
}

LSTATUS WINAPI PrivateRegistry::Open(HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key)
{
    EXPECT_EQ(access, static_cast<REGSAM>(KEY_READ));
    return g_registry->redirection_.Original<decltype(RegOpenKeyExW)>()(
        root == HKEY_LOCAL_MACHINE ? g_registry->root_.Get() : root, path, options, access, key);
}

} // namespace kiv::test
