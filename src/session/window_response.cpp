// Reading the applet's answer to a request for an image.
#include "session/window_response.h"

namespace kiv {
namespace {

constexpr size_t kButtonKeysOffset = 218;

bool ReadButton(ByteReader& in, WindowResponse::Button& button)
{
    return in.Read(button.x) && in.Read(button.y) && in.Read(button.width) && in.Read(button.height);
}

// Stops at the first field that the payload does not hold.
bool ReadFields(Bytes payload, WindowResponse& response)
{
    ByteReader in(payload);
    if (!in.Read(response.subCommand) || !in.Read(response.windowType) || !in.Read(response.imageHandle) ||
        !in.Copy(response.streamKey) || !in.Copy(response.iv) || !in.Read(response.imageSize))
        return false;
    for (WindowResponse::Button& button : response.buttons) {
        if (!ReadButton(in, button))
            return false;
    }
    ByteReader keys(payload);
    return keys.Skip(kButtonKeysOffset) && keys.Copy(response.buttonKeys);
}

} // namespace

WindowResponse ParseWindowResponse(Bytes payload)
{
    // Only some kinds of image have the later fields, so an early end is no error.
    WindowResponse response;
    ReadFields(payload, response);
    return response;
}

} // namespace kiv
