// What reaches the window: images, the pad, click effects, the background and the branding strip.
#include "fixture.h"

#include "display/d3d9/click_frames.h"
#include "display/d3d9/pad9.h"
#include "support/event_capture.h"
#include "trace/provider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace kiv::test {
namespace {

// Its three channels differ, so a swap of red and blue shows: the value is 0x2211EE as a COLORREF
// and 0xEE1122 as a pixel.
constexpr COLORREF kFrameColor = RGB(0xEE, 0x11, 0x22);
/// What the application names as the background of a click effect.
constexpr COLORREF kFrameBackground = RGB(0x33, 0x44, 0x55);

// Events carry a float as its bit pattern, so that is what gets compared: 1.5F is 0x3FC00000. The
// unsigned step in between keeps the upper half of the result zero.
uint64_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

/// The numbers that a field holds in each of the events.
std::vector<uint64_t> Numbers(const std::vector<CapturedEvent>& events, const char* field)
{
    std::vector<uint64_t> numbers;
    for (const CapturedEvent& event : events)
        numbers.push_back(event[field].number);
    return numbers;
}

/// A call of DrawTextExW, and what the device context had selected for it.
struct DrawnText {
    std::wstring text;
    RECT box;
    UINT format;
    COLORREF color;
    LONG weight;
    std::wstring face;
};

// A function that replaces one of the system's has no parameter for a test's own data, so the
// records and the original's address are kept in globals. The address must be set before the first
// call arrives, since the recorder forwards through it.
std::vector<DrawnText> g_drawnTexts;
decltype(DrawTextExW)* g_drawTextExW;

// Notes the call and then makes it, so that the text still reaches the window. `count` must be the
// real length: the -1 that DrawTextExW accepts for terminated text would not do for the string
// built here.
int WINAPI RecordText(HDC dc, LPWSTR text, int count, LPRECT box, UINT format, LPDRAWTEXTPARAMS parameters)
{
    LOGFONTW font = {};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    // Box and text are copied before the original runs, as DrawTextExW may write to both under
    // some formats.
    g_drawnTexts.push_back({std::wstring(text, count), *box, format, GetTextColor(dc), font.lfWeight, font.lfFaceName});
    return g_drawTextExW(dc, text, count, box, format, parameters);
}

std::vector<COLORREF> g_backColors;
decltype(SetBkColor)* g_setBkColor;

// Records the colour and hands it on, with the original's answer, so that drawing goes on
// unchanged.
COLORREF WINAPI RecordBackColor(HDC dc, COLORREF color)
{
    g_backColors.push_back(color);
    return g_setBkColor(dc, color);
}

/// Counts down to the pen that cannot be made; 0 fails none.
unsigned g_penToFail;
decltype(CreatePen)* g_createPen;

HPEN WINAPI CreatePenUnlessItIsTheOneToFail(int style, int width, COLORREF color)
{
    // With 2 in the counter, the first call lowers it to 1 and makes its pen, the second lowers it
    // to 0 and fails, and later calls find 0 and succeed. A test must therefore set the counter
    // anew for each failure it wants.
    if (g_penToFail != 0 && --g_penToFail == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return g_createPen(style, width, color);
}

// The lines are joined without a separator, which is enough to search them for a part of one line.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line;
    return all;
}

/// A picture whose rows are not a multiple of any alignment.
Picture Sample(uint32_t seed = 1)
{
    // A row takes 54 * 4 = 216 bytes and the whole picture 6480. That is 405 blocks of 16 bytes
    // exactly, but no whole number of blocks of 4096.
    return Picture::Pattern(54, 30, seed);
}

/// The largest difference, in any channel of any pixel, between `shown` and `under` with `over` laid on at `alpha`.
int DistanceFromBlend(const Picture& shown, const Picture& over, const Picture& under, double alpha)
{
    // The difference is kept as a fraction and cut to an integer only at the end. A result of 0
    // thus means that every channel is less than one step away, which leaves room for rounding in
    // either direction.
    double largest = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            // The shift binds tighter than the mask, so this takes one byte of the pixel. `at`
            // throws when `over` or `under` has fewer pixels than `shown`.
            const auto channel = [&](const Picture& picture) { return picture.pixels.at(i) >> shift & 0xFF; };
            largest =
                std::max(largest, std::abs(channel(over) * alpha + channel(under) * (1 - alpha) - channel(shown)));
        }
    }
    return static_cast<int>(largest);
}

Picture Crop(const Picture& picture, const Rect& rect)
{
    return picture.Crop(rect.left, rect.top, rect.Width(), rect.Height());
}

