// Recording calls and giving them the trouble that a test ordered.
#include "call.h"

#include "device.h"

#include <algorithm>

namespace kiv::driver {
namespace {

constexpr size_t kMaxNotes = 100;

CRITICAL_SECTION& Section()
{
    static CRITICAL_SECTION section;
    [[maybe_unused]] static const bool ready = (InitializeCriticalSection(&section), true);
    return section;
}

void Note(std::vector<std::string>& notes, std::string note)
{
    if (notes.size() < kMaxNotes)
        notes.push_back(std::move(note));
}

} // namespace

void Lock::Enter()
{
    EnterCriticalSection(&Section());
}

void Lock::Leave()
{
    LeaveCriticalSection(&Section());
}

State& TheState()
{
    static State& state = *new State;
    return state;
}

std::string CallName::Text() const
{
    std::string text = *owner ? std::string(owner) + "::" + method : method;
    return *detail ? text + "(" + detail + ")" : text;
}

bool CallName::Matches(std::string_view wanted) const
{
    return wanted == method || (*detail && wanted == detail) || wanted == Text() ||
           wanted == CallName{owner, method}.Text();
}

void CallLog::Add(const CallName& name)
{
    if (first_used < first.size())
        first[first_used++] = name;

    size_t index = 0;
    while (index < counts_used && counts[index].name != name)
        ++index;
    if (index == counts_used)
        counts.at(counts_used++) = {name, 0};
    ++counts[index].calls;
}

Stopwatch::Stopwatch()
{
    QueryPerformanceCounter(&start_);
}

Stopwatch::~Stopwatch()
{
    const Lock lock;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    TheState().log.ticks_inside += end.QuadPart - start_.QuadPart;
}

Call::Call(CallName name, std::shared_ptr<Device> device) : name_(name), device_(std::move(device))
{
    // Before taking the lock, which would hide the overlap.
    DWORD other = 0;
    entered_device_ = device_ && device_->thread_inside.compare_exchange_strong(other, GetCurrentThreadId());
    Lock::Enter();
    if (other != 0 && other != GetCurrentThreadId())
        Note(TheState().violations, name_.Text() + ": two threads inside the device at once");
}

Call::~Call()
{
    if (entered_device_)
        device_->thread_inside = 0;
    device_.reset();
    Lock::Leave();
}

void Call::Begin(const char* detail)
{
    name_.detail = detail;
    TheState().log.Add(name_);
    RunHooks();
    if (name_.failable)
        FailIfOrdered();
}

void Call::RunHooks()
{
    for (const Trouble::Hook& hook : std::vector(TheState().trouble.hooks)) {
        if (!name_.Matches(hook.name))
            continue;
        Lock::Leave();
        hook.run();
        Lock::Enter();
    }
}

void Call::FailIfOrdered()
{
    std::optional<HRESULT> result;
    for (Trouble::Failure& failure : TheState().trouble.failures) {
        if ((!failure.name || name_.Matches(*failure.name)) &&
            (++failure.seen == failure.nth || failure.nth == kEveryTime))
            result = failure.result;
    }
    if (!result)
        return;
    Note(TheState().failed_calls, name_.Text());
    if (SUCCEEDED(*result))
        NoteMisled();
    throw Refusal{*result, nullptr};
}

void Call::Answer(MutableBytes answer)
{
    Answer(answer, Tag::Valid);
    Answer(answer, Tag::Stale);
}

void Call::Answer(MutableBytes answer, Tag tag)
{
    for (const Trouble::Alteration& alteration : std::vector(TheState().trouble.alterations)) {
        if (alteration.tag == tag && name_.Matches(alteration.name)) {
            NoteMisled();
            alteration.alter(answer);
        }
    }
}

void Call::NoteMisled()
{
    if (device_)
        device_->caller_misled = true;
}

void Call::Report(const char* violation)
{
    if (!device_ || !device_->caller_misled)
        Note(TheState().violations, name_.Text() + ": " + violation);
}

} // namespace kiv::driver
