// What the user sees and clicks is what the applet reads.
#include "e2e/rig.h"
#include "support/imports.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kiv::test {
namespace {

constexpr char kPin[] = "80417396254";
constexpr KivImagePosition kMiddle = {Rig::kWidth / 2, Rig::kHeight / 2};
// The description's colours that mark a press: its button border colour, on its frame colour.
constexpr uint32_t kBorderColor = 0x002060E0;
constexpr uint32_t kFrameColor = 0x00804828;

float FloatOf(const CapturedEvent::Field& field)
{
    float value = 0;
    std::memcpy(&value, field.bytes.data(), sizeof value);
    return value;
}

/// Whether each channel of `shown` is that of `over` laid on `under` at the highlight's alpha of 128 / 255.
bool IsHalfOver(uint32_t shown, uint32_t over, uint32_t under)
{
    for (const int shift : {0, 8, 16}) {
        const auto channel = [shift](uint32_t pixel) { return static_cast<double>(pixel >> shift & 0xFF); };
        const double blend = channel(over) * 128 / 255 + channel(under) * 127 / 255;
        if (std::abs(blend - channel(shown)) > 1)
            return false;
    }
    return true;
}

BOOL WINAPI CannotPlaceOnScreen(HWND, POINT*)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

ON_BOTH_PATHS(PinEntry);

TEST_P(PinEntry, TheAppletReadsThePinThatWasClicked)
{
    KivStdImageEx scaled = ExtendedImage();
    scaled.ImagePositionY = 1;
    KivStdImageEx scaledPad = ButtonPad();
    scaledPad.ImagePositionX = 1;
    KivStdImageEx padWithoutStrip = ButtonPad();
    padWithoutStrip.PadFrameData = nullptr;
    // The scale of each press: the client area's width and height over the image's. Each button of a scaled pad of
    // independent buttons is an image of its own, with its own scale.
    struct Scale {
        float x, y;
    };
    constexpr Scale kUnscaledPress = {1, 1};
    constexpr Scale kStretched = {float{Rig::kWidth} / float{kImageWidth}, float{Rig::kHeight} / float{kImageHeight}};
    const struct {
        const char* name;
        std::function<KivResultType(Rig&)> show;
        std::optional<Scale> scale;
        bool independent = false;
    } pads[] = {
        {"standard", [](Rig& rig) { return rig.Show(StandardImage()); }, kUnscaledPress},
        {"standard, scaled", [](Rig& rig) { return rig.Show(StandardImage(), nullptr); }, kStretched},
        {"extended", [](Rig& rig) { return rig.Show(ExtendedImage()); }, kUnscaledPress},
        {"extended, scaled", [&](Rig& rig) { return rig.Show(scaled); }, kStretched},
        // The flags byte of the request is then 0, under the sub-command of flagged windows.
        {"extended, with a flag above the first byte", [](Rig& rig) { return rig.Show(ExtendedImage(), 0x100); },
         kUnscaledPress},
        {"independent buttons", [](Rig& rig) { return rig.ShowButtonPad(); }, kUnscaledPress, true},
        {"independent buttons without a strip",
         [&](Rig& rig) {
             return rig.Show(padWithoutStrip, KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength - sizeof(KivDataBlock));
         },
         kUnscaledPress, true},
        {"independent buttons, scaled",
         [&](Rig& rig) { return rig.Show(scaledPad, KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength); }, std::nullopt,
         true},
    };

    for (uint32_t comms : {0u, KIV_COMMSMODE_DIRECT}) {
        Rig rig(GetParam(), comms);
        rig.Open();
        const Picture empty = rig.Centred({});
        for (const auto& [name, show, scale, independent] : pads) {
            SCOPED_TRACE(std::string(name) + (comms ? ", direct" : ", framed"));
            ASSERT_EQ(show(rig), KIV_S_SUCCESS);
            EXPECT_EQ(rig.applet->LastWindow().session_handle, rig.session);
            // The highlight is made from the button colour, at the button's size stretched as the image is: 44 x 32
            // becomes trunc(44 x 240 / 168) x trunc(32 x 220 / 180).
            if (!independent) {
                const CapturedEvent fetched = rig.trace.Events(57).back();
                const bool stretched = scale && scale->x != 1;
                EXPECT_EQ(fetched["KivImgButton_width"].number, stretched ? 62u : kButtonWidth);
                EXPECT_EQ(fetched["KivImgButton_height"].number, stretched ? 39u : kButtonHeight);
                EXPECT_EQ(fetched["KivImgButton_color"].number, kButtonColor);
            }
            const Picture pad = rig.window.Capture();
            if (!independent && scale && scale->x != 1) {
                EXPECT_EQ(pad, rig.IssuedPicture().Scaled(Rig::kWidth, Rig::kHeight)) << "stretched over the window";
            }
            rig.window.Fill(0);
            ASSERT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
            EXPECT_EQ(rig.window.Capture(), pad);

            rig.trace.Clear();
            EXPECT_EQ(rig.ClickDigits(kPin), KIV_S_SUCCESS);
            EXPECT_EQ(rig.window.Capture(), pad) << "no click leaves a trace";
            // Direct3D 11 traces no press on the independent buttons, which it marks by dimming them.
            const std::vector<CapturedEvent> presses = rig.trace.Events(99);
            EXPECT_EQ(presses.size(), independent && GetParam() == Path::Direct3D11 ? 0 : std::size(kPin) - 1);
            for (const CapturedEvent& press : presses) {
                EXPECT_EQ(press["color"].number, kBorderColor);
                EXPECT_EQ(press["bgColor"].number, kFrameColor);
                if (scale) {
                    EXPECT_EQ(FloatOf(press["scaleFactorX"]), scale->x);
                    EXPECT_EQ(FloatOf(press["scaleFactorY"]), scale->y);
                }
            }
            EXPECT_EQ(rig.Submit(), kPin);
            EXPECT_EQ(rig.applet->LastPin(), kPin);

            EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
            EXPECT_EQ(rig.window.Capture(), empty);
            rig.window.Fill(0);
            driver::ClearCalls();
            EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_E_INVALID_IMAGE_ID);
            EXPECT_EQ(rig.window.Capture(), empty) << "with nothing to show, the background";
            EXPECT_EQ(driver::Calls(), std::vector<std::string>()) << "painted by GDI, not presented";
        }
    }
}

