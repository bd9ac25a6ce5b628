// Small routines on byte strings. Counts are at least 0; with 0 no pointer is used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kiv::crypto {

inline void CopyBytes(const void* source, void* destination, int32_t n)
{
    if (n > 0)
        std::memmove(destination, source, static_cast<size_t>(n));
}

inline void FillBytes(uint8_t value, void* destination, int32_t n)
{
    if (n > 0)
        std::memset(destination, value, static_cast<size_t>(n));
}

/// `out` may be either input.
inline void XorBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

inline void CopyBlock16(const void* source, void* destination)
{
    std::memcpy(destination, source, 16);
}

/// A word in the machine's byte order, at any address.
inline uint32_t LoadHost32(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline void StoreHost32(uint32_t value, uint8_t* bytes)
{
    std::memcpy(bytes, &value, sizeof value);
}

/// `out` may be either input.
inline void XorBlock16(const uint8_t* a, const uint8_t* b, uint8_t* out)
{
#pragma GCC unroll 4
    for (int32_t offset = 0; offset < 16; offset += 4)
        StoreHost32(LoadHost32(a + offset) ^ LoadHost32(b + offset), out + offset);
}

/// Copies `n` bytes and fills the destination up to `Size` bytes.
template <int32_t Size>
void PadBlock(uint8_t fill, const uint8_t* source, uint8_t* destination, int32_t n)
{
    CopyBytes(source, destination, n);
    FillBytes(fill, destination + n, Size - n);
}

inline constexpr auto PadBlock8 = PadBlock<8>;
inline constexpr auto PadBlock16 = PadBlock<16>;
inline constexpr auto PadBlock24 = PadBlock<24>;
inline constexpr auto PadBlock32 = PadBlock<32>;

/// Whether the OR of the bytes is `value`; with 0, whether all of them are zero.
inline bool OrBytesEquals(uint8_t value, const uint8_t* buffer, int32_t n)
{
    uint8_t all = 0;
    for (int32_t i = 0; i < n; ++i)
        all |= buffer[i];
    return all == value;
}

/// Not constant-time: it stops at the first difference, so it must not compare tags.
inline bool EqualBytes(const uint8_t* a, const uint8_t* b, int32_t n)
{
    return std::equal(a, a + n, b);
}

inline uint32_t LoadBigEndian32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

inline void StoreBigEndian32(uint32_t value, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

} // namespace kiv::crypto
