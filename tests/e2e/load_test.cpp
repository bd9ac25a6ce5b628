// Long and crowded use leaves the process as it found it.
#include "e2e/life_cycle.h"
#include "e2e/listener.h"
#include "e2e/resources.h"
#include "e2e/soak.h"

#include <thread>

namespace kiv::test {
namespace {

/// Wine and the simulators keep a few things from their first or most crowded use, so the count may be taken again.
/// A leak grows every time.
void ExpectNothingGrows(const Rig& rig, unsigned rounds, const std::function<void()>& round)
{
    // The rig's own request and call records are emptied first, because they would otherwise add
    // to the counts taken in the next statement.
    const auto held = [&] {
        rig.applet->ClearRecords();
        driver::ClearCalls();
        return std::tuple(Resources::Now(), ProcessHeapBlocks());
    };
    Watchdog watchdog(testing::UnitTest::GetInstance()->current_test_info()->name());
    const auto run = [&](unsigned count) {
        // After a failure the remaining rounds are skipped, so the counts stop changing and the
        // outer loop ends soon.
        for (unsigned i = 0; i < count && !testing::Test::HasFailure(); ++i) {
            round();
            watchdog.Pet();
            EXPECT_EQ(rig.applet->Violations(), std::vector<std::string>());
        }
    };
    // Two rounds go uncounted, so that what is set up on first use is already part of the first
    // count.
    run(2);
    auto before = held();
    auto after = before;
    int counts = 0;
    // Each count is compared with the one before it, not with the first. Counts of 100, 104 and
    // 104 blocks pass after two turns, while 100, 104, 108 and so on runs until kMostCounts and
    // fails.
    do {
        run(rounds);
        before = std::exchange(after, held());
    } while (++counts < kMostCounts && after != before);
    EXPECT_EQ(after, before);
    std::printf("%u rounds, counted %d times\n", rounds, counts);
}

TEST(Load, TheCountersSeeALeak)
{
    driver::Reset();
    // This result is dropped, so that anything the first count sets up for itself is already in
    // `before`.
    Resources::Now();
    const Resources before = Resources::Now();
    const UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    const UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, 0));
    EXPECT_EQ(Resources::Now(), (Resources{before.handles + 1, before.gdiObjects + 1, 0}));

    // Both allocations stay owned until the second count: one block from LocalAlloc and one from
    // the C++ runtime make the 2.
    const size_t blocks = ProcessHeapBlocks();
    const UniqueLocal<void> local(LocalAlloc(LMEM_FIXED, 1));
    const auto runtime = std::make_unique<int>();
    EXPECT_EQ(ProcessHeapBlocks(), blocks + 2);
}

ON_BOTH_PATHS(PathLoad);

TEST_P(PathLoad, LifeCyclesLeaveNothingBehind)
{
    Rig rig(GetParam(), 0, kSmallWidth, kSmallHeight);
    rig.trace.Keep(false);
    ExpectNothingGrows(rig, SoakLength(20, 1000), [&] { EXPECT_EQ(RunWholeLifeCycle(rig), KIV_S_SUCCESS); });
}

bool g_failNext = false;

void* FailOnce(size_t size)
{
    // The flag is cleared as it is read, so one allocation fails and those after it reach the real
    // malloc.
    return std::exchange(g_failNext, false) ? nullptr : std::malloc(size);
}

TEST_P(PathLoad, LoadingAndUnloadingLeavesNothingBehind)
{
    Rig rig(GetParam(), 0, kSmallWidth, kSmallHeight);
    rig.trace.Abandon();
    rig.trace.Keep(false);
    ExpectNothingGrows(rig, SoakLength(10, 100), [&] {
        {
            // An exception makes the C++ runtime keep data for the thread.
            const Redirection noMemory(rig.kiv.Module(), "malloc", FailOnce);
            // The enclosing block ends the redirection before the life cycle runs and before the
            // module it was applied to is unloaded.
            g_failNext = true;
            EXPECT_EQ(rig.Init(), KIV_E_MEMORY);
        }
        EXPECT_EQ(RunWholeLifeCycle(rig), KIV_S_SUCCESS);
        rig.trace.Abandon();
        rig.kiv.Unload();
        EXPECT_FALSE(rig.kiv.IsMapped());
        rig.kiv.Load();
        // The module handle is asked for again, since a reloaded library may lie at another
        // address.
        rig.trace.Follow(rig.kiv.Module());
    });
}

/// Uses a session that may be lost or closed at any moment.
void Hammer(const Rig& rig, uint32_t session, uint32_t id, const std::atomic<bool>& stop)
{
    const LibraryModule& kiv = rig.kiv;
    const KivImagePosition point = {kSmallWidth / 2, kSmallHeight / 2};
    while (!stop) {
        KivStdImage image = SmallPad(id);
        kiv.KIVCreateStdImage(session, &point, &image, sizeof image, 0, 0);
        kiv.KIVRepaintImage(session, id);
        kiv.KIVMouseDown(session, id, &point);
        kiv.KIVMouseUpEx(session, id, &point);
        kiv.KIVSubmitInput(session, id, 0, nullptr);
        kiv.KIVWindowMove(session);
        kiv.KIVReleaseImage(session, id);

        // Only this call's result is checked: it names the applet, not the session, so it must
        // succeed even after a loss. Each thread sends its own id, so an answer meant for another
        // thread would show.
        uint32_t echo = 0;
        uint32_t size = sizeof echo;
        EXPECT_EQ(kiv.KIVSendRecv(rig.appletId, 0, 0, sizeof id, reinterpret_cast<const uint8_t*>(&id), &size,
                                  reinterpret_cast<uint8_t*>(&echo), 1),
                  KIV_S_SUCCESS);
        EXPECT_EQ(echo, id);
    }
}

TEST_P(PathLoad, EightThreadsCallWhileSessionsAreLost)
{
    Rig rig(GetParam(), 0, kSmallWidth, kSmallHeight);
    rig.trace.Keep(false);
    // This lives outside the round so that it alternates: the callback closes the session in the
    // first round, not in the second, and so on.
    bool callbackCloses = false;
    ExpectNothingGrows(rig, SoakLength(2, 50), [&] {
        Listener listener;
        const Signal polled;
        callbackCloses = !callbackCloses;
        listener.action = [&] {
            if (callbackCloses)
                rig.kiv.KIVCloseSession(rig.session);
        };
        rig.Open();
        driver::SetHook("Status", [&] { polled.Raise(); });

        std::atomic<bool> stop = false;
        std::vector<std::thread> callers;
        for (uint32_t i = 0; i < 8; ++i)
            callers.emplace_back(Hammer, std::cref(rig), rig.session, kImageId + i, std::cref(stop));
        EXPECT_EQ(listener.Register(rig), KIV_S_SUCCESS);
        EXPECT_TRUE(polled.Wait()) << "the status thread gets its turn among the callers";
        driver::LoseSession();
        EXPECT_TRUE(listener.entered.Wait());
        // The listener raises `entered` before it runs its action, so in every other round this
        // call can overlap the callback's own close of the same session.
        rig.kiv.KIVCloseSession(rig.session);

        // The callers go on using the closed session until this is set, and the joins below would
        // never return without it.
        stop = true;
        for (std::thread& caller : callers)
            caller.join();
        // The callback's thread uses `listener` and must be gone before the round destroys it and
        // before resources are counted.
        EXPECT_TRUE(listener.WaitForThreadsEnd());
        EXPECT_EQ(listener.calls, 1);
        driver::ClearTrouble();
        rig.Close();
    });
}

} // namespace
} // namespace kiv::test
