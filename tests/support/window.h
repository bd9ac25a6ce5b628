// A window for a test to show pictures in and read them back from.
#pragma once

#include "support/picture.h"

#include <windows.h>

namespace kiv::test {

/// A visible window that starts out filled with kBlank and never paints itself. What it shows does not depend on the
/// windows of other tests. Sizes are those of the client area; positions are those of the window's own corner.
class TestWindow {
public:
    static constexpr uint32_t kBlank = 0x010203;

    /// Without a frame the window and client rectangles are the same. A border and a horizontal scroll bar make them
    /// differ in both width and height, by different amounts, so that a caller who takes one for the other shows it.
    /// A caption would do the same, but Wine then hands the window to a window manager, and where there is none, as
    /// on the virtual screen of the tests, each such window costs about two seconds of waiting.
    enum class Frame { None, Border };

    /// Throws when the window cannot be made.
    TestWindow(int width, int height, Frame frame = Frame::None, int left = 40, int top = 40);
    TestWindow(const TestWindow&) = delete;
    ~TestWindow();

    HWND Handle() const { return window_; }

    /// Screen coordinates, which may lie off the screen.
    void MoveTo(int left, int top);
    /// The size of the client area.
    void Resize(int width, int height);
    /// How much wider and higher the window is than its client area.
    SIZE FrameSize() const;

    /// Paints the client area with a pixel value, as an application's own drawing would.
    void Fill(uint32_t colour);

    /// Handles the messages that wait for the calling thread. The other operations do so by themselves.
    static void Pump();

    /// The client area's pixels. Only those on the screen mean anything.
    Picture Capture() const;

private:
    HWND window_;
};

} // namespace kiv::test
