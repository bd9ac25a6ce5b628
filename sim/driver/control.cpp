// The control interface.
#include "driver_control.h"

#include "ciphers.h"
#include "com.h"
#include "device.h"
#include "identity.h"

namespace kiv::driver {
namespace {

std::vector<std::string> LoggedCalls(bool failable_only)
{
    const Lock lock;
    const CallLog& log = TheState().log;
    std::vector<std::string> names;
    // Only the first `first_used` entries count; what lies behind them may be left from before
    // ClearCalls.
    for (const CallName& name : std::span(log.first).first(log.first_used)) {
        if (name.failable || !failable_only)
            names.push_back(name.Text());
    }
    return names;
}

} // namespace

void Configure(const Settings& settings)
{
    const Lock lock;
    TheState().settings = settings;
}

void Reset()
{
    const Lock lock;
    // Configure, ClearTrouble and ClearCalls take the lock again while it is held here, so Lock
    // must stay one that its own thread can take twice. Holding it throughout keeps other threads
    // from seeing a half-reset state.
    Configure({});
    ClearTrouble();
    ClearCalls();
    TheState().failed_calls.clear();
    TheState().violations.clear();
}

void FailCall(std::string_view name, HRESULT result, unsigned nth)
{
    const Lock lock;
    // Failures add up: a second request joins the first, and both stay until ClearTrouble or
    // Reset.
    TheState().trouble.failures.push_back({std::string(name), result, nth});
}

void FailNthCall(unsigned nth, HRESULT result)
{
    const Lock lock;
    // No name stands for a call of any name, where FailCall stores the one it was given.
    TheState().trouble.failures.push_back({std::nullopt, result, nth});
}

std::vector<std::string> FailedCalls()
{
    const Lock lock;
    return TheState().failed_calls;
}

void AlterAnswer(std::string_view name, std::function<void(std::span<uint8_t>)> alter, Tag tag)
{
    const Lock lock;
    TheState().trouble.alterations.push_back({std::string(name), std::move(alter), tag});
}

void SetHook(std::string_view name, std::function<void()> hook)
{
    const Lock lock;
    TheState().trouble.hooks.push_back({std::string(name), std::move(hook)});
}

void ClearTrouble()
{
    const Lock lock;
    TheState().trouble = {};
}

void LoseSession()
{
    const Lock lock;
    ++TheState().sessions_lost;
}

std::vector<std::string> Calls()
{
    return LoggedCalls(false);
}

std::vector<std::string> FailableCalls()
{
    return LoggedCalls(true);
}

unsigned CallCount(std::string_view name)
{
    const Lock lock;
    const CallLog& log = TheState().log;
    unsigned calls = 0;
    // More than one entry can match the name, so the counts are added and the search does not stop
    // at the first.
    for (const CallLog::Count& count : std::span(log.counts).first(log.counts_used)) {
        if (count.name.Matches(name))
            calls += count.calls;
    }
    return calls;
}

void ClearCalls()
{
    const Lock lock;
    CallLog& log = TheState().log;
    // Setting the lengths to 0 is enough, because the readers above look no further than these
    // lengths.
    log.first_used = 0;
    log.counts_used = 0;
    log.ticks_inside = 0;
}

std::vector<std::string> LiveObjects()
{
    const Lock lock;
    return Object::LiveNames();
}

std::vector<std::string> Violations()
{
    const Lock lock;
    return TheState().violations;
}

std::chrono::nanoseconds TimeInside()
{
    const Lock lock;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Dividing as floating point avoids the overflow that multiplying ticks by a billion could
    // bring. At 10,000,000 ticks a second, 25,000 ticks are 0.0025 s, or about 2,500,000 ns.
    const std::chrono::duration<double> seconds(double(TheState().log.ticks_inside) / double(frequency.QuadPart));
    return std::chrono::duration_cast<std::chrono::nanoseconds>(seconds);
}

std::optional<Key> StreamKey(unsigned stream)
{
    const Lock lock;
    // The state does not keep the device alive. Locking the weak pointer does so until the key has
    // been copied; a device that is gone gives no key.
    const std::shared_ptr<Device> device = TheState().last_keyed.lock();
    const Key* key = device ? device->path.StreamKey(stream) : nullptr;
    return key ? std::optional(*key) : std::nullopt;
}

void SupplyOaep() {}

std::vector<uint8_t> Certificate()
{
    return {std::begin(identity::kCertificate), std::end(identity::kCertificate)};
}

std::optional<Key> UnwrapSessionKey(std::span<const uint8_t> wrapped)
{
    Key key;
    // A failed unwrapping gives an empty result, so the unset `key` is not handed out.
    return UnwrapKey(wrapped, key) ? std::optional(key) : std::nullopt;
}

} // namespace kiv::driver
