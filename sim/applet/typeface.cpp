// The outlines of the type face, and their flattening into strokes.
#include "typeface.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sim::applet {
namespace {

// The design grid: x from 0 to the glyph's width, y downwards from 0 to kCapHeight.
constexpr float kCapHeight = 100;
constexpr float kPen = 13;
constexpr float kLetterGap = 34;

/// In a path, M lifts the pen and L draws a line. H and V draw a quarter of an ellipse that starts horizontally or
/// vertically, and C a cubic curve, given its two control points first.
struct Glyph {
    char character;
    float width;
    std::string_view path;
};

constexpr Glyph kGlyphs[] = {
    {' ', 14, ""},
    {'0', 58, "M29 0 H58 42 L58 58 V29 100 H0 58 L0 42 V29 0"},
    {'1', 52, "M2 20 L28 0 L28 100 M2 100 L52 100"},
    {'2', 58, "M2 24 V29 0 H56 26 C56 42 46 53 34 65 L1 100 L58 100"},
    {'3', 58, "M3 18 C7 6 17 0 29 0 H54 24 V26 47 L21 47 L27 47 H58 73 V29 100 C15 100 4 93 0 80"},
    {'4', 62, "M46 100 L46 0 L0 72 L62 72"},
    {'5', 58, "M53 0 L10 0 L5 47 C11 40 20 37 29 37 H58 68 V28 100 C15 100 5 94 1 83"},
    {'6', 58, "M52 9 C47 3 40 0 32 0 H0 54 L0 69 V29 100 H58 69 V30 39 H0 69"},
    {'7', 58, "M0 0 L58 0 L19 100"},
    {'8', 58, "M29 0 H54 23 V29 46 H4 23 V29 0 M29 46 H58 73 V29 100 H0 73 V29 46"},
    {'9', 58, "M6 91 C11 97 18 100 26 100 H58 46 L58 31 V29 0 H0 31 V28 61 H58 31"},
    {'A', 74, "M0 100 L37 0 L74 100 M12 69 L62 69"},
    {'B', 60, "M0 47 L30 47 H60 73 V32 100 L0 100 L0 0 L29 0 H55 23 V30 47"},
    {'C', 72, "M72 16 C65 6 55 0 42 0 H0 50 V42 100 C55 100 65 94 72 84"},
    {'D', 68, "M0 0 L24 0 H68 50 V24 100 L0 100 L0 0"},
    {'E', 54, "M54 0 L0 0 L0 100 L54 100 M0 49 L47 49"},
    {'F', 52, "M52 0 L0 0 L0 100 M0 50 L45 50"},
    {'G', 76, "M72 16 C65 6 55 0 42 0 H0 50 V41 100 H76 62 L76 54 L45 54"},
    {'H', 64, "M0 0 L0 100 M64 0 L64 100 M0 49 L64 49"},
    {'I', 0, "M0 0 L0 100"},
    {'J', 48, "M48 0 L48 73 V24 100 H0 76"},
    {'K', 62, "M0 0 L0 100 M59 0 L0 62 M21 41 L62 100"},
    {'L', 50, "M0 0 L0 100 L50 100"},
    {'M', 84, "M0 100 L0 0 L42 76 L84 0 L84 100"},
    {'N', 66, "M0 100 L0 0 L66 100 L66 0"},
    {'O', 82, "M41 0 H82 50 V41 100 H0 50 V41 0"},
    {'P', 58, "M0 100 L0 0 L29 0 H58 29 V29 58 L0 58"},
    {'Q', 82, "M41 0 H82 50 V41 100 H0 50 V41 0 M52 70 L82 102"},
    {'R', 60, "M0 100 L0 0 L29 0 H58 28 V29 56 L0 56 M31 56 L60 100"},
    {'S', 60, "M57 15 C52 5 42 0 30 0 H3 24 C3 58 60 39 60 75 V30 100 C16 100 5 94 0 83"},
    {'T', 66, "M0 0 L66 0 M33 0 L33 100"},
    {'U', 64, "M0 0 L0 66 V32 100 H64 66 L64 0"},
    {'V', 72, "M0 0 L36 100 L72 0"},
    {'W', 104, "M0 0 L25 100 L52 8 L79 100 L104 0"},
    {'X', 66, "M2 0 L66 100 M64 0 L0 100"},
    {'Y', 68, "M0 0 L34 56 L68 0 M34 56 L34 100"},
    {'Z', 62, "M2 0 L60 0 L0 100 L62 100"},
};

const Glyph& FindGlyph(char character)
{
    const auto capital = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    const auto* found = std::ranges::find(kGlyphs, capital, &Glyph::character);
    return found == std::end(kGlyphs) ? kGlyphs[0] : *found;
}

/// Takes a number, and the blank after it, off the front of `path`.
float TakeNumber(std::string_view& path)
{
    int number = 0;
    const char* end = std::from_chars(path.data(), path.data() + path.size(), number).ptr;
    path.remove_prefix(std::min<size_t>(end - path.data() + 1, path.size()));
    return static_cast<float>(number);
}

Point TakePoint(std::string_view& path)
{
    return {TakeNumber(path), TakeNumber(path)};
}

Point Between(Point from, Point to, float share)
{
    return {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share};
}

void AddCurve(Stroke& stroke, Point first_control, Point second_control, Point end, int steps)
{
    const Point start = stroke.back();
    for (int step = 1; step <= steps; ++step) {
        const float t = static_cast<float>(step) / steps;
        const Point middle = Between(first_control, second_control, t);
        stroke.push_back(Between(Between(Between(start, first_control, t), middle, t),
                                 Between(middle, Between(second_control, end, t), t), t));
    }
}

/// Each curve becomes `steps` lines.
std::vector<Stroke> Flatten(std::string_view path, int steps)
{
    // With control points this far towards the corner, a cubic curve is all but an ellipse.
    constexpr float kRoundness = 0.56f;
    std::vector<Stroke> strokes;
    while (!path.empty()) {
        const char command = path.front();
        path.remove_prefix(1);
        const Point point = TakePoint(path);
        if (command == 'M')
            strokes.emplace_back();
        Stroke& stroke = strokes.back();
        if (command == 'C') {
            const Point control = TakePoint(path);
            AddCurve(stroke, point, control, TakePoint(path), steps);
        } else if (command == 'H' || command == 'V') {
            const Point start = stroke.back();
            const Point corner = command == 'H' ? Point{point.x, start.y} : Point{start.x, point.y};
            AddCurve(stroke, Between(start, corner, kRoundness), Between(point, corner, kRoundness), point, steps);
        } else {
            stroke.push_back(point);
        }
    }
    return strokes;
}

} // namespace

