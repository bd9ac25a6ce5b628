// Loading a library behind a check of its signature and its signer.
#include "session/signed_library.h"

#include "session/exception_guard.h"
#include "support/owners.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwchar>
#include <string_view>

namespace kiv {
namespace {

void CloseStore(HCERTSTORE store)
{
    CertCloseStore(store, 0);
}
void CloseMessage(HCRYPTMSG message)
{
    CryptMsgClose(message);
}
void FreeCertificate(PCCERT_CONTEXT certificate)
{
    CertFreeCertificateContext(certificate);
}
using UniqueStore = Owner<HCERTSTORE, CloseStore>;
using UniqueMessage = Owner<HCRYPTMSG, CloseMessage>;
using UniqueCertificate = Owner<PCCERT_CONTEXT, FreeCertificate>;
using UniqueText = UniqueLocal<wchar_t>;

// Since Windows 8 the record has one more member, which stays null; the toolchain may not declare it.
union TrustRequest {
    uint8_t whole[52];
    WINTRUST_DATA data;
};
static_assert(sizeof(TrustRequest) == 52 && sizeof(WINTRUST_FILE_INFO) == 16);

template <class Value>
void StoreIfWanted(Value* wanted, Value value)
{
    if (wanted)
        *wanted = value;
}

// Notes the thread's last error before any clean-up can change it, and gives the caller's empty result.
template <class Result>
Result Failed(uint32_t& lastError)
{
    lastError = GetLastError();
    return {};
}

UniqueText AllocateText(size_t chars)
{
    return UniqueText(static_cast<wchar_t*>(LocalAlloc(LPTR, chars * sizeof(wchar_t))));
}

UniqueCertificate FindSignerCertificate(HCERTSTORE store, HCRYPTMSG message, uint32_t& lastError)
{
    DWORD size = 0;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size))
        return Failed<UniqueCertificate>(lastError);
    const UniqueLocal<CMSG_SIGNER_INFO> signer(static_cast<CMSG_SIGNER_INFO*>(LocalAlloc(LPTR, size)));
    if (!signer || !CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, signer.Get(), &size))
        return Failed<UniqueCertificate>(lastError);

    CERT_INFO wanted = {};
    wanted.Issuer = signer.Get()->Issuer;
    wanted.SerialNumber = signer.Get()->SerialNumber;
    UniqueCertificate certificate(CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                             CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    return certificate ? std::move(certificate) : Failed<UniqueCertificate>(lastError);
}

UniqueText ReadSignerName(const wchar_t* path, uint32_t& lastError)
{
    UniqueStore store;
    UniqueMessage message;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, store.Put(), message.Put(),
                          nullptr))
        return Failed<UniqueText>(lastError);
    const UniqueCertificate certificate = FindSignerCertificate(store.Get(), message.Get(), lastError);
    if (!certificate)
        return {};

    const auto getName = [&](wchar_t* name, DWORD chars) {
        return CertGetNameStringW(certificate.Get(), CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, chars);
    };
    const DWORD chars = getName(nullptr, 0);
    UniqueText name = chars != 0 ? AllocateText(chars) : UniqueText();
    if (!name || getName(name.Get(), chars) == 0)
        return Failed<UniqueText>(lastError);
    return name;
}

bool SignerMatches(const wchar_t* path, std::wstring_view expectedSigner, uint32_t& lastError)
{
    const UniqueText signer = ReadSignerName(path, lastError);
    if (!signer)
        return false;
    const UniqueText expected = AllocateText(expectedSigner.size() + 1);
    if (!expected)
        return Failed<bool>(lastError);
    expectedSigner.copy(expected.Get(), expectedSigner.size());
    return std::wcsstr(CharLowerW(signer.Get()), CharLowerW(expected.Get())) != nullptr;
}

const wchar_t* SignerOrDefault(const wchar_t* signer)
{
    return signer && *signer ? signer : kDefaultExpectedSigner;
}

// A file that nobody can write, rename or delete, nor any folder above it, and a path that can name no other.
struct HeldFile {
    UniqueHandle handle;
    UniqueText finalPath;
};

