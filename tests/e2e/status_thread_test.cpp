// The watch over the protected session, and how it ends.
#include "e2e/heap_watch.h"
#include "e2e/listener.h"

#include <chrono>

namespace kiv::test {
namespace {

/// Longer than the library waits for a callback.
constexpr DWORD kPastPatienceMs = 1400;

void OpenAndLose(Rig& rig, Listener& listener)
{
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    driver::LoseSession();
    ASSERT_EQ(listener.Register(rig), KIV_S_SUCCESS);
}

ON_BOTH_PATHS(StatusThread);

TEST_P(StatusThread, ALossAndAFailedQueryEachCallBackOnce)
{
    const auto showImage = [](Rig& rig) { return rig.Show(StandardImage()); };
    // A key for the application's frames protects the session as much as an image does.
    const auto setKey = [](Rig& rig) {
        return rig.kiv.KIVSetStreamKey(rig.session, kFrameKey.size(), kFrameKey.data());
    };
    const struct {
        std::function<KivResultType(Rig&)> protect;
        void (*trouble)();
        uint32_t flags;
        KivResultType status;
    } cases[] = {
        {showImage, driver::LoseSession, KIV_EVENT_SESSION_LOST, KIV_S_SUCCESS},
        {showImage, [] { driver::FailCall("Status"); }, KIV_EVENT_QUERY_FAILED, KIV_E_SESSION_STATUS_QUERY_FAILED},
        {setKey, [] { driver::CorruptAnswer("Status", 44); }, KIV_EVENT_QUERY_FAILED,
         KIV_E_SESSION_STATUS_QUERY_FAILED},
    };
    for (const auto& [protect, trouble, flags, status] : cases) {
        Listener listener;
        const Signal queried;
        Rig rig(GetParam());
        rig.Open();
        // A new session is watched from its own first image on, whatever an earlier one showed.
        ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
        rig.kiv.KIVCloseSession(rig.session);
        ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
        driver::SetHook("Status", [&] { queried.Raise(); });
        ASSERT_EQ(listener.Register(rig), KIV_S_SUCCESS);
        EXPECT_FALSE(queried.Wait(200)) << "nothing is asked before an image is shown";

        ASSERT_EQ(protect(rig), KIV_S_SUCCESS);
        ASSERT_TRUE(queried.Wait());
        ASSERT_TRUE(rig.kiv.LockIsFree());
        EXPECT_EQ(listener.calls, 0);

        trouble();
        ASSERT_TRUE(listener.WaitForThreadsEnd());
        EXPECT_EQ(listener.calls, 1);
        const KivEventRecord& record = listener.record;
        EXPECT_EQ(std::vector({record.EventFlags, record.AppletInstanceId, record.SessionHandle, record.Status}),
                  std::vector({flags, rig.appletId, rig.session, status}));

        EXPECT_EQ(listener.Register(rig), KIV_E_UNREGISTER_CALLBACK_FIRST);
        EXPECT_EQ(listener.Unregister(rig), KIV_S_SUCCESS);
        EXPECT_EQ(listener.Unregister(rig), KIV_E_NO_EVENTS_REGISTERED);
    }
}

TEST(Watching, PausesBetweenQueries)
{
    using Clock = std::chrono::steady_clock;
    Listener listener;
    const Signal thirdQuery;
    std::atomic<int> queries = 0;
    Clock::time_point first;
    Clock::time_point third;
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    driver::SetHook("Status", [&] {
        const int query = ++queries;
        if (query == 1)
            first = Clock::now();
        if (query == 3) {
            third = Clock::now();
            thirdQuery.Raise();
        }
    });
    ASSERT_EQ(listener.Register(rig), KIV_S_SUCCESS);
    ASSERT_TRUE(thirdQuery.Wait());
    EXPECT_EQ(listener.Unregister(rig), KIV_S_SUCCESS);

    // Two pauses of 750 ms lie between the first query and the third. A busy machine only lengthens them, and the
    // slack is for a wait that ends a tick early; a thread that polled without pausing would take a few milliseconds.
    EXPECT_GE(third - first, std::chrono::milliseconds(2 * 750 - 100));
    EXPECT_EQ(listener.calls, 0);
}

TEST_P(StatusThread, ACallbackMayUnregisterCloseAndBeginAnew)
{
    Listener first;
    Listener second;
    Rig rig(GetParam());
    first.action = [&] {
        EXPECT_EQ(first.Unregister(rig), KIV_S_SUCCESS);
        EXPECT_EQ(second.Register(rig), KIV_S_SUCCESS);
    };
    second.action = [&] {
        EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);
        EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_S_SUCCESS);
        EXPECT_EQ(rig.Init(), KIV_S_SUCCESS);
        EXPECT_EQ(rig.Establish(), KIV_S_SUCCESS);
    };
    OpenAndLose(rig, first);
    ASSERT_TRUE(first.WaitForThreadsEnd() && second.WaitForThreadsEnd());
    EXPECT_EQ(first.returns + second.returns, 2);

    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("71"), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(), "71");
}

