// Making, cutting and comparing pictures.
#include "support/picture.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace kiv::test {
namespace {

void RequireInside(const Picture& picture, int left, int top, int width, int height)
{
    if (left < 0 || top < 0 || width < 0 || height < 0 || left + width > picture.width || top + height > picture.height)
        throw std::out_of_range("outside the picture");
}

} // namespace

Picture Picture::Filled(int width, int height, uint32_t colour)
{
    return {width, height, std::vector<uint32_t>(width * height, colour)};
}

Picture Picture::Pattern(int width, int height, uint32_t seed)
{
    Picture picture = Filled(width, height, 0);
    for (uint32_t& pixel : picture.pixels) {
        seed = seed * 1664525 + 1013904223;
        pixel = seed >> 8;
    }
    return picture;
}

uint32_t Picture::At(int x, int y) const
{
    RequireInside(*this, x, y, 1, 1);
    return pixels[y * width + x];
}

Picture Picture::Crop(int left, int top, int crop_width, int crop_height) const
{
    RequireInside(*this, left, top, crop_width, crop_height);
    Picture part = Filled(crop_width, crop_height, 0);
    for (int y = 0; y < crop_height; ++y)
        std::copy_n(pixels.begin() + (top + y) * width + left, crop_width, part.pixels.begin() + y * crop_width);
    return part;
}

Picture& Picture::Paste(const Picture& other, int left, int top)
{
    RequireInside(*this, left, top, other.width, other.height);
    for (int y = 0; y < other.height; ++y)
        std::copy_n(other.pixels.begin() + y * other.width, other.width, pixels.begin() + (top + y) * width + left);
    return *this;
}

Picture Picture::Scaled(int new_width, int new_height) const
{
    Picture scaled = Filled(new_width, new_height, 0);
    for (int y = 0; y < new_height; ++y) {
        const int old_y = (2 * y + 1) * height / (2 * new_height);
        for (int x = 0; x < new_width; ++x)
            scaled.pixels[y * new_width + x] = At((2 * x + 1) * width / (2 * new_width), old_y);
    }
    return scaled;
}

std::vector<uint8_t> Picture::Bytes() const
{
    const auto* first = reinterpret_cast<const uint8_t*>(pixels.data());
    return {first, first + pixels.size() * sizeof(uint32_t)};
}

void PrintTo(const Picture& picture, std::ostream* out)
{
    uint32_t checksum = 0;
    for (uint32_t pixel : picture.pixels)
        checksum = checksum * 31 + pixel;
    *out << picture.width << " x " << picture.height << std::hex << ", checksum " << checksum;
    if (!picture.pixels.empty())
        *out << ", first pixel " << picture.pixels.front();
    *out << std::dec;
}

} // namespace kiv::test
