// The test window.
#include "support/window.h"

#include <stdexcept>

namespace kiv::test {
namespace {

const wchar_t* WindowClass()
{
    // Without a background brush, the default procedure validates the window and leaves its pixels alone.
    static const ATOM atom = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"KivTestWindow";
        return RegisterClassW(&description);
    }();
    return MAKEINTATOM(atom);
}

DWORD StyleOf(TestWindow::Frame frame)
{
    return frame == TestWindow::Frame::Border ? WS_POPUP | WS_BORDER | WS_HSCROLL : WS_POPUP;
}

} // namespace

TestWindow::TestWindow(int width, int height, Frame frame, int left, int top)
    : window_(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WindowClass(), L"", StyleOf(frame), left, top, width,
                              height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr))
{
    if (!window_)
        throw std::runtime_error("cannot make a window");
    Resize(width, height);
    if (frame != Frame::None && (FrameSize().cx <= 0 || FrameSize().cy <= 0 || FrameSize().cx == FrameSize().cy)) {
        DestroyWindow(window_);
        throw std::runtime_error("the window's frame does not set its client area apart");
    }
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    Fill(kBlank);
}

TestWindow::~TestWindow()
{
    DestroyWindow(window_);
}

void TestWindow::MoveTo(int left, int top)
{
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

SIZE TestWindow::FrameSize() const
{
    RECT bounds{};
    RECT client{};
    GetWindowRect(window_, &bounds);
    GetClientRect(window_, &client);
    return {bounds.right - bounds.left - client.right, bounds.bottom - bounds.top - client.bottom};
}

void TestWindow::Resize(int width, int height)
{
    const SIZE frame = FrameSize();
    SetWindowPos(window_, nullptr, 0, 0, width + frame.cx, height + frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

void TestWindow::Fill(uint32_t colour)
{
    Pump();
    RECT client{};
    GetClientRect(window_, &client);
    const HDC dc = GetDC(window_);
    const HBRUSH brush = CreateSolidBrush(SwapRedAndBlue(colour));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window_, dc);
}

void TestWindow::Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

Picture TestWindow::Capture() const
{
    Pump();
    RECT client{};
    GetClientRect(window_, &client);
    Picture picture = Picture::Filled(client.right, client.bottom, 0);

    BITMAPINFO format{};
    format.bmiHeader = {sizeof format.bmiHeader, picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC window_dc = GetDC(window_);
    const HDC memory_dc = CreateCompatibleDC(window_dc);
    const HBITMAP bitmap = CreateDIBSection(window_dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const bool copied = bitmap && SelectObject(memory_dc, bitmap) &&
                        BitBlt(memory_dc, 0, 0, picture.width, picture.height, window_dc, 0, 0, SRCCOPY);
    GdiFlush();
    for (size_t i = 0; copied && i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
    DeleteDC(memory_dc);
    DeleteObject(bitmap);
    ReleaseDC(window_, window_dc);

    if (!copied)
        throw std::runtime_error("cannot read the window's pixels");
    return picture;
}

} // namespace kiv::test
