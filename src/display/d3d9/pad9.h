// Composing the independent-button pad with a DXVA2 video processor.
#pragma once

#include "display/d3d9/device9.h"

#include <array>

namespace kiv {

/// Any may be absent.
using ButtonSurfaces = std::array<Surface9, KIV_PAD_BUTTONS>;

/// `color` as a video processor takes its background: studio-range Y'CbCr in 8.8 fixed point, opaque.
DXVA2_AYUVSample16 VideoColor(COLORREF color);

/// Lays the buttons over `background` in a new surface of the size of `client`.
HRESULT ComposePad(const Device9& d3d, const ButtonSurfaces& buttons, KivImgButton buttonSize, const Rect& client,
                   COLORREF background, Surface9& composite, const OperationLog& log);

} // namespace kiv
