// Fields of the caller's messages, which are little-endian words and GUIDs at fixed offsets.
#pragma once

#include "call.h"

#include <algorithm>
#include <cstring>

namespace kiv::driver {

/// A buffer as the caller described it.
inline MutableBytes Buffer(void* data, size_t size)
{
    Require(data || size == 0, "null buffer", E_POINTER);
    return {static_cast<uint8_t*>(data), size};
}

inline Bytes Buffer(const void* data, size_t size)
{
    return Buffer(const_cast<void*>(data), size);
}

inline void RequireLength(Bytes message, size_t length)
{
    Require(message.size() == length, "wrong length");
}

template <class T = uint32_t>
T Field(Bytes message, size_t offset)
{
    Require(offset + sizeof(T) <= message.size(), "wrong length");
    T value;
    std::memcpy(&value, message.data() + offset, sizeof value);
    return value;
}

template <class T>
void SetField(MutableBytes message, size_t offset, const T& value)
{
    Require(offset + sizeof(T) <= message.size(), "wrong length");
    std::memcpy(message.data() + offset, &value, sizeof value);
}

inline bool AllZero(Bytes bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

} // namespace kiv::driver
