// The thread that watches the protected session and calls the application back when it is lost.
//
// Three rules keep it safe beside the exported functions:
//  - It queries the display path only while it holds KivApiLock. It queues for the lock like any caller:
//    if it only tried, busy callers could keep a lost session from ever being reported.
//  - An export tells it to stop under the lock, but waits for its end only after leaving the lock, so neither the
//    thread nor a callback that calls an export can be stuck behind the one who waits for it.
//  - It is terminated only while it runs the application's own code.
#pragma once

#include "kesKiv.h"

#include <memory>

namespace kiv {

enum class SessionHealth { Intact, Lost, QueryFailed };

class WatchedSession {
public:
    /// Called on the status thread, under KivApiLock.
    virtual SessionHealth QueryHealth() noexcept = 0;

protected:
    ~WatchedSession() = default;
};

/// One registration of a callback. All of its operations are called under KivApiLock.
class StatusThread {
public:
    struct Shared;

    /// At process attach and detach.
    static void AllocateThreadSlot();
    static void FreeThreadSlot();

    /// True from `Start` to `Stop`, also after the thread has reported its one event and ended.
    bool IsRegistered() const { return shared_ != nullptr; }

    /// `identity` gives the event record's applet instance id, session handle and context. The thread keeps the
    /// library loaded for as long as it runs.
    KivResultType Start(WatchedSession& session, KivEventCallback callback, const KivEventRecord& identity);

    /// After this the thread no longer touches its session. `operation` names the caller in debug lines.
    void Stop(const char* operation) noexcept;

    /// Leaves KivApiLock, then waits for the threads that were stopped while it was held.
    static void LeaveLockAndJoin() noexcept;

private:
    std::shared_ptr<Shared> shared_;
};

/// Spans an exported function: on a status thread, it marks the callback as being in the library's code.
class TerminationShield {
public:
    TerminationShield() noexcept;
    TerminationShield(const TerminationShield&) = delete;
    ~TerminationShield();

private:
    StatusThread::Shared* thread_;
};

} // namespace kiv
