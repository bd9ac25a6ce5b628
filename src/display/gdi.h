// Owners of what drawing with GDI borrows.
#pragma once

#include "support/owners.h"

namespace kiv {

/// The device context of a window's client area. False for a null window, for which `GetDC` would lend the screen's.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(window ? GetDC(window) : nullptr)
    {
        if (!window)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    WindowDC(const WindowDC&) = delete;
    ~WindowDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }

    explicit operator bool() const { return dc_ != nullptr; }
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

/// Keeps a pen, brush or font selected. Declare it after the object's owner: a selected object cannot be deleted.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    Selection(const Selection&) = delete;
    ~Selection()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }

    explicit operator bool() const { return previous_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace kiv
