// One call into the driver: its record, the trouble that a test ordered for it, and the ways in which it ends early.
#pragma once

#include "state.h"

#include <new>
#include <type_traits>

namespace kiv::driver {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

/// Thrown to end the current call.
struct Refusal {
    HRESULT result;
    const char* violation; ///< Null when the caller did nothing wrong.
};

/// Ends the call with a violation unless the caller has kept to the rule.
inline void Require(bool kept, const char* violation, HRESULT result = E_INVALIDARG)
{
    if (!kept)
        throw Refusal{result, violation};
}

/// What a pointer that must not be null points to.
template <class T>
T& Required(T* pointer)
{
    Require(pointer, "null pointer", E_POINTER);
    return *pointer;
}

template <class T>
MutableBytes BytesOf(T& value)
{
    return {reinterpret_cast<uint8_t*>(&value), sizeof value};
}

/// Adds its lifetime to the time spent inside.
class Stopwatch {
public:
    Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    ~Stopwatch();

private:
    LARGE_INTEGER start_;
};

/// Holds the lock while it lives.
class Call {
public:
    /// `device` is null for a call that concerns none.
    Call(CallName name, std::shared_ptr<Device> device);
    Call(const Call&) = delete;
    ~Call();

    /// Runs the call's work and turns a refusal into its result.
    template <class Result, class Work>
    Result Run(Work work)
    {
        HRESULT result = E_OUTOFMEMORY;
        try {
            return work();
        } catch (const Refusal& refusal) {
            result = refusal.result;
            if (refusal.violation)
                Report(refusal.violation);
        } catch (const std::bad_alloc&) {
        }
        if constexpr (std::is_same_v<Result, HRESULT>)
            return result;
        else
            return Result();
    }

    /// Records the call, runs its hooks, and throws when it is to fail.
    void Begin(const char* detail = "");

    /// Lets the test alter what the call has written.
    void Answer(MutableBytes answer);
    /// For signed answers: the alterations that come before the tag is made, or those after.
    void Answer(MutableBytes answer, Tag tag);

    /// Writes an answer that is one value.
    template <class T>
    HRESULT Give(T* out, const std::type_identity_t<T>& value)
    {
        Required(out) = value;
        Answer(BytesOf(*out));
        return S_OK;
    }

    const std::shared_ptr<Device>& TheDevice() const { return device_; }

    /// The caller has been told something untrue, so what it does wrong with this device is no longer its fault.
    void NoteMisled();

private:
    void Report(const char* violation);
    void RunHooks();
    void FailIfOrdered();

    Stopwatch stopwatch_;
    CallName name_;
    std::shared_ptr<Device> device_;
    bool entered_device_ = false;
};

/// Runs an exported function. `work` receives the call.
template <class Work>
HRESULT RunEntry(const char* name, Work work, std::shared_ptr<Device> device = nullptr)
{
    Call call({.method = name}, std::move(device));
    return call.Run<HRESULT>([&] {
        call.Begin();
        return work(call);
    });
}

} // namespace kiv::driver