TEST(Stopping, ACallbackThatWaitsForTheLockIsLetFinish)
{
    Listener listener;
    const Signal closing;
    Rig rig;
    KivResultType late = KIV_S_SUCCESS;
    listener.action = [&] {
        closing.Wait();
        late = rig.kiv.KIVRepaintImage(rig.session, kImageId);
        // Its time inside the library does not count, so a short while in its own code afterwards is no offence.
        driver::SetHook("D3D11CreateDevice", [] { Sleep(1700); });
        rig.kiv.KIVGetCapabilities(0, sim::applet::kAppletName);
        Sleep(400);
    };
    OpenAndLose(rig, listener);
    ASSERT_TRUE(listener.entered.Wait());

    rig.applet->SetAnswerHook([&](auto&&...) {
        closing.Raise();
        Sleep(kPastPatienceMs);
    });
    EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);
    EXPECT_EQ(listener.returns, 1) << "closing returns only when the callback has";
    EXPECT_EQ(late, KIV_E_INVALID_SESSION_HANDLE);
}

TEST(Stopping, ASlowQueryIsLetFinish)
{
    Listener listener;
    const Signal querying;
    std::atomic<bool> finished = false;
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    driver::SetHook("Status", [&] {
        querying.Raise();
        Sleep(kPastPatienceMs);
        finished = true;
    });
    ASSERT_EQ(listener.Register(rig), KIV_S_SUCCESS);
    ASSERT_TRUE(querying.Wait());
    EXPECT_EQ(listener.Unregister(rig), KIV_S_SUCCESS);
    EXPECT_TRUE(finished);
    EXPECT_EQ(rig.trace.Events(48).back().function, "KesKivSession::CheckSessionStatus") << "it ended by itself";
    EXPECT_EQ(listener.calls, 0);
}

TEST(Stopping, AThreadBetweenQueriesEndsAtOnce)
{
    Listener listener;
    const Signal queried;
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    driver::SetHook("Status", [&] { queried.Raise(); });
    ASSERT_EQ(listener.Register(rig), KIV_S_SUCCESS);
    ASSERT_TRUE(queried.Wait());

    // The query holds the lock, so the thread has just begun its pause between two queries when this gets in.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(listener.Unregister(rig), KIV_S_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "it pauses for 750 ms";
    EXPECT_EQ(rig.trace.Events(48).back().function, "KesKivSession::CheckSessionStatus");
}

TEST(Stopping, ACallbackStuckInItsOwnCodeIsTerminated)
{
    Listener listener;
    Rig rig;
    HeapWatch heap(rig.kiv.Module());
    rig.Open();
    rig.Close();
    const size_t idleBlocks = heap.LiveBlocks();

    listener.action = [] { Sleep(INFINITE); };
    OpenAndLose(rig, listener);
    ASSERT_TRUE(listener.entered.Wait());
    EXPECT_EQ(listener.Unregister(rig), KIV_S_SUCCESS);
    EXPECT_TRUE(listener.WaitForThreadsEnd());
    EXPECT_TRUE(rig.trace.Lines().back().starts_with("KesKiv::RegisterEvents: WaitForSingleObject failed with error("));

    rig.Close();
    EXPECT_EQ(heap.LiveBlocks(), idleBlocks);
    rig.trace.Abandon();
    rig.kiv.Unload();
    EXPECT_FALSE(rig.kiv.IsMapped());
}

TEST(Stopping, TheLibraryStaysLoadedUntilItsThreadHasLeft)
{
    Listener listener;
    const Signal closed;
    const Signal unloaded;
    Rig rig;
    listener.action = [&] {
        rig.Close();
        closed.Raise();
        unloaded.Wait();
    };
    OpenAndLose(rig, listener);
    ASSERT_TRUE(closed.Wait());
    rig.trace.Abandon();
    rig.kiv.Unload();
    EXPECT_TRUE(rig.kiv.IsMapped());

    unloaded.Raise();
    ASSERT_TRUE(listener.WaitForThreadsEnd());
    EXPECT_FALSE(rig.kiv.IsMapped());
}

} // namespace
} // namespace kiv::test
