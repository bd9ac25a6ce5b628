// The registry readers and the correction of install paths.
#include "session/private_registry.h"
#include "session/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kiv::test {
namespace {

class Registry : public testing::Test {
protected:
    PrivateRegistry registry;
};

/// Windows hands over the bytes of a stored text as they are, terminated or not, whenever they fit. Wine counts a
/// terminator that the text lacks, and so refuses one that leaves no room for it: the very case that the reader must
/// catch itself. This gives the reader the text's bytes as Windows would, and their number as they were stored.
class TextsAsWindowsHandsThemOver {
public:
    TextsAsWindowsHandsThemOver() { g_self = this; }
    ~TextsAsWindowsHandsThemOver() { g_self = nullptr; }

    DWORD storedBytes = 0;

private:
    static LSTATUS WINAPI Query(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* bytes)
    {
        const auto original = g_self->redirection_.Original<decltype(RegQueryValueExW)>();
        std::vector<BYTE> room(g_self->storedBytes + sizeof(wchar_t));
        auto found = static_cast<DWORD>(room.size());
        if (!bytes || original(key, name, reserved, type, room.data(), &found) != ERROR_SUCCESS)
            return original(key, name, reserved, type, data, bytes);
        const DWORD offered = std::exchange(*bytes, std::min(found, g_self->storedBytes));
        if (!data)
            return ERROR_SUCCESS;
        if (*bytes > offered)
            return ERROR_MORE_DATA;
        std::copy_n(room.begin(), *bytes, data);
        return ERROR_SUCCESS;
    }

    static inline TextsAsWindowsHandsThemOver* g_self = nullptr;
    Redirection redirection_{nullptr, "RegQueryValueExW", Query};
};

TEST_F(Registry, ADwordIsAnyValueOfAtMostFourBytes)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    registry.SetBytes(L"K", L"dword", REG_DWORD, bytes, 4);
    registry.SetBytes(L"K", L"short", REG_BINARY, bytes, 1);
    registry.SetBytes(L"K", L"long", REG_BINARY, bytes, 5);

    EXPECT_EQ(ReadRegDword(HKEY_LOCAL_MACHINE, L"K", L"dword"), 0x04030201U);
    EXPECT_EQ(ReadRegDword(HKEY_LOCAL_MACHINE, L"K", L"short"), 1U);
    for (const wchar_t* name : {L"long", L"absent", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(ReadRegDword(HKEY_LOCAL_MACHINE, L"K", name), 0xFFFFFFFF);
    EXPECT_EQ(ReadRegDword(HKEY_LOCAL_MACHINE, L"absent", L"dword"), 0xFFFFFFFF);
}

TEST_F(Registry, AStringIsReadAsStoredAndTerminatedWithinItsBuffer)
{
    const struct {
        const char* name;
        DWORD type;
        std::wstring_view stored;
        const wchar_t* read; ///< into room for seven characters and the terminator
    } cases[] = {
        {"fills the buffer", REG_SZ, {L"1234567", 8}, L"1234567"},
        {"is not expanded", REG_EXPAND_SZ, {L"%PATH%", 7}, L"%PATH%"},
        {"is empty", REG_SZ, {}, L""},
        {"has no terminator", REG_SZ, L"1234567", L"1234567"},
        {"leaves no room for one", REG_SZ, L"12345678", nullptr},
        {"is too long", REG_SZ, {L"12345678", 9}, nullptr},
        {"is a number", REG_DWORD, L"12", nullptr},
    };
    TextsAsWindowsHandsThemOver windows;
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        registry.SetBytes(L"K", L"v", expected.type, expected.stored.data(), 2 * expected.stored.size());
        windows.storedBytes = static_cast<DWORD>(2 * expected.stored.size());
        std::wstring buffer(9, L'#');
        uint32_t size = 16;
        EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, L"K", L"v", buffer.data(), &size), expected.read ? 0 : -1);
        EXPECT_STREQ(buffer.c_str(), expected.read ? expected.read : L"");
        EXPECT_EQ(size, expected.read ? wcslen(expected.read) : 16);
        EXPECT_EQ(buffer[8], L'#');
    }
}

