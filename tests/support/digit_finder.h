// Reads a PIN pad from a window's pixels, as a person would who knows nothing but its colours.
#pragma once

#include "support/picture.h"
#include "support/rect.h"

#include <array>
#include <optional>
#include <span>

namespace kiv::test {

/// For each digit, the face of the button that shows it; `right` and `bottom` are just outside.
using DigitButtons = std::array<Rect, 10>;

/// None unless ten buttons of one size show ten different digits. The colours are pixels, 0x00RRGGBB, not COLORREFs.
/// The picture may have been stretched, also unequally. The buttons must have been drawn at least 20 pixels high, and
/// must neither touch nor be highlighted.
std::optional<DigitButtons> FindDigits(const Picture& picture, std::span<const uint32_t> button_colors,
                                       uint32_t font_color);

inline std::optional<DigitButtons> FindDigits(const Picture& picture, uint32_t button_color, uint32_t font_color)
{
    return FindDigits(picture, {&button_color, 1}, font_color);
}

} // namespace kiv::test
