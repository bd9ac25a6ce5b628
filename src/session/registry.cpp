// Reading the registry.
#include "session/registry.h"

#include "support/owners.h"
#include "trace/debug.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace kiv {
namespace {

using trace::RegistryLog;

// Reads registry values in two ways: `ReadRegDword` and `ReadRegString` ask for a value by name,
// while the other readers enumerate keys through `QueryKey` and `FindValue`. `GetFileLocale` and
// `GetClientInstallDir` combine these, first finding a subkey by a value it holds and then reading
// from the path found. Failures come back as an empty string, a marker value or -1.
// `FixupInstallPath` leaves the registry alone and edits a path in place.
constexpr size_t kMostPathChars = MAX_PATH - 1;

UniqueRegKey OpenKey(HKEY root, const wchar_t* path)
{
    HKEY key = nullptr;
    // A null path gives an empty owner without asking the registry.
    return UniqueRegKey(path && RegOpenKeyExW(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr);
}

// Name lengths are in characters without the terminator, but `longestData` is in bytes.
struct KeyInfo {
    DWORD subkeys = 0;
    DWORD longestSubkeyName = 0;
    DWORD values = 0;
    DWORD longestValueName = 0;
    DWORD longestData = 0;
};

// A key that cannot be queried counts as empty.
KeyInfo QueryKey(const UniqueRegKey& key)
{
    KeyInfo info;
    // All counts are then 0, so the loops over values and subkeys do not run and callers need no
    // check of their own.
    if (!key ||
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &info.subkeys, &info.longestSubkeyName, nullptr,
                         &info.values, &info.longestValueName, &info.longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return {};
    return info;
}

// The text of the value, if it has any data. Enumerating, unlike asking by name, tells the cases of letters apart.
std::optional<std::wstring> FindValue(const UniqueRegKey& key, const KeyInfo& info, std::wstring_view valueName)
{
    std::vector<wchar_t> name(info.longestValueName + 1);
    // The extra unit also makes up for the division: 7 bytes of data give 3 + 1 units, which hold
    // 8.
    std::vector<wchar_t> data(info.longestData / sizeof(wchar_t) + 1);
    for (DWORD index = 0; index < info.values; ++index) {
        // Both sizes are set anew in each round, since the call replaces them with the lengths of
        // the entry it read.
        DWORD nameChars = name.size();
        DWORD dataBytes = data.size() * sizeof(wchar_t);
        if (RegEnumValueW(key.Get(), index, name.data(), &nameChars, nullptr, nullptr,
                          reinterpret_cast<BYTE*>(data.data()), &dataBytes) != ERROR_SUCCESS)
            continue;
        if (nameChars != 0 && dataBytes != 0 && valueName == std::wstring_view(name.data(), nameChars)) {
            // The type is not looked at. The text ends at the first null, so a list of strings
            // yields its first one.
            const std::wstring_view text(data.data(), dataBytes / sizeof(wchar_t));
            return std::wstring(text.substr(0, text.find(L'\0')));
        }
    }
    return std::nullopt;
}

bool HoldsValue(const UniqueRegKey& key, std::wstring_view valueName, std::wstring_view expectedData)
{
    const KeyInfo info = QueryKey(key);
    // When certain data is asked for, a key without subkeys does not count, even if its value
    // matches.
    if (!expectedData.empty() && info.subkeys == 0)
        return false;
    const std::optional<std::wstring> text = FindValue(key, info, valueName);
    return text && (expectedData.empty() || *text == expectedData);
}

template <class Search>
std::wstring EmptyWhenOutOfMemory(Search search) noexcept
{
    // Allocation failure is the one exception turned into an empty result; any other would end the
    // process, as the function is `noexcept`.
    try {
        return search();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool RunsUnderWow64()
{
    // Looked up at run time; a missing export or a failed call counts as not running under WOW64.
    const auto isWow64Process = FindExport<decltype(IsWow64Process)>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

uint32_t ReadRegDword(HKEY root, const wchar_t* subkeyPath, const wchar_t* valueName) noexcept
{
    const auto fail = [](const char* line) {
        RegistryLog("%s", line);
        return kRegDwordAbsent;
    };
    if (!root || !subkeyPath || !valueName)
        return fail("KESRegistry:ReadRegDword: invalid input\n");
    const UniqueRegKey key = OpenKey(root, subkeyPath);
    if (!key)
        return fail("KESRegistry:ReadRegDword: OpenKey not done\n");
    // Preset because shorter data fills just part of it. Data longer than four bytes makes the
    // query fail.
    uint32_t value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return fail("KESRegistry:ReadRegDword: QueryValue not done\n");
    return value;
}

int32_t ReadRegString(HKEY root, const wchar_t* subkeyPath, const wchar_t* valueName, wchar_t* buffer,
                      uint32_t* size) noexcept
{
    // `*size` comes in as bytes and, on success, goes out as characters without the terminator: 64
    // bytes offered for the text "abc" become 3. After a failure it is unchanged.
    const size_t capacity = buffer && size ? *size / sizeof(wchar_t) : 0;
    if (capacity != 0)
        buffer[0] = L'\0';
    if (!root || !subkeyPath || !valueName || capacity == 0) {
        RegistryLog("KESRegistry:ReadRegString: invalid input\n");
        return -1;
    }
    const UniqueRegKey key = OpenKey(root, subkeyPath);
    if (!key) {
        RegistryLog("KESRegistry:ReadRegString: OpenKey not done\n");
        return -1;
    }

    DWORD type = REG_NONE;
    DWORD bytes = capacity * sizeof(wchar_t);
    LONG error = RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    // The registry does not insist that a stored text is terminated; one that is not needs room for that too.
    size_t length = error == ERROR_SUCCESS ? bytes / sizeof(wchar_t) : 0;
    if (length != 0 && buffer[length - 1] == L'\0')
        --length;
    // Ten characters without a terminator fill a 20-byte buffer and leave no place for one, so
    // they are refused. A failed query has length 0 and a capacity above 0, so its own error is
    // kept.
    if (length == capacity)
        error = ERROR_MORE_DATA;

    if (error != ERROR_SUCCESS) {
        RegistryLog("KESRegistry:ReadRegString: GetValue not done (%X)\n", static_cast<unsigned>(error));
    } else if (type != REG_SZ && type != REG_EXPAND_SZ) {
        RegistryLog("KESRegistry:ReadRegString: bad value type (%d)\n", static_cast<int>(type));
    } else {
        buffer[length] = L'\0';
        *size = length;
        return 0;
    }
    // The query may have written data before it was refused, so the caller gets an empty text
    // instead.
    buffer[0] = L'\0';
    return -1;
}

std::wstring ReadValueByEnumeration(const wchar_t* keyPath, const wchar_t* valueName) noexcept
{
    return EmptyWhenOutOfMemory([&] {
        const UniqueRegKey key = OpenKey(HKEY_LOCAL_MACHINE, keyPath);
        return FindValue(key, QueryKey(key), valueName).value_or(std::wstring());
    });
}

std::wstring FindSubkeyWithValue(const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* expectedData) noexcept
{
    return EmptyWhenOutOfMemory([&]() -> std::wstring {
        const UniqueRegKey key = OpenKey(HKEY_LOCAL_MACHINE, keyPath);
        const KeyInfo info = QueryKey(key);
        std::vector<wchar_t> name(info.longestSubkeyName + 1);
        for (DWORD index = 0; index < info.subkeys; ++index) {
            DWORD nameChars = name.size();
            // Unlike a value that cannot be read in `FindValue`, a failure here ends the search.
            if (RegEnumKeyExW(key.Get(), index, name.data(), &nameChars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            // No separator is added, so `keyPath` has to end with a backslash: `Class\` and `0001`
            // give `Class\0001`.
            std::wstring path = keyPath;
            path.append(name.data(), nameChars);
            if (path.size() > kMostPathChars)
                break;
            const UniqueRegKey subkey = OpenKey(HKEY_LOCAL_MACHINE, path.c_str());
            if (!subkey)
                break;
            if (HoldsValue(subkey, valueName, expectedData))
                return path;
        }
        return {};
    });
}

std::wstring GetFileLocale(const wchar_t* keyPath) noexcept
{
    if (std::wstring own = ReadValueByEnumeration(keyPath, kFileLocaleValue); !own.empty())
        return own;
    // The subkeys are searched when the key itself has no such text. The search returns a path, so
    // the value is then read a second time.
    const std::wstring subkey = FindSubkeyWithValue(keyPath, kFileLocaleValue, L"");
    return subkey.empty() ? std::wstring() : ReadValueByEnumeration(subkey.c_str(), kFileLocaleValue);
}

std::wstring GetClientInstallDir(const wchar_t* classKeyPath) noexcept
{
    return EmptyWhenOutOfMemory([&]() -> std::wstring {
        const std::wstring device = FindSubkeyWithValue(classKeyPath, L"MatchingDeviceId", KevaSwcProvider);
        // Composed before the check for an empty `device`; the next test discards it in that case.
        const std::wstring client = device + L'\\' + KevaClientName;
        if (device.empty() || client.size() > kMostPathChars)
            return {};
        return ReadValueByEnumeration(client.c_str(), InstallDir32);
    });
}

int32_t FixupInstallPath(wchar_t* path, uint32_t* size) noexcept
{
    if (!path || !size)
        return -1;
    constexpr std::wstring_view kTrailing = L" \t\f\v\n\r\\";
    constexpr std::wstring_view kNativeFolder = L"Program Files\\";
    constexpr std::wstring_view kWow64Suffix = L" (x86)";

    // Reads at most `*size` characters, so the path need not be terminated.
    std::wstring_view text(path, wcsnlen(path, *size));
    // When nothing but trailing characters is found, `npos` + 1 wraps to 0 and the text becomes
    // empty.
    text = text.substr(0, text.find_last_not_of(kTrailing) + 1);
    // The backslash belongs to the pattern, so `Program Files (x86)\` does not match and a second
    // run adds no second suffix.
    const size_t folder = RunsUnderWow64() ? text.find(kNativeFolder) : text.npos;
    // For `C:\Program Files\App` the folder is found at 3, so the split is 3 + 14 - 1 = 16, the
    // backslash behind `Files`. The length grows from 20 to 26.
    const size_t split = folder == text.npos ? text.size() : folder + kNativeFolder.size() - 1;
    const size_t added = folder == text.npos ? 0 : kWow64Suffix.size();
    const size_t length = text.size() + added;

    // The suffix goes in at `split`. Working from the back needs no second buffer, so nothing can fail.
    if (*size != 0) {
        // Cuts the result to the buffer, while `*size` later receives the full length, so a value
        // not below the old size tells of a cut.
        const size_t kept = std::min<size_t>(length, *size - 1);
        // Each character is taken from `added` places further left, which going downwards has not
        // yet overwritten. If the cut falls at or before the split, the loop does not run.
        for (size_t i = kept; i-- > split;)
            path[i] = i < split + added ? kWow64Suffix[i - split] : path[i - added];
        path[kept] = L'\0';
    }
    *size = length;
    return 0;
}

} // namespace kiv
