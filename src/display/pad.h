// Where the buttons of the independent-button pad lie.
#pragma once

#include "display/kiv_lumo.h"
#include "image/layout.h"

namespace kiv {

/// The client rectangle of button 0 to 9.
inline Rect PadButtonRect(size_t button, KivImgButton size)
{
    const KivImagePosition corner = KivButtonPositions[button];
    return Rect::At(corner.ImagePositionX, corner.ImagePositionY, size.width, size.height);
}

} // namespace kiv
