// The frame message that an application submits: a header, then tagged fields with an encrypted picture.
#pragma once

#include "image/image_object.h"
#include "kesKiv.h"
#include "support/bytes.h"

#include <array>
#include <vector>

namespace kiv {

struct FrameMessage {
    static constexpr size_t kIvBytes = 16;

    /// Points into the message, and covers width x 4 x height bytes at least.
    Bytes pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<uint8_t, kIvBytes> iv = {};
    std::vector<KivMetadataObject> elements;
};

/// Checks `message` and fills `frame`, which means nothing after a failure. Throws when memory runs out.
KivResultType ParseFrameMessage(Bytes message, FrameMessage& frame);

} // namespace kiv
