// The session-status thread.
#include "core/status_thread.h"

#include "core/api_lock.h"
#include "support/owners.h"
#include "trace/debug.h"
#include "trace/trace.h"

#include <atomic>

namespace kiv {
namespace {

constexpr DWORD kPollIntervalMs = 750;
constexpr DWORD kCallbackPatienceMs = 1000;
constexpr DWORD kPatienceStepMs = 100;

/// Whose code the thread is running.
enum class Phase {
    Watching,    ///< its own, with no callback under way
    Application, ///< the callback's
    Library,     ///< ours, on behalf of the callback
    Condemned,   ///< the callback's, and it is about to be terminated
};

DWORD g_threadSlot = TLS_OUT_OF_INDEXES;

/// The head of the list of threads that were stopped and are not yet waited for; guarded by KivApiLock.
std::shared_ptr<StatusThread::Shared> g_stopped;

} // namespace

struct StatusThread::Shared {
    WatchedSession* session = nullptr; ///< null once stopped; guarded by KivApiLock
    KivEventCallback callback = nullptr;
    KivEventRecord record = {};

    UniqueHandle wake;
    UniqueHandle thread;
    DWORD threadId = 0;
    std::atomic<Phase> phase = Phase::Watching;

    // The thread's own references. They lie here, not on its stack, so that whoever terminates it can drop them.
    std::shared_ptr<Shared> self;
    UniqueModule library;

    const char* stoppedBy = nullptr;
    std::shared_ptr<Shared> nextStopped;

