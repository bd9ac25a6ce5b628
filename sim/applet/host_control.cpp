// The host's side of the control interface.
#include "host.h"

namespace sim::applet {

void Host::Reset()
{
    *Lock().data = State();
}

void Host::ClearRecords()
{
    const auto state = Lock();
    state->records = Records();
    state->bench.last_window.reset();
    state->bench.last_pin = std::string();
}

void Host::Seed(uint32_t seed)
{
    Lock()->bench.random = Random(seed);
}

std::vector<Request> Host::Requests() const
{
    const auto state = Lock();
    return {state->records.requests.begin(), state->records.requests.end()};
}

std::vector<Arrival> Host::Arrivals() const
{
    const auto state = Lock();
    return {state->records.arrivals.begin(), state->records.arrivals.end()};
}

unsigned Host::Calls(Entry entry) const
{
    const auto state = Lock();
    const auto found = state->records.calls.find(entry);
    return found == state->records.calls.end() ? 0 : found->second;
}

unsigned Host::TotalCalls() const
{
    const auto state = Lock();
    unsigned total = 0;
    for (const auto& [entry, calls] : state->records.calls)
        total += calls;
    return total;
}

size_t Host::OpenHandles() const
{
    return Lock()->handles.size();
}

std::vector<SessionRecord> Host::OpenSessions() const
{
    const auto state = Lock();
    std::vector<SessionRecord> open;
    for (const auto& [handle, session] : state->sessions) {
        if (!session.foreign)
            open.push_back({handle, session.shared});
    }
    return open;
}

std::string Host::LastPin() const
{
    return Lock()->bench.last_pin;
}

IssuedWindow Host::LastWindow() const
{
    const auto state = Lock();
    return state->bench.last_window ? *state->bench.last_window : IssuedWindow();
}

std::vector<std::string> Host::Violations() const
{
    return Lock()->records.violations;
}

std::chrono::nanoseconds Host::TimeInside() const
{
    return Lock()->records.time;
}

void Host::FailCall(unsigned n, uint32_t code)
{
    Lock()->failures.push_back({std::nullopt, code, n - 1});
}

void Host::FailNext(Entry entry, uint32_t code, unsigned skip)
{
    Lock()->failures.push_back({entry, code, skip});
}

void Host::AnswerNext(const Bytes& answer, unsigned skip)
{
    Lock()->replies.push_back({answer, std::nullopt, skip});
}

void Host::RefuseNext(uint32_t applet_status, unsigned skip)
{
    Lock()->replies.push_back({{}, Status{applet_status}, skip});
}

void Host::SetAnswerHook(AnswerHook hook)
{
    const auto state = Lock();
    state->hook = std::move(hook);
}

void Host::RefuseSharedSessions(bool refuse)
{
    Lock()->refuse_shared = refuse;
}

uint32_t Host::AddForeignSession()
{
    const auto state = Lock();
    state->sessions[++last_session_].foreign = true;
    return last_session_;
}

void Host::AbortSession(uint32_t session)
{
    const auto state = Lock();
    if (const auto found = state->sessions.find(session); found != state->sessions.end())
        found->second.aborted = true;
}

} // namespace sim::applet
