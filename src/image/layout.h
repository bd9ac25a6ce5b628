// Where things lie in the window: shared by the library object, which hit-tests, and the display path, which draws.
#pragma once

#include "kesKiv.h"
#include "support/rect.h"

#include <array>

namespace kiv {

/// The top-left client positions of the independent-button pad's buttons. The library object writes them and the
/// display path reads them, both under the global lock.
extern std::array<KivImagePosition, KIV_PAD_BUTTONS> KivButtonPositions;

/// Writes the rectangle of `image`'s size that is centred in `window`; nothing when a pointer is null.
void GetDestRectCentered(const Rect* image, const Rect* window, Rect* out);

inline Rect GetDestRectCentered(const Rect& image, const Rect& window)
{
    Rect centred;
    GetDestRectCentered(&image, &window, &centred);
    return centred;
}

/// The bytes of an encrypted picture: packed rows of 32-bit pixels. Exact for sides below 2^31.
constexpr uint64_t PictureBytes(uint32_t width, uint32_t height)
{
    return uint64_t{width} * height * sizeof(uint32_t);
}

/// Multiplies in single precision and truncates; a product beyond 32 bits gives the largest value.
uint32_t ScaleLength(uint32_t length, float factor);

} // namespace kiv
