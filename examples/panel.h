/* The unprotected part of the window: what has been entered so far, and the Clear and Submit buttons. */
#pragma once

#include <windows.h>

typedef enum PanelButton { PANEL_NOTHING, PANEL_CLEAR, PANEL_SUBMIT } PanelButton;

/* Shows `text` in the entry field, or `hint` while that is empty. */
void PaintPanel(HDC dc, const wchar_t* text, const wchar_t* hint);

PanelButton PanelButtonAt(POINT point);
