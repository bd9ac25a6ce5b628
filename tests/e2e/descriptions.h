// Images for the end-to-end tests to ask for, and frames for them to submit.
#pragma once

#include "kesKiv.h"
#include "support/files.h"
#include "support/picture.h"
#include "support/rect.h"

#include <array>

namespace kiv::test {

inline constexpr uint32_t kImageId = 0x80000010;

// COLORREFs, none of them grey, so that swapped channels show.
inline constexpr uint32_t kWindowColor = 0x00402010;
inline constexpr uint32_t kButtonColor = 0x00F8F0E0;
inline constexpr uint32_t kFontColor = 0x00301808;

inline constexpr uint16_t kImageWidth = 168;
inline constexpr uint16_t kImageHeight = 180;
inline constexpr uint16_t kButtonWidth = 44;
inline constexpr uint16_t kButtonHeight = 32;

/// Without a logo.
KivStdImage StandardImage(uint8_t type = KIV_IMAGE_PINPAD, uint32_t id = kImageId);
/// Without optional blocks.
KivStdImageEx ExtendedImage(uint32_t id = kImageId);
/// An independent-button pad with a frame strip, whose buttons reach down to y = 208; `length` is 116.
KivStdImageEx ButtonPad(uint32_t id = kImageId);
inline constexpr uint32_t kButtonPadLength = 116;

using StreamKey = std::array<uint8_t, 16>;
inline constexpr StreamKey kFrameKey = {0x9D, 0x41, 0xC7, 0x02, 0x6B, 0xE3, 0x58, 0xAF,
                                        0x14, 0xD6, 0x7A, 0x39, 0x80, 0xF5, 0x2E, 0xBC};

/// A frame message with `picture` under kFrameKey. An element's `right` and `bottom` are its last column and row.
ByteVector Frame(const Picture& picture, const std::vector<Rect>& elements = {});

} // namespace kiv::test
