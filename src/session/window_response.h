// The applet's answer to a request for an image.
#pragma once

#include "kesKiv.h"
#include "support/bytes.h"
#include "support/wipe.h"

#include <array>

namespace kiv {

/// The room offered for the answer: the larger for an image with a keypad.
inline constexpr uint32_t kWindowResponseBytes = 228;
inline constexpr uint32_t kPinPadResponseBytes = 308;

struct WindowResponse {
    /// The sizes of the key and the initial vector under which the picture travels.
    static constexpr size_t kStreamKeyBytes = 16;
    static constexpr size_t kIvBytes = 16;

    /// In image pixels.
    struct Button {
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t width = 0;
        uint16_t height = 0;
    };

    uint8_t subCommand = 0;
    uint8_t windowType = 0;
    uint32_t imageHandle = 0; ///< for `KesKivSession::GetImageFromFw`
    SecretBytes<kStreamKeyBytes> streamKey;
    std::array<uint8_t, kIvBytes> iv = {};
    uint32_t imageSize = 0; ///< in bytes; 0 means that there is no image
    /// Of a PIN pad or custom image. The answer for one independent button has that button's first.
    std::array<Button, KIV_PAD_BUTTONS> buttons = {};
    /// Of an independent button: for each position of the pad, the key that a click there is reported as.
    std::array<uint8_t, KIV_PAD_BUTTONS> buttonKeys = {};
};

/// Fields that a short payload does not hold whole stay zero, so one that ends before its image size has no image.
WindowResponse ParseWindowResponse(Bytes payload);

} // namespace kiv
