// Standing between a module and Windows, and counting what passes.
#include "e2e/windows_calls.h"

#include <bcrypt.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>

namespace kiv::test {
namespace {

constexpr LONG kNoMemoryStatus = 0xC0000017;

DWORD g_failingThread = 0;
unsigned g_untilFailure = 0;
const char* g_failed = "";
std::atomic<int> g_openObjects = 0;

struct Behaviour {
    const char* name;
    intptr_t failure;
    /// The objects that a success opens; negative for a function that closes, which is never failed.
    int opens;
};

/// `Line` gives each function variables of its own.
template <int Line, class Function>
struct Interposer;

template <int Line, class Result, class... Arguments>
struct Interposer<Line, Result WINAPI(Arguments...)> {
    static inline Behaviour behaviour;
    static inline Result(WINAPI* original)(Arguments...);

    static Result WINAPI Call(Arguments... arguments)
    {
        if (behaviour.opens >= 0 && GetCurrentThreadId() == g_failingThread && g_untilFailure != 0 &&
            --g_untilFailure == 0) {
            g_failed = behaviour.name;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return (Result)behaviour.failure;
        }
        const Result result = original(arguments...);
        if (behaviour.opens < 0 || (result == Result{}) == (behaviour.failure != 0))
            g_openObjects += behaviour.opens;
        return result;
    }

    static void Install(std::list<Redirection>& redirections, std::vector<std::string>& failable, HMODULE module,
                        Behaviour wanted)
    {
        behaviour = wanted;
        if (wanted.opens >= 0)
            failable.push_back(wanted.name);
        original =
            redirections.emplace_back(module, wanted.name, Call).template Original<Result WINAPI(Arguments...)>();
    }
};

struct CountedImport {
    std::string name;
    void** slot;
    void* original;
    std::atomic<unsigned> mine = 0;
    std::atomic<unsigned> others = 0;
};

DWORD g_countingThread = 0;
std::deque<CountedImport> g_counted;

void __cdecl Count(unsigned index)
{
    CountedImport& counted = g_counted[index];
    ++(GetCurrentThreadId() == g_countingThread ? counted.mine : counted.others);
}

/// push index; call Count; add esp, 4; jmp [original]. The registers that Count may change carry no arguments of a
/// Windows function or of the C runtime.
struct Thunk {
    uint8_t code[20];

