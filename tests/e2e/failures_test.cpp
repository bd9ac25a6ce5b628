// Each allocation, Windows call, driver call and host-interface call of a whole life cycle fails in turn.
#include "e2e/heap_watch.h"
#include "e2e/life_cycle.h"
#include "e2e/private_settings.h"
#include "e2e/resources.h"
#include "e2e/windows_calls.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace kiv::test {
namespace {

struct Bench {
    explicit Bench(Path path) : rig(path, 0, kSmallWidth, kSmallHeight)
    {
        rig.trace.Keep(false);
        PrivateSettings::Set(L"KesKivLogLevel", 1);
        PrivateSettings::Set(L"KesKivFeatures", 1);
    }

    Rig rig;
    HeapWatch heap{rig.kiv.Module()};
    PrivateSettings settings{rig.kiv.Module()};
    WindowsCalls windows{rig.kiv.Module()};
};

/// One kind of call. `arm` fails the nth from now, or none for 0; `struck` names the one that failed, if any did.
struct Kind {
    std::function<void(unsigned nth)> arm;
    std::function<std::string()> struck;
    /// Host-interface handles and sessions that may stay open, because closing them was what failed.
    size_t mayStayOpen = 0;
};

/// Answers the statuses that the cycles ended with.
std::set<KivResultType> FailEachInTurn(Bench& bench, const Kind& kind)
{
    Rig& rig = bench.rig;
    // The C++ runtime keeps a few blocks from a thread's first exception on.
    bench.heap.Fail(1);
    EXPECT_EQ(RunWholeLifeCycle(rig), KIV_E_MEMORY);
    EXPECT_EQ(RunWholeLifeCycle(rig), KIV_S_SUCCESS);
    EXPECT_TRUE(rig.kiv.LockIsFree());
    const auto held = [&] { return std::pair(bench.heap.LiveBlocks(), bench.windows.OpenObjects()); };
    const auto idle = held();
    Resources resources = Resources::Now();
    int repeats = 0;

    std::set<KivResultType> statuses;
    for (unsigned nth = 1; !testing::Test::HasFailure(); ++nth) {
        kind.arm(nth);
        const KivResultType status = RunWholeLifeCycle(rig);
        const std::string struck = kind.struck();
        EXPECT_EQ(driver::Violations(), std::vector<std::string>());
        kind.arm(0);
        if (struck.empty()) {
            EXPECT_EQ(status, KIV_S_SUCCESS);
            std::printf("%u calls were failed in turn\n", nth - 1);
            break;
        }
        statuses.insert(status);

        EXPECT_TRUE(rig.kiv.LockIsFree());
        EXPECT_LE(rig.applet->OpenHandles() + rig.applet->OpenSessions().size(), kind.mayStayOpen);
        EXPECT_EQ(rig.applet->Violations(), std::vector<std::string>());
        rig.applet->Reset();
        EXPECT_EQ(RunShortLifeCycle(rig), KIV_S_SUCCESS);
        EXPECT_EQ(held(), idle);
        // Wine and the simulators make a few handles on first use. A leak grows however often it is repeated.
        const Resources before = std::exchange(resources, Resources::Now());
        repeats = resources == before ? 0 : repeats + 1;
        EXPECT_LT(repeats, kMostCounts) << testing::PrintToString(resources);
        EXPECT_FALSE(testing::Test::HasFailure()) << "after failing call " << nth << ", " << struck << ": " << status;
        nth -= repeats > 0 ? 1 : 0;
    }
    return statuses;
}

void FailAllocations(Path path)
{
    Bench bench(path);
    const auto statuses = FailEachInTurn(bench, {[&](unsigned nth) { bench.heap.Fail(nth); },
                                                 [&] { return bench.heap.HasFailed() ? "an allocation" : ""; }});
    // The display path and the registry readers report theirs as they report any failure.
    EXPECT_EQ(statuses, std::set({KIV_E_INTERNAL_SERVICE_ERROR, KIV_E_MEMORY, KIV_E_CANNOT_DISPLAY_IMAGE}));
}

void FailWindowsCalls(Path path)
{
    Bench bench(path);
    const auto statuses =
        FailEachInTurn(bench, {[&](unsigned nth) { bench.windows.Fail(nth); }, [&] { return bench.windows.Failed(); }});
    for (KivResultType status : {KIV_E_REGISTER_EVENT_FAIL, KIV_E_WINAPI_FAILURE, KIV_E_REGISTRY_READ_ERROR})
        EXPECT_TRUE(statuses.contains(status)) << status;
}

void FailDriverCalls(Path path)
{
    Bench bench(path);
    const auto arm = [](unsigned nth) {
        driver::Reset();
        if (nth != 0)
            driver::FailNthCall(nth);
    };
    const auto statuses =
        FailEachInTurn(bench, {arm, [] { return driver::FailedCalls().empty() ? "" : driver::FailedCalls()[0]; }});
    for (KivResultType status : {KIV_E_FAILURE, KIV_E_INTERNAL_SERVICE_ERROR, KIV_E_CANNOT_DISPLAY_IMAGE})
        EXPECT_TRUE(statuses.contains(status)) << status;
}

void FailHostInterfaceCalls(Path path)
{
    constexpr uint32_t kUnknownCode = 0x777;
    Bench bench(path);
    auto& applet = *bench.rig.applet;
    unsigned armed = 0;
    const auto arm = [&](unsigned nth) {
        if ((armed = nth) != 0) {
            applet.Reset();
            applet.FailCall(nth, kUnknownCode);
        }
    };
    const auto statuses = FailEachInTurn(bench, {arm, [&] { return applet.TotalCalls() >= armed ? "a call" : ""; }, 1});
    EXPECT_EQ(statuses, std::set({KIV_S_SUCCESS, KIV_E_FAILURE, KIV_E_INTERNAL_SERVICE_ERROR}));
}

/// The imports that a whole life cycle calls and that are not failed as Windows calls, with the reason.
const std::vector<std::pair<const char*, std::set<std::string>>> kNotFailedAsWindowsCalls = {
    {"closes or frees",
     {"BCryptCloseAlgorithmProvider", "BCryptDestroyKey", "CertCloseStore", "CertFreeCertificateContext", "CloseHandle",
      "CoTaskMemFree", "CryptDestroyKey", "CryptMsgClose", "CryptReleaseContext", "DeleteObject", "FreeLibrary",
      "FreeLibraryAndExitThread", "LocalFree", "RegCloseKey", "ReleaseDC", "free"}},
    {"is failed as an allocation", {"calloc", "malloc", "realloc"}},
    {"is failed as a driver call",
     {"CreateDXGIFactory", "D3D11CreateDevice", "D3D11CreateDeviceAndSwapChain", "DXVA2CreateVideoService",
      "Direct3DCreate9Ex"}},
    {"cannot fail",
     {"CharLowerW",
      "EnterCriticalSection",
      "GetCurrentThreadId",
      "GetLastError",
      "InflateRect",
      "LeaveCriticalSection",
      "OutputDebugStringA",
      "OutputDebugStringW",
      "PtInRect",
      "TlsGetValue",
      "memcmp",
      "memcpy",
      "memmove",
      "memset",
      "rand",
      "strlen",
      "tolower",
      "towlower",
      "wcslen",
      "wcsstr"}},
    {"cannot fail on a device context that GetDC gave", {"SetBkColor", "SetBkMode", "SetTextColor"}},
    {"formats a debugger line into a zeroed buffer, which stays a line however little is written",
     {"_snprintf", "_vsnprintf", "_vsnwprintf"}},
    {"is answered by tracing, which does its best and tells nobody", {"EventWrite"}},
};

TEST(EveryFailure, ReachesEveryImportThatALifeCycleCalls)
{
    std::set<std::string> reached;
    std::set<std::string> elsewhere;
    std::set<std::string> failable;
    for (Path path : {Path::Direct3D11, Path::Direct3D9}) {
        Bench bench(path);
        const std::vector<std::string> names = bench.windows.Failable();
        failable.insert(names.begin(), names.end());
        const ImportedCalls calls(bench.rig.kiv.Module());
        EXPECT_EQ(RunWholeLifeCycle(bench.rig), KIV_S_SUCCESS);
        for (const auto& [name, count] : calls.FromThisThread())
            reached.insert(name);
        for (const auto& [name, count] : calls.FromOtherThreads())
            elsewhere.insert(name);
    }
    ASSERT_TRUE(reached.contains("CreateThread")) << "the calls are counted";

    std::set<std::string> unaccounted;
    std::ranges::set_difference(reached, failable, std::inserter(unaccounted, unaccounted.end()));
    for (const auto& [reason, names] : kNotFailedAsWindowsCalls)
        for (const std::string& name : names)
            unaccounted.erase(name);
    EXPECT_EQ(unaccounted, std::set<std::string>()) << "each import that a life cycle calls is failed in turn, or "
                                                       "has its reason in the table";
    std::string unreached;
    for (const std::string& name : failable)
        unreached += reached.contains(name) ? "" : " " + name;
    std::printf("%zu imports called, %zu of them failed in turn; never called:%s\n", reached.size(),
                reached.size() -
                    std::ranges::count_if(reached, [&](const std::string& name) { return !failable.contains(name); }),
                unreached.c_str());
    // Only the caller's thread is failed; the status thread calls no more than these.
    EXPECT_EQ(elsewhere, std::set<std::string>({"EnterCriticalSection", "EventWrite", "FreeLibraryAndExitThread",
                                                "LeaveCriticalSection", "WaitForSingleObject"}));
}

TEST(EveryFailure, OfAllAllocationsAtOnceIsStillAStatus)
{
    Rig rig(Path::Direct3D11, 0, kSmallWidth, kSmallHeight);
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    {
        const auto nothing = +[](size_t) -> void* { return nullptr; };
        const Redirection noMalloc(rig.kiv.Module(), "malloc", nothing);
        const Redirection noCalloc(rig.kiv.Module(), "calloc", nothing);
        EXPECT_EQ(rig.Establish(), KIV_E_MEMORY);
        EXPECT_EQ(rig.Init(), KIV_E_MEMORY);
        EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_S_SUCCESS);
    }
    EXPECT_EQ(RunShortLifeCycle(rig), KIV_S_SUCCESS);
}

// One test for each, so that they run side by side.
// clang-format off
TEST(EveryFailure, OfAnAllocationOnDirect3D11) { FailAllocations(Path::Direct3D11); }
TEST(EveryFailure, OfAnAllocationOnDirect3D9) { FailAllocations(Path::Direct3D9); }
TEST(EveryFailure, OfAWindowsCallOnDirect3D11) { FailWindowsCalls(Path::Direct3D11); }
TEST(EveryFailure, OfAWindowsCallOnDirect3D9) { FailWindowsCalls(Path::Direct3D9); }
TEST(EveryFailure, OfADriverCallOnDirect3D11) { FailDriverCalls(Path::Direct3D11); }
TEST(EveryFailure, OfADriverCallOnDirect3D9) { FailDriverCalls(Path::Direct3D9); }
TEST(EveryFailure, OfAHostInterfaceCallOnDirect3D11) { FailHostInterfaceCalls(Path::Direct3D11); }
TEST(EveryFailure, OfAHostInterfaceCallOnDirect3D9) { FailHostInterfaceCalls(Path::Direct3D9); }
// clang-format on

} // namespace
} // namespace kiv::test
