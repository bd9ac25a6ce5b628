// A picture in memory and the shapes that the applet paints on it.
#pragma once

#include "applet_control.h"

#include <span>

namespace sim::applet {

using Color = uint32_t; ///< 0x00RRGGBB

struct Point {
    float x = 0, y = 0;
};

/// The points that a pen goes through without lifting.
using Stroke = std::vector<Point>;

/// The box within `box` at a distance of `margin` from its edges.
constexpr Box Inset(const Box& box, int margin)
{
    return {box.x + margin, box.y + margin, box.width - 2 * margin, box.height - 2 * margin};
}

/// Everything is clipped to the canvas, and curved edges are anti-aliased.
class Canvas {
public:
    Canvas(int width, int height, Color background);

    Box Bounds() const { return {0, 0, width_, height_}; }
    std::vector<Color> TakePixels() { return std::move(pixels_); }

    void FillRounded(const Box& box, int radius, Color color);
    /// Copies rows of red, green and blue bytes, as many as fill `box`.
    void Paste(const Box& box, std::span<const uint8_t> rgb);
    /// Draws with a round pen.
    void Draw(std::span<const Stroke> strokes, float pen_width, Color color);

private:
    void FillSpan(int x, int y, int length, Color color);
    /// `coverage` runs from 0 to kOpaque.
    void Blend(int x, int y, Color color, int coverage);

    int width_;
    int height_;
    std::vector<Color> pixels_;
};

} // namespace sim::applet
