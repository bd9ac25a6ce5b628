// Loading a library only after its Authenticode signature and its signer have been checked. Windows only.
//
// No routine throws, keeps state or writes a message. `status` and `lastError` may always be null.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kiv {

enum class SignedLoadStatus : uint32_t {
    Success = 0,
    NoPath = 1,
    NotTrusted = 2,
    WrongSigner = 3, ///< or the signer could not be read
    LoadFailed = 4,
    FileUnreadable = 5,
    LoadRaised = 6, ///< of `LoadLibraryGuarded` only
};

/// The publisher of the host-interface library.
inline constexpr const wchar_t* kDefaultExpectedSigner = L"Velor Corporation";

/// Loads `path` if its signature is trusted (an expired certificate is accepted) and the signer's name contains
/// `expectedSigner`, or `kDefaultExpectedSigner` when that is null or empty. With `checkOnly` nothing is loaded
/// and the result is null whatever the status.
///
/// The file that is loaded is the file that was checked: `path` is opened once and never searched for, the file is
/// held against writing, renaming and deleting throughout, and the checks and the load all use its final path.
/// A file whose name has no extension is not loaded, because the system would load another in its place.
HMODULE LoadSignedLibrary(const wchar_t* path, const wchar_t* expectedSigner, SignedLoadStatus* status,
                          uint32_t* lastError, bool checkOnly) noexcept;

/// The verdict of `WinVerifyTrust`, without revocation checks and without the network.
LONG VerifyFileSignature(const wchar_t* path, uint32_t* lastError) noexcept;

/// Whether the simple name of the file's signer contains `expectedSigner`, in any case of letters. This says
/// nothing of the signature's validity. `*lastError` is 0 unless a system call failed.
bool CheckSigner(const wchar_t* path, const wchar_t* expectedSigner, uint32_t* lastError) noexcept;

/// `LoadLibraryW`, unchecked, with any structured exception turned into `LoadRaised` and a null result. The status
/// is otherwise `Success`, even where the load failed.
HMODULE LoadLibraryGuarded(const wchar_t* path, SignedLoadStatus* status, uint32_t* lastError) noexcept;

} // namespace kiv
