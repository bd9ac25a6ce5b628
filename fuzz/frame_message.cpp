// The frame message, and clicks on the image that it describes.
#include "core/frame_message.h"
#include "image/layout.h"

#include <cstdlib>

using namespace kiv;

// Parses the input as a frame message and, if that succeeds, checks that its pixels lie inside the
// input and suffice for the frame's size at four bytes each. The frame then becomes an image
// object, whose position, scaling and click point come from the message's own `iv`, so no further
// input is needed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FrameMessage frame;
    if (ParseFrameMessage({data, size}, frame) != KIV_S_SUCCESS)
        return 0;
    // The display path relies on this without looking again.
    if (frame.pixels.data() < data || frame.pixels.data() + frame.pixels.size() > data + size ||
        frame.pixels.size() / 4 / frame.width < frame.height)
        std::abort();

    constexpr Rect kClient = {0, 0, 640, 480};
    KivImageObject::Description description;
    description.destination = Rect::At(frame.iv[0], frame.iv[1], frame.width, frame.height);
    if (frame.iv[2] & 1)
        description.scaledTo = kClient;
    KivImageObject image(description, RenderTarget());
    image.SetElements(frame.elements);

    const Rect centred = GetDestRectCentered(image.destination(), kClient);
    const KivImagePosition point = {static_cast<uint16_t>(frame.iv[3] * 3), static_cast<uint16_t>(frame.iv[4] * 2)};
    if (const auto element = image.HitTest(point, centred))
        image.RecordElementClick(*element);
    // Press and release run even when the hit test found no element, so clicks that miss are
    // exercised too.
    image.PressAt(point);
    image.ReleaseAt(point, centred);
    return 0;
}
