// The checks that an application's image description passes before anything reaches the applet.
#pragma once

#include "kesKiv.h"

namespace kiv {

/// `image` is read only when `length` covers its fixed part.
KivResultType CheckDescription(const KivStdImage& image, uint32_t length);
KivResultType CheckDescription(const KivStdImageEx& image, uint32_t length, uint32_t imageType);

} // namespace kiv
