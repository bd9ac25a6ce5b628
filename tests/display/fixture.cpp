// A display path on the simulated driver.
#include "fixture.h"

#include "image/layout.h"

#include <gcrypt.h>

#include <stdexcept>

namespace kiv::test {
namespace {

/// AES-128-CTR, as the applet encrypts.
void Encrypt(std::vector<uint8_t>& bytes, const std::array<uint8_t, 16>& iv)
{
    // libgcrypt wants its version check made before any other call. The static makes it once per
    // process, and a null answer fails the chain below before a cipher is opened.
    static const char* const version = gcry_check_version(nullptr);
    gcry_cipher_hd_t cipher = nullptr;
    // Each call gives 0 on success, so the first failure ends the chain. With no input buffer the
    // bytes are encrypted in place, and counter mode keeps their number.
    const bool failed = !version || gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CTR, 0) ||
                        gcry_cipher_setkey(cipher, kKey.data(), kKey.size()) ||
                        gcry_cipher_setctr(cipher, iv.data(), iv.size()) ||
                        gcry_cipher_encrypt(cipher, bytes.data(), bytes.size(), nullptr, 0);
    gcry_cipher_close(cipher);
    if (failed)
        throw std::runtime_error("cannot encrypt the picture");
}

} // namespace

Picture Backdrop()
{
    // A COLORREF has red in its lowest byte, a pixel has blue there: 0xFF8040 becomes 0x4080FF.
    return Picture::Filled(kWindowWidth, kWindowHeight, SwapRedAndBlue(kBackground));
}

Picture Centred(const Picture& picture)
{
    return Backdrop().Paste(picture, (kWindowWidth - picture.width) / 2, (kWindowHeight - picture.height) / 2);
}

// The request points into this object, which therefore cannot be copied and must outlive every use
// of the request. The picture needs at least one pixel, because the first one seeds the vector.
EncryptedPicture::EncryptedPicture(const Picture& picture)
    : bytes(picture.Bytes()),
      rect(Rect::At(0, 0, picture.width, picture.height)),
      button{static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), RGB(0xFF, 0x00, 0xCC)}
{
    // Each picture has its own vector, of which every byte matters.
    for (size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<uint8_t>(picture.pixels[0] + 17 * i);
    Encrypt(bytes, iv);
    request = {.source = bytes, .iv16 = iv.data(), .imageRect = &rect, .windowRect = &kClient, .button = &button};
}

DisplayTest::DisplayTest()
{
    driver::Reset();
}

DisplayTest::~DisplayTest()
{
    // What the fixture itself holds has to go first, or it would be counted among the live
    // objects.
    Unload();
    EXPECT_EQ(driver::Violations(), std::vector<std::string>{});
    EXPECT_EQ(driver::LiveObjects(), std::vector<std::string>{});
}

KivResultType DisplayTest::Load(const driver::Settings& settings, bool branding)
{
    Unload();
    // The display is created under default settings; those of the test apply from `InitGfx` on.
    driver::Configure({});
    display = KivLumo::GetKivLumo(On11() ? 0 : KIV_INIT_DIRECT3D9, branding, false, true);
    EXPECT_EQ(display->GetDXVersion(), GetParam());
    driver::Configure(settings);
    return display->InitGfx(&caps, 0, true);
}

void DisplayTest::Unload()
{
    target.reset();
    if (display)
        display->DeinitGfx();
    display.reset();
}

KivResultType DisplayTest::Establish()
{
    const KivProps props = {window.Handle(), kBackground, 7};
    return display->EstablishSession(&props, &handle, &caps);
}

void DisplayTest::Start(const driver::Settings& settings, bool branding)
{
    // Throwing ends the whole test, where a fatal assertion would only leave this function.
    if (Load(settings, branding) != KIV_S_SUCCESS || Establish() != KIV_S_SUCCESS || display->SetNewKey(kKey) != S_OK)
        throw std::runtime_error("cannot start a session");
}

HRESULT DisplayTest::Show(const DecryptionRequest& request)
{
    display->SetIndependentButtonMode(false);
    const HRESULT hr = display->DoDecryptionBlt(target, request);
    // Direct3D 11 has already presented within the decryption; Direct3D 9Ex has only filled
    // `target` so far.
    if (FAILED(hr) || On11())
        return hr;
    return display->DisplayVideo(target.get(), request.imageRect, request.scaleToFit, true, 0);
}

HRESULT DisplayTest::ShowPad(const Pad& pad)
{
    HRESULT result = S_OK;
    // Keeps the first failure and drops every later result, so the calls below can all be made.
    const auto keep = [&result](HRESULT hr) { result = FAILED(result) ? result : hr; };

    display->SetIndependentButtonMode(true);
    if (pad.hasStrip)
        keep(display->DoDecryptionBltEx(EncryptedPicture(Pad::Strip()).request, KivLumo::kPadBackground));
    for (int button = 0; button < KIV_PAD_BUTTONS; ++button) {
        const Rect rect = pad.PlaceOf(button);
        // A skipped button gets its position too; only its picture is left out.
        KivButtonPositions[button] = {static_cast<uint16_t>(rect.left), static_cast<uint16_t>(rect.top)};
        if (button != pad.skipped) {
            EncryptedPicture face(Pad::FaceOf(button));
            // Direct3D 11 takes the size of a button from its record alone.
            if (On11())
                face.request.imageRect = &kClient;
            keep(display->DoDecryptionBltEx(face.request, button));
        }
    }
    keep(display->DoVideoProcessorBltEx(&kClient, Pad::kButtonSize, pad.Size()));
    return result;
}

Picture DisplayTest::PictureOf(const Pad& pad) const
{
    Picture picture = Backdrop();
    if (pad.hasStrip && pad.Size().width != 0 && On11())
        picture.Paste(Pad::Strip(), 0, 0);
    // Pasting in ascending order lets button 8 cover button 3 when `onThree` is 8.
    for (int button = 0; button < KIV_PAD_BUTTONS; ++button) {
        if (button != pad.skipped)
            picture.Paste(Pad::FaceOf(button), pad.PlaceOf(button).left, pad.PlaceOf(button).top);
    }
    return picture;
}

} // namespace kiv::test
