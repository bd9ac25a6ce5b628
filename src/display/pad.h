// Where the buttons of the independent-button pad lie.
#pragma once

#include "display/kiv_lumo.h"
#include "image/layout.h"

namespace kiv {

/// The client rectangle of a button of `size` whose top-left corner is `corner`.
inline Rect ButtonRect(KivImagePosition corner, KivImgButton size)
{
    return Rect::At(corner.ImagePositionX, corner.ImagePositionY, size.width, size.height);
}

/// The client rectangle of button 0 to 9.
inline Rect PadButtonRect(size_t button, KivImgButton size)
{
    return ButtonRect(KivButtonPositions[button], size);
}

} // namespace kiv