TEST_P(PinEntry, AnOkBoxAndACaptchaAreShownAndAnswered)
{
    Rig rig(GetParam());
    rig.Open();
    // An image as wide or as high as the client area fits, wherever it is placed; one pixel more does not.
    const struct {
        bool extended;
        uint16_t width, height;
        KivResultType status;
    } sizes[] = {
        {false, Rig::kWidth, 40, KIV_S_SUCCESS},
        {false, Rig::kWidth + 1, 40, KIV_E_IMAGE_WINDOW_BOUNDS},
        {false, 60, Rig::kHeight, KIV_S_SUCCESS},
        {false, 60, Rig::kHeight + 1, KIV_E_IMAGE_WINDOW_BOUNDS},
        {true, Rig::kWidth, kImageHeight, KIV_S_SUCCESS},
        {true, Rig::kWidth + 1, kImageHeight, KIV_E_IMAGE_WINDOW_BOUNDS},
        {true, kImageWidth, Rig::kHeight, KIV_S_SUCCESS},
        {true, kImageWidth, Rig::kHeight + 1, KIV_E_IMAGE_WINDOW_BOUNDS},
    };
    const KivImagePosition farRight = {Rig::kWidth - 1, Rig::kHeight - 1};
    for (const auto& [extended, width, height, status] : sizes) {
        KivStdImage box = StandardImage(KIV_IMAGE_OK_BOX);
        KivStdImageEx custom = ExtendedImage();
        box.ImageWidth = custom.ImageWidth = width;
        box.ImageHeight = custom.ImageHeight = height;
        EXPECT_EQ(extended ? rig.kiv.KIVCreateStdImageEx(rig.session, KIV_IMAGE_CUSTOM, 0, &custom, 68)
                           : rig.Show(box, &farRight),
                  status)
            << (extended ? "extended " : "standard ") << width << " x " << height;
        rig.kiv.KIVReleaseImage(rig.session, kImageId);
    }
    ASSERT_EQ(rig.Show(StandardImage(KIV_IMAGE_OK_BOX)), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), rig.Centred(rig.IssuedPicture()));
    EXPECT_EQ(rig.Click({2, 2}), KIV_E_INVALID_MOUSE_INPUT);
    // A click on it is a press and a release at the same point; a release elsewhere leaves the press held.
    const KivImagePosition nextToMiddle = {kMiddle.ImagePositionX + 1, kMiddle.ImagePositionY};
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &kMiddle), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &nextToMiddle), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &kMiddle), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Submit(), "OK");
    EXPECT_EQ(rig.Click(kMiddle), KIV_E_INVALID_IMAGE) << "an answered image takes no more input";
    KivStdImage pad = StandardImage();
    pad.AppParam = kImageId + 1;
    ASSERT_EQ(rig.Show(pad), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("25", kImageId + 1), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVClearInput(rig.session, KIV_ALL_IMAGES), KIV_E_INVALID_IMAGE);
    EXPECT_EQ(rig.Submit(kImageId + 1), "") << "the pad after the answered box was cleared too";
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId + 1), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId), KIV_S_SUCCESS);

    KivStdImage captcha = StandardImage(KIV_IMAGE_CAPTCHA);
    captcha.ButtonWidth = captcha.ButtonHeight = 0;
    ASSERT_EQ(rig.Show(captcha), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), rig.Centred(rig.IssuedPicture()));
    EXPECT_EQ(rig.Click(kMiddle), KIV_E_INVALID_MOUSE_INPUT);

    const auto submit = [&](const std::wstring& text) {
        return rig.kiv.KIVSubmitInput(rig.session, kImageId, text.size(), text.c_str());
    };
    const std::string shown = rig.applet->CaptchaText();
    EXPECT_EQ(submit(std::wstring(128, L'A')), KIV_E_CAPTCHA_INPUT_LENGTH_MAX);
    EXPECT_EQ(submit(std::wstring(127, L'A')), KIV_E_INVALID_APP_INPUT);
    EXPECT_EQ(submit({shown.begin(), shown.end()}), KIV_S_SUCCESS);
    for (const CapturedEvent& event : rig.trace.Events(71))
        EXPECT_EQ(event["CaptchaString"].text, "Pin Not Shown");
}

