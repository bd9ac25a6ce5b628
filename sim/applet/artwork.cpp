// Lays windows out and paints them. What must be shown gets its room first; margins and captions share the rest.
#include "artwork.h"

#include "typeface.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sim::applet {
namespace {

// Turns a window's description into pixels and the boxes where its buttons lie. Window checks that
// the content fits, then paints logo, frame and caption and leaves a content area. LayOutGrid
// centres the button faces there for PIN pads and OK boxes, while a CAPTCHA draws its text
// straight into the area. Single buttons and strips of an independent-button pad skip Window and
// fill a canvas of their own. The boxes returned are the ones painted, so clicks can be matched
// against them.
constexpr int kColumns = 3;
constexpr int kRows = 4;
constexpr std::string_view kPinCaption = "Enter your PIN";

int Brightness(Color color)
{
    // Weighs red, green and blue 3 : 6 : 1, giving 0 to 255. Pure red comes to 765 / 10 = 76. The
    // top byte of the colour has to be 0, as it would count towards red.
    return static_cast<int>(3 * (color >> 16) + 6 * (color >> 8 & 0xFF) + (color & 0xFF)) / 10;
}

/// The font's colour is chosen for the buttons; where it would be lost on the frame, the buttons' own serves.
Color InkOnFrame(const Description& description)
{
    constexpr int kEnoughContrast = 80;
    const auto contrast = [&](Color color) { return std::abs(Brightness(color) - Brightness(description.frame)); };
    const Color button = description.button_colors[0];
    // The font's colour stays if it differs from the frame by 80, or at least as much as the
    // button's does. On a frame of brightness 255, a font of 230 loses to a button of 60 but wins
    // against one of 240.
    return contrast(description.font) >= std::min(kEnoughContrast, contrast(button)) ? description.font : button;
}

/// Fills `face`, with a border around it.
void PaintBordered(Canvas& canvas, const Box& face, int radius, Color color, int border, Color border_color)
{
    // The border is a larger shape beneath the face, so it must be painted first. It lies outside
    // `face`, and callers have to leave room for it. The wider radius keeps it equally thick round
    // the corners.
    if (border > 0)
        canvas.FillRounded(Inset(face, -border), radius + border, border_color);
    canvas.FillRounded(face, radius, color);
}

void PaintButton(Canvas& canvas, const Description& description, const Box& face, size_t position,
                 std::string_view label)
{
    const int shorter_side = std::min(face.width, face.height);
    PaintBordered(canvas, face, shorter_side / 6, description.button_colors[position], description.button_border,
                  description.button_border_color);
    // Small buttons give more of their height to the label, to keep it legible.
    const int label_height = std::max(face.height * 4 / 9, std::min(face.height * 3 / 4, 14));
    const int margin = face.width / 6;
    DrawLine(canvas, label,
             {face.x + margin, face.y + (face.height - label_height) / 2, face.width - 2 * margin, label_height},
             description.font);
}

/// A window's logo, frame and caption, painted so as to leave `content` at least the size asked for.
struct Window {
    Window(const Description& description, int content_width, int content_height, std::string_view caption);

    Canvas canvas;
    Box content;

private:
    void PaintCaption(const Description& description, std::string_view caption, int spare_height);
};

// Measures what is left after borders, logo and content, and refuses a negative rest before
// painting. At most three margins are stacked vertically and each takes a tenth of the spare
// height at most, so the content keeps its room. A plain 300 x 400 window with content of 240 x
// 280 has 60 and 120 to spare: the margin is the least of 8, 12 and 15, and the area becomes 284 x
// 384 at 8, 8.
Window::Window(const Description& description, int content_width, int content_height, std::string_view caption)
    : canvas(description.width, description.height, description.background)
{
    const int borders = 2 * description.frame_border;
    const int spare_width = description.width - borders - content_width;
    const int spare_height = description.height - borders - description.logo_height - content_height;
    if (spare_width < 0 || spare_height < 0 || description.logo_width > description.width)
        throw Refusal{Status::InvalidInput};

    const int margin =
        std::min({spare_width / 7, spare_height / 10, std::min(description.width, description.height) / 20});
    canvas.Paste(
        {(description.width - description.logo_width) / 2, margin, description.logo_width, description.logo_height},
        description.logo);
    const int top = description.logo.empty() ? margin : description.logo_height + 2 * margin;
    content = Inset({margin, top, description.width - 2 * margin, description.height - top - margin},
                    description.frame_border);
    // The frame takes the full area, so it is painted before PaintCaption cuts the top off
    // `content`.
    PaintBordered(canvas, content, margin, description.frame, description.frame_border, description.frame_border_color);
    PaintCaption(description, caption, content.height - content_height);
}

void Window::PaintCaption(const Description& description, std::string_view caption, int spare_height)
{
    constexpr int kSmallestLegible = 8;
    // The caption and its gaps use 9/4 of this height, which is well under the spare height. With
    // 104 to spare and a width of 284 it is the lesser of 17 and 12, and the content then starts
    // 15 + 12 = 27 lower.
    const int height = std::min(spare_height / 6, content.width / 22);
    if (height < kSmallestLegible)
        return;
    const int above = height * 5 / 4;
    DrawLine(canvas, caption, {content.x + height, content.y + above, content.width - 2 * height, height},
             InkOnFrame(description));
    content.y += above + height;
    content.height -= above + height;
}

/// The faces of a grid of buttons in the middle of `area`, with the same gap in both directions.
std::vector<Box> LayOutGrid(const Description& description, const Box& area, int columns, int rows)
{
    const int border = description.button_border;
    // A cell includes the border on both sides, while the boxes returned are the faces alone.
    const int cell_width = description.button_width + 2 * border, cell_height = description.button_height + 2 * border;
    const int spare_width = area.width - columns * cell_width, spare_height = area.height - rows * cell_height;
    // For buttons of 80 x 70 without borders in an area of 284 x 357 at 8, 35, the spare room is
    // 44 and 77. The gap is the least of 11, 12 and 17, and the first face lies at 19, 57.
    const int gap =
        std::min({spare_width / (columns + 1), spare_height / (rows + 2), std::min(cell_width, cell_height) / 4});
    const int left = area.x + (spare_width - (columns - 1) * gap) / 2 + border;
    const int top = area.y + (spare_height - (rows - 1) * gap) / 2 + border;
    std::vector<Box> faces;
    faces.reserve(columns * rows);
    for (int i = 0; i < columns * rows; ++i) {
        // Faces run row by row: in three columns, number 4 is in column 1 of row 1.
        faces.push_back({left + i % columns * (cell_width + gap), top + i / columns * (cell_height + gap),
                         description.button_width, description.button_height});
    }
    return faces;
}

Artwork PaintGridWindow(const Description& description, int columns, int rows, std::string_view caption)
{
    const int borders = 2 * description.button_border;
    Window window(description, columns * (description.button_width + borders),
                  rows * (description.button_height + borders), caption);
    return {std::move(window.canvas), LayOutGrid(description, window.content, columns, rows)};
}

// Joins 33 points, end to end of the area, swinging about its middle line. `turn` is the whole
// angle covered, in radians.
Stroke Wave(const Box& area, float amplitude, float phase, float turn)
{
    constexpr int kSteps = 32;
    Stroke wave;
    for (int step = 0; step <= kSteps; ++step) {
        const float share = static_cast<float>(step) / kSteps;
        wave.push_back(
            {area.x + share * area.width, area.y + area.height / 2.f + amplitude * std::sin(phase + turn * share)});
    }
    return wave;
}

} // namespace

