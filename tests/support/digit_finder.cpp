// Finds the patches of button colour, and compares the ink on each with a coarse sketch of every digit.
#include "support/digit_finder.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <numeric>
#include <string_view>

namespace kiv::test {
namespace {

// Finds the ten buttons of a digit pad in a picture and tells which digit each one bears. Pixels
// near a button colour are flooded into patches, the ink inside a patch becomes a list of weighted
// dots, and those dots are normalised onto a small grid. The sketches below go through the same
// normalisation, so a correlation of the two grids picks the likeliest digit. FindDigits accepts a
// group of equally sized patches only if it yields each digit exactly once.
constexpr int kColumns = 6;
constexpr int kRows = 9;
// A character's position here is its ink: a space weighs 0 and '#' weighs 3.
constexpr std::string_view kShades = " .+#";
// clang-format off
constexpr std::string_view kSketches[kRows] = {
    " +##+ |  #+  | +##+ | +##+ |   .+ |.####+| .### |######| +##+ | +##+ ",
    ".#  #.|.###  |++  #+|+#  #+|   ## |.#    | #. +.|    ++|+#  #+|+#  #+",
    "#.  .#|+.+#  |#   .#|.   ++|  +## |++    |++    |    # |++  ++|#    #",
    "#    #|  +#  |    ++|  ..#.| .#.# |+###+ |#+##+ |   .# |.#..#.|#   .#",
    "#    #|  +#  |   .# |  ### | #..# |++  #+|##..#+|   #. |.####.|+#..##",
    "#    #|  +#  |  .#. |    +#|+#..#.|    .#|#    #|  .#  |#.  +#| +##+#",
    "#.  .#|  +#  | .#.  |+    #|######|.   .#|#    #|  ++  |#    #|    ++",
    ".#  #.|  +#  |.#.   |#+  #+|   .# |#+  #+|+#  #+|  #   |+#  #+|.+ .# ",
    " +##+ |######|######| +##+ |   .+ | ###+ | +##+ | .+   | +##+ | ###. ",
};
// clang-format on

/// A pixel with some ink on it.
struct Dot {
    // Ink runs from 0 to 1 when read from a picture but up to 3 in a sketch; Correlation cancels
    // the difference in scale.
    double x, y, ink;
};
using Glyph = std::vector<Dot>;

/// A glyph's ink on a grid that follows its centre and its spread, which undoes stretching.
constexpr int kGridColumns = 7;
constexpr int kGridRows = 10;
using Cells = std::array<double, kGridColumns * kGridRows>;

struct Patch {
    Rect bounds;
    uint32_t color;
};

int Channel(uint32_t color, int index)
{
    return color >> 8 * index & 0xFF;
}

// Compares the three low bytes separately and ignores the top one. A channel of 0x40 matches 0x43
// but not 0x44.
bool IsNear(uint32_t pixel, uint32_t color)
{
    constexpr int kTolerance = 3;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(Channel(pixel, i) - Channel(color, i)) > kTolerance)
            return false;
    }
    return true;
}

void Include(Rect& bounds, int x, int y)
{
    bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
              std::max(bounds.bottom, y + 1)};
}

/// The bounds of the connected pixels of `color` around a point, which are marked as seen.
Rect Flood(const Picture& picture, int start, uint32_t color, std::vector<uint8_t>& seen)
{
    // Starts inside out, so that the first Include sets all four sides. Right and bottom are
    // exclusive.
    Rect bounds{picture.width, picture.height, 0, 0};
    std::vector<int> pending;
    const auto visit = [&](bool inside, int index) {
        // `inside` must be tested first, because the index may lie outside the picture or on the
        // neighbouring row. Comparing with `color` rather than with the previous pixel keeps a
        // gradient from drifting away from it.
        if (inside && !seen[index] && IsNear(picture.pixels[index], color)) {
            // Marking on push, not on pop, keeps a pixel from being queued twice.
            seen[index] = true;
            pending.push_back(index);
        }
    };
    visit(true, start);
    while (!pending.empty()) {
        const int index = pending.back(), x = index % picture.width, y = index / picture.width;
        pending.pop_back();
        Include(bounds, x, y);
        visit(x > 0, index - 1);
        visit(x + 1 < picture.width, index + 1);
        visit(y > 0, index - picture.width);
        visit(y + 1 < picture.height, index + picture.width);
    }
    return bounds;
}

