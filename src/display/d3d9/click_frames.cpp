// The click effect of Direct3D 9Ex.
#include "display/d3d9/click_frames.h"

#include "display/diagnostics.h"
#include "display/gdi.h"

#include <algorithm>

namespace kiv {
namespace {

// Draws three nested rectangles with GDI straight into the window's device context. `PenWidth`
// turns the magnification into a line width, from which the distance between the frames follows,
// and `Outline` traces each one. The first failure ends the drawing, and frames already drawn stay
// on the window.
constexpr COLORREF kOuterColor = 0x808080;
constexpr COLORREF kInnerColor = 0xA0A0A0;
constexpr float kWidestPen = 32767.0F;

struct Frame {
    COLORREF color;
    int inset;
    const char* penCall;
};

int PenWidth(float scaleFactorX, float scaleFactorY)
{
    const float width = (scaleFactorX + scaleFactorY) / 3 + 1;
    // Factors of 1 and 1 give 1.67, cut to 1; 4 and 4 give 3.67, cut to 3. The limit is applied
    // before the conversion, since a float too large for an int has no defined result, and a NaN
    // fails the comparison and gives 1.
    return width >= 1 ? static_cast<int>(std::min(width, kWidestPen)) : 1;
}

bool Outline(HDC dc, RECT edges, int inset)
{
    InflateRect(&edges, -inset, -inset);
    return MoveToEx(dc, edges.left, edges.top, nullptr) && LineTo(dc, edges.right, edges.top) &&
           LineTo(dc, edges.right, edges.bottom) && LineTo(dc, edges.left, edges.bottom) &&
           LineTo(dc, edges.left, edges.top);
}

} // namespace

bool DrawClickFrames(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                     float scaleFactorY)
{
    const OperationLog log(Direct3D::V9Ex, "DrawClickEffect");
    const WindowDC dc(window);
    if (!dc) {
        log.WindowsCallFailed("GetDC");
        return false;
    }

    const int width = PenWidth(scaleFactorX, scaleFactorY);
    // A width of 3 gives a step of 2 and insets of 0, 2 and 4.
    const int step = width / 3 + 1;
    const Frame frames[] = {
        {kOuterColor, 0, "CreatePen1"}, {color, step, "CreatePen2"}, {kInnerColor, 2 * step, "CreatePen3"}};
    for (const Frame& frame : frames) {
        const UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, width, frame.color));
        if (!pen) {
            log.WindowsCallFailed(frame.penCall);
            return false;
        }
        // Each pen is taken out of the context before it is deleted, whatever fails.
        const Selection selected(dc.Get(), pen.Get());
        if (!selected)
            return false;
        SetBkColor(dc.Get(), bgColor);
        if (!Outline(dc.Get(), rect.As<RECT>(), frame.inset))
            return false;
    }
    return true;
}

} // namespace kiv
