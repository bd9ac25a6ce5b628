// An event callback for tests, and a flag that one thread can wait for another to raise.
#pragma once

#include "e2e/rig.h"

#include <atomic>
#include <functional>

namespace kiv::test {

class Signal {
public:
    void Raise() const { SetEvent(event_.Get()); }
    /// The default is long enough for any busy machine.
    bool Wait(DWORD milliseconds = 30000) const
    {
        return WaitForSingleObject(event_.Get(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    UniqueHandle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

/// It must outlive its registration: declare it before the rig, or unregister.
struct Listener {
    KivResultType Register(const Rig& rig) { return rig.kiv.KIVRegisterEvents(rig.session, &events, OnEvent, this); }
    KivResultType Unregister(const Rig& rig) const
    {
        return rig.kiv.KIVRegisterEvents(rig.session, &events, nullptr, nullptr);
    }

    /// Whether the callback has been entered and the thread that made the call has ended.
    bool WaitForThreadsEnd() const
    {
        return entered.Wait() && WaitForSingleObject(thread.Get(), 30000) == WAIT_OBJECT_0;
    }

    static uint32_t KIVCALL OnEvent(KivEventRecord* event)
    {
        auto& self = *static_cast<Listener*>(event->Context);
        self.record = *event;
        self.thread.Reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
        ++self.calls;
        self.entered.Raise();
        self.action();
        ++self.returns;
        return 0;
    }

    std::function<void()> action = [] {};
    const KivEvents events = 0;
    KivEventRecord record = {};
    UniqueHandle thread;
    Signal entered;
    std::atomic<int> calls = 0;
    std::atomic<int> returns = 0;
};

} // namespace kiv::test