    void Make(unsigned index, void* const* original)
    {
        uint8_t* at = code;
        const auto put = [&](const auto& value) {
            at = static_cast<uint8_t*>(std::memcpy(at, &value, sizeof value)) + sizeof value;
        };
        put(uint8_t(0x68));
        put(uint32_t(index));
        put(uint8_t(0xE8));
        put(int32_t(reinterpret_cast<intptr_t>(&Count) - reinterpret_cast<intptr_t>(at + 4)));
        put(std::array<uint8_t, 5>{0x83, 0xC4, 0x04, 0xFF, 0x25});
        put(uint32_t(reinterpret_cast<uintptr_t>(original)));
    }
};

void Store(void** slot, void* function)
{
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = function;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

template <class T>
T* At(HMODULE module, DWORD offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

std::map<std::string, unsigned> Counts(std::atomic<unsigned> CountedImport::*count)
{
    std::map<std::string, unsigned> counts;
    for (const CountedImport& counted : g_counted)
        if (const unsigned calls = counted.*count)
            counts[counted.name] += calls;
    return counts;
}

} // namespace

ImportedCalls::ImportedCalls(HMODULE module)
{
    g_countingThread = GetCurrentThreadId();
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name; ++library) {
        void** slot = At<void*>(module, library->FirstThunk);
        for (auto* entry = At<DWORD>(module, library->OriginalFirstThunk); *entry; ++entry, ++slot)
            if (!IMAGE_SNAP_BY_ORDINAL32(*entry))
                g_counted.emplace_back(At<char>(module, *entry + offsetof(IMAGE_IMPORT_BY_NAME, Name)), slot, *slot);
    }

    auto* thunks = static_cast<Thunk*>(
        VirtualAlloc(nullptr, g_counted.size() * sizeof(Thunk), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    for (unsigned i = 0; i < g_counted.size(); ++i)
        thunks[i].Make(i, &g_counted[i].original);
    DWORD protection = 0;
    VirtualProtect(thunks, g_counted.size() * sizeof(Thunk), PAGE_EXECUTE_READ, &protection);
    FlushInstructionCache(GetCurrentProcess(), thunks, g_counted.size() * sizeof(Thunk));
    for (unsigned i = 0; i < g_counted.size(); ++i)
        Store(g_counted[i].slot, &thunks[i]);
    thunks_ = thunks;
}

ImportedCalls::~ImportedCalls()
{
    for (CountedImport& counted : g_counted)
        Store(counted.slot, counted.original);
    // A thread of the module may be inside a thunk still, for as long as a busy machine keeps it waiting, so the
    // thunks stay where they are: one page for each time the calls were counted.
    g_counted.clear();
}

std::map<std::string, unsigned> ImportedCalls::FromThisThread() const
{
    return Counts(&CountedImport::mine);
}

std::map<std::string, unsigned> ImportedCalls::FromOtherThreads() const
{
    return Counts(&CountedImport::others);
}

WindowsCalls::WindowsCalls(HMODULE module)
{
#define OPENS(function, failure, count)                                                                                \
    Interposer<__LINE__, decltype(function)>::Install(redirections_, failable_, module, {#function, failure, count})
#define FAILS(function, failure) OPENS(function, failure, 0)
#define CLOSES(function) OPENS(function, 0, -1)

    FAILS(RegOpenKeyExW, ERROR_ACCESS_DENIED);
    FAILS(RegQueryValueExW, ERROR_ACCESS_DENIED);
    FAILS(RegQueryInfoKeyW, ERROR_ACCESS_DENIED);
    FAILS(RegEnumValueW, ERROR_ACCESS_DENIED);
    FAILS(RegEnumKeyExW, ERROR_ACCESS_DENIED);
    FAILS(ExpandEnvironmentStringsW, 0);

    FAILS(CreateFileW, -1);
    FAILS(GetFinalPathNameByHandleW, 0);
    FAILS(WinVerifyTrust, TRUST_E_SYSTEM_ERROR);
    OPENS(CryptQueryObject, FALSE, 2);
    CLOSES(CertCloseStore);
    CLOSES(CryptMsgClose);
    FAILS(CryptMsgGetParam, FALSE);
    OPENS(CertFindCertificateInStore, 0, 1);
    CLOSES(CertFreeCertificateContext);
    FAILS(CertGetNameStringW, 0);
    OPENS(LocalAlloc, 0, 1);
    OPENS(FormatMessageA, 0, 1);
    CLOSES(LocalFree);
    FAILS(LoadLibraryW, 0);
    FAILS(GetProcAddress, 0);

    OPENS(CryptAcquireContextA, FALSE, 1);
    CLOSES(CryptReleaseContext);
    OPENS(CryptGenKey, FALSE, 1);
    OPENS(CryptImportKey, FALSE, 1);
    CLOSES(CryptDestroyKey);
    FAILS(CryptExportKey, FALSE);
    FAILS(CryptEncrypt, FALSE);
    OPENS(BCryptOpenAlgorithmProvider, kNoMemoryStatus, 1);
    CLOSES(BCryptCloseAlgorithmProvider);
    OPENS(BCryptImportKeyPair, kNoMemoryStatus, 1);
    CLOSES(BCryptDestroyKey);
    FAILS(BCryptEncrypt, kNoMemoryStatus);
    FAILS(OpenProcess, 0);

    FAILS(CreateEventW, 0);
    FAILS(SetEvent, FALSE);
    FAILS(WaitForSingleObject, intptr_t(WAIT_FAILED));
    FAILS(GetModuleHandleExW, FALSE);
    FAILS(CreateThread, 0);

    FAILS(IsWindow, FALSE);
    FAILS(GetClientRect, FALSE);
    FAILS(GetWindowRect, FALSE);
    FAILS(ClientToScreen, FALSE);
    FAILS(MonitorFromWindow, 0);
    FAILS(GetMonitorInfoW, FALSE);
    OPENS(GetDC, 0, 1);
    CLOSES(ReleaseDC);
    FAILS(CreateFontIndirectW, 0);
    FAILS(CreatePen, 0);
    FAILS(CreateSolidBrush, 0);
    FAILS(SelectObject, 0);
    FAILS(MoveToEx, FALSE);
    FAILS(LineTo, FALSE);
    FAILS(PatBlt, FALSE);
    FAILS(DrawTextExW, 0);
}

void WindowsCalls::Fail(unsigned nth)
{
    g_failingThread = GetCurrentThreadId();
    g_untilFailure = nth;
    g_failed = "";
}

std::string WindowsCalls::Failed() const
{
    return g_failed;
}

int WindowsCalls::OpenObjects() const
{
    return g_openObjects;
}

std::vector<std::string> WindowsCalls::Failable() const
{
    return failable_;
}

} // namespace kiv::test