/// Tallest first; none too small to hold a digit.
std::vector<Patch> FindPatches(const Picture& picture, std::span<const uint32_t> colors)
{
    std::vector<Patch> patches;
    // Shared by all colours, so where two colours are close enough to match the same pixel, the
    // earlier one claims it.
    std::vector<uint8_t> seen(picture.pixels.size());
    for (uint32_t color : colors) {
        for (size_t index = 0; index < seen.size(); ++index) {
            if (seen[index] || !IsNear(picture.pixels[index], color))
                continue;
            const Rect bounds = Flood(picture, static_cast<int>(index), color, seen);
            if (bounds.Width() > kColumns && bounds.Height() > kRows)
                patches.push_back({bounds, color});
        }
    }
    std::ranges::sort(patches, std::greater(), [](const Patch& patch) { return patch.bounds.Height(); });
    return patches;
}

/// How far a pixel has gone from the button's colour to the font's, from 0 to 1.
double Ink(uint32_t pixel, uint32_t button_color, uint32_t font_color)
{
    // Projects the pixel's change of colour onto the line from button to font, as a dot product
    // over the squared length. With channels going from 0 to 200, a pixel at 50 gives 0.25. Equal
    // colours leave `along` at 0, which returns before the division by zero.
    int along = 0, whole = 0;
    for (int i = 0; i < 3; ++i) {
        const int way = Channel(font_color, i) - Channel(button_color, i);
        along += way * (Channel(pixel, i) - Channel(button_color, i));
        whole += way * way;
    }
    return along <= 0 ? 0 : std::min(static_cast<double>(along) / whole, 1.0);
}

/// The ink that has button colour on both sides, so not what shows beyond the rounded corners.
Glyph FindGlyph(const Picture& picture, const Patch& button, uint32_t font_color)
{
    Glyph glyph;
    for (int y = button.bounds.top; y < button.bounds.bottom; ++y) {
        // Both ends move inwards to the first button-coloured pixel. A row without one makes them
        // meet and adds no ink.
        int left = button.bounds.left, right = button.bounds.right - 1;
        while (left < right && !IsNear(picture.At(left, y), button.color))
            ++left;
        while (left < right && !IsNear(picture.At(right, y), button.color))
            --right;
        for (int x = left + 1; x < right; ++x) {
            if (const double ink = Ink(picture.At(x, y), button.color, font_color); ink > 0.05)
                glyph.push_back({static_cast<double>(x), static_cast<double>(y), ink});
        }
    }
    return glyph;
}

Glyph Sketch(int digit)
{
    constexpr int kDots = 3; // for each side of a character
    Glyph glyph;
    for (int y = 0; y < kRows * kDots; ++y) {
        for (int x = 0; x < kColumns * kDots; ++x) {
            // Each digit takes six characters and a separator, hence the step of seven. For digit
            // 3 and x = 4 the column is 3 * 7 + 4 / 3 = 22, which is '+' in the top row, so 2.
            const size_t shade = kShades.find(kSketches[y / kDots][digit * (kColumns + 1) + x / kDots]);
            glyph.push_back({static_cast<double>(x), static_cast<double>(y), static_cast<double>(shade)});
        }
    }
    return glyph;
}

/// Moves and scales one coordinate so that two standard deviations either way span `cells` cells.
void FitToGrid(Glyph& glyph, double Dot::*coordinate, int cells)
{
    // Needs some ink in total, or the mean divides by zero; ReadDigit turns empty glyphs away
    // beforehand.
    double ink = 0, sum = 0, squares = 0;
    for (const Dot& dot : glyph) {
        ink += dot.ink;
        sum += dot.ink * dot.*coordinate;
        squares += dot.ink * dot.*coordinate * dot.*coordinate;
    }
    const double mean = sum / ink;
    // The added 1/12 also keeps the deviation above zero for a stroke one pixel wide.
    const double deviation = std::sqrt(squares / ink - mean * mean + 1.0 / 12); // a pixel has a spread of its own
    for (Dot& dot : glyph)
        dot.*coordinate = std::clamp(((dot.*coordinate - mean) / deviation + 2) / 4, 0.0, 0.999) * (cells - 1);
}

