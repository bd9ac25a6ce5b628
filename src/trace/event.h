// The types that the generated events are made of: descriptors and fields in their wire form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace kiv::trace {

enum class Fn : uint32_t;
enum class Msg : uint32_t;

/// The text in an event's State field.
struct State {
    const char16_t* text;
};
inline constexpr State kEnter{u"Enter"};
inline constexpr State kExit{u"Exit"};

struct Descriptor {
    uint16_t id;
    uint8_t level;
    uint64_t keyword;
};

struct FieldBytes {
    const void* data;
    uint32_t size;
};

/// An event with the type of its State field (`State` or `Msg`) and of the fields that follow it.
template <class StateField, class... Fields>
struct Event {
    Descriptor descriptor;
};

/// Each field type converts implicitly from what a caller has at hand, and knows the bytes that it is written as.
namespace field {

template <class Wire>
struct Value {
    FieldBytes Bytes() const { return {&wire, sizeof wire}; }
    Wire wire;
};

/// A number, cut or widened to `Wire`, or an address, which is never followed. `Narrow` is the type that the
/// value passes through first.
template <class Wire, class Narrow = Wire>
struct Number : Value<Wire> {
    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T> Number(T value)
        : Value<Wire>{static_cast<Wire>(static_cast<Narrow>(value))}
    {
    }
    Number(const void* address) : Number(reinterpret_cast<uintptr_t>(address)) {}
};

template <class Unit>
struct Text {
    Text(const Unit* text) : units(text) {}
    FieldBytes Bytes() const
    {
        return {units, static_cast<uint32_t>((std::char_traits<Unit>::length(units) + 1) * sizeof(Unit))};
    }
    const Unit* units;
};

/// The four fields of a rectangle, in the order that the events have them.
struct Sides {
    template <class Rectangle>
    Sides(const Rectangle& rect) : wire{rect.top, rect.left, rect.bottom, rect.right}
    {
    }
    int32_t wire[4];
};

using UInt8 = Number<uint8_t>;
using UInt16 = Number<uint16_t>;
using UInt32 = Number<uint32_t>;
using Int32 = Number<int32_t>;
using Int64 = Number<int64_t>;
using HexInt32 = Number<uint32_t>;
using HexInt64 = Number<int64_t, int32_t>; // handles and ids, sign-extended
using Boolean = Number<uint32_t, bool>;
using Float = Number<float>;
using Pointer = Number<uintptr_t>;
using AnsiString = Text<char>;
using UnicodeString = Text<char16_t>;

} // namespace field

/// Hands one event to the platform; nothing is allocated, no lock is taken, and a failure is ignored.
void WriteEvent(const Descriptor& descriptor, std::span<const FieldBytes> fields) noexcept;

} // namespace kiv::trace
