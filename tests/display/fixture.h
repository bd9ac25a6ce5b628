// A display path of either kind on the simulated driver, with a window to read its pictures back from.
#pragma once

#include "display/kiv_lumo.h"
#include "driver/driver_control.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <optional>

namespace kiv::test {

inline constexpr int kWindowWidth = 150;
inline constexpr int kWindowHeight = 100;
inline constexpr Rect kClient = {0, 0, kWindowWidth, kWindowHeight};
inline constexpr COLORREF kBackground = RGB(0x40, 0x80, 0xFF);

inline constexpr driver::Key kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

/// The window with nothing but its background.
Picture Backdrop();
/// The same with `picture` in its middle; both sides of `picture` are even.
Picture Centred(const Picture& picture);

/// A picture encrypted under `kKey`, and a request to show it centred.
struct EncryptedPicture {
    explicit EncryptedPicture(const Picture& picture);
    EncryptedPicture(const EncryptedPicture&) = delete;

    std::array<uint8_t, 16> iv;
    std::vector<uint8_t> bytes;
    Rect rect;
    KivImgButton button;
    DecryptionRequest request;
};

/// Ten different buttons in two rows, below a strip.
struct Pad {
    static constexpr KivImgButton kButtonSize = {21, 14, 0};
    static constexpr KivImgButton kStripSize = {kWindowWidth, 20, 0};

    static Rect RectOf(int button) { return Rect::At(5 + 28 * (button % 5), 30 + 30 * (button / 5), 21, 14); }
    static Picture FaceOf(int button) { return Picture::Pattern(kButtonSize.width, kButtonSize.height, 10 + button); }
    static Picture Strip() { return Picture::Pattern(kStripSize.width, kStripSize.height, 30); }

    /// Whether the strip is decrypted, and the pad's size that the composition is given: by default the strip's when
    /// there is one, otherwise none. Only a pad of some width is drawn, and only when it was decrypted.
    bool hasStrip = true;
    std::optional<KivImgButton> size = std::nullopt;
    /// A button for which the applet had no picture.
    std::optional<int> skipped = std::nullopt;
    /// A button placed where button 3 is, over it.
    std::optional<int> onThree = std::nullopt;

    KivImgButton Size() const { return size.value_or(hasStrip ? kStripSize : KivImgButton{}); }
    Rect PlaceOf(int button) const { return RectOf(button == onThree ? 3 : button); }
};

/// The parameter is the version of Direct3D. Every test ends with no violation and no reference left.
class DisplayTest : public testing::TestWithParam<uint32_t> {
protected:
    DisplayTest();
    ~DisplayTest() override;

    bool On11() const { return GetParam() == 11; }

    /// Makes `display` anew on a machine with these settings, and gives the result of `InitGfx`.
    KivResultType Load(const driver::Settings& settings = {}, bool branding = false);
    void Unload();
    KivResultType Establish();
    /// Loads, establishes and sets `kKey`; throws when one of them fails.
    void Start(const driver::Settings& settings = {}, bool branding = false);

    /// Decrypts into `target` and does what else the path needs to show the picture.
    HRESULT Show(const DecryptionRequest& request);
    /// Decrypts every element, whatever became of the others, and composes. Gives the first failure.
    HRESULT ShowPad(const Pad& pad = {});
    Picture PictureOf(const Pad& pad) const;

    TestWindow window{kWindowWidth, kWindowHeight, TestWindow::Frame::Border};
    std::shared_ptr<KivLumo> display;
    RenderTarget target;
    KivCaps caps;
    uint32_t handle = 0;
};

} // namespace kiv::test

/// Declares a suite whose tests run on both paths.
#define ON_BOTH_PATHS(Suite)                                                                                           \
    class Suite : public DisplayTest {};                                                                               \
    INSTANTIATE_TEST_SUITE_P(Direct3D, Suite, testing::Values(11U, 9U), testing::PrintToStringParamName())

/// Declares a suite for what only the Direct3D 11 path does.
#define ON_DIRECT3D11(Suite)                                                                                           \
    class Suite : public DisplayTest {};                                                                               \
    INSTANTIATE_TEST_SUITE_P(Direct3D, Suite, testing::Values(11U), testing::PrintToStringParamName())
