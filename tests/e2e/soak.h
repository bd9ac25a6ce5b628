// How long the tests that repeat themselves go on, and what ends one that hangs.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace kiv::test {

/// `full` under `make soak`, else `brief`.
inline unsigned SoakLength(unsigned brief, unsigned full)
{
    return std::getenv("KIV_SOAK") ? full : brief;
}

/// Ends the process, saying so, when no round of a repeated test ends within the patience. A soak has no other
/// time-out, and a deadlock would otherwise hang it for good.
class Watchdog {
public:
    static constexpr std::chrono::seconds kPatience{120};

    explicit Watchdog(const char* what) : what_(what), thread_([this] { Watch(); }) {}
    Watchdog(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    /// A round has ended.
    void Pet()
    {
        {
            const std::lock_guard lock(mutex_);
            ++rounds_;
        }
        changed_.notify_one();
    }

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        for (unsigned seen = rounds_; !stopping_; seen = rounds_) {
            if (!changed_.wait_for(lock, kPatience, [&] { return stopping_ || rounds_ != seen; })) {
                std::fprintf(stderr, "%s: no round ended in %lld s after round %u; a deadlock?\n", what_,
                             static_cast<long long>(kPatience.count()), rounds_);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }

    const char* what_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned rounds_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kiv::test