TEST_P(PinEntry, AFrameIsShownAndItsElementsTakeClicks)
{
    Rig rig(GetParam());
    rig.Open();
    // After an image of the applet's, releasing a frame must not cancel anything there.
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId), KIV_S_SUCCESS);
    rig.applet->ClearRecords();
    const Picture picture = Picture::Pattern(120, 55);
    const ByteVector frame = Frame(picture, {{0, 0, 19, 9}, {60, 20, 79, 39}});
    const auto clickedElements = [&] {
        uint32_t ids[4] = {};
        uint32_t count = std::size(ids);
        EXPECT_EQ(rig.kiv.KIVGetImageElementIDs(rig.session, 7, ids, &count, KIV_ELEMENT_IDS_COPY), KIV_S_SUCCESS);
        return std::vector(ids, ids + count);
    };

    // Under the id of all images its elements could never be read, and its release would release every image.
    const Picture blank = rig.window.Capture();
    EXPECT_EQ(rig.ShowFrame(frame, KIV_ALL_IMAGES), KIV_E_INVALID_IMAGE_ID);
    EXPECT_EQ(rig.window.Capture(), blank) << "nothing is shown";
    EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_E_INVALID_IMAGE_ID) << "nothing is kept";
    ASSERT_EQ(rig.ShowFrame(frame, 0), KIV_S_SUCCESS) << "0 is an id like any other";
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, 0), KIV_S_SUCCESS);

    ASSERT_EQ(rig.ShowFrame(frame, 7), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), rig.Centred(picture));
    EXPECT_EQ(rig.Click({60 + 79, 83 + 39}, 7), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({60 + 80, 83 + 39}, 7), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({60, 83}, 7), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(clickedElements(), (std::vector{1u, 0u}));
    EXPECT_EQ(rig.kiv.KIVSubmitInput(rig.session, 7, 0, nullptr), KIV_E_INVALID_KIVSTDIMAGE_TYPE);

    // Without a position it fills the window. It replaces the first, which is being pressed just then.
    const KivImagePosition pressed = {60, 83};
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, 7, &pressed), KIV_E_VALID_MOUSE_INPUT);
    ASSERT_EQ(rig.ShowFrame(frame, 7, nullptr), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, 7), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), picture.Scaled(Rig::kWidth, Rig::kHeight));
    EXPECT_EQ(rig.Click({140, 120}, 7), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(clickedElements(), std::vector{1u});

    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, 7), KIV_S_SUCCESS);
    EXPECT_TRUE(rig.applet->Requests().empty()) << "the applet has no part in frames";

    // A frame that the display path cannot decrypt is not kept, and the trace tells what the path said.
    driver::FailCall(GetParam() == Path::Direct3D9 ? "DecryptionBlt" : "VideoProcessorBlt", E_OUTOFMEMORY, 1);
    rig.trace.Clear();
    EXPECT_EQ(rig.ShowFrame(frame, 8), KIV_E_CANNOT_DISPLAY_IMAGE);
    EXPECT_EQ(rig.trace.Events(149).at(0)["HRESULT"].number, static_cast<uint32_t>(E_OUTOFMEMORY));
    EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, 8), KIV_E_INVALID_IMAGE_ID);
}

