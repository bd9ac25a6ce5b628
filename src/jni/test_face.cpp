// A test picture, by which to see that a component's window was found.
#include "jni/test_face.h"

#include "support/owners.h"

#include <algorithm>

namespace kiv::jni {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// The picture is laid out in hundredths of the window's width and height.
constexpr int kOutlineWidth = 5;
constexpr RECT kFace{10, 15, 90, 95};
constexpr RECT kMouthEllipse{25, 10, 75, 80};
constexpr POINT kMouthStart{35, 70};
constexpr POINT kMouthEnd{65, 70};
constexpr RECT kEyesAndNose[] = {{57, 35, 65, 50}, {35, 35, 43, 50}, {46, 50, 54, 65}};

} // namespace

BOOL DrawTestFace(HWND window, HDC dc)
{
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const auto x = [&](LONG hundredths) { return (bounds.right - bounds.left) * hundredths / 100; };
    const auto y = [&](LONG hundredths) { return (bounds.bottom - bounds.top) * hundredths / 100; };
    const auto oval = [&](const RECT& box) { Ellipse(dc, x(box.left), y(box.top), x(box.right), y(box.bottom)); };

    const UniqueGdiObject<HPEN> outline(CreatePen(PS_SOLID, std::max(x(kOutlineWidth), y(kOutlineWidth)), kBlack));
    const UniqueGdiObject<HPEN> noOutline(CreatePen(PS_NULL, 0, kBlack));
    const UniqueGdiObject<HBRUSH> black(CreateSolidBrush(kBlack));
    UniqueGdiObject<HBRUSH> yellow(CreateSolidBrush(kYellow));

    HGDIOBJ previousPen = SelectObject(dc, outline.Get());
    HGDIOBJ previousBrush = SelectObject(dc, yellow.Get());
    oval(kFace);
    Arc(dc, x(kMouthEllipse.left), y(kMouthEllipse.top), x(kMouthEllipse.right), y(kMouthEllipse.bottom),
        x(kMouthStart.x), y(kMouthStart.y), x(kMouthEnd.x), y(kMouthEnd.y));

    SelectObject(dc, noOutline.Get());
    SelectObject(dc, black.Get());
    for (const RECT& box : kEyesAndNose)
        oval(box);

    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    return DeleteObject(yellow.Detach());
}

} // namespace kiv::jni
