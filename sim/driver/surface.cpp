// The pixel loops. They run under emulation, so whole rows are copied wherever that is possible.
#include "surface.h"

#include "call.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiv::driver {
namespace {

constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kAlphaMask = kOpaque << kAlphaShift;

/// The source coordinate under the centre of the target's pixel `at`.
LONG SourceOf(LONG at, LONG to_first, LONG to_end, LONG from_first, LONG from_end)
{
    const int64_t scaled = (2 * (int64_t{at} - to_first) + 1) * (from_end - from_first);
    return from_first + static_cast<LONG>(scaled / (2 * (int64_t{to_end} - to_first)));
}

uint32_t Blend(uint32_t over, uint32_t under, uint32_t alpha)
{
    const auto channel = [&](uint32_t shift) {
        const uint32_t sum = (over >> shift & 0xFF) * alpha + (under >> shift & 0xFF) * (kOpaque - alpha);
        return (sum + kOpaque / 2) / kOpaque << shift;
    };
    return kAlphaMask | channel(16) | channel(8) | channel(0);
}

} // namespace

uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

uint32_t ToByte(float fraction)
{
    return static_cast<uint32_t>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255));
}

uint32_t ToPixel(float red, float green, float blue, float alpha)
{
    return ToByte(alpha) << kAlphaShift | ToByte(red) << 16 | ToByte(green) << 8 | ToByte(blue);
}

Surface::Surface(uint32_t width, uint32_t height, bool has_alpha)
    : width_(width), height_(height), has_alpha_(has_alpha), translucent_(has_alpha)
{
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        throw Refusal{E_INVALIDARG, nullptr};
    pitch_ = RoundUp(RoundUp(RowBytes() + 1, TheState().settings.pitch_alignment), kPixelBytes);
    pixels_.resize(Size() / kPixelBytes);
}

bool Surface::Contains(const RECT& area) const
{
    const RECT inside = Clip(area);
    return !IsRectEmpty(&area) && EqualRect(&inside, &area);
}

RECT Surface::Clip(const RECT& area) const
{
    const RECT bounds = Bounds();
    RECT inside;
    IntersectRect(&inside, &area, &bounds);
    return inside;
}

void Surface::Fill(const RECT& area, uint32_t pixel)
{
    const RECT inside = Clip(area);
    const size_t count = inside.right - inside.left;
    uint32_t* first_row = Row(inside.top) + inside.left;
    std::fill_n(first_row, count, pixel);
    for (LONG y = inside.top + 1; y < inside.bottom; ++y)
        std::memcpy(Row(y) + inside.left, first_row, count * kPixelBytes);
    translucent_ = has_alpha_ && (pixel & kAlphaMask) != kAlphaMask;
}

void Surface::Draw(const Surface& source, const RECT& from, const RECT& to, const RECT& clip, uint32_t alpha)
{
    RECT area = Clip(clip);
    if (!IntersectRect(&area, &area, &to))
        return;
    secret = secret || source.secret;

    std::vector<LONG> columns(area.right - area.left);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = SourceOf(area.left + static_cast<LONG>(i), to.left, to.right, from.left, from.right);
    const bool blended = source.translucent_ || alpha != kOpaque;
    const bool stretched = int64_t{to.right} - to.left != from.right - from.left;

    for (LONG y = area.top; y < area.bottom; ++y) {
        const uint32_t* in = source.Row(SourceOf(y, to.top, to.bottom, from.top, from.bottom));
        uint32_t* out = Row(y) + area.left;
        if (blended) {
            for (LONG x : columns) {
                const uint32_t own_alpha = source.translucent_ ? in[x] >> kAlphaShift : kOpaque;
                if (own_alpha != 0)
                    *out = Blend(in[x], *out, own_alpha * alpha / kOpaque);
                ++out;
            }
        } else if (stretched) {
            for (LONG x : columns)
                *out++ = in[x];
        } else {
            std::memcpy(out, in + columns.front(), columns.size() * kPixelBytes);
        }
    }
}

void Surface::Show(HWND window) const
{
    RECT client;
    const HDC dc = GetClientRect(window, &client) ? GetDC(window) : nullptr;
    if (!dc)
        return;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = static_cast<LONG>(pitch_ / kPixelBytes);
    format.bmiHeader.biHeight = -static_cast<LONG>(height_);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 8 * kPixelBytes;
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, static_cast<int>(width_), static_cast<int>(height_),
                  pixels_.data(), &format, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

} // namespace kiv::driver
