// The library's settings and install paths in the registry, which it only ever reads. Windows only.
//
// Keys are opened in the process's own registry view. No routine throws or keeps state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kiv {

// The keys lie under HKEY_LOCAL_MACHINE. Those whose subkeys are searched end with a backslash.
inline constexpr const wchar_t* kSettingsKey = L"Software\\Velor\\Services\\KES";
inline constexpr const wchar_t* KesKivLogLevel = L"KesKivLogLevel";
inline constexpr const wchar_t* KesKivFeatures = L"KesKivFeatures";

inline constexpr const wchar_t* ZebServiceKey = L"SYSTEM\\CurrentControlSet\\Services\\zeb_service\\";
inline constexpr const wchar_t* kGexServiceKey = L"Software\\Velor\\Services\\GEX";
inline constexpr const wchar_t* kFileLocaleValue = L"FILELOCALE";

inline constexpr const wchar_t* SoftwareComponentClassKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{5c4c3332-344d-483c-8739-259e934c9cc8}\\";
inline constexpr const wchar_t* KevaSwcProvider = L"SWC\\PROVIDER_VELOR_COMPONENT_KEVACLIENT";
inline constexpr const wchar_t* KevaClientName = L"Keva Client";
inline constexpr const wchar_t* InstallDir32 = L"InstallDir32";
inline constexpr const wchar_t* InstallDir64 = L"InstallDir64";

/// What `ReadRegDword` answers for every failure. Callers take any value with the top bit set as absent.
inline constexpr uint32_t kRegDwordAbsent = 0xFFFFFFFF;

/// A value of any type and of at most four bytes, or `kRegDwordAbsent`.
uint32_t ReadRegDword(HKEY root, const wchar_t* subkeyPath, const wchar_t* valueName) noexcept;

/// Reads a `REG_SZ` or, unexpanded, a `REG_EXPAND_SZ`; 0 or -1. `*size` gives the buffer's size in bytes and, on
/// success, receives the text's length in characters. The buffer always ends up terminated.
int32_t ReadRegString(HKEY root, const wchar_t* subkeyPath, const wchar_t* valueName, wchar_t* buffer,
                      uint32_t* size) noexcept;

// The searches work under HKEY_LOCAL_MACHINE, compare names case-sensitively, take data of any type as UTF-16
// text, and answer an empty string for every failure.

/// The text of the key's value `valueName`.
std::wstring ReadValueByEnumeration(const wchar_t* keyPath, const wchar_t* valueName) noexcept;

/// `keyPath` followed by the name of the first subkey that holds `valueName`. With a non-empty `expectedData` the
/// value must have that text, and the subkey must have subkeys of its own.
std::wstring FindSubkeyWithValue(const wchar_t* keyPath, const wchar_t* valueName,
                                 const wchar_t* expectedData) noexcept;

/// The "FILELOCALE" of the key itself, else that of its first subkey that has one.
std::wstring GetFileLocale(const wchar_t* keyPath) noexcept;

/// The install directory of the client package, given `SoftwareComponentClassKey`.
std::wstring GetClientInstallDir(const wchar_t* classKeyPath) noexcept;

/// Drops trailing white space and backslashes and, under WOW64, turns "Program Files\" into its 32-bit twin.
/// `*size` gives the capacity in characters and receives the corrected length, even where the path had to be cut
/// to fit. -1 for a null argument, else 0.
int32_t FixupInstallPath(wchar_t* path, uint32_t* size) noexcept;

} // namespace kiv
