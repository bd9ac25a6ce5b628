// The applet's type face: digits and capitals as the strokes of a round pen.
#pragma once

#include "canvas.h"

#include <string_view>

namespace sim::applet {

/// One character around `centre`, `height` pixels high with its pen. `slant` is how far it leans to the right per
/// pixel of height. Small letters are drawn as capitals, and what the face lacks as a blank.
void DrawGlyph(Canvas& canvas, char character, Point centre, float height, Color color, float slant = 0);

/// One line in the middle of `box`, as high as that unless it has to be smaller to fit.
void DrawLine(Canvas& canvas, std::string_view text, const Box& box, Color color);

} // namespace sim::applet