    /// A condemned thread stays here, where it holds nothing, until it is terminated or reprieved.
    void LeaveApplicationFor(Phase next)
    {
        for (Phase seen = Phase::Application; !phase.compare_exchange_strong(seen, next); seen = Phase::Application)
            Sleep(1);
    }
};

namespace {

using Shared = StatusThread::Shared;

/// Polls until the session is in trouble; `Intact` when the thread is stopped first.
SessionHealth Watch(Shared& shared)
{
    DWORD pause = 0;
    while (WaitForSingleObject(shared.wake.Get(), pause) == WAIT_TIMEOUT) {
        KivApiLock.Enter();
        // Stopped, though the wake-up was lost: the thread must still end, or it keeps the library loaded.
        if (!shared.session) {
            KivApiLock.Leave();
            break;
        }
        const SessionHealth health = shared.session->QueryHealth();
        // Committed to under the lock, so that whoever stops us next knows that there is a callback to wait for.
        if (health != SessionHealth::Intact)
            shared.phase = Phase::Library;
        KivApiLock.Leave();

        if (health != SessionHealth::Intact)
            return health;
        pause = kPollIntervalMs;
    }
    return SessionHealth::Intact;
}

void Report(Shared& shared, SessionHealth health)
{
    const bool lost = health == SessionHealth::Lost;
    KivEventRecord record = shared.record;
    record.EventFlags = lost ? KIV_EVENT_SESSION_LOST : KIV_EVENT_QUERY_FAILED;
    record.Status = lost ? KIV_S_SUCCESS : KIV_E_SESSION_STATUS_QUERY_FAILED;

    // Unless its calls to the exports can be recognised, the callback must not count as safe to terminate.
    const bool recognisable = TlsSetValue(g_threadSlot, &shared);
    if (recognisable)
        shared.phase = Phase::Application;
    shared.callback(&record);
    if (recognisable)
        shared.LeaveApplicationFor(Phase::Watching);
    shared.phase = Phase::Watching;
    TlsSetValue(g_threadSlot, nullptr);
}

DWORD WINAPI CheckSessionStatus(void* parameter)
{
    Shared& shared = *static_cast<Shared*>(parameter);
    {
        const trace::PlainScope scope(trace::Fn::KesKivSession_CheckSessionStatus);
        if (const SessionHealth health = Watch(shared); health != SessionHealth::Intact)
            Report(shared, health);
    }
    HMODULE library = shared.library.Detach();
    std::exchange(shared.self, nullptr).reset();
    FreeLibraryAndExitThread(library, 0);
}

void Terminate(Shared& shared)
{
    if (!TerminateThread(shared.thread.Get(), 0)) {
        trace::ReportFailedCall(shared.stoppedBy, "TerminateThread");
        shared.phase = Phase::Application;
        return;
    }
    // Termination is asynchronous.
    WaitForSingleObject(shared.thread.Get(), kCallbackPatienceMs);
    shared.library.Reset();
    shared.self.reset();
}

/// Waits for the thread's end. The time that its callback spends inside the library is not held against it.
DWORD WaitPatiently(const Shared& shared)
{
    for (DWORD spent = 0; spent < kCallbackPatienceMs;) {
        if (const DWORD outcome = WaitForSingleObject(shared.thread.Get(), kPatienceStepMs); outcome != WAIT_TIMEOUT)
            return outcome;
        if (shared.phase != Phase::Library)
            spent += kPatienceStepMs;
    }
    return WAIT_TIMEOUT;
}

void Join(Shared& shared)
{
    for (;;) {
        const DWORD outcome = WaitPatiently(shared);
        if (outcome == WAIT_OBJECT_0)
            return;
        trace::ReportFailedCall(shared.stoppedBy, "WaitForSingleObject");
        if (outcome != WAIT_TIMEOUT)
            return;

        Phase seen = Phase::Application;
        if (shared.phase.compare_exchange_strong(seen, Phase::Condemned))
            return Terminate(shared);
        // Held up outside any callback, as by our caller's loader lock: it will end by itself and call nobody.
        if (seen == Phase::Watching)
            return;
    }
}

} // namespace

void StatusThread::AllocateThreadSlot()
{
    g_threadSlot = TlsAlloc();
}

void StatusThread::FreeThreadSlot()
{
    TlsFree(std::exchange(g_threadSlot, TLS_OUT_OF_INDEXES));
}

KivResultType StatusThread::Start(WatchedSession& session, KivEventCallback callback, const KivEventRecord& identity)
{
    const auto failed = [](const char* call) {
        trace::ReportFailedCall("KesKiv::RegisterEvents", call);
        return KIV_E_REGISTER_EVENT_FAIL;
    };

    auto shared = std::make_shared<Shared>();
    shared->session = &session;
    shared->callback = callback;
    shared->record = identity;

    shared->wake.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!shared->wake)
        return failed("CreateEvent");
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&g_threadSlot),
                            shared->library.Put()))
        return failed("GetModuleHandleEx");

    shared->self = shared;
    shared->thread.Reset(CreateThread(nullptr, 0, CheckSessionStatus, shared.get(), 0, &shared->threadId));
    if (!shared->thread) {
        shared->self.reset();
        return failed("CreateThread");
    }
    shared_ = std::move(shared);
    return KIV_S_SUCCESS;
}

void StatusThread::Stop(const char* operation) noexcept
{
    std::shared_ptr<Shared> shared = std::move(shared_);
    if (!shared)
        return;
    shared->session = nullptr;
    SetEvent(shared->wake.Get());

    // A callback that stops its own thread just returns, and the thread ends.
    if (shared->threadId != GetCurrentThreadId()) {
        shared->stoppedBy = operation;
        shared->nextStopped = std::move(g_stopped);
        g_stopped = std::move(shared);
    }
}

void StatusThread::LeaveLockAndJoin() noexcept
{
    std::shared_ptr<Shared> stopped = KivApiLock.IsNested() ? nullptr : std::move(g_stopped);
    KivApiLock.Leave();
    for (; stopped; stopped = std::move(stopped->nextStopped))
        Join(*stopped);
}

TerminationShield::TerminationShield() noexcept : thread_(static_cast<Shared*>(TlsGetValue(g_threadSlot)))
{
    if (thread_ && thread_->phase == Phase::Library)
        thread_ = nullptr; // an enclosing export shields it already
    if (thread_)
        thread_->LeaveApplicationFor(Phase::Library);
}

TerminationShield::~TerminationShield()
{
    if (thread_)
        thread_->phase = Phase::Application;
}

} // namespace kiv
