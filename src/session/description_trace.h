// The Enter events that show an image description, which the exports, the library object and the firmware session
// all write.
#pragma once

#include "kesKiv.h"
#include "trace/trace.h"

#include <tuple>

namespace kiv::trace {

/// The fields from Reserved0 to FontColor, which the events of both kinds of description have.
inline auto AppearanceFields(const KivStdImage& image)
{
    // By value: a reference cannot bind to a member of a packed record.
    const auto copies = [](auto... fields) { return std::tuple(fields...); };
    return copies(image.Reserved0, image.KivImageType, image.Reserved1, image.AppParam, image.ImageWidth,
                  image.ImageHeight, image.FrameBorderWidth, image.ButtonWidth, image.ButtonHeight,
                  image.ButtonBorderWidth, image.FontType, image.TextLength, image.KivImageColor, image.FrameColor,
                  image.FrameBorderColor, image.ButtonColor, image.ButtonBorderColor, image.FontColor);
}

/// Writes `event` with the values of `before`, the fields of `image`, and the values of `after`:
///
///     EnterWithDescription(scope, ev::CoreDisplayImageEnter, std::tuple(x, y), *image);
template <class Event, class Before, class After = std::tuple<>>
void EnterWithDescription(const Scope& scope, const Event& event, const Before& before, const KivStdImage& image,
                          const After& after = {})
{
    const std::tuple logo(uint16_t{image.LogoWidth}, uint16_t{image.LogoHeight});
    std::apply([&](auto... fields) { scope.Enter(event, fields...); },
               std::tuple_cat(before, AppearanceFields(image), logo, after));
}

/// Writes `ev::ExtendedImageEnter`, whose fields are those of a standard description with ten button colours.
/// Border widths stop at 255, and fields that an extended description lacks are 0. The ten colours are 0 unless
/// `length` is the one that the description's blocks make, which counts theirs.
void EnterWithExtendedDescription(const Scope& scope, uint32_t sessionHandle, uint32_t imageType,
                                  const KivStdImageEx& image, uint32_t length);

} // namespace kiv::trace