TEST_P(PinEntry, AnAnswerWithNoRoomIsRefusedBeforeTheClicksAreSent)
{
    Rig rig(GetParam());
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    ASSERT_EQ(rig.ClickDigits("25"), KIV_S_SUCCESS);
    const size_t sent = rig.applet->Requests().size();
    uint8_t answer[8] = {};
    uint32_t size = 0;
    EXPECT_EQ(rig.kiv.KIVSubmitInputAndGetResponse(rig.session, kImageId, &size, answer), KIV_E_INVALID_PARAMS);
    EXPECT_EQ(rig.applet->Requests().size(), sent) << "nothing reached the applet";
    EXPECT_EQ(rig.ClickDigits("9"), KIV_S_SUCCESS) << "the image still takes input";
    EXPECT_EQ(rig.Submit(), "259") << "and the clicks before the refusal are kept";
}

TEST_P(PinEntry, APassThroughMessageNeedsNoDisplaySession)
{
    for (uint32_t comms : {0u, KIV_COMMSMODE_DIRECT}) {
        Rig rig(GetParam(), comms);
        ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
        const ByteVector message = FromHex("00 01 fe ff 42");
        ByteVector answer(9);
        uint32_t size = answer.size();
        ASSERT_EQ(rig.kiv.KIVSendRecv(rig.appletId, 3, 77, message.size(), message.data(), &size, answer.data(), 1234),
                  KIV_S_SUCCESS);
        answer.resize(size);
        EXPECT_EQ(answer, message);
        EXPECT_EQ(rig.applet->Requests().at(0).command, 1234);
    }
}

TEST_P(PinEntry, ThePressedButtonIsMarkedUntilItIsReleased)
{
    Rig rig(GetParam());
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    const Picture plain = rig.window.Capture();
    const auto pad = rig.ReadPad();
    const auto repainted = [&] {
        rig.window.Fill(0);
        EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, kImageId), KIV_S_SUCCESS);
        return rig.window.Capture();
    };

    rig.trace.Clear();
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &pad[4]), KIV_E_VALID_MOUSE_INPUT);
    const Picture marked = rig.window.Capture();
    EXPECT_NE(marked, plain);
    // Direct3D 9Ex frames the button in grey, its border colour and light grey; Direct3D 11 lays the inverse of its
    // button colour half over it.
    const std::vector<CapturedEvent> presses = rig.trace.Events(99);
    ASSERT_EQ(presses.size(), 1u);
    const int left = static_cast<int>(presses[0]["pRect_left"].number);
    const int middle = static_cast<int>(presses[0]["pRect_top"].number + presses[0]["pRect_bottom"].number) / 2;
    if (GetParam() == Path::Direct3D9) {
        EXPECT_EQ(marked.Crop(left, middle, 3, 1).pixels,
                  (std::vector<uint32_t>{0x808080, SwapRedAndBlue(kBorderColor), 0xA0A0A0}));
    } else {
        EXPECT_TRUE(IsHalfOver(marked.At(left + 2, middle), ~SwapRedAndBlue(kButtonColor) & 0xFFFFFF,
                               plain.At(left + 2, middle)));
    }
    EXPECT_EQ(repainted(), marked);
    const KivImagePosition beside = {1, 1};
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &beside), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.window.Capture(), marked) << "a release beside the image leaves the press as it was";
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &pad[5]), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.window.Capture(), plain);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &pad[4]), KIV_E_INVALID_MOUSE_INPUT) << "the press is over";

    // A press that is never released, then one that misses, within the image or beside it: the first is over.
    const KivImagePosition corner = {(Rig::kWidth - kImageWidth) / 2, (Rig::kHeight - kImageHeight) / 2};
    for (const KivImagePosition& miss : {corner, KivImagePosition{1, 1}}) {
        EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &pad[4]), KIV_E_VALID_MOUSE_INPUT);
        EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &miss), KIV_E_INVALID_MOUSE_INPUT);
        EXPECT_EQ(repainted(), plain);
        EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &pad[4]), KIV_E_INVALID_MOUSE_INPUT);
    }

    // Nor has the repaint of an image that follows one which was released while pressed.
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &pad[4]), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId), KIV_S_SUCCESS);
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    rig.trace.Clear();
    EXPECT_EQ(repainted(), rig.Centred(rig.IssuedPicture()));
    EXPECT_TRUE(rig.trace.Events(155).empty());

    // A press counts where it lies on the screen: a button that was moved off the protected monitor takes none.
    const KivImagePosition rightmost = *std::ranges::max_element(
        pad, [](KivImagePosition a, KivImagePosition b) { return a.ImagePositionX < b.ImagePositionX; });
    rig.window.MoveTo(GetSystemMetrics(SM_CXSCREEN) - rightmost.ImagePositionX, 40);
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &rightmost), KIV_E_INVALID_MOUSE_INPUT);
    rig.window.MoveTo(40, 40);
    {
        const Redirection unplaced(rig.kiv.Module(), "ClientToScreen", &CannotPlaceOnScreen);
        EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &rightmost), KIV_E_INVALID_MOUSE_INPUT)
            << "nor does one whose place on the screen is unknown";
    }
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &rightmost), KIV_E_VALID_MOUSE_INPUT);
}

