// The end-to-end tests' rig.
#include "e2e/rig.h"

#include "support/digit_finder.h"

#include <stdexcept>

namespace kiv::test {

// Sets up the library between a simulated applet and driver, wraps its calls for the tests, and
// checks on destruction that it left nothing behind. Init, Establish and a Show must come in that
// order, since the applet id and the session that the first two store are passed on by the later
// calls. Clicking works from the window's pixels: ReadPad finds the digits, Click presses where
// they were seen, and Submit asks for the applet's answer.
void PrintTo(Path path, std::ostream* out)
{
    *out << (path == Path::Direct3D11 ? "Direct3D11" : "Direct3D9");
}

// Members are built in the order the class declares them, so kiv has to stay ahead of trace, which
// is given its module.
Rig::Rig(Path displayPath, uint32_t comms, int width, int height)
    : path(displayPath), commsConfig(comms), window(width, height, TestWindow::Frame::Border), trace(kiv.Module())
{
    driver::Reset();
}

// The order matters: the session is closed while the library is still loaded, the trace is
// abandoned before the unload, and the driver's objects are counted after it, when nothing may
// hold one any more.
Rig::~Rig()
{
    driver::ClearTrouble();
    // A test may have unloaded the library itself, and then there is nothing to call.
    if (kiv.Module())
        Close();
    trace.Abandon();
    kiv.Unload();
    EXPECT_EQ(driver::Violations(), std::vector<std::string>());
    EXPECT_EQ(driver::LiveObjects(), std::vector<std::string>());
}

KivResultType Rig::Init()
{
    appletId = 0;
    if (path == Path::Direct3D9)
        return kiv.KIVInitEx(commsConfig, sim::applet::kAppletName, &appletId, KIV_INIT_DIRECT3D9);
    return kiv.KIVInit(commsConfig, sim::applet::kAppletName, &appletId);
}

KivResultType Rig::Establish()
{
    const KivProps props = {window.Handle(), kWindowColor, appletId};
    return kiv.KIVEstablishSession(&props, &session);
}

void Rig::Open()
{
    // Success is 0, so any other status throws.
    if (const KivResultType status = Init())
        throw std::runtime_error("initialising gave " + std::to_string(status));
    if (const KivResultType status = Establish())
        throw std::runtime_error("establishing gave " + std::to_string(status));
}

void Rig::Close()
{
    // The session is zeroed as it is closed, so the destructor's call after a test's own Close
    // does not pass the old handle again.
    kiv.KIVCloseSession(std::exchange(session, 0));
    kiv.KIVDeInit(0);
}

KivResultType Rig::RepaintIfNeeded(KivResultType status, uint32_t id)
{
    // The library falls back to Direct3D 9Ex when its probe of Direct3D 11 fails.
    const bool onDirect3D9 = path == Path::Direct3D9 || driver::CallCount("CreateDeviceEx") != 0;
    // A failed call keeps its own status and is not repainted. After a success on Direct3D 9, the
    // repaint's status is the one returned.
    return status == KIV_S_SUCCESS && onDirect3D9 ? kiv.KIVRepaintImage(session, id) : status;
}

KivResultType Rig::Show(KivStdImage image, const KivImagePosition* position)
{
    return RepaintIfNeeded(kiv.KIVCreateStdImage(session, position, &image, sizeof image, 0, 0), image.AppParam);
}

KivResultType Rig::Show(const KivStdImageEx& image, uint32_t flags, uint32_t length)
{
    const KivResultType status = kiv.KIVCreateStdImageEx(session, KIV_IMAGE_PINPAD, flags, &image, length);
    // An image that brings its own button positions is not repainted on either path; a test that
    // needs to see it must do so itself.
    return image.ButtonPositions ? status : RepaintIfNeeded(status, image.AppParam);
}

KivResultType Rig::ShowButtonPad(uint32_t id)
{
    return Show(ButtonPad(id), KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength);
}

KivResultType Rig::ShowFrame(const ByteVector& frame, uint32_t id, const KivImagePosition* position)
{
    if (const KivResultType status = kiv.KIVSetStreamKey(session, kFrameKey.size(), kFrameKey.data()))
        return status;
    return RepaintIfNeeded(kiv.KIVSubmitFrame(session, id, position, frame.size(), frame.data()), id);
}

KivResultType Rig::Click(KivImagePosition point, uint32_t id)
{
    const KivResultType pressed = kiv.KIVMouseDown(session, id, &point);
    // The release is sent only after a valid press, and at the same point.
    return pressed == KIV_E_VALID_MOUSE_INPUT ? kiv.KIVMouseUp(session, id, &point) : pressed;
}

std::array<KivImagePosition, 10> Rig::ReadPad() const
{
    // The colour constants hold red and blue the other way round from the captured pixels.
    const auto buttons = FindDigits(window.Capture(), SwapRedAndBlue(kButtonColor), SwapRedAndBlue(kFontColor));
    if (!buttons)
        throw std::runtime_error("the window shows no PIN pad");
    std::array<KivImagePosition, 10> middles;
    std::transform(buttons->begin(), buttons->end(), middles.begin(), [](const Rect& face) {
        return KivImagePosition{uint16_t((face.left + face.right) / 2), uint16_t((face.top + face.bottom) / 2)};
    });
    return middles;
}

KivResultType Rig::ClickDigits(std::string_view digits, uint32_t id)
{
    const auto pad = ReadPad();
    for (char digit : digits) {
        // The pad is read once for all the digits. Clicks made before a failing one stay recorded,
        // and a character outside 0 to 9 makes at() throw.
        if (const KivResultType status = Click(pad.at(digit - '0'), id); status != KIV_E_VALID_MOUSE_INPUT)
            return status;
    }
    return KIV_S_SUCCESS;
}

std::string Rig::Submit(uint32_t id)
{
    uint8_t answer[300];
    uint32_t size = sizeof answer;
    const KivResultType status = kiv.KIVSubmitInputAndGetResponse(session, id, &size, answer);
    return status == KIV_S_SUCCESS ? std::string(answer, answer + size) : "status " + std::to_string(status);
}

Picture Rig::IssuedPicture(size_t index) const
{
    const sim::applet::IssuedImage image = applet->LastWindow().images.at(index);
    return {image.width, image.height, image.pixels};
}

Picture Rig::Centred(const Picture& picture) const
{
    RECT client;
    GetClientRect(window.Handle(), &client);
    // Both sizes are halved before subtracting, which matters for odd ones: 169 wide in 240 lands
    // at 120 - 84 = 36, where halving the difference would give 35.
    return Picture::Filled(client.right, client.bottom, SwapRedAndBlue(kWindowColor))
        .Paste(picture, client.right / 2 - picture.width / 2, client.bottom / 2 - picture.height / 2);
}

} // namespace kiv::test