TEST_F(Registry, TheFileLocaleIsTheKeysOwnOrItsFirstSubkeys)
{
    EXPECT_EQ(GetFileLocale(L"Service\\"), L"");
    registry.SetText(L"Service", L"filelocale", L"the wrong case");
    registry.SetText(L"Service\\A", L"Other", L"a long text of another value");
    registry.SetBytes(L"Service\\B", L"FILELOCALE", REG_SZ, nullptr, 0);
    EXPECT_EQ(GetFileLocale(L"Service\\"), L"");

    registry.SetText(L"Service\\C", L"Earlier", L"a long text of another value");
    registry.SetBytes(L"Service\\C", L"FILELOCALE", REG_BINARY, L"unterminated", 13);
    registry.SetText(L"Service\\D", L"FILELOCALE", L"later");
    EXPECT_EQ(GetFileLocale(L"Service\\"), L"unterm");

    registry.SetText(L"Other", L"FILELOCALE", L"own");
    registry.SetText(L"Other\\A", L"FILELOCALE", L"the subkey's");
    EXPECT_EQ(GetFileLocale(L"Other\\"), L"own");
}

TEST_F(Registry, APathOf260CharactersEndsTheSearchOfSubkeys)
{
    const std::wstring parent = std::wstring(200, L'p') + L'\\';
    registry.SetText(parent + std::wstring(58, L'b'), L"v", L"found");
    EXPECT_EQ(FindSubkeyWithValue(parent.c_str(), L"v", L"").size(), 259U);
    registry.SetText(parent + std::wstring(59, L'a'), L"v", L"too long");
    EXPECT_EQ(FindSubkeyWithValue(parent.c_str(), L"v", L""), L"");
}

TEST_F(Registry, TheClientsDirectoryLiesUnderTheMatchingDevice)
{
    const std::wstring devices = L"SYSTEM\\CurrentControlSet\\Control\\Class\\{5c4c3332-344d-483c-8739-259e934c9cc8}\\";
    const std::wstring provider = L"SWC\\PROVIDER_VELOR_COMPONENT_KEVACLIENT";
    registry.SetText(devices + L"0000", L"MatchingDeviceId", provider + L"2");
    registry.SetText(devices + L"0000\\Keva Client", L"InstallDir32", L"another device's");
    registry.SetText(devices + L"0001", L"MatchingDeviceId", provider); // it has no subkeys
    EXPECT_EQ(GetClientInstallDir(SoftwareComponentClassKey), L"");

    registry.SetText(devices + L"0002", L"MatchingDeviceId", provider);
    registry.SetText(devices + L"0002\\Keva Client", L"InstallDir32", L"C:\\Keva");
    EXPECT_EQ(GetClientInstallDir(SoftwareComponentClassKey), L"C:\\Keva");
}

BOOL g_wow64 = FALSE;

BOOL WINAPI ScriptedIsWow64Process(HANDLE, BOOL* wow64)
{
    *wow64 = g_wow64;
    return TRUE;
}

void* WINAPI FindScriptedExport(HMODULE, const char* name)
{
    return std::string_view(name) == "IsWow64Process" ? reinterpret_cast<void*>(ScriptedIsWow64Process) : nullptr;
}

TEST(InstallPath, IsTrimmedAndUnderWow64MovedToThe32BitFolder)
{
    const struct {
        BOOL wow64;
        std::wstring given;
        std::wstring fixed;
        uint32_t capacity = 64;
    } cases[] = {
        {FALSE, L"C:\\Program Files\\Svc\\ \t\f\v\r\n\\", L"C:\\Program Files\\Svc"},
        {TRUE, L"C:\\Program Files\\Svc\\ ", L"C:\\Program Files (x86)\\Svc"},
        {TRUE, L"Program Files\\Program Files\\x", L"Program Files (x86)\\Program Files\\x"},
        {TRUE, L"C:\\Program Files (x86)\\Svc", L"C:\\Program Files (x86)\\Svc"},
        {TRUE, L"C:\\program files\\Svc", L"C:\\program files\\Svc"},
        {TRUE, L"C:\\Program Files\\", L"C:\\Program Files"},
        {TRUE, L" \\ ", L""},
        {TRUE, L"Program Files\\Svc", L"Program Files (x86)\\Svc", 22},
        {TRUE, L"Program Files\\Svc", L"Program Files (x86)\\Svc", 18},
    };
    const Redirection redirection(nullptr, "GetProcAddress", FindScriptedExport);
    for (const auto& expected : cases) {
        g_wow64 = expected.wow64;
        std::wstring path = expected.given + L'\0';
        path.resize(expected.capacity + 1, L'#');
        uint32_t size = expected.capacity;
        EXPECT_EQ(FixupInstallPath(path.data(), &size), 0);
        EXPECT_EQ(path.c_str(), expected.fixed.substr(0, expected.capacity - 1));
        EXPECT_EQ(size, expected.fixed.size());
        EXPECT_EQ(path.back(), L'#');
    }
    EXPECT_EQ(FixupInstallPath(nullptr, nullptr), -1);
}

} // namespace
} // namespace kiv::test