TEST_P(PinEntry, AReleasedImageGivesWayToTheBackgroundOfTheKindAskedFor)
{
    Rig rig(GetParam());
    rig.Open();
    const bool on9 = GetParam() == Path::Direct3D9;
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    const Picture padAlone = rig.window.Capture();
    const Picture background = rig.Centred({});
    // A small OK box over the middle of the pad.
    KivStdImage box = StandardImage(KIV_IMAGE_OK_BOX, kImageId + 1);
    box.ImageWidth = 60;
    box.ImageHeight = 40;
    constexpr int kBoxLeft = (Rig::kWidth - 60) / 2;
    constexpr int kBoxTop = (Rig::kHeight - 40) / 2;
    Picture hole = padAlone;
    hole.Paste(Picture::Filled(60, 40, SwapRedAndBlue(kWindowColor)), kBoxLeft, kBoxTop);

    const struct {
        const char* name;
        uint32_t kind;
        std::optional<Picture> left; ///< none: the window stays as it was
    } cases[] = {
        // Direct3D 9Ex fills the place of the image on its back buffer; Direct3D 11 clears all of it.
        {"through Direct3D", KIV_REFRESH_DIRECT3D, on9 ? hole : background},
        {"through GDI", KIV_REFRESH_GDI, background},
        {"of no kind", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rig.Show(box), KIV_S_SUCCESS);
        // Direct3D 9Ex repaints every image, the first on the background; Direct3D 11 shows the last that it composed.
        Picture both = on9 ? padAlone : background;
        both.Paste(rig.IssuedPicture(), kBoxLeft, kBoxTop);
        rig.window.Fill(0);
        ASSERT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        EXPECT_EQ(rig.window.Capture(), both);

        rig.trace.Clear();
        EXPECT_EQ(rig.kiv.KIVReleaseImageEx(rig.session, kImageId + 1, c.kind), KIV_S_SUCCESS);
        EXPECT_EQ(rig.window.Capture(), c.left.value_or(both));
        const std::vector<CapturedEvent> refreshes = rig.trace.Events(94);
        ASSERT_EQ(refreshes.size(), 1u);
        EXPECT_EQ(refreshes[0]["refreshBkType"].number, c.kind);
        EXPECT_EQ(refreshes[0]["bGDI"].number, 0u);
        if (on9) {
            ASSERT_EQ(rig.kiv.KIVRepaintImage(rig.session, kImageId), KIV_S_SUCCESS);
        }
    }

    // Closing releases what is still on show through Direct3D; the window's fill by GDI that follows has no place.
    rig.trace.Clear();
    rig.Close();
    const std::vector<CapturedEvent> atClose = rig.trace.Events(94);
    ASSERT_EQ(atClose.size(), 1u);
    EXPECT_EQ(atClose[0]["refreshBkType"].number, KIV_REFRESH_DIRECT3D);
}