// Takes a copy, since fitting overwrites the coordinates. The clamp to 0.999 keeps column + 1 and
// row + 1 on the grid: x reaches at most 5.994, so the last column touched is 6.
Cells ToCells(Glyph glyph)
{
    FitToGrid(glyph, &Dot::x, kGridColumns);
    FitToGrid(glyph, &Dot::y, kGridRows);
    Cells cells{};
    for (const Dot& dot : glyph) {
        const int column = static_cast<int>(dot.x), row = static_cast<int>(dot.y);
        for (int y : {row, row + 1}) {
            // Shares the ink among the four nearest cells, so a small shift changes them only
            // slightly. At x = 2.25, column 2 gets 0.75 and column 3 gets 0.25.
            for (int x : {column, column + 1})
                cells[y * kGridColumns + x] += dot.ink * (1 - std::abs(dot.x - x)) * (1 - std::abs(dot.y - y));
        }
    }
    return cells;
}

// Pearson correlation, from -1 to 1. Both covariances lack the division by the cell count, which
// cancels out, as does the overall strength of the ink.
double Correlation(const Cells& a, const Cells& b)
{
    const auto covariance = [](const Cells& p, const Cells& q) {
        return std::inner_product(p.begin(), p.end(), q.begin(), 0.0) -
               std::reduce(p.begin(), p.end()) * std::reduce(q.begin(), q.end()) / p.size();
    };
    return covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
}

std::optional<int> ReadDigit(const Picture& picture, const Patch& button, uint32_t font_color)
{
    // Built on the first call and reused afterwards.
    static const std::array<Cells, 10> sketches = [] {
        std::array<Cells, 10> all;
        for (int digit = 0; digit < 10; ++digit)
            all[digit] = ToCells(Sketch(digit));
        return all;
    }();
    const Glyph glyph = FindGlyph(picture, button, font_color);
    if (glyph.empty())
        return std::nullopt;
    const Cells cells = ToCells(glyph);
    std::optional<int> best;
    // Rises with each better match: 0.85 for 3 and then 0.91 for 8 gives 8. If no digit exceeds
    // 0.8, the patch counts as unreadable.
    double likeness_to_beat = 0.8;
    for (int digit = 0; digit < 10; ++digit) {
        if (const double likeness = Correlation(cells, sketches[digit]); likeness > likeness_to_beat) {
            likeness_to_beat = likeness;
            best = digit;
        }
    }
    return best;
}

/// Stretching makes equal buttons differ by a pixel or two.
bool SameSize(const Rect& a, const Rect& b)
{
    // Subtracting the smaller from the larger avoids unsigned wrap-around. 40 and 42 are close, 40
    // and 43 are not.
    const auto close = [](uint32_t p, uint32_t q) { return std::max(p, q) - std::min(p, q) <= 2; };
    return close(a.Width(), b.Width()) && close(a.Height(), b.Height());
}

} // namespace

std::optional<DigitButtons> FindDigits(const Picture& picture, std::span<const uint32_t> button_colors,
                                       uint32_t font_color)
{
    const std::vector<Patch> patches = FindPatches(picture, button_colors);
    // Closeness isn't transitive, so each patch gets a turn as the model. The tallest come first,
    // so a larger complete set wins over a smaller one.
    for (const Patch& model : patches) {
        DigitButtons buttons;
        std::bitset<10> found;
        size_t readable = 0;
        for (const Patch& patch : patches) {
            if (!SameSize(patch.bounds, model.bounds))
                continue;
            if (const std::optional<int> digit = ReadDigit(picture, patch, font_color)) {
                buttons[*digit] = patch.bounds;
                found.set(*digit);
                ++readable;
            }
        }
        // A repeated digit overwrites its button but still raises `readable`, so eleven readable
        // patches are rejected even with all ten digits found. Unreadable patches of the same size
        // do no harm.
        if (found.all() && readable == found.size())
            return buttons;
    }
    return std::nullopt;
}

} // namespace kiv::test
