// Standing between a module and Windows.
#include "e2e/windows_calls.h"

#include <bcrypt.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <atomic>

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

    static void Install(std::list<Redirection>& redirections, HMODULE module, Behaviour wanted)
    {
        behaviour = wanted;
        original =
            redirections.emplace_back(module, wanted.name, Call).template Original<Result WINAPI(Arguments...)>();
    }
};

} // namespace

WindowsCalls::WindowsCalls(HMODULE module)
{
#define OPENS(function, failure, count)                                                                                \
    Interposer<__LINE__, decltype(function)>::Install(redirections_, module, {#function, failure, count})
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

} // namespace kiv::test