TEST_P(PinEntry, ClicksGoToTheLatestImageThatWasShown)
{
    Rig rig(GetParam());
    rig.Open();
    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("12"), KIV_S_SUCCESS);
    const std::array<KivImagePosition, 10> digits = rig.ReadPad();
    // A repaint leaves the marking of a held button to the display path, even for the button of key 0; on this pad
    // the frames of Direct3D 9Ex are not drawn again.
    const sim::applet::IssuedWindow shownPad = rig.applet->LastWindow();
    const char keyZeroDigit =
        shownPad.digits.at(std::ranges::find(shownPad.button_keys, 0) - shownPad.button_keys.begin());
    const KivImagePosition held = digits.at(keyZeroDigit - '0');
    const KivImagePosition beside = {1, 1};
    const Picture unpressed = rig.window.Capture();
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &held), KIV_E_VALID_MOUSE_INPUT);
    const Picture pressed = rig.window.Capture();
    EXPECT_NE(pressed, unpressed);
    rig.window.Fill(0);
    EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), GetParam() == Path::Direct3D9 ? unpressed : pressed);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &beside), KIV_E_INVALID_MOUSE_INPUT);
    // A release on another button records nothing. Both corners of a button are its own.
    EXPECT_EQ(rig.kiv.KIVMouseDown(rig.session, kImageId, &digits[5]), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &digits[6]), KIV_E_INVALID_MOUSE_INPUT);
    const KivImagePosition* const positions = ButtonPad().ButtonPositions;
    const KivImagePosition* const two = std::find_if(positions, positions + KIV_PAD_BUTTONS, [&](KivImagePosition at) {
        return Rect::At(at.ImagePositionX, at.ImagePositionY, kButtonWidth, kButtonHeight)
            .Holds(digits[2].ImagePositionX, digits[2].ImagePositionY);
    });
    ASSERT_NE(two, positions + KIV_PAD_BUTTONS);
    EXPECT_EQ(rig.Click(*two), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({static_cast<uint16_t>(two->ImagePositionX + kButtonWidth),
                         static_cast<uint16_t>(two->ImagePositionY + kButtonHeight)}),
              KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_E_IMAGE_ID_IN_USE);
    EXPECT_EQ(rig.ClickDigits("3"), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr), KIV_S_SUCCESS);
    EXPECT_EQ(rig.applet->LastPin(), "12223") << "an image that was refused changes nothing";

    EXPECT_EQ(rig.ClickDigits("99"), KIV_S_SUCCESS);
    ASSERT_EQ(rig.Show(ExtendedImage(kImageId + 20)), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("456", kImageId + 20), KIV_S_SUCCESS);
    EXPECT_EQ(rig.applet->LastPin(), "12223");
    ASSERT_EQ(rig.ShowButtonPad(kImageId + 30), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("78", kImageId + 30), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(kImageId + 30), "78") << "keys of the first pad mean nothing on this one";
    // Each of the pad's buttons takes its clicks, which start afresh after an answer and after clearing.
    EXPECT_EQ(rig.ClickDigits("4", kImageId + 31), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(kImageId + 31), "4");
    EXPECT_EQ(rig.ClickDigits("12", kImageId + 32), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVClearInput(rig.session, kImageId + 32), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("5", kImageId + 32), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(kImageId + 32), "5");

    const KivImagePosition onOldButton = rig.ReadPad()[0];
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId + 20), KIV_S_SUCCESS)
        << "an image released beside the pad gives back its surface";
    ASSERT_EQ(rig.ShowFrame(Frame(Picture::Pattern(8, 8), {{0, 0, 1, 1}}), 7), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Click(onOldButton, 7), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({116, 106}, 7), KIV_E_VALID_MOUSE_INPUT);

    // Releasing any image forgets the keys pressed so far. The applet forgets its pad then too, so what counts is
    // the request: 19 bytes of framing, the sub-command, the count and one byte for each key.
    ASSERT_EQ(rig.ShowButtonPad(kImageId + 50), KIV_S_SUCCESS);
    const std::array<KivImagePosition, 10> keys = rig.ReadPad();
    EXPECT_EQ(rig.Click(keys[1], kImageId + 50), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, 7), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Click(keys[2], kImageId + 50), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click(keys[3], kImageId + 50), KIV_E_VALID_MOUSE_INPUT);
    rig.Submit(kImageId + 50);
    EXPECT_EQ(rig.applet->Requests().back().bytes.size(), 19u + 2 + 2);
}

