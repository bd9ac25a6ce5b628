// A loop that is written out when compiling, so that its index is a constant in the body.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

/// Marks the body of an `Unroll`, which the optimiser would otherwise be free to leave as a call.
#define KIV_INLINE __attribute__((always_inline))

namespace kiv::crypto {

/// Calls `body` with each `std::integral_constant` from `Begin` up to, but without, `End`.
template <int32_t Begin, int32_t End, class Body>
[[gnu::always_inline]] inline void Unroll(const Body& body)
{
    if constexpr (Begin < End) {
        body(std::integral_constant<int32_t, Begin>{});
        Unroll<Begin + 1, End>(body);
    }
}

} // namespace kiv::crypto
