// What the control interface and the calls have in common: settings, trouble and records, under one lock.
#pragma once

#include "driver_control.h"

#include <memory>

namespace kiv::driver {

struct Device;

/// Guards the state and every object of the driver. A thread may hold it more than once.
class Lock {
public:
    Lock() { Enter(); }
    Lock(const Lock&) = delete;
    ~Lock() { Leave(); }

    static void Enter();
    static void Leave();
};

/// All three texts are literals. `owner` is empty for an exported function.
struct CallName {
    const char* owner = "";
    const char* method = "";
    const char* detail = "";
    bool failable = true;

    std::string Text() const;
    bool Matches(std::string_view wanted) const;
    bool operator==(const CallName&) const = default;
};

struct Trouble {
    struct Failure {
        std::optional<std::string> name; ///< Empty: any failable call.
        HRESULT result;
        unsigned nth;
        unsigned seen = 0;
    };
    struct Alteration {
        std::string name;
        std::function<void(std::span<uint8_t>)> alter;
        Tag tag;
    };
    struct Hook {
        std::string name;
        std::function<void()> run;
    };

    std::vector<Failure> failures;
    std::vector<Alteration> alterations;
    std::vector<Hook> hooks;
};

/// Of fixed size, so that a long run does not make the heap grow.
struct CallLog {
    struct Count {
        CallName name;
        unsigned calls;
    };

    std::array<CallName, 16384> first;
    size_t first_used = 0;
    std::array<Count, 256> counts;
    size_t counts_used = 0;
    int64_t ticks_inside = 0;

    void Add(const CallName& name);
};

struct State {
    Settings settings;
    Trouble trouble;
    CallLog log;
    std::vector<std::string> failed_calls;
    std::vector<std::string> violations;
    /// A device's session is lost when this has changed since the device was made.
    unsigned sessions_lost = 0;
    std::weak_ptr<Device> last_keyed;
};

/// Never destroyed, since callers release objects while the process ends.
State& TheState();

} // namespace kiv::driver