TEST(Input, APinEnteredTwiceIsComparedWithoutBeingKnown)
{
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(ExtendedImage(), KIV_FLAG_ALTERNATIVE_SUBMIT), KIV_S_SUCCESS);
    uint32_t count = 0;
    const auto elementIds = [&](uint32_t operations, uint32_t* ids = nullptr) {
        return rig.kiv.KIVGetImageElementIDs(rig.session, kImageId, ids, &count, operations);
    };

    EXPECT_EQ(rig.ClickDigits("35"), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVClearInput(rig.session, kImageId), KIV_S_SUCCESS);
    EXPECT_EQ(rig.ClickDigits("3"), KIV_S_SUCCESS);
    EXPECT_EQ(elementIds(KIV_ELEMENT_IDS_COMPARE_HALVES), KIV_E_ELEMENT_IDS_MISMATCH);
    EXPECT_EQ(rig.ClickDigits("5"), KIV_S_SUCCESS);
    EXPECT_EQ(elementIds(KIV_ELEMENT_IDS_COMPARE_HALVES), KIV_S_SUCCESS);
    EXPECT_EQ(count, 4u);

    rig.applet->FailNext(sim::applet::Entry::SendAndRecv, 0x400);
    EXPECT_EQ(rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr), KIV_E_APP_SESSION_ABORTED);
    EXPECT_EQ(rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr), KIV_S_SUCCESS);
    EXPECT_EQ(rig.applet->LastPin(), "35") << "the clicks since clearing, kept over the failure";
    EXPECT_EQ(rig.applet->Requests().back().bytes.at(18), 7) << "the alternative sub-command";

    EXPECT_EQ(rig.ClickDigits("36"), KIV_S_SUCCESS);
    uint32_t ids[3] = {99, 99, 99};
    count = 2;
    EXPECT_EQ(elementIds(7, ids), KIV_E_ELEMENT_IDS_MISMATCH);
    const std::string digits = rig.applet->LastWindow().digits;
    EXPECT_EQ(std::vector(ids, ids + 3), (std::vector<uint32_t>{digits.find('3'), digits.find('5'), 99}));
    EXPECT_EQ(elementIds(0), KIV_S_SUCCESS);
    EXPECT_EQ(count, 0u);
    // Halves that differ in their last id alone, or in their first alone; an odd count has no halves.
    for (const char* twice : {"3536", "4535", "335"}) {
        EXPECT_EQ(rig.ClickDigits(twice), KIV_S_SUCCESS);
        EXPECT_EQ(elementIds(KIV_ELEMENT_IDS_COMPARE_HALVES | KIV_ELEMENT_IDS_ERASE), KIV_E_ELEMENT_IDS_MISMATCH)
            << twice;
    }

    // A click ended by the plain release is unique too, but a later release of nothing is no click.
    const KivImagePosition seven = rig.ReadPad()[7];
    rig.kiv.KIVMouseDown(rig.session, kImageId, &seven);
    EXPECT_EQ(rig.kiv.KIVMouseUp(rig.session, kImageId, &seven), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVMouseUpEx(rig.session, kImageId, &seven), KIV_E_INVALID_MOUSE_INPUT);

    const KivImagePosition point = rig.ReadPad()[8];
    for (KivResultType expected : {KIV_E_VALID_UNIQUE_MOUSE_INPUT, KIV_E_VALID_MOUSE_INPUT}) {
        rig.kiv.KIVMouseDown(rig.session, kImageId, &point);
        EXPECT_EQ(rig.kiv.KIVMouseUpEx(rig.session, kImageId, &point), expected);
    }
}

TEST(Input, ClicksEndAtTheConfiguredLimitOrAtWhatAMessageCanCount)
{
    Rig rig(Path::Direct3D9);
    rig.Open();
    rig.trace.Keep(false);
    const auto clicksTaken = [&](KivImagePosition point) {
        int taken = 0;
        while (taken < 300 && rig.Click(point) == KIV_E_VALID_MOUSE_INPUT)
            ++taken;
        EXPECT_EQ(rig.Click(point), KIV_E_CLICK_INPUT_COUNT_MAX);
        return taken;
    };

    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    EXPECT_EQ(clicksTaken(rig.ReadPad()[6]), 128);
    EXPECT_EQ(rig.Submit(), std::string(128, '6'));
    rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES);

    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    EXPECT_EQ(clicksTaken(rig.ReadPad()[2]), 255);
    EXPECT_EQ(rig.Submit(), std::string(255, '2'));
    rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES);

    ASSERT_EQ(rig.ShowFrame(Frame(Picture::Pattern(8, 8)), kImageId), KIV_S_SUCCESS);
    EXPECT_EQ(clicksTaken(kMiddle), 255);
}