Artwork PaintPinPad(const Description& description, std::string_view digits)
{
    Artwork pad = PaintGridWindow(description, kColumns, kRows, kPinCaption);
    // Of the last row only the middle is taken.
    pad.buttons[kButtons - 1] = pad.buttons[kButtons];
    pad.buttons.resize(kButtons);
    for (size_t i = 0; i < kButtons; ++i)
        PaintButton(pad.canvas, description, pad.buttons[i], i, digits.substr(i, 1));
    return pad;
}

Artwork PaintOkBox(const Description& description)
{
    Artwork box = PaintGridWindow(description, 1, 1, "Please confirm");
    PaintButton(box.canvas, description, box.buttons[0], 0, "OK");
    return box;
}

Artwork PaintCaptcha(const Description& description, std::string_view text, Random& random)
{
    // Asking for no content means that only borders and logo can make the window too small.
    Window window(description, 0, 0, "Type these characters");
    const Box area = Inset(window.content, std::min(window.content.width, window.content.height) / 8);
    const Color ink = InkOnFrame(description);
    // The text must not be empty, as its length divides here. Six characters across 240 pixels get
    // 40 each, and in an area 80 high the letters are at most 42 high.
    const float pitch = static_cast<float>(area.width) / text.size();
    const float height = std::min(area.height * 0.7f, pitch * 1.05f);
    const auto around = [&](float middle, float spread) {
        return std::uniform_real_distribution(middle - spread, middle + spread)(random);
    };

    for (int line = 0; line < 2; ++line) {
        // Drawn in a statement of its own because C++ leaves the order of evaluating arguments
        // open, and a seeded run depends on the order of draws.
        const float phase = around(3, 3);
        window.canvas.Draw({{Wave(area, height / 2, phase, around(8, 3))}}, std::max(height / 30, 1.f), ink);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const Point centre{area.x + (i + 0.5f) * pitch, around(area.y + area.height / 2.f, height / 6)};
        const float size = around(height * 0.9f, height * 0.1f);
        DrawGlyph(window.canvas, text[i], centre, size, ink, around(0, 0.25f));
    }
    return {std::move(window.canvas), {}};
}

Canvas PaintLoneButton(const Description& description, size_t position, char digit)
{
    // The canvas starts in the frame's colour, which shows at the rounded corners. The face is
    // inset so that its border stays inside the image.
    Canvas canvas(description.width, description.height, description.frame);
    PaintButton(canvas, description, Inset(canvas.Bounds(), description.button_border), position, {&digit, 1});
    return canvas;
}

// Needs first_data to be present, which PaintPadPart has checked.
Canvas PaintStrip(const Description& description)
{
    constexpr int kRadius = 10, kTextHeight = 18;
    constexpr size_t kLongestText = 40;
    Canvas canvas(description.width, description.height, description.background);
    const Box face = Inset(canvas.Bounds(), description.frame_border);
    PaintBordered(canvas, face, kRadius, description.frame, description.frame_border, description.frame_border_color);

    const std::string data(description.first_data->begin(), description.first_data->end());
    // Only 1 to 40 printable ASCII characters are shown as they are. Empty data, 41 characters or
    // a single line break bring up the PIN caption instead.
    const bool is_text = !data.empty() && data.size() <= kLongestText &&
                         std::ranges::all_of(data, [](char c) { return c >= ' ' && c <= '~'; });
    DrawLine(canvas, is_text ? data : kPinCaption,
             {face.x + kRadius, (description.height - kTextHeight) / 2, face.width - 2 * kRadius, kTextHeight},
             InkOnFrame(description));
    return canvas;
}

} // namespace sim::applet
