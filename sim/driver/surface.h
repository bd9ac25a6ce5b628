// Pixels in video memory, and what the hardware does with them: fill, compose, show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kiv::driver {

inline constexpr uint32_t kPixelBytes = 4;
inline constexpr uint32_t kOpaque = 255;

/// An alignment of 0 counts as 1.
uint32_t RoundUp(uint32_t value, uint32_t alignment);

/// Rounds 0 to 1 to a colour or alpha byte.
uint32_t ToByte(float fraction);

/// Pixels are 0xAARRGGBB.
uint32_t ToPixel(float red, float green, float blue, float alpha);

class Surface {
public:
    /// Black, with a pitch wider than the row. Refuses the call, without blame, for an empty or enormous size.
    Surface(uint32_t width, uint32_t height, bool has_alpha = false);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t RowBytes() const { return width_ * kPixelBytes; }
    uint32_t Pitch() const { return pitch_; }
    uint32_t Size() const { return pitch_ * height_; }
    RECT Bounds() const { return {0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)}; }
    bool Contains(const RECT& area) const;

    uint32_t* Row(uint32_t y) { return pixels_.data() + y * (pitch_ / kPixelBytes); }
    const uint32_t* Row(uint32_t y) const { return const_cast<Surface*>(this)->Row(y); }

    /// Fills the part of `area` that lies on the surface.
    void Fill(const RECT& area, uint32_t pixel);

    /// Scales `from` of `source` to `to` (each pixel is the one under its centre) and blends what lies within `clip`
    /// over this surface, by `alpha` times the source's own. The result is opaque.
    void Draw(const Surface& source, const RECT& from, const RECT& to, const RECT& clip, uint32_t alpha = kOpaque);

    /// Paints the window's client area, stretching if that has changed its size.
    void Show(HWND window) const;

    /// It holds decrypted pixels, or something composed from them, and must never reach the processor's memory.
    bool secret = false;

private:
    RECT Clip(const RECT& area) const;

    uint32_t width_;
    uint32_t height_;
    uint32_t pitch_ = 0;
    bool has_alpha_;
    /// Whether the pixels' alpha bytes count. Leaving them out lets rows be copied whole.
    bool translucent_;
    std::vector<uint32_t> pixels_;
};

} // namespace kiv::driver
