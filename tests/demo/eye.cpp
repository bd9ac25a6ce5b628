// The eye of the demo's robot: it looks at the example's window from outside, as a person would.
//
//     demo_eye picture.ppm
//
// writes the client area as it is on the screen, and prints "origin x y" and, if it can read a PIN pad there,
// "digit x y" for each button, in screen coordinates. It fails while there is no such window.
#include "support/digit_finder.h"
#include "support/owners.h"
#include "theme.h"

#include <cstdio>

using namespace kiv::test;

namespace {

Picture CaptureScreen(POINT origin, int width, int height)
{
    Picture picture = Picture::Filled(width, height, 0);
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof format.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const kiv::UniqueGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen, width, height));
    HGDIOBJ previous = SelectObject(memory, bitmap.Get());
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, previous);
    GetDIBits(screen, bitmap.Get(), 0, height, picture.pixels.data(), &format, DIB_RGB_COLORS);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    for (uint32_t& pixel : picture.pixels)
        pixel &= 0xFFFFFF;
    return picture;
}

bool WritePpm(const Picture& picture, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (uint32_t pixel : picture.pixels) {
        const uint32_t redFirst = SwapRedAndBlue(pixel);
        std::fwrite(&redFirst, 3, 1, file);
    }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    POINT origin = {};
    if (argc != 2 || !ClientToScreen(FindWindowW(L"KivExample", nullptr), &origin))
        return 1;
    const Picture picture = CaptureScreen(origin, VIEW_WIDTH, VIEW_HEIGHT + PANEL_HEIGHT);
    if (!WritePpm(picture, argv[1]))
        return 1;

    std::printf("origin %ld %ld\n", origin.x, origin.y);
    const Picture view = picture.Crop(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
    if (const auto buttons = FindDigits(view, SwapRedAndBlue(THEME_BUTTON), SwapRedAndBlue(THEME_DIGIT))) {
        for (int digit = 0; const kiv::Rect& button : *buttons)
            std::printf("%d %ld %ld\n", digit++, origin.x + (button.left + button.right) / 2,
                        origin.y + (button.top + button.bottom) / 2);
    }
    return 0;
}