void DrawGlyph(Canvas& canvas, char character, Point centre, float height, Color color, float slant)
{
    const Glyph& glyph = FindGlyph(character);
    const float scale = height / (kCapHeight + kPen);
    std::vector<Stroke> strokes = Flatten(glyph.path, std::min(3 + static_cast<int>(height) / 16, 16));
    for (Stroke& stroke : strokes) {
        for (Point& point : stroke) {
            const float down = (point.y - kCapHeight / 2) * scale;
            point = {centre.x + (point.x - glyph.width / 2) * scale - down * slant, centre.y + down};
        }
    }
    canvas.Draw(strokes, std::max(kPen * scale, 1.f), color);
}

void DrawLine(Canvas& canvas, std::string_view text, const Box& box, Color color)
{
    float width = kPen - kLetterGap;
    for (char character : text)
        width += FindGlyph(character).width + kLetterGap;
    const float scale = std::min(box.height / (kCapHeight + kPen), box.width / width);
    if (scale <= 0)
        return;
    float x = box.x + (box.width - (width - kPen) * scale) / 2;
    for (char character : text) {
        const float glyph_width = FindGlyph(character).width * scale;
        DrawGlyph(canvas, character, {x + glyph_width / 2, box.y + box.height / 2.f}, (kCapHeight + kPen) * scale,
                  color);
        x += glyph_width + kLetterGap * scale;
    }
}

} // namespace sim::applet
