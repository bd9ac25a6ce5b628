// What the driver mends in the process that loads it, by redirecting imports: OAEP and the RSA key records that it
// relies on, and the second monitor.
//
// A module is redirected once, before any of its code runs. So a test's own redirection of the same import lies on
// top of this one, and a library that is loaded again is redirected again.
#include "ciphers.h"
#include "machine.h"

#include <bcrypt.h>
#include <winternl.h>

#include <cstring>
#include <cwchar>

namespace kiv::driver {
namespace {

constexpr NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);

NTSTATUS EncryptOaep(BCRYPT_KEY_HANDLE key, Bytes message, const BCRYPT_OAEP_PADDING_INFO& padding, MutableBytes out,
                     ULONG& written)
{
    struct {
        BCRYPT_RSAKEY_BLOB header;
        uint8_t numbers[2048];
    } blob;
    ULONG blob_size = 0;
    if (const NTSTATUS status =
            BCryptExportKey(key, nullptr, BCRYPT_RSAPUBLIC_BLOB, BytesOf(blob).data(), sizeof blob, &blob_size, 0))
        return status;

    written = blob.header.cbModulus;
    if (!out.data())
        return 0;
    if (out.size() < written)
        return kBufferTooSmall;

    const std::wstring_view hash_name = padding.pszAlgId;
    const OaepKey public_key{.modulus = {blob.numbers + blob.header.cbPublicExp, blob.header.cbModulus},
                             .exponent = {blob.numbers, blob.header.cbPublicExp},
                             .hash_name = {hash_name.begin(), hash_name.end()},
                             .label = {padding.pbLabel, padding.cbLabel}};
    return OaepEncrypt(public_key, message, out.first(written)) ? 0 : kInvalidParameter;
}

NTSTATUS WINAPI EncryptWithOaep(BCRYPT_KEY_HANDLE key, UCHAR* input, ULONG input_size, void* padding, UCHAR* iv,
                                ULONG iv_size, UCHAR* output, ULONG output_size, ULONG* written, ULONG flags)
{
    const NTSTATUS status =
        BCryptEncrypt(key, input, input_size, padding, iv, iv_size, output, output_size, written, flags);
    if (status != kNotImplemented || flags != BCRYPT_PAD_OAEP)
        return status;

    const Stopwatch stopwatch;
    const auto* oaep = static_cast<const BCRYPT_OAEP_PADDING_INFO*>(padding);
    if (!input || !oaep || !oaep->pszAlgId || iv || !written)
        return kInvalidParameter;
    return EncryptOaep(key, {input, input_size}, *oaep, {output, output_size}, *written);
}

// Wine takes an RSA public record as it comes and only trips over its inconsistency when the key is used, where it
// then fails an assertion and never returns. The record must hold exactly its two numbers, none longer than the
// modulus, which is as long as the bit length says.
bool IsSoundRsaPublicRecord(const UCHAR* record, ULONG size)
{
    BCRYPT_RSAKEY_BLOB header;
    if (!record || size < sizeof header)
        return false;
    std::memcpy(&header, record, sizeof header);
    const uint64_t numbers = uint64_t{header.cbPublicExp} + header.cbModulus;
    return header.Magic == BCRYPT_RSAPUBLIC_MAGIC && header.cbPrime1 == 0 && header.cbPrime2 == 0 &&
           header.cbModulus != 0 && header.cbPublicExp != 0 && header.cbPublicExp <= header.cbModulus &&
           (uint64_t{header.BitLength} + 7) / 8 == header.cbModulus && sizeof header + numbers == size;
}

NTSTATUS WINAPI ImportCheckedKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE import_key, const wchar_t* type,
                                     BCRYPT_KEY_HANDLE* key, UCHAR* input, ULONG input_size, ULONG flags)
{
    if (type && std::wcscmp(type, BCRYPT_RSAPUBLIC_BLOB) == 0 && !IsSoundRsaPublicRecord(input, input_size))
        return kInvalidParameter;
    return BCryptImportKeyPair(algorithm, import_key, type, key, input, input_size, flags);
}

struct Shim {
    const wchar_t* library;
    const char* function;
    void* replacement;
};

void Redirect(uint8_t* module, const Shim& shim)
{
    const auto original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(shim.library), shim.function));
    const auto* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(module + reinterpret_cast<IMAGE_DOS_HEADER*>(module)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (imports == 0)
        return;

    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(module + imports); library->Name; ++library) {
        for (auto* slot = reinterpret_cast<void**>(module + library->FirstThunk); *slot; ++slot) {
            DWORD protection = 0;
            if (*slot == original && VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
                *slot = shim.replacement;
                VirtualProtect(slot, sizeof *slot, protection, &protection);
            }
        }
    }
}

void Mend(void* module, const UNICODE_STRING& path)
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (_wcsnicmp(path.Buffer, windows, length) == 0)
        return;

    const Shim shims[] = {
        {L"bcrypt.dll", "BCryptEncrypt", reinterpret_cast<void*>(EncryptWithOaep)},
        {L"bcrypt.dll", "BCryptImportKeyPair", reinterpret_cast<void*>(ImportCheckedKeyPair)},
        {L"user32.dll", "GetMonitorInfoW", reinterpret_cast<void*>(SimulatedGetMonitorInfoW)},
        {L"user32.dll", "MonitorFromWindow", reinterpret_cast<void*>(SimulatedMonitorFromWindow)},
    };
    for (const Shim& shim : shims)
        Redirect(static_cast<uint8_t*>(module), shim);
}

struct LoaderNotice {
    ULONG flags;
    const UNICODE_STRING* path;
    const UNICODE_STRING* name;
    void* module;
};

void CALLBACK OnLoaderNotice(ULONG reason, const LoaderNotice* notice, void* driver)
{
    constexpr ULONG kLoaded = 1;
    if (reason == kLoaded && notice->module != driver)
        Mend(notice->module, *notice->path);
}

/// The caller holds the loader's lock.
bool MendProcess(HMODULE driver)
{
    PROCESS_BASIC_INFORMATION process;
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) != 0)
        return false;
    LIST_ENTRY* head = &process.PebBaseAddress->Ldr->InMemoryOrderModuleList;
    for (LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
        const auto* entry = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        if (entry->DllBase != driver)
            Mend(entry->DllBase, entry->FullDllName);
    }

    using Register = NTSTATUS WINAPI(ULONG, decltype(&OnLoaderNotice), void*, void**);
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification");
    void* cookie = nullptr;
    return address &&
           reinterpret_cast<Register*>(reinterpret_cast<void*>(address))(0, OnLoaderNotice, driver, &cookie) == 0;
}

} // namespace
} // namespace kiv::driver

extern "C" BOOL WINAPI DllMain(HINSTANCE driver, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    // Other modules will call into this one for as long as the process lives.
    HMODULE pinned = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<const wchar_t*>(driver), &pinned) &&
           kiv::driver::MendProcess(driver);
}
