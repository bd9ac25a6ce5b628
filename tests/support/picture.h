// A picture in memory, for saying what a window should show.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace kiv::test {

struct Picture {
    int width = 0;
    int height = 0;
    /// 0x00RRGGBB, row by row from the top.
    std::vector<uint32_t> pixels;

    static Picture Filled(int width, int height, uint32_t colour);
    /// Noise that depends on `seed`, in which a shifted, mirrored or swapped pixel shows.
    static Picture Pattern(int width, int height, uint32_t seed = 1);

    /// These three throw when they would reach outside the picture.
    uint32_t At(int x, int y) const;
    Picture Crop(int left, int top, int crop_width, int crop_height) const;
    Picture& Paste(const Picture& other, int left, int top);

    /// Each new pixel is the old one under its centre, which is how the simulated driver scales.
    Picture Scaled(int new_width, int new_height) const;

    /// Packed rows of blue, green, red and a zero byte: the plain form of an encrypted image.
    std::vector<uint8_t> Bytes() const;

    bool operator==(const Picture&) const = default;
};

/// Size, checksum and first pixel, for the message of a failed comparison.
void PrintTo(const Picture& picture, std::ostream* out);

/// Turns a COLORREF into a pixel, and back.
constexpr uint32_t SwapRedAndBlue(uint32_t colour)
{
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

} // namespace kiv::test