/// Has the applet state `size` in the `nth` of its window responses from now, counted from 0.
void MisstateImageSize(Rig& rig, int nth, uint32_t size)
{
    const auto seen = std::make_shared<int>(0);
    rig.applet->SetAnswerHook([=](const sim::applet::Request& request, ByteVector& answer, uint32_t&) {
        const uint8_t subCommand = request.bytes.at(18);
        if ((subCommand == 1 || subCommand == 6) && (*seen)++ == nth) {
            for (int i = 0; i < 4; ++i)
                answer.at(38 + i) = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
    });
}

TEST_P(PinEntry, TheAppletsImageSizeIsNotTrusted)
{
    Rig rig(GetParam());
    rig.Open();
    const struct {
        uint32_t size;
        KivResultType standard, extended;
    } cases[] = {
        {0, KIV_E_INVALID_INPUT, KIV_S_SUCCESS},
        {kImageWidth * kImageHeight * 4 - 1, KIV_E_CANNOT_DISPLAY_IMAGE, KIV_E_CANNOT_DISPLAY_IMAGE},
        {0xFFFFFFF8, KIV_E_MEMORY, KIV_E_MEMORY},
    };
    const KivStdImageEx extendedImage = ExtendedImage();
    for (const auto& [size, standard, extended] : cases) {
        MisstateImageSize(rig, 0, size);
        EXPECT_EQ(rig.Show(StandardImage()), standard) << size;
        MisstateImageSize(rig, 0, size);
        EXPECT_EQ(rig.kiv.KIVCreateStdImageEx(rig.session, KIV_IMAGE_CUSTOM, 0, &extendedImage, 68), extended) << size;
        EXPECT_EQ(rig.window.Capture(), rig.Centred({}));
    }

    MisstateImageSize(rig, 3, kButtonWidth * kButtonHeight * 4 - 1);
    EXPECT_EQ(rig.ShowButtonPad(), KIV_E_CANNOT_DISPLAY_IMAGE);
    EXPECT_EQ(rig.window.Capture(), rig.Centred({}));
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);

    // The last button is skipped: the other nine are shown, each with its own size.
    MisstateImageSize(rig, 9, 0);
    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    const Picture shown = rig.window.Capture();
    EXPECT_EQ(shown.Crop(112, 140, kButtonWidth, kButtonHeight), rig.IssuedPicture(8));
    EXPECT_EQ(shown.At(80, 190), SwapRedAndBlue(kWindowColor));
    // Direct3D 11 lays the strip above the buttons; the composition of Direct3D 9Ex has no place for it.
    const Picture strip = rig.IssuedPicture(KIV_PAD_BUTTONS);
    if (GetParam() == Path::Direct3D11) {
        EXPECT_EQ(shown.Crop(0, 0, strip.width, strip.height), strip);
    }
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId + 9), KIV_E_INVALID_IMAGE_ID);
    // A button that is released gives its own place back to the background.
    rig.trace.Clear();
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId + 8), KIV_S_SUCCESS);
    const CapturedEvent refresh = rig.trace.Events(94).at(0);
    EXPECT_EQ(std::vector({refresh["pRect_left"].number, refresh["pRect_top"].number, refresh["pRect_right"].number,
                           refresh["pRect_bottom"].number}),
              (std::vector<uint64_t>{112, 140, 112 + kButtonWidth, 140 + kButtonHeight}));
    if (GetParam() == Path::Direct3D9) {
        EXPECT_EQ(rig.window.Capture().Crop(112, 140, kButtonWidth, kButtonHeight),
                  Picture::Filled(kButtonWidth, kButtonHeight, SwapRedAndBlue(kWindowColor)));
    }
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);

    // A frame strip of no size is left out, and the pad is shown without it.
    MisstateImageSize(rig, 10, 0);
    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture().Crop(112, 140, kButtonWidth, kButtonHeight), rig.IssuedPicture(8));
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);

    // Nor are the keys that it gives the buttons: one past the last key, and the largest, leave their places dead.
    const auto seen = std::make_shared<int>(0);
    rig.applet->SetAnswerHook([=](const sim::applet::Request& request, ByteVector& answer, uint32_t&) {
        if (request.bytes.at(18) == 6 && (*seen)++ == KIV_PAD_BUTTONS - 1) {
            answer.at(218) = KIV_PAD_BUTTONS;
            answer.at(219) = 0xFF;
        }
    });
    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Click({30, 84}), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({82, 84}), KIV_E_INVALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Click({134, 84}), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.Submit().size(), 1u);
}

/// Has the applet's next window answer fill its room and state a payload one byte longer, which the length check
/// lets through: its last byte would be the trailer's first.
void OverstatePayload(Rig& rig)
{
    constexpr size_t kTrailerBytes = 14;
    const auto done = std::make_shared<bool>(false);
    rig.applet->SetAnswerHook([=](const sim::applet::Request& request, ByteVector& answer, uint32_t& reported) {
        const uint8_t subCommand = request.bytes.at(18);
        if ((subCommand != 1 && subCommand != 6) || std::exchange(*done, true))
            return;
        const ByteVector trailer(answer.end() - kTrailerBytes, answer.end());
        answer.erase(answer.end() - kTrailerBytes, answer.end());
        answer.resize(request.capacity - kTrailerBytes, 0x5A);
        answer.insert(answer.end(), trailer.begin(), trailer.end());
        const size_t stated = request.capacity - kTrailerBytes + 1;
        answer.end()[-2] = static_cast<uint8_t>(stated >> 8);
        answer.end()[-1] = static_cast<uint8_t>(stated);
        reported = static_cast<uint32_t>(answer.size());
    });
}

TEST_P(PinEntry, AWindowAnswerLongerThanItsRoomHasNoImage)
{
    Rig rig(GetParam());
    rig.Open();
    OverstatePayload(rig);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_E_INVALID_INPUT);
    const std::vector<CapturedEvent> verdicts = rig.trace.Events(141);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].state, "KIV SendKivStdWindowRequest successful, but image size is 0");

    const KivStdImageEx extendedImage = ExtendedImage();
    OverstatePayload(rig);
    EXPECT_EQ(rig.kiv.KIVCreateStdImageEx(rig.session, KIV_IMAGE_CUSTOM, 0, &extendedImage, 68), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), rig.Centred({}));
    EXPECT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS) << "the id was left free";
}

} // namespace
} // namespace kiv::test