// The given path will not do: LoadLibraryW searches for a relative one, and a link within it can be turned
// elsewhere at any time.
HeldFile HoldFile(const wchar_t* path, uint32_t& lastError)
{
    const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Failed<HeldFile>(lastError);
    HeldFile file{UniqueHandle(handle), {}};

    const DWORD chars = GetFinalPathNameByHandleW(handle, nullptr, 0, VOLUME_NAME_DOS);
    if (chars == 0)
        return Failed<HeldFile>(lastError);
    // Vista does not count the terminator.
    file.finalPath = AllocateText(chars + 1);
    if (!file.finalPath)
        return Failed<HeldFile>(lastError);
    const DWORD written = GetFinalPathNameByHandleW(handle, file.finalPath.Get(), chars + 1, VOLUME_NAME_DOS);
    if (written == 0 || written > chars)
        return Failed<HeldFile>(lastError);
    return file;
}

// LoadLibraryW adds ".dll" to a name without an extension, and drops trailing dots and blanks.
bool IsLoadedAsNamed(std::wstring_view path)
{
    const size_t mark = path.find_last_of(L".\\");
    return mark != path.npos && path[mark] == L'.' && !path.ends_with(L'.') && !path.ends_with(L' ');
}

SignedLoadStatus CheckAndLoad(const wchar_t* path, const wchar_t* expectedSigner, bool checkOnly, HMODULE& module,
                              uint32_t& lastError)
{
    if (!path || !*path)
        return SignedLoadStatus::NoPath;
    const HeldFile file = HoldFile(path, lastError);
    if (!file.handle)
        return SignedLoadStatus::FileUnreadable;
    const wchar_t* finalPath = file.finalPath.Get();

    const LONG trust = VerifyFileSignature(finalPath, &lastError);
    if (trust != ERROR_SUCCESS && trust != CERT_E_EXPIRED)
        return trust == CRYPT_E_FILE_ERROR ? SignedLoadStatus::FileUnreadable : SignedLoadStatus::NotTrusted;
    if (!CheckSigner(finalPath, expectedSigner, &lastError))
        return SignedLoadStatus::WrongSigner;
    if (checkOnly)
        return SignedLoadStatus::Success;

    if (!IsLoadedAsNamed(finalPath)) {
        lastError = ERROR_INVALID_NAME;
        return SignedLoadStatus::LoadFailed;
    }
    module = LoadLibraryW(finalPath);
    if (!module) {
        lastError = GetLastError();
        return SignedLoadStatus::LoadFailed;
    }
    return SignedLoadStatus::Success;
}

} // namespace

HMODULE LoadSignedLibrary(const wchar_t* path, const wchar_t* expectedSigner, SignedLoadStatus* status,
                          uint32_t* lastError, bool checkOnly) noexcept
{
    HMODULE module = nullptr;
    uint32_t error = 0;
    StoreIfWanted(status, CheckAndLoad(path, expectedSigner, checkOnly, module, error));
    StoreIfWanted(lastError, error);
    return module;
}

LONG VerifyFileSignature(const wchar_t* path, uint32_t* lastError) noexcept
{
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;

    TrustRequest request = {};
    WINTRUST_DATA& data = request.data;
    data.cbStruct = sizeof request;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_IGNORE; // so there is nothing to close
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG trust = WinVerifyTrust(nullptr, &action, &data);
    StoreIfWanted<uint32_t>(lastError, GetLastError());
    return trust;
}

bool CheckSigner(const wchar_t* path, const wchar_t* expectedSigner, uint32_t* lastError) noexcept
{
    uint32_t error = 0;
    const bool matches = SignerMatches(path, SignerOrDefault(expectedSigner), error);
    StoreIfWanted(lastError, error);
    return matches;
}

HMODULE LoadLibraryGuarded(const wchar_t* path, SignedLoadStatus* status, uint32_t* lastError) noexcept
{
    struct Load {
        const wchar_t* path;
        HMODULE module;
    } load = {path, nullptr};

    const bool returned = CallGuarded(
        [](void* argument) {
            auto* call = static_cast<Load*>(argument);
            call->module = LoadLibraryW(call->path);
        },
        &load);
    StoreIfWanted<uint32_t>(lastError, GetLastError());
    StoreIfWanted(status, returned ? SignedLoadStatus::Success : SignedLoadStatus::LoadRaised);
    return load.module;
}

} // namespace kiv
