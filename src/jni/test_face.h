// A test picture, by which to see that a component's window was found. Windows only.
#pragma once

#include <windows.h>

namespace kiv::jni {

/// Draws a yellow face of the window's size at the origin of `dc`, whose background mode is left transparent.
/// Returns the result of deleting the last of its pens and brushes.
BOOL DrawTestFace(HWND window, HDC dc);

} // namespace kiv::jni
