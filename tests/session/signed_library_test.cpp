// Which libraries the signed loader lets run, and the guard against structured exceptions.
#include "session/probe.h"
#include "session/signed_library.h"
#include "support/imports.h"

#include <gtest/gtest.h>

#include <wintrust.h>

#include <fstream>

namespace kiv::test {
namespace {

using Status = SignedLoadStatus;

class SignedLibrary : public testing::Test {
protected:
    Status Load(const std::wstring& path, const wchar_t* signer = nullptr, bool checkOnly = false)
    {
        auto status = static_cast<Status>(99);
        module.Reset(LoadSignedLibrary(path.c_str(), signer, &status, &lastError, checkOnly));
        EXPECT_EQ(static_cast<bool>(module), status == Status::Success && !checkOnly);
        return status;
    }

    ProbeFolder folder;
    const std::wstring genuine = folder.Put(ProbeFolder::kSignedByVelor, L"genuine.dll");
    UniqueModule module;
    uint32_t lastError = 0;
};

// Changes a letter of the text that MS-DOS would print, which leaves the library loadable.
std::wstring Altered(const std::wstring& path)
{
    std::fstream(std::filesystem::path(path), std::ios::in | std::ios::out | std::ios::binary).seekp(0x50).put('#');
    return path;
}

LONG g_verdict = 0;

LONG WINAPI ScriptedVerifyTrust(HWND, GUID*, void* request)
{
    const auto* data = static_cast<const WINTRUST_DATA*>(request);
    EXPECT_EQ(std::tuple(data->cbStruct, data->dwUIChoice, data->fdwRevocationChecks, data->dwProvFlags),
              std::tuple(52U, 2U, 0U, 0x1000U));
    return g_verdict;
}

TEST_F(SignedLibrary, OnlyTheMakersUnalteredFileRuns)
{
    const std::wstring altered = Altered(folder.Put(ProbeFolder::kSignedByVelor, L"altered.dll"));
    const std::wstring another = folder.Put(ProbeFolder::kSignedByAnother, L"another.dll");
    EXPECT_EQ(Load(L""), Status::NoPath);
    EXPECT_EQ(LoadSignedLibrary(nullptr, nullptr, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(Load(folder.path() + L"\\absent.dll"), Status::FileUnreadable);
    EXPECT_EQ(lastError, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Load(folder.Put(ProbeFolder::kUnsigned, L"unsigned.dll")), Status::NotTrusted);
    EXPECT_EQ(Load(altered), Status::NotTrusted);
    EXPECT_EQ(Load(another), Status::WrongSigner);
    EXPECT_EQ(Load(another, L""), Status::WrongSigner);
    EXPECT_EQ(Load(genuine, L"Somebody Else"), Status::WrongSigner);
    EXPECT_EQ(Load(another, L"velor CORP", true), Status::Success);
    EXPECT_FALSE(ProbeFolder::HasRun());

    EXPECT_EQ(Load(genuine), Status::Success);
    EXPECT_TRUE(ProbeFolder::HasRun());
    // It was the check alone that kept the altered file out.
    EXPECT_TRUE(UniqueModule(LoadLibraryW(altered.c_str())));
}

TEST_F(SignedLibrary, OfTheTrustChecksComplaintsOnlyExpiryIsForgiven)
{
    const Redirection redirection(nullptr, "WinVerifyTrust", ScriptedVerifyTrust);
    for (const LONG verdict : {CERT_E_UNTRUSTEDROOT, CERT_E_REVOKED, TRUST_E_EXPLICIT_DISTRUST, 1L}) {
        g_verdict = verdict;
        EXPECT_EQ(Load(genuine), Status::NotTrusted) << std::hex << verdict;
    }
    g_verdict = CRYPT_E_FILE_ERROR;
    EXPECT_EQ(Load(genuine), Status::FileUnreadable);

    g_verdict = CERT_E_EXPIRED;
    EXPECT_EQ(Load(folder.Put(ProbeFolder::kUnsigned, L"unsigned.dll")), Status::WrongSigner);
    EXPECT_NE(lastError, 0U);
    EXPECT_FALSE(ProbeFolder::HasRun());
    EXPECT_EQ(Load(genuine), Status::Success);
}

int g_swapsRefused = 0;

void TryToSwap(const std::wstring& path)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    g_swapsRefused += CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr) ==
                          INVALID_HANDLE_VALUE &&
                      GetLastError() == ERROR_SHARING_VIOLATION;
    g_swapsRefused += !MoveFileW(path.c_str(), (path + L".old").c_str());
    g_swapsRefused += !DeleteFileW(path.c_str());
}

LONG WINAPI SwapDuringTheCheck(HWND, GUID*, void* request)
{
    TryToSwap(static_cast<const WINTRUST_DATA*>(request)->pFile->pcwszFilePath);
    return ERROR_SUCCESS;
}

HMODULE WINAPI SwapBeforeTheLoadAndFail(const wchar_t* path)
{
    TryToSwap(path);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
}

TEST_F(SignedLibrary, CannotBeSwappedFromTheCheckToTheLoad)
{
    const Redirection check(nullptr, "WinVerifyTrust", SwapDuringTheCheck);
    const Redirection load(nullptr, "LoadLibraryW", SwapBeforeTheLoadAndFail);
    EXPECT_EQ(Load(genuine), Status::LoadFailed);
    EXPECT_EQ(lastError, static_cast<uint32_t>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(g_swapsRefused, 6);
    EXPECT_TRUE(DeleteFileW(genuine.c_str())) << "the file is still held";
}

TEST_F(SignedLibrary, NoOtherFileIsLoadedInPlaceOfTheOneChecked)
{
    // The system would add ".dll" to this name.
    folder.Put(ProbeFolder::kUnsigned, L"bare.dll");
    EXPECT_EQ(Load(folder.Put(ProbeFolder::kSignedByVelor, L"bare")), Status::LoadFailed);
    EXPECT_FALSE(ProbeFolder::HasRun());

    // It would find the unsigned file of this name beside the program before the one in the current folder.
    SetCurrentDirectoryW(FolderBesideProgram(ProbeFolder::kSignedByVelor).c_str());
    ASSERT_EQ(Load(L"session_probe.dll"), Status::Success);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(module.Get(), loaded, MAX_PATH);
    EXPECT_TRUE(std::wstring_view(loaded).ends_with(L"\\velor\\session_probe.dll")) << loaded;
}

void* ExceptionChain()
{
    return reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList;
}

int g_innerUnwinds = 0;

EXCEPTION_DISPOSITION __cdecl CountUnwinding(EXCEPTION_RECORD* exception, void*, CONTEXT*, void*)
{
    g_innerUnwinds += (exception->ExceptionFlags & EXCEPTION_UNWINDING) != 0;
    return ExceptionContinueSearch;
}

// Raises within a frame of its own that wants to clean up, as the system's loader has them.
HMODULE WINAPI LoadAndRaise(const wchar_t* path)
{
    void* frame[2] = {ExceptionChain(), reinterpret_cast<void*>(CountUnwinding)};
    asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory");
    if (path)
        RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return *reinterpret_cast<const volatile HMODULE*>(path);
}

TEST(GuardedLoad, CatchesWhatTheLoadRaisesAndLeavesTheThreadAsItWas)
{
    void* const chain = ExceptionChain();
    Status status = {};
    uint32_t lastError = 0;
    {
        const Redirection redirection(nullptr, "LoadLibraryW", LoadAndRaise);
        // A raised exception, then an access violation.
        for (const wchar_t* path : {L"raise", static_cast<const wchar_t*>(nullptr)}) {
            status = Status::Success;
            EXPECT_EQ(LoadLibraryGuarded(path, &status, &lastError), nullptr);
            EXPECT_EQ(status, Status::LoadRaised);
            EXPECT_EQ(ExceptionChain(), chain);
        }
        EXPECT_EQ(g_innerUnwinds, 2);
    }

    EXPECT_EQ(LoadLibraryGuarded(L"absent.dll", &status, &lastError), nullptr);
    EXPECT_EQ(status, Status::Success);
    EXPECT_EQ(lastError, static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(UniqueModule(LoadLibraryGuarded(L"session_probe.dll", nullptr, nullptr)));
    EXPECT_EQ(ExceptionChain(), chain);
}

} // namespace
} // namespace kiv::test
