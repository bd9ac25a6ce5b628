/* The example's colours and sizes. */
#pragma once

#include <windows.h>

#define THEME_BACKGROUND RGB(0x0F, 0x17, 0x2A)
#define THEME_FRAME RGB(0x1E, 0x29, 0x3B)
#define THEME_FRAME_BORDER RGB(0x33, 0x41, 0x55)
#define THEME_BUTTON RGB(0xF1, 0xF5, 0xF9)
#define THEME_BUTTON_BORDER RGB(0x94, 0xA3, 0xB8)
#define THEME_DIGIT RGB(0x11, 0x18, 0x27)
#define THEME_ACCENT RGB(0x3B, 0x82, 0xF6)
#define THEME_TEXT RGB(0xFF, 0xFF, 0xFF)

/* The secure view fills the top of the window; the application's own panel lies below it. */
enum { VIEW_WIDTH = 360, VIEW_HEIGHT = 460, PANEL_HEIGHT = 130 };
