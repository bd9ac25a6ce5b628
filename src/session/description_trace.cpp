// The Enter event of an extended image description.
#include "session/description_trace.h"

#include "session/requests.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kiv::trace {
namespace {

uint8_t BorderWidth(uint32_t width)
{
    return static_cast<uint8_t>(std::min<uint32_t>(width, UINT8_MAX));
}

KivStdImage AsStandard(uint32_t imageType, const KivStdImageEx& image)
{
    KivStdImage standard = {};
    standard.KivImageType = static_cast<uint8_t>(imageType);
    standard.AppParam = image.AppParam;
    standard.ImageWidth = image.ImageWidth;
    standard.ImageHeight = image.ImageHeight;
    standard.FrameBorderWidth = BorderWidth(image.FrameBorderWidth);
    standard.ButtonWidth = image.ButtonWidth;
    standard.ButtonHeight = image.ButtonHeight;
    standard.ButtonBorderWidth = BorderWidth(image.ButtonBorderWidth);
    standard.KivImageColor = image.KivImageColor;
    standard.FrameColor = image.FrameColor;
    standard.FrameBorderColor = image.FrameBorderColor;
    standard.ButtonColor = image.ButtonColor;
    standard.ButtonBorderColor = image.ButtonBorderColor;
    standard.FontColor = image.FontColor;
    return standard;
}

} // namespace

void EnterWithExtendedDescription(const Scope& scope, uint32_t sessionHandle, uint32_t imageType,
                                  const KivStdImageEx& image, uint32_t length)
{
    // The colours are read only when the length counts their block: until the checks have passed, a pointer that
    // the length leaves out may lead anywhere.
    const bool multiColor = image.DistinctButtonColors != nullptr;
    std::array<uint32_t, KIV_PAD_BUTTONS> colors = {};
    if (multiColor && length == DescriptionLength(image))
        std::memcpy(colors.data(), image.DistinctButtonColors, sizeof colors);

    const std::tuple before(sessionHandle, uint16_t{image.ImagePositionX}, uint16_t{image.ImagePositionY});
    const std::tuple after(multiColor, 0, 0, length, 0, 0);
    std::apply([&](auto... fields) { scope.Enter(ev::ExtendedImageEnter, fields...); },
               std::tuple_cat(before, AppearanceFields(AsStandard(imageType, image)), colors, after));
}

} // namespace kiv::trace
