// Writing trace events. The events (`ev::`), functions (`Fn::`) and messages (`Msg::`) come from kesKiv.man.
#pragma once

#include "trace/events.h"

#include <array>

namespace kiv::trace {

/// Collects the fields of one event on the stack.
class FieldList {
public:
    static constexpr size_t kCapacity = 40;

    template <class Field>
    void Add(const Field& field)
    {
        fields_[count_++] = field.Bytes();
    }
    void Add(const field::Sides& sides);
    void Add(const State& state);
    void Add(const Msg& message);
    void Add(const Fn& function);

    void Write(const Descriptor& descriptor) const { WriteEvent(descriptor, {fields_.data(), count_}); }

private:
    std::array<FieldBytes, kCapacity> fields_;
    size_t count_ = 0;
};

/// Writes `event` for `function`; `state` is a `State` or a `Msg`, as the event declares.
template <class StateField, class... Fields>
void Write(Fn function, const Event<StateField, Fields...>& event, std::type_identity_t<StateField> state,
           std::type_identity_t<Fields>... fields) noexcept
{
    static_assert((2 + ... + (std::is_same_v<Fields, field::Sides> ? 4 : 1)) <= FieldList::kCapacity);
    FieldList list;
    list.Add(function);
    list.Add(state);
    (list.Add(fields), ...);
    list.Write(event.descriptor);
}

/// The wordings of the event that stands in for one whose fields lie behind a null pointer.
inline constexpr const char16_t* kPointerPassedIsNull = u"Pointer Passed Is NULL";
inline constexpr const char16_t* kNullPointerPassed = u"Null pointer passed.";

/// The trace of one call of an operation:
///
///     trace::Scope scope(Fn::KesKiv_Clear, ev::CoreClearEnter, imageId);
///     if (!established_)
///         return scope.Exit(KIV_E_INVALID_SESSION);
class Scope {
public:
    /// Writes nothing yet: for an operation whose Enter event depends on its arguments, or that has none.
    explicit Scope(Fn function) : function_(function) {}

    template <class... Fields>
    Scope(Fn function, const Event<State, Fields...>& enter, std::type_identity_t<Fields>... fields)
        : function_(function)
    {
        Enter(enter, fields...);
    }

    Fn function() const { return function_; }

    template <class... Fields>
    void Enter(const Event<State, Fields...>& event, std::type_identity_t<Fields>... fields) const
    {
        Write(function_, event, kEnter, fields...);
    }

    template <class... Fields>
    void Exit(const Event<State, Fields...>& event, std::type_identity_t<Fields>... fields) const
    {
        Write(function_, event, kExit, fields...);
    }

    /// Writes a message event.
    template <class... Fields>
    void Note(const Event<Msg, Fields...>& event, Msg message, std::type_identity_t<Fields>... fields) const
    {
        Write(function_, event, message, fields...);
    }

    void EnterNull(const char16_t* wording) const { Enter(ev::NullPointer, wording); }
    void ExitNull(const char16_t* wording) const { Exit(ev::NullPointer, wording); }

    /// Writes `ev::StatusExit` with a `KivResultType` and hands the status back.
    uint32_t Exit(uint32_t status) const;
    /// Writes `ev::HResultExit` with an `HRESULT` and hands it back.
    long Exit(long hr) const;

private:
    Fn function_;
};

/// Writes the Enter and Exit events without fields at the two ends of a block.
class PlainScope : public Scope {
public:
    explicit PlainScope(Fn function) : Scope(function, ev::PlainEnter) {}
    PlainScope(const PlainScope&) = delete;
    ~PlainScope() { Exit(ev::PlainExit); }
};

} // namespace kiv::trace
