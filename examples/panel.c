/* The panel below the secure view. This is ordinary GDI, and knows nothing of the library. */
#include "panel.h"

#include "theme.h"

/* Paints the area below the secure view and tells which of its two buttons a point hits. Painting
   and hit testing use the same fixed rectangles, so a button that is moved here moves for both. */
enum { MARGIN = 18, ROW = 48, GAP = 12, CORNER = 16, BUTTONS_TOP = VIEW_HEIGHT + ROW + GAP };

static const RECT kField = {MARGIN, VIEW_HEIGHT, VIEW_WIDTH - MARGIN, VIEW_HEIGHT + ROW};
static const RECT kClear = {MARGIN, BUTTONS_TOP, (VIEW_WIDTH - GAP) / 2, BUTTONS_TOP + ROW};
static const RECT kSubmit = {(VIEW_WIDTH + GAP) / 2, BUTTONS_TOP, VIEW_WIDTH - MARGIN, BUTTONS_TOP + ROW};

static void PaintBox(HDC dc, RECT box, COLORREF fill, const wchar_t* label, COLORREF ink)
{
    SetDCBrushColor(dc, fill);
    /* A box in the accent colour gets a border of the same colour, so no outline shows. */
    SetDCPenColor(dc, fill == THEME_ACCENT ? fill : THEME_FRAME_BORDER);
    RoundRect(dc, box.left, box.top, box.right, box.bottom, CORNER, CORNER);
    SetTextColor(dc, ink);
    DrawTextW(dc, label, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintPanel(HDC dc, const wchar_t* text, const wchar_t* hint)
{
    const LOGFONTW face = {.lfHeight = -18, .lfQuality = ANTIALIASED_QUALITY, .lfPitchAndFamily = FF_SWISS};
    HFONT font = CreateFontIndirectW(&face);
    SaveDC(dc);
    SelectObject(dc, font);
    /* SetDCBrushColor and SetDCPenColor take effect only while these stock objects are selected. */
    SelectObject(dc, GetStockObject(DC_BRUSH));
    SelectObject(dc, GetStockObject(DC_PEN));
    SetBkMode(dc, TRANSPARENT);

    SetDCBrushColor(dc, THEME_BACKGROUND);
    PatBlt(dc, 0, VIEW_HEIGHT, VIEW_WIDTH, PANEL_HEIGHT, PATCOPY);
    PaintBox(dc, kClear, THEME_FRAME, L"Clear", THEME_TEXT);
    PaintBox(dc, kSubmit, THEME_ACCENT, L"Submit", THEME_TEXT);
    /* Spreads out the entered characters but not the hint. It comes after the buttons, whose
       labels it would spread as well. */
    SetTextCharacterExtra(dc, *text ? 8 : 0);
    PaintBox(dc, kField, THEME_FRAME, *text ? text : hint, *text ? THEME_TEXT : THEME_BUTTON_BORDER);

    /* Takes the font out of the device context, which has to happen before the font is deleted. */
    RestoreDC(dc, -1);
    DeleteObject(font);
}

PanelButton PanelButtonAt(POINT point)
{
    if (PtInRect(&kClear, point))
        return PANEL_CLEAR;
    return PtInRect(&kSubmit, point) ? PANEL_SUBMIT : PANEL_NOTHING;
}
