// The click effect of Direct3D 9Ex: three frames that GDI draws over the overlay.
#pragma once

#include "support/owners.h"
#include "support/rect.h"

namespace kiv {

/// Draws a grey frame on the edges of the client rectangle `rect`, one of `color` within it and a light one within
/// that, the thicker the more the image is magnified. False when it could not draw all three.
bool DrawClickFrames(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                     float scaleFactorY);

} // namespace kiv
