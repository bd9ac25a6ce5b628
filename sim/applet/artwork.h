// What the applet's windows look like: the logo on the image's colour, and below it a rounded frame around the rest.
#pragma once

#include "cipher.h"
#include "description.h"

#include <string_view>

namespace sim::applet {

struct Artwork {
    Canvas canvas;
    std::vector<Box> buttons; ///< their faces, in reading order
};

// A description whose logo, borders and buttons do not fit its image is refused as invalid input.
Artwork PaintPinPad(const Description& description, std::string_view digits);
Artwork PaintOkBox(const Description& description);
Artwork PaintCaptcha(const Description& description, std::string_view text, Random& random);

/// One button of an independent-button pad. Its border lies within the image, on the frame's colour.
Canvas PaintLoneButton(const Description& description, size_t position, char digit);
/// That pad's frame strip. It shows the frame data when that is a line of text.
Canvas PaintStrip(const Description& description);

} // namespace sim::applet