/// `picture` with the three frames of Direct3D 9Ex, each one pixel wide.
Picture Framed(Picture picture, Rect rect)
{
    // The colours run from the outermost frame to the innermost, and the rectangle shrinks by one
    // pixel on each side after each of them.
    for (const uint32_t colour : {0x808080U, SwapRedAndBlue(kFrameColor), 0xA0A0A0U}) {
        // The right and bottom edges belong to the frame, hence the extra pixel. For {50, 40, 70,
        // 55} the first row covers x from 50 to 70, at y = 40 and y = 55, and the next frame is
        // {51, 41, 69, 54}.
        const Picture row = Picture::Filled(rect.Width() + 1, 1, colour);
        const Picture column = Picture::Filled(1, rect.Height() + 1, colour);
        picture.Paste(row, rect.left, rect.top).Paste(row, rect.left, rect.bottom);
        picture.Paste(column, rect.left, rect.top).Paste(column, rect.right, rect.top);
        rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    return picture;
}

/// The branding strip as the platform draws what it is made of: a white bar from (1, 1), two pixels narrower than
/// the client area and 22 high, and the maker's name in its semibold face and blue, centred in that bar.
Picture PaintedStrip(const TestWindow& window, int clientWidth)
{
    LOGFONTW face = {};
    face.lfWeight = 600;
    std::wcscpy(face.lfFaceName, L"Velor Sans");
    wchar_t text[] = L"Velor \u00AE Solvane";
    // The box gives edges, while the PatBlt below takes a width and a height. In a client area 150
    // wide the text is laid out in x from 1 to 148 and y from 1 to 22, and the bar is 148 by 22
    // pixels.
    RECT box = {1, 1, clientWidth - 2, 22};

    // This paints over the window's present contents, so a caller that still needs them must
    // capture them first.
    const HDC dc = GetDC(window.Handle());
    const HFONT font = CreateFontIndirectW(&face);
    const HBRUSH white = CreateSolidBrush(0xFFFFFF);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const HGDIOBJ oldBrush = SelectObject(dc, white);
    PatBlt(dc, 1, 1, clientWidth - 2, 22, PATCOPY);
    SetTextColor(dc, 0xC17C12);
    DrawTextExW(dc, text, static_cast<int>(std::wcslen(text)), &box, DT_CENTER | DT_VCENTER, nullptr);
    // GDI does not delete an object that is selected into a device context, so the old ones are
    // put back before the font and the brush are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(white);
    DeleteObject(font);
    ReleaseDC(window.Handle(), dc);
    return window.Capture();
}

// Every `TEST_P` of this suite runs twice, with 11 and with 9 as its parameter, and `On11()` picks
// what is expected of the path at hand.
ON_BOTH_PATHS(Pictures);

TEST_P(Pictures, AppearCentredOrScaledAsTheyWereBeforeEncryption)
{
    // Direct3D 11 places a centred image on its processor's output, and lets a scaled one fill it.
    const auto placements = [] {
        std::vector<unsigned> counts;
        for (const char* call : {"VideoProcessorSetOutputTargetRect", "VideoProcessorSetStreamDestRect",
                                 "VideoProcessorSetOutputBackgroundColor"})
            counts.push_back(driver::CallCount(call));
        return counts;
    };
    Start();
    EncryptedPicture scaled(Sample(1));
    scaled.request.scaleToFit = true;
    // Forgets the calls that starting the session made, so that the counts below cover this
    // picture alone.
    driver::ClearCalls();
    ASSERT_EQ(Show(scaled.request), S_OK);
    EXPECT_EQ(window.Capture(), Sample(1).Scaled(kWindowWidth, kWindowHeight));
    if (On11()) {
        EXPECT_EQ(placements(), std::vector<unsigned>(3, 0));
    }

    // Its position counts for nothing, and nothing of the last picture stays around it.
    EncryptedPicture centred(Sample(2));
    // The request points to this rectangle, so moving it to (7, 9) changes the request. The
    // picture is still expected at ((150 - 54) / 2, (100 - 30) / 2) = (48, 35).
    centred.rect = Rect::At(7, 9, centred.rect.Width(), centred.rect.Height());
    driver::ClearCalls();
    ASSERT_EQ(Show(centred.request), S_OK);
    EXPECT_EQ(window.Capture(), Centred(Sample(2)));
    if (On11()) {
        EXPECT_EQ(placements(), std::vector<unsigned>(3, 1));
    }
    // Direct3D 9Ex hands the decrypted surface to the caller, who has to pass it to
    // `DisplayVideo`. Direct3D 11 keeps its picture itself and leaves `target` null.
    EXPECT_EQ(target == nullptr, On11());

    ASSERT_EQ(display->SetNewKey(driver::Key{}), S_OK);
    ASSERT_EQ(Show(centred.request), S_OK);
    EXPECT_NE(window.Capture(), Centred(Sample(2)));
}

TEST_P(Pictures, AppearWhateverTheDeviceAsksOfTheirLayout)
{
    const struct {
        const char* name;
        driver::Settings settings;
    } cases[] = {
        {"alignments of 0", {.block_alignment = 0, .buffer_alignment = 0, .pitch_alignment = 4}},
        {"wide alignments", {.block_alignment = 256, .buffer_alignment = 4096, .pitch_alignment = 512}},
        {"CPU access to video memory", {.default_usage_cpu_access = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a session of its own, because the settings are given to the driver while
        // the display is made.
        Start(c.settings);
        EncryptedPicture withoutButtons(Sample());
        // The request still points to the button, which now has no width and no height. The image
        // must appear all the same.
        withoutButtons.button = {};
        EXPECT_EQ(Show(withoutButtons.request), S_OK);
        EXPECT_EQ(window.Capture(), Centred(Sample()));
        EXPECT_EQ(ShowPad(), S_OK);
        EXPECT_EQ(window.Capture(), PictureOf({}));
    }

    // A processor that claims endless rate conversions, and describes none: the search ends, and the first one, which
    // cannot take single pictures, is tried.
    Start();
    // The fourth byte of the count is its highest on a little-endian machine. Altering it turns a
    // small count into one of at least 0x1000000, far more than a search should walk through.
    driver::CorruptAnswer("ID3D11VideoProcessorEnumerator::GetVideoProcessorCaps",
                          offsetof(D3D11_VIDEO_PROCESSOR_CAPS, RateConversionCapsCount) + 3);
    driver::FailCall("GetVideoProcessorRateConversionCaps");
    // Direct3D 9Ex draws a single image without this enumerator, so the trouble does not touch it.
    EXPECT_EQ(Show(EncryptedPicture(Sample()).request), On11() ? E_INVALIDARG : S_OK);
    driver::ClearTrouble();

    // A mapping whose pitch is narrower than a row, or negative, is not written through.
    for (const int32_t pitch : {4, -256}) {
        SCOPED_TRACE(pitch);
        Start();
        // DXGI_MAPPED_RECT and D3DLOCKED_RECT both begin with a 32-bit signed pitch, so
        // overwriting the first four bytes changes the pitch on either path. A row needs 216
        // bytes: 4 is too few, and -256 would step backwards through memory.
        driver::AlterAnswer(On11() ? "IDXGISurface::Map" : "IDirect3DSurface9::LockRect",
                            [pitch](std::span<uint8_t> mapped) { std::memcpy(mapped.data(), &pitch, sizeof pitch); });
        EXPECT_TRUE(FAILED(Show(EncryptedPicture(Sample()).request)));
        EXPECT_EQ(window.Capture(), Backdrop());
        driver::ClearTrouble();
    }

    // Direct3D 9Ex pads what does not fill its last block; Direct3D 11 refuses it.
    Start({.block_alignment = 4096});
    EXPECT_EQ(Show(EncryptedPicture(Sample()).request), On11() ? E_FAIL : S_OK);
    EXPECT_EQ(window.Capture(), On11() ? Backdrop() : Centred(Sample()));
}

TEST_P(Pictures, ThatAreNotAsTheirRequestSaysAreRefusedUnread)
{
    // Four bytes for each of 0x40000001 pixels make 0x100000004, which is 4 in 32 bits. Checked in
    // 32 bits, such a row would seem to fit into the source.
    static constexpr Rect kRowsThatWrap = {0, 0, 0x40000001, 1};
    // 0x8000 * 0x8000 * 4 is exactly 2 to the power of 32, so the size of the whole picture
    // becomes 0 in 32 bits, although a single row does not wrap.
    static constexpr Rect kSizeThatWraps = {0, 0, 0x8000, 0x8000};
    static constexpr Rect kInsideOut = {54, 30, 0, 0};
    static constexpr Rect kEmpty = {0, 0, 0, 30};
    const struct {
        const char* name;
        // Only a lambda without captures converts to this pointer. The rectangles above are static
        // so that the lambdas can take their addresses without capturing, and so that those
        // addresses stay valid.
        void (*change)(DecryptionRequest&);
        HRESULT hr;
    } cases[] = {
        {"a byte short", [](DecryptionRequest& r) { r.source = r.source.first(r.source.size() - 1); }, E_INVALIDARG},
        {"rows that wrap", [](DecryptionRequest& r) { r.imageRect = &kRowsThatWrap; }, E_INVALIDARG},
        {"a size that wraps", [](DecryptionRequest& r) { r.imageRect = &kSizeThatWraps; }, E_INVALIDARG},
        {"inside out", [](DecryptionRequest& r) { r.imageRect = &kInsideOut; }, E_INVALIDARG},
        {"empty", [](DecryptionRequest& r) { r.imageRect = &kEmpty; }, E_INVALIDARG},
        {"no size of its own", [](DecryptionRequest& r) { r.sourceType = DecryptionRequest::kCaptcha; }, E_INVALIDARG},
        {"no rectangle", [](DecryptionRequest& r) { r.imageRect = nullptr; }, E_FAIL},
        {"no vector", [](DecryptionRequest& r) { r.iv16 = nullptr; }, E_POINTER},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh request, so no change carries over into the next one.
        EncryptedPicture image(Sample());
        c.change(image.request);
        EXPECT_EQ(display->DoDecryptionBlt(target, image.request), c.hr);
        EXPECT_EQ(display->GetLastHResult(), c.hr);
        EXPECT_EQ(target, nullptr);
    }

    EncryptedPicture button(Pad::FaceOf(0));
    // Buttons are numbered from 0, which makes `KIV_PAD_BUTTONS` the first index past the last
    // one.
    EXPECT_EQ(display->DoDecryptionBltEx(button.request, KIV_PAD_BUTTONS), E_INVALIDARG);
    EXPECT_EQ(display->DoDecryptionBltEx(button.request, -2), E_INVALIDARG);
    // Without its first byte the source holds 1175 of the 21 * 14 * 4 = 1176 bytes that the face
    // needs.
    button.request.source = button.request.source.subspan(1);
    EXPECT_EQ(display->DoDecryptionBltEx(button.request, 0), E_INVALIDARG);
    // The count covers every request above: each was turned away before the driver was asked to
    // decrypt, and the window kept its background.
    EXPECT_EQ(driver::CallCount("DecryptionBlt"), 0U);
    EXPECT_EQ(window.Capture(), Backdrop());

    // Once the driver has been asked, Direct3D 9Ex hands the surface over even when the blit fails.
    if (!On11()) {
        driver::FailCall("DecryptionBlt", E_ABORT);
        EXPECT_EQ(display->DoDecryptionBlt(target, EncryptedPicture(Sample()).request), E_ABORT);
        EXPECT_NE(target, nullptr);
    }
}

TEST_P(Pictures, ComeBackWithEveryRepaintUntilTheyAreReleased)
{
    Start();
    const EncryptedPicture image(Sample());
    ASSERT_EQ(Show(image.request), S_OK);
    for (int repaint = 0; repaint < 3; ++repaint) {
        // Blanking the window first proves that the picture comes from the new present and is not
        // left over from the last one.
        window.Fill(TestWindow::kBlank);
        EXPECT_EQ(display->DisplayVideo(target.get(), &image.rect, false, true, 0), S_OK);
        EXPECT_EQ(window.Capture(), Centred(Sample()));
    }
    // Direct3D 9Ex needs the image's rectangle, and hands the caller's flags on to the present.
    if (!On11()) {
        EXPECT_EQ(display->DisplayVideo(target.get(), nullptr, false, true, 0), E_INVALIDARG);
        EXPECT_EQ(display->DisplayVideo(target.get(), &image.rect, false, true, D3DPRESENT_DONOTWAIT),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(driver::Violations(),
                  std::vector<std::string>{"IDirect3DDevice9Ex::PresentEx: a present that is not plain"});
        // The driver has noted the refused present as a violation, and the fixture's destructor
        // accepts none. It has to be cleared here, after it was checked.
        driver::Reset();
    }

    // This releases the picture on Direct3D 9Ex, where the caller holds it. On Direct3D 11
    // `target` is null already, and it is the refresh below after which the display has nothing
    // more to show.
    target.reset();
    EXPECT_EQ(display->RefreshBackground(nullptr, kBackground, false, KivLumo::kRefreshDirect3D), S_OK);
    // An object that tells where the image was but has no surface, so erasing cannot bring the
    // picture back from it.
    const KivImageObject other({.destination = image.rect}, nullptr);
    const EventCapture capture(nullptr);
    trace::RegisterProvider();
    // The second round shows that a failed repaint neither revives the picture nor disturbs the
    // background.
    for (int repaint = 0; repaint < 2; ++repaint) {
        EXPECT_EQ(window.Capture(), Backdrop());
        EXPECT_TRUE(FAILED(display->DisplayVideo(nullptr, &image.rect, false, true, 0)));
        EXPECT_TRUE(display->EraseClickEffect(&other));
    }
    trace::UnregisterProvider();
    EXPECT_EQ(window.Capture(), Backdrop());
    for (const uint64_t hr : Numbers(capture.Events(101), "hr"))
        EXPECT_TRUE(FAILED(static_cast<HRESULT>(hr))) << hr;
    EXPECT_EQ(capture.Events(101).size(), 2U);
}

TEST_P(Pictures, ShowAPressUntilItIsErased)
{
    Start();
    for (const bool scaled : {false, true}) {
        SCOPED_TRACE(scaled);
        EncryptedPicture image(Sample());
        image.request.scaleToFit = scaled;
        ASSERT_EQ(Show(image.request), S_OK);
        // The object takes the surface over and `target` is left empty. Erasing gets the picture
        // through the object, together with the rectangle it was scaled to, if there is one.
        const KivImageObject object(
            {.destination = image.rect, .scaledTo = scaled ? std::optional(kClient) : std::nullopt}, std::move(target));
        const Picture plain = scaled ? Sample().Scaled(kWindowWidth, kWindowHeight) : Centred(Sample());

        // Both rectangles lie within the centred picture, which covers (48, 35) to (102, 65), so
        // the press falls on the image whether it is scaled or not.
        for (const Rect& pressed : {Rect{50, 40, 70, 55}, Rect{80, 38, 95, 60}}) {
            // The two click calls answer false when they succeed and true when they fail, as the
            // null rectangle at the end of this test shows.
            EXPECT_FALSE(display->DrawClickEffect(window.Handle(), &pressed, kFrameColor, 0, 1, 1));
            Picture shown = window.Capture();
            if (On11()) {
                // The button's colour in the request is 0xFF00CC, and each channel taken from 0xFF
                // gives 0x00FF33. It is laid on at 128 / 255, about one half.
                const Picture inverseOfButton = Picture::Filled(pressed.Width(), pressed.Height(), 0x00FF33);
                EXPECT_EQ(DistanceFromBlend(Crop(shown, pressed), inverseOfButton, Crop(plain, pressed), 128 / 255.0),
                          0);
                // Putting the plain pixels back over the pressed area must give the plain picture,
                // so nothing outside it has changed. This alters `shown` and therefore comes after
                // the blend was measured.
                EXPECT_EQ(shown.Paste(Crop(plain, pressed), pressed.left, pressed.top), plain);
            } else {
                EXPECT_EQ(shown, Framed(plain, pressed));
                // Erasing starts again from the window's background, whatever the back buffer held since.
                EXPECT_EQ(display->RefreshBackground(nullptr, kFrameColor, false, KivLumo::kRefreshDirect3D), S_OK);
            }
            EXPECT_FALSE(display->EraseClickEffect(&object));
            EXPECT_EQ(window.Capture(), plain);
        }
    }
    EXPECT_TRUE(display->DrawClickEffect(window.Handle(), nullptr, kFrameColor, 0, 1, 1));
}

TEST_P(Pictures, OfThePadAreComposedFromItsOwnElementsAlone)
{
    Start();
    // All five pads go through one session, so an element of an earlier pad would show if it were
    // composed again. Button 2 is missing from the second pad and back in the third, which lacks
    // button 5. The last two have a strip without a width, and a width without a strip.
    for (const Pad& pad :
         {Pad{}, Pad{.hasStrip = false, .skipped = 2}, Pad{.skipped = 5},
          Pad{.size = KivImgButton{0, Pad::kStripSize.height, 0}}, Pad{.hasStrip = false, .size = Pad::kStripSize}}) {
        ASSERT_EQ(ShowPad(pad), S_OK);
        EXPECT_EQ(window.Capture(), PictureOf(pad));
        for (const bool scaled : {false, true}) {
            const Rect button = Pad::RectOf(3);
            window.Fill(TestWindow::kBlank);
            // With a pad on show, neither the rectangle nor the scaling may change anything: the
            // whole pad comes back each time.
            EXPECT_EQ(display->DisplayVideo(nullptr, &button, scaled, true, 0), S_OK);
            EXPECT_EQ(window.Capture(), PictureOf(pad));
        }
    }
    // An image after the pad must replace it entirely; `Show` switches the independent buttons off
    // again for this.
    ASSERT_EQ(Show(EncryptedPicture(Sample()).request), S_OK);
    EXPECT_EQ(window.Capture(), Centred(Sample()));
}

TEST_P(Pictures, OfThePadShowAPressOnThatButtonAlone)
{
    Start();
    ASSERT_EQ(ShowPad(), S_OK);
    const Picture plain = PictureOf({});
    for (int button = 0; button < KIV_PAD_BUTTONS; ++button) {
        SCOPED_TRACE(button);
        const Rect rect = Pad::RectOf(button);
        EXPECT_FALSE(display->DrawClickEffect(window.Handle(), &rect, kFrameColor, 0, 1, 1));
        Picture shown = window.Capture();
        if (On11()) {
            // The pressed face is laid over the bare background at 0.4, so each channel becomes
            // 0.4 of the face and 0.6 of the background. The pad's normal face at that place must
            // not shine through.
            EXPECT_EQ(DistanceFromBlend(Crop(shown, rect), Pad::FaceOf(button), Crop(Backdrop(), rect), 0.4), 0);
            // With the full face pasted back the pad is whole again, so no other button was
            // dimmed.
            EXPECT_EQ(shown.Paste(Pad::FaceOf(button), rect.left, rect.top), plain);
        } else {
            EXPECT_EQ(shown, Framed(plain, rect));
        }
        // The pad needs no image object to be restored; the display composes it from what it
        // holds.
        EXPECT_FALSE(display->EraseClickEffect(nullptr));
        EXPECT_EQ(window.Capture(), plain);
    }
    // A press where no button begins dims nothing on Direct3D 11, not even what lies under the buttons: a corner one
    // pixel right of a button's, or one pixel below it.
    if (On11()) {
        // Button 0 begins at (5, 30), so the two presses begin at (6, 30) and (5, 31). Both lie
        // inside the button, yet only a press that begins at its very corner counts as one on it.
        const Rect corner = Pad::RectOf(0);
        for (const Rect& between :
             {Rect::At(corner.left + 1, corner.top, 5, 5), Rect::At(corner.left, corner.top + 1, 5, 5)}) {
            EXPECT_FALSE(display->DrawClickEffect(window.Handle(), &between, kFrameColor, 0, 1, 1));
            EXPECT_EQ(window.Capture(), plain);
        }

        // Of two buttons at one place the press goes to the first, which the later one covers: nothing changes.
        const Pad stacked = {.onThree = 8};
        ASSERT_EQ(ShowPad(stacked), S_OK);
        // Buttons 3 and 8 both begin at (89, 30) here.
        const Rect three = Pad::RectOf(3);
        EXPECT_FALSE(display->DrawClickEffect(window.Handle(), &three, kFrameColor, 0, 1, 1));
        EXPECT_EQ(window.Capture(), PictureOf(stacked));
    }
}

TEST_P(Pictures, OfAnEarlierPadDoNotStandInForOneThatFailed)
{
    Start();
    ASSERT_EQ(ShowPad(), S_OK);
    // The first four mappings succeed and the fifth fails. `ShowPad` goes on with the remaining
    // elements and still asks for the composition, so the display itself has to refuse a pad that
    // is incomplete.
    driver::FailCall(On11() ? "Map" : "LockRect", E_ABORT, 5);
    EXPECT_EQ(ShowPad(), E_ABORT);
    EXPECT_TRUE(FAILED(display->GetLastHResult()));
    // The earlier pad must be gone from the window, not merely be left without a repaint.
    EXPECT_EQ(window.Capture(), Backdrop());
    EXPECT_TRUE(FAILED(display->DisplayVideo(nullptr, &kClient, false, true, 0)));
    EXPECT_TRUE(display->EraseClickEffect(nullptr));
    EXPECT_EQ(window.Capture(), Backdrop());
}

// This suite runs with 11 alone, so its tests need not ask which path they are on.
ON_DIRECT3D11(Pad11);

TEST_P(Pad11, LeavesOutTheRestOfAPassFromAButtonThatTheProcessorWillNotTake)
{
    // The input views are asked for in this order: the first pass's bottom, the strip, buttons 0 to 4, the second
    // pass's bottom, buttons 5 to 9.
    const struct {
        const char* name;
        unsigned failingView;
        int firstLeftOut;
        int lastLeftOut;
    } cases[] = {
        {"button 0", 3, 0, 4}, {"button 2", 5, 2, 4},  {"button 4", 7, 4, 4},
        {"button 5", 9, 5, 9}, {"button 7", 11, 7, 9},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture expected = Backdrop().Paste(Pad::Strip(), 0, 0);
        for (int button = 0; button < KIV_PAD_BUTTONS; ++button) {
            if (button < c.firstLeftOut || button > c.lastLeftOut)
                expected.Paste(Pad::FaceOf(button), Pad::RectOf(button).left, Pad::RectOf(button).top);
        }
        driver::FailCall("CreateVideoProcessorInputView", E_FAIL, c.failingView);
        // A button that gets no view does not fail the pad; only the failed call on record tells
        // that something was left out.
        EXPECT_EQ(ShowPad(), S_OK);
        EXPECT_EQ(driver::FailedCalls().size(), 1U);
        EXPECT_EQ(window.Capture(), expected);

        // A press on a button that is shown dims it in the pad as composed; its release restores that pad.
        const int shown = c.firstLeftOut == 0 ? 9 : 0;
        const Rect rect = Pad::RectOf(shown);
        EXPECT_FALSE(display->DrawClickEffect(window.Handle(), &rect, kFrameColor, 0, 1, 1));
        EXPECT_NE(window.Capture(), expected);
        EXPECT_FALSE(display->EraseClickEffect(nullptr));
        EXPECT_EQ(window.Capture(), expected);
        // Clears the record of failed calls, so that the next case can again expect exactly one.
        driver::Reset();
    }
}

TEST_P(Pad11, AsksForTheViewsOfBothPassesBeforeItsTargets)
{
    const auto views = [] {
        std::vector<std::string> names;
        for (const std::string& call : driver::Calls()) {
            // Keeps the calls that create the processor's views and cuts the interface name off in
            // front of the colons.
            if (call.find("View") != call.npos && call.find("VideoProcessor") != call.npos)
                names.push_back(call.substr(call.find("::") + 2));
        }
        return names;
    };
    // One bottom for each of the two passes, the strip and the ten buttons make 13 input views,
    // followed by one output view for each pass.
    std::vector<std::string> expected(1 + 1 + KIV_PAD_BUTTONS + 1, "CreateVideoProcessorInputView");
    expected.insert(expected.end(), 2, "CreateVideoProcessorOutputView");
    Start();
    driver::ClearCalls();
    ASSERT_EQ(ShowPad(), S_OK);
    EXPECT_EQ(views(), expected);

    // Without the second pass's bottom there is no pad, and nothing more is asked for.
    driver::FailCall("CreateVideoProcessorInputView", E_ABORT, 8);
    driver::ClearCalls();
    EXPECT_EQ(ShowPad(), E_ABORT);
    // The failed call is in the list as well: the bottom, the strip, five buttons and the second
    // bottom make eight.
    EXPECT_EQ(views(), std::vector(expected.begin(), expected.begin() + 8));
    EXPECT_EQ(window.Capture(), Backdrop());
}

TEST_P(Pad11, ShowsNoButtonDimmedAfterAPressThatCouldNotBeDrawn)
{
    Start();
    ASSERT_EQ(ShowPad(), S_OK);
    const Picture pad = window.Capture();
    // Button 2 is in the first pass, button 7 in the second.
    for (int button : {2, 7}) {
        SCOPED_TRACE(button);
        const Rect rect = Pad::RectOf(button);
        // Each pass is one blit, so the first or the second is made to fail, whichever draws the
        // pressed button.
        driver::FailCall("VideoProcessorBlt", E_FAIL, button < 5 ? 1 : 2);
        EXPECT_TRUE(display->DrawClickEffect(window.Handle(), &rect, kFrameColor, 0, 1, 1));
        // The release succeeds although the press did not, and it must bring back the pad without
        // any trace of the dimming.
        EXPECT_FALSE(display->EraseClickEffect(nullptr));
        EXPECT_EQ(window.Capture(), pad);
    }
}

TEST_P(Pictures, FailWhenNoVideoProcessorCanDrawThem)
{
    Start({.processor_takes_rgb = false});
    EXPECT_EQ(ShowPad(), E_FAIL);
    EXPECT_EQ(window.Capture(), Backdrop());
    if (On11()) {
        // Direct3D 11 needs the processor for a single image too. On Direct3D 9Ex the pad alone is
        // tried here, and once more on a machine that has no processor at all.
        EXPECT_EQ(Show(EncryptedPicture(Sample()).request), E_FAIL);
    } else {
        Start({.has_processor = false});
        EXPECT_EQ(ShowPad(), E_FAIL);
    }
    EXPECT_EQ(window.Capture(), Backdrop());
}

TEST_P(Pictures, GiveWayToTheBackgroundOfTheKindAskedFor)
{
    constexpr Rect kCorner = {0, 0, 10, 20};
    const Picture filled = Picture::Filled(kWindowWidth, kWindowHeight, SwapRedAndBlue(kFrameColor));
    const struct {
        const char* name;
        bool gdi;
        int32_t type;
        // Direct3D 11 fills the whole window whatever the rectangle says, Direct3D 9Ex the
        // rectangle alone. GDI fills the window on both paths.
        Picture expected;
    } cases[] = {
        {"Direct3D", false, 2, On11() ? filled : Backdrop().Paste(Crop(filled, kCorner), 0, 0)},
        {"GDI", true, 3, filled},
        {"GDI by its type alone", false, 3, filled},
        {"contradictory", true, 2, Backdrop()},
        {"unknown", false, 1, Backdrop()},
        {"unknown, above GDI", false, 4, Backdrop()},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case begins with the plain background, so a refresh that draws nothing leaves
        // `Backdrop()` behind. Such a refresh still answers S_OK.
        window.Fill(SwapRedAndBlue(kBackground));
        const EventCapture capture(nullptr);
        trace::RegisterProvider();
        EXPECT_EQ(display->RefreshBackground(&kCorner, kFrameColor, c.gdi, c.type), S_OK);
        trace::UnregisterProvider();
        EXPECT_EQ(window.Capture(), c.expected);

        // The colour as it was given, and on Direct3D 9Ex the fill of the rectangle in the driver's form of it.
        EXPECT_EQ(Numbers(capture.Events(94), "color"), std::vector<uint64_t>{kFrameColor});
        const std::vector<CapturedEvent> fills = capture.Events(91);
        // Only a refresh that really goes through Direct3D 9Ex writes a fill; the GDI kinds and
        // the unknown ones write none.
        ASSERT_EQ(fills.size(), !On11() && !c.gdi && c.type == 2 ? 1U : 0U);
        for (const CapturedEvent& fill : fills) {
            // The driver's form has an opaque alpha on top and then red, green and blue, unlike
            // the COLORREF 0x2211EE of the event before.
            EXPECT_EQ(fill["color"].number, 0xFFEE1122U);
            EXPECT_EQ((std::vector{fill["pRect_left"].number, fill["pRect_top"].number, fill["pRect_right"].number,
                                   fill["pRect_bottom"].number}),
                      (std::vector<uint64_t>{0, 0, 10, 20}));
        }
    }

    // A call that fails on the way is written down under the operation that made it.
    std::vector<std::pair<const char*, const char*>> failures = {
        {"IDXGISwapChain::Present", "KivLumoDX11::RefreshBackground:Present:"}};
    if (!On11())
        failures = {{"PresentEx", "KivLumoDX9::RefreshBackground:PresentEx:"},
                    {"ColorFill", "KivLumoDX9::FillColor:ColorFill:"}};
    for (const auto& [call, line] : failures) {
        SCOPED_TRACE(call);
        driver::FailCall(call, E_ABORT);
        const EventCapture capture(nullptr);
        trace::RegisterProvider();
        EXPECT_EQ(display->RefreshBackground(nullptr, kFrameColor, false, 2), E_ABORT);
        trace::UnregisterProvider();
        // The line names the operation first and then the call that failed in it. The fill is made
        // in a function of its own, so its line does not name the refresh.
        EXPECT_NE(Joined(capture.Lines()).find(line), std::string::npos) << Joined(capture.Lines());
        driver::ClearTrouble();
        // Without a rectangle, an event that says so stands in for the Enter event.
        std::vector<std::string> nulls;
        for (const CapturedEvent& event : capture.Events(186)) {
            if (event.function.ends_with("RefreshBackground"))
                nulls.push_back(event["Error"].text);
        }
        EXPECT_EQ(nulls, std::vector<std::string>{On11() ? "Null pointer passed." : "Pointer Passed Is NULL"});
    }
}

TEST_P(Pictures, AreToppedByTheBrandingStripWhereThereIsRoom)
{
    // The right and bottom edges are exclusive, which makes the strip 148 by 22 pixels.
    constexpr Rect kStrip = {1, 1, kWindowWidth - 1, 23};
    Start({}, true);
    EXPECT_EQ(window.Capture(), Backdrop()) << "the strip tops images, not the first background";
    {
        const Redirection texts(nullptr, "DrawTextExW", RecordText);
        // The recorder forwards through this pointer, so it has to be set before the picture is
        // shown.
        g_drawTextExW = texts.Original<decltype(DrawTextExW)>();
        g_drawnTexts.clear();
        ASSERT_EQ(Show(EncryptedPicture(Sample()).request), S_OK);
    }
    // The name, whole, centred in the strip, in the maker's face at weight 600 and its blue, after each present.
    ASSERT_EQ(g_drawnTexts.size(), On11() ? 2U : 1U);
    for (const DrawnText& text : g_drawnTexts) {
        EXPECT_EQ(text.text, L"Velor \u00AE Solvane");
        EXPECT_EQ(Rect::From(text.box), (Rect{1, 1, kWindowWidth - 2, 22}));
        EXPECT_EQ(text.format, UINT{DT_CENTER | DT_VCENTER});
        EXPECT_EQ(text.color, 0xC17C12U);
        EXPECT_EQ(text.weight, 600);
        EXPECT_EQ(text.face, L"Velor Sans");
    }
    Picture shown = window.Capture();
    const std::vector<uint32_t> strip = Crop(shown, kStrip).pixels;
    EXPECT_EQ(strip.front(), 0xFFFFFFU);
    EXPECT_EQ(strip.back(), 0xFFFFFFU);
    // The COLORREF 0xC17C12 is 0x127CC1 as a pixel. Smoothed edges of the letters have other
    // colours, so only a modest number of exact matches is asked for.
    EXPECT_GT(std::count(strip.begin(), strip.end(), 0x127CC1), 20) << "pixels of text";
    // `PaintedStrip` paints over the window, but `shown` was captured before and is not affected.
    EXPECT_EQ(Crop(shown, kStrip), Crop(PaintedStrip(window, kWindowWidth), kStrip));
    // With the background pasted over the strip only the centred image remains, so the strip
    // touched nothing else. The two do not overlap: the strip ends at y = 23, and the image begins
    // at y = 35.
    EXPECT_EQ(shown.Paste(Crop(Backdrop(), kStrip), kStrip.left, kStrip.top), Centred(Sample()));

    // On Direct3D 9Ex a picture that cannot be drawn still gets its strip.
    if (!On11()) {
        const Rect rect = Rect::At(0, 0, Sample().width, Sample().height);
        window.Fill(TestWindow::kBlank);
        driver::FailCall("StretchRect", E_ABORT);
        EXPECT_EQ(display->DisplayVideo(target.get(), &rect, false, true, 0), E_ABORT);
        EXPECT_EQ(window.Capture().At(1, 1), 0xFFFFFFU);
        // A point below the strip keeps the blank colour, so nothing but the strip was drawn.
        EXPECT_EQ(window.Capture().At(1, 30), TestWindow::kBlank);
        driver::ClearTrouble();
    }
    // On Direct3D 11 a present that fails shows nothing, not even the strip.
    if (On11()) {
        window.Fill(TestWindow::kBlank);
        driver::FailCall("Present");
        EXPECT_TRUE(FAILED(display->DisplayVideo(nullptr, &kClient, false, true, 0)));
        EXPECT_EQ(window.Capture(), Picture::Filled(kWindowWidth, kWindowHeight, TestWindow::kBlank));
        driver::ClearTrouble();
    }

    // The strip needs a client area more than 24 pixels high. The scaled black picture covers the
    // whole window, so the pixel at (1, 1) is black without the strip and white with it.
    for (const int height : {24, 25}) {
        window.Resize(kWindowWidth, height);
        Start({}, true);
        EncryptedPicture black(Picture::Filled(8, 8, 0));
        black.request.scaleToFit = true;
        ASSERT_EQ(Show(black.request), S_OK);
        EXPECT_EQ(window.Capture().At(1, 1), height == 24 ? 0 : 0xFFFFFFU);
    }
}

TEST_P(Pictures, TraceAPressAndItsReleaseAsTheirPathDoes)
{
    using Events = std::vector<std::string>;
    using Presents = std::vector<std::vector<uint64_t>>;
    const Events both = {"Draw Enter", "Draw Exit", "Erase Enter", "Erase Exit"};
    const Rect button = Pad::RectOf(3);
    const struct {
        const char* name;
        bool pad;
        bool scaled;
        const Rect* rect;
        Events on11;
        Events on9;
        /// Direct3D 9Ex erases by presenting again: {bDrawBackground, bScaleImageToFitWindow} of that present.
        Presents erasedOn9;
        /// The text of the Error field of the press's Enter event, where it has one.
        const char* error = nullptr;
        /// How many streams Direct3D 11 composes for the press and for its release.
        std::vector<uint64_t> streams = {};
    } cases[] = {
        {"on an image", false, false, &button, both, both, {{1, 0}}, nullptr, {2, 1}},
        {"on a scaled image", false, true, &button, both, both, {{1, 1}}, nullptr, {2, 1}},
        // Direct3D 11 leaves the press on the pad without its Enter event; Direct3D 9Ex presents the pad as it stands.
        {"on the pad", true, false, &button, {"Draw Exit", "Erase Enter", "Erase Exit"}, both, {{0, 0}}},
        {"nowhere",
         false,
         false,
         nullptr,
         {"Erase Enter", "Erase Exit"},
         both,
         {{1, 0}},
         "Pointer Passed Is NULL",
         {1}},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncryptedPicture image(Sample());
        image.request.scaleToFit = c.scaled;
        ASSERT_EQ(c.pad ? ShowPad() : Show(image.request), S_OK);
        const KivImageObject object(
            {.destination = image.rect, .scaledTo = c.scaled ? std::optional(kClient) : std::nullopt},
            std::move(target));
        const EventCapture capture(nullptr);
        trace::RegisterProvider();
        // The results are not looked at here; what counts is the events that the two calls leave.
        display->DrawClickEffect(window.Handle(), c.rect, kFrameColor, kFrameBackground, 1.5F, 2.5F);
        display->EraseClickEffect(&object);
        trace::UnregisterProvider();

        Events found;
        Presents erased;
        const std::string name = On11() ? "KivLumoDX11::" : "KivLumoDX9::";
        for (const CapturedEvent& event : capture.Events()) {
            for (const char* effect : {"Draw", "Erase"}) {
                if (event.function == name + effect + "ClickEffect")
                    found.push_back(std::string(effect) + " " + event.state);
            }
            // Event 95 marks a present. It is counted only while the erasing has been entered and
            // not yet left, so the present that belongs to the press is passed over.
            if (event.id == 95 && !found.empty() && found.back() == "Erase Enter")
                erased.push_back({event["bDrawBackground"].number, event["bScaleImageToFitWindow"].number});
            if (event.function == name + "DrawClickEffect" && event.state == "Enter") {
                if (c.error) {
                    EXPECT_EQ(event["Error"].text, c.error);
                } else {
                    EXPECT_EQ(event["pRect_left"].number, uint32_t(button.left));
                    EXPECT_EQ(event["color"].number, kFrameColor);
                    EXPECT_EQ(event["bgColor"].number, kFrameBackground);
                    EXPECT_EQ(event["scaleFactorX"].number, Bits(1.5F));
                    EXPECT_EQ(event["scaleFactorY"].number, Bits(2.5F));
                }
            }
        }
        EXPECT_EQ(found, On11() ? c.on11 : c.on9);
        EXPECT_EQ(erased, On11() ? Presents{} : c.erasedOn9);
        // In each case the press and its release together write this event exactly once, and with
        // success.
        EXPECT_EQ(Numbers(capture.Events(101), "hr"), std::vector<uint64_t>{S_OK});
        std::vector<uint64_t> streams;
        for (const CapturedEvent& event : capture.Events(103))
            streams.push_back(event["uiStreamCount"].number);
        EXPECT_EQ(streams, On11() ? c.streams : std::vector<uint64_t>{});
    }
}

TEST_P(Pictures, TraceTheirWayFromDecryptionToThePresent)
{
    const std::string name = On11() ? "KivLumoDX11::" : "KivLumoDX9::";
    // Lists the display's own events in order, without the class name. `DisplayVideo` and
    // `FillColor` are left out, because they are not steps of the decryption itself.
    const auto steps = [&](const EventCapture& capture) {
        std::vector<std::string> found;
        for (const CapturedEvent& event : capture.Events()) {
            const std::string function = event.function.substr(name.size());
            if (event.function.starts_with(name) && function != "DisplayVideo" && function != "FillColor")
                found.push_back(function + " " + event.state);
        }
        return found;
    };
    using Steps = std::vector<std::string>;
    const Steps stride = {"GetStride Enter", "GetStride Exit"};
    const auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    Start();
    EncryptedPicture image(Sample());
    image.rect = Rect::At(7, 9, image.rect.Width(), image.rect.Height());
    // The frame path has neither a window rectangle nor a button: Direct3D 11 decrypts and then composes nothing.
    for (const bool framePath : {false, true}) {
        SCOPED_TRACE(framePath);
        if (framePath) {
            image.request.windowRect = nullptr;
            image.request.button = nullptr;
        }
        const EventCapture capture(nullptr);
        trace::RegisterProvider();
        // The decryption of Direct3D 11 includes the composition and the present, so it is called
        // directly. On Direct3D 9Ex `Show` adds the separate present.
        const HRESULT hr = On11() ? display->DoDecryptionBlt(target, image.request) : Show(image.request);
        trace::UnregisterProvider();
        // On Direct3D 11 the frame path fails only once the composition has been entered. The
        // decryption still writes its events up to the Exit, as the list below shows.
        EXPECT_EQ(hr, On11() && framePath ? E_INVALIDARG : S_OK);

        const std::string enter = "DoDecryptionBlt Enter";
        if (On11()) {
            const Steps dimension = framePath ? Steps{} : Steps{"DoDecryptionBlt Display image dimension"};
            const Steps composition =
                framePath
                    ? Steps{"DoVideoProcessorBlt Enter"}
                    : Steps{"DoVideoProcessorBlt Enter", "DoVideoProcessorBlt KIV_MSG_DISPLAY_TEXTURE_INFO",
                            "VPBltAndDisplayImage Enter", "VPBltAndDisplayImage Exit", "DoVideoProcessorBlt Exit"};
            EXPECT_EQ(steps(capture), join({{enter},
                                            dimension,
                                            {"DoDecryptionBlt Display image info"},
                                            stride,
                                            {"DoDecryptionBlt Display system info DX11"},
                                            composition,
                                            {"DoDecryptionBlt Exit"}}));
        } else {
            EXPECT_EQ(steps(capture),
                      join({{enter, "DoDecryptionBlt Display image dimension", "DoDecryptionBlt Display image info"},
                            stride,
                            {"DoDecryptionBlt Dx dst pitch info", "DoDecryptionBlt Display system info DX9"},
                            stride,
                            {"DoDecryptionBlt src pitch info", "DoDecryptionBlt Exit"}}));
        }
        // The rows go to the driver at its pitch, the first multiple of 64 bytes that holds one.
        const CapturedEvent system = capture.Events(On11() ? 179 : 184).at(0);
        // A row of 216 bytes goes into 256, and 30 rows take 7680 bytes. The second size is that
        // of the packed source, 6480.
        EXPECT_EQ(system["SysMemSize"].number, 256U * 30);
        EXPECT_EQ(system["SceenSize"].number, image.bytes.size());
        if (On11() && !framePath) {
            // The highlight has the button's size, and one composition shows the image alone.
            const CapturedEvent highlight = capture.Events(180).at(0);
            EXPECT_EQ(std::tuple(highlight["Height"].number, highlight["Width"].number, highlight["Pitch"].number),
                      std::tuple(30U, 54U, 54U * 4));
            EXPECT_EQ(capture.Events(103).at(0)["uiStreamCount"].number, 1U);
        }
        if (!On11()) {
            // The target's pitch, then that of the source, whose rows lie packed; the alignments as the driver gave
            // them, 64 for the start and 16 for a block; and the rectangle that the picture is drawn from.
            EXPECT_EQ(Numbers(capture.Events(97), "Pitch"), (std::vector<uint64_t>{256, 216}));
            const CapturedEvent& pitch = capture.Events(183).at(0);
            EXPECT_EQ((std::vector{pitch["DxDstPitch"].number, pitch["PitchXHeight"].number}),
                      (std::vector<uint64_t>{256, 256 * 30}));
            const CapturedEvent& memory = capture.Events(184).at(0);
            EXPECT_EQ((std::vector{memory["SceenSize"].number, memory["BlockAlignmentStard"].number,
                                   memory["BlockAlignmentSize"].number}),
                      (std::vector<uint64_t>{image.bytes.size(), 64, 16}));
            const CapturedEvent& source = capture.Events(185).at(0);
            EXPECT_EQ((std::vector{source["SrcPitch"].number, source["SrcPitchXHeight"].number}),
                      (std::vector<uint64_t>{216, 216 * 30}));
            // The rectangle is passed on as the request gave it: 7 + 54 = 61 and 9 + 30 = 39.
            const CapturedEvent& stretched = capture.Events(181).at(0);
            EXPECT_EQ((std::vector{stretched["ImgLeft"].number, stretched["ImgTop"].number,
                                   stretched["ImgRight"].number, stretched["ImgBottom"].number}),
                      (std::vector<uint64_t>{7, 9, 61, 39}));
        }
        const std::vector<CapturedEvent> enters = capture.Events(98);
        // Each internal present of Direct3D 11 has no image rectangle, and says so.
        std::vector<CapturedEvent> nulls = capture.Events(186);
        // With these removed, the null events that remain come from the decryption and what it
        // calls, and only the frame path has any.
        std::erase_if(nulls, [](const CapturedEvent& event) { return event.function.ends_with("DisplayVideo"); });
        // An Enter event and a null event exclude each other: the frame path has no rectangle to
        // report and writes the null event in place of the other.
        EXPECT_EQ(enters.size(), framePath ? 0U : 1U);
        EXPECT_EQ(nulls.size(), framePath ? (On11() ? 2U : 1U) : 0U);
        if (framePath) {
            EXPECT_EQ(nulls.front()["Error"].text, On11() ? "Null pointer passed." : "Pointer Passed Is NULL");
        }
    }
}

TEST(ClickFrames, GrowWithTheMagnificationAndStopAtAPenThatCannotBeMade)
{
    // Short names keep the expected rows readable: the outer, middle and inner frame and the
    // untouched window.
    constexpr uint32_t o = 0x808080, m = SwapRedAndBlue(kFrameColor), i = 0xA0A0A0, _ = TestWindow::kBlank;
    // Pen width trunc((x + y) / 3 + 1), frames at 0, trunc(width / 3 + 1) and twice that inside the rectangle.
    const struct {
        float x, y;
        std::vector<uint32_t> acrossTheLeftEdge;
    } cases[] = {
        {-9, -9, {_, _, _, _, o, m, i, _, _, _, _, _, _, _}},
        {1, 1, {_, _, _, _, o, m, i, _, _, _, _, _, _, _}},
        {4, 4, {_, _, _, o, o, m, m, i, i, i, _, _, _, _}},
        {7, 8, {_, o, o, o, m, m, m, i, i, i, i, i, i, _}},
    };
    TestWindow window(60, 60);
    const Redirection backColors(nullptr, "SetBkColor", RecordBackColor);
    g_setBkColor = backColors.Original<decltype(SetBkColor)>();
    for (const auto& c : cases) {
        window.Fill(_);
        g_backColors.clear();
        EXPECT_TRUE(DrawClickFrames(window.Handle(), {10, 10, 50, 50}, kFrameColor, kFrameBackground, c.x, c.y));
        // The row at y = 30 is far from the corners and crosses only the left edge. It starts at x
        // = 6, so the edge at x = 10 is the fifth entry.
        EXPECT_EQ(window.Capture().Crop(6, 30, 14, 1).pixels, c.acrossTheLeftEdge) << c.x << ", " << c.y;
        EXPECT_EQ(g_backColors, std::vector<COLORREF>(3, kFrameBackground)) << "each pen's";
    }

    // What failed is named, and the frames drawn before it stay.
    const Redirection pens(nullptr, "CreatePen", CreatePenUnlessItIsTheOneToFail);
    g_createPen = pens.Original<decltype(CreatePen)>();
    const struct {
        unsigned pen;
        std::vector<uint32_t> acrossTheLeftEdge;
    } failures[] = {
        {1, {_, _, _, _, _, _, _}},
        {2, {_, _, _, _, o, _, _}},
        {3, {_, _, _, _, o, m, _}},
    };
    for (const auto& f : failures) {
        window.Fill(_);
        // The counter runs down to 0 within each round and is set again for the next.
        g_penToFail = f.pen;
        const EventCapture capture(nullptr);
        EXPECT_FALSE(DrawClickFrames(window.Handle(), {10, 10, 50, 50}, kFrameColor, kFrameBackground, 1, 1));
        // At width 1 the frames lie at x = 10, 11 and 12. When the second pen fails, only the
        // outer one at x = 10 is there.
        EXPECT_EQ(window.Capture().Crop(6, 30, 7, 1).pixels, f.acrossTheLeftEdge) << f.pen;
        const std::string expected = "KivLumoDX9::DrawClickEffect: CreatePen" + std::to_string(f.pen) + " failed";
        EXPECT_NE(Joined(capture.Lines()).find(expected), std::string::npos) << Joined(capture.Lines());
    }
    g_penToFail = 0;
    const EventCapture capture(nullptr);
    // GetDC takes a null window for the whole screen, so a null window must end as a failure
    // rather than in frames drawn there.
    EXPECT_FALSE(DrawClickFrames(nullptr, {10, 10, 50, 50}, kFrameColor, kFrameBackground, 1, 1));
    EXPECT_NE(Joined(capture.Lines()).find("KivLumoDX9::DrawClickEffect: GetDC failed"), std::string::npos);
}

TEST(VideoColor, IsStudioRangeYCbCr)
{
    // The colour bars of ITU-R BT.601.
    const struct {
        COLORREF color;
        int y, cb, cr;
    } bars[] = {
        {RGB(0, 0, 0), 16, 128, 128},  {RGB(255, 255, 255), 235, 128, 128}, {RGB(255, 0, 0), 81, 90, 240},
        {RGB(0, 255, 0), 145, 54, 34}, {RGB(0, 0, 255), 41, 240, 110},
    };
    for (const auto& bar : bars) {
        const DXVA2_AYUVSample16 sample = VideoColor(bar.color);
        // The samples have 16 bits, with the 8-bit value in the upper byte. The expected numbers
        // are rounded to integers, which alone can put them half a step off, so the tolerance is
        // slightly more than that. Red, for instance, has a luma of about 81.5 and is listed as
        // 81.
        EXPECT_NEAR(sample.Y / 256.0, bar.y, 0.6) << bar.color;
        EXPECT_NEAR(sample.Cb / 256.0, bar.cb, 0.6) << bar.color;
        EXPECT_NEAR(sample.Cr / 256.0, bar.cr, 0.6) << bar.color;
    }
}

} // namespace
} // namespace kiv::test
