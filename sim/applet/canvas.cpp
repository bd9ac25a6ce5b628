// Painting. It often runs under emulation, so whole spans are filled and only the pixels of an edge are shaded.
#include "canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sim::applet {
namespace {

constexpr int kOpaque = 256;
constexpr int kSubpixels = 16;

/// How much of a pixel is covered by a shape whose edge lies `depth` pixels beyond the pixel's centre.
int Coverage(float depth)
{
    return std::clamp(static_cast<int>((depth + 0.5f) * kOpaque), 0, kOpaque);
}

/// For each pixel of an area, the square of its distance from the nearest line, in subpixels.
class DistanceMap {
public:
    explicit DistanceMap(const Box& area) : area_(area), squares_(area.width * area.height, INT_MAX) {}

    int At(int x, int y) const { return squares_[Index(x, y)]; }

    /// Pixels further than `reach` from the line are left alone.
    void AddLine(Point from, Point to, int reach)
    {
        constexpr int kUnit = 1 << 12;
        const float run = to.x - from.x, rise = to.y - from.y;
        const float length = std::sqrt(run * run + rise * rise);
        const int unit_x = length > 0 ? static_cast<int>(kUnit * run / length) : kUnit;
        const int unit_y = length > 0 ? static_cast<int>(kUnit * rise / length) : 0;
        const int end = static_cast<int>(length * kSubpixels);
        const int origin_x = static_cast<int>((from.x - 0.5f) * kSubpixels);
        const int origin_y = static_cast<int>((from.y - 0.5f) * kSubpixels);
        const int limit = reach * kSubpixels;

        const Box near = Around({std::min(from.x, to.x), std::min(from.y, to.y)},
                                {std::max(from.x, to.x), std::max(from.y, to.y)}, reach, area_);
        for (int y = near.y; y < near.y + near.height; ++y) {
            for (int x = near.x; x < near.x + near.width; ++x) {
                const int dx = x * kSubpixels - origin_x, dy = y * kSubpixels - origin_y;
                const int along = (dx * unit_x + dy * unit_y) / kUnit;
                const int across = std::abs(dx * unit_y - dy * unit_x) / kUnit;
                const int beyond = std::max({-along, along - end, 0});
                if (across <= limit && beyond <= limit) {
                    int& square = squares_[Index(x, y)];
                    square = std::min(square, across * across + beyond * beyond);
                }
            }
        }
    }

    /// The pixels of `clip` within `reach` of the rectangle from `low` to `high`.
    static Box Around(Point low, Point high, int reach, const Box& clip)
    {
        const int left = std::max(static_cast<int>(low.x) - reach, clip.x);
        const int top = std::max(static_cast<int>(low.y) - reach, clip.y);
        const int right = std::min(static_cast<int>(high.x) + reach + 1, clip.x + clip.width);
        const int bottom = std::min(static_cast<int>(high.y) + reach + 1, clip.y + clip.height);
        return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
    }

private:
    size_t Index(int x, int y) const { return (y - area_.y) * area_.width + (x - area_.x); }

    Box area_;
    std::vector<int> squares_;
};

} // namespace

Canvas::Canvas(int width, int height, Color background)
    : width_(width), height_(height), pixels_(width * height, background)
{
}

void Canvas::FillSpan(int x, int y, int length, Color color)
{
    const int left = std::max(x, 0), right = std::min(x + length, width_);
    if (y >= 0 && y < height_ && left < right)
        std::fill_n(&pixels_[y * width_ + left], right - left, color);
}

void Canvas::Blend(int x, int y, Color color, int coverage)
{
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        return;
    Color& pixel = pixels_[y * width_ + x];
    const auto mix = [&](Color mask) {
        return ((color & mask) * coverage + (pixel & mask) * (kOpaque - coverage)) / kOpaque & mask;
    };
    pixel = mix(0xFF00FF) | mix(0x00FF00);
}

void Canvas::FillRounded(const Box& box, int radius, Color color)
{
    if (box.width <= 0 || box.height <= 0)
        return;
    radius = std::clamp(radius, 0, std::min(box.width, box.height) / 2);
    for (int row = 0; row < box.height; ++row) {
        const int y = box.y + row;
        const int rows_to_centre = radius - std::min(row, box.height - 1 - row);
        int column = 0;
        for (; rows_to_centre > 0 && column < radius; ++column) {
            const float dx = radius - column - 0.5f, dy = rows_to_centre - 0.5f;
            const int coverage = Coverage(radius - std::sqrt(dx * dx + dy * dy));
            if (coverage == kOpaque)
                break;
            Blend(box.x + column, y, color, coverage);
            Blend(box.x + box.width - 1 - column, y, color, coverage);
        }
        FillSpan(box.x + column, y, box.width - 2 * column, color);
    }
}

void Canvas::Paste(const Box& box, std::span<const uint8_t> rgb)
{
    auto next = rgb.begin();
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x, next += 3)
            FillSpan(x, y, 1, next[0] << 16 | next[1] << 8 | next[2]);
    }
}

void Canvas::Draw(std::span<const Stroke> strokes, float pen_width, Color color)
{
    Point low{static_cast<float>(width_), static_cast<float>(height_)}, high;
    for (const Stroke& stroke : strokes) {
        for (const Point& point : stroke) {
            low = {std::min(low.x, point.x), std::min(low.y, point.y)};
            high = {std::max(high.x, point.x), std::max(high.y, point.y)};
        }
    }
    const float radius = pen_width / 2;
    const int reach = static_cast<int>(radius + 1.5f);
    const Box area = DistanceMap::Around(low, high, reach, Bounds());
    DistanceMap distances(area);
    for (const Stroke& stroke : strokes) {
        for (size_t i = 1; i < stroke.size(); ++i)
            distances.AddLine(stroke[i - 1], stroke[i], reach);
    }

    const auto square = [](float pixels) {
        return static_cast<int>(pixels * std::abs(pixels) * kSubpixels * kSubpixels);
    };
    const int solid = square(radius - 0.5f), clear = square(radius + 0.5f);
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const int distance = distances.At(x, y);
            if (distance <= solid)
                pixels_[y * width_ + x] = color;
            else if (distance < clear)
                Blend(x, y, color, Coverage(radius - std::sqrt(static_cast<float>(distance)) / kSubpixels));
        }
    }
}

} // namespace sim::applet
