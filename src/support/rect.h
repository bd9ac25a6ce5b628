// A rectangle for code that includes no Windows header.
#pragma once

#include <cstdint>

namespace kiv {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    /// From and to any record with the same four members, such as `RECT`.
    template <class Other>
    static constexpr Rect From(const Other& other)
    {
        return {other.left, other.top, other.right, other.bottom};
    }
    template <class Other>
    constexpr Other As() const
    {
        return {left, top, right, bottom};
    }

    /// Edges that would pass 32 bits wrap.
    static constexpr Rect At(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
    {
        return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                static_cast<int32_t>(y + height)};
    }

    constexpr uint32_t Width() const { return static_cast<uint32_t>(right) - static_cast<uint32_t>(left); }
    constexpr uint32_t Height() const { return static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top); }

    /// All four edges count as inside.
    constexpr bool Holds(int32_t x, int32_t y) const { return left <= x && x <= right && top <= y && y <= bottom; }

    constexpr bool operator==(const Rect&) const = default;
};

} // namespace kiv
