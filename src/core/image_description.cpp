// Checking image descriptions. Every sum is 64 bits wide, which no combination of the fields can overflow.
#include "core/image_description.h"

#include "session/requests.h"

namespace kiv {
namespace {

// Refuses descriptions whose length, ids, type or measurements do not agree. Both overloads settle
// the length before they look at other fields, then test that the buttons with their borders fit
// into the image. The assertions hold the structures to the sizes that the length checks count on.
static_assert(sizeof(KivVersion) == 4 && sizeof(KivImagePosition) == 4 && sizeof(KivStdImage) == 50);
static_assert(sizeof(void*) != 4 ||
              (sizeof(KivProps) == 12 && sizeof(KivStdImageEx) == kExtendedFixedBytes && sizeof(KivEventRecord) == 20));

constexpr uint32_t kLongestDescription = 65000;
constexpr uint32_t kPadButtonWidthStep = 4;

struct Grid {
    uint64_t columns;
    uint64_t rows;
};
constexpr Grid kPinPadGrid{3, 4};
constexpr Grid kOneButton{1, 1};
constexpr Grid kNoButtons{0, 0};

// Borders count on both sides. With no logo, a frame border of 2, a button width of 40 and a
// button border of 1, three columns need 4 + 3 x (40 + 2) = 130, so an image 129 wide is refused.
template <class Description>
bool Fits(const Description& image, Grid grid, uint64_t logoWidth = 0, uint64_t logoHeight = 0)
{
    const uint64_t frame = 2 * uint64_t{image.FrameBorderWidth};
    const uint64_t border = 2 * uint64_t{image.ButtonBorderWidth};
    return image.ImageWidth >= logoWidth + frame + grid.columns * (image.ButtonWidth + border) &&
           image.ImageHeight >= logoHeight + frame + grid.rows * (image.ButtonHeight + border);
}

// `first` is 64 bits wide so that the last id cannot wrap round to a small one. `count` must be at
// least 1.
bool AreImageIds(uint64_t first, uint32_t count)
{
    return first >= KIV_FIRST_IMAGE_ID && first + count - 1 <= KIV_LAST_IMAGE_ID;
}

// With ButtonPositions, each button takes an id of its own, and the pad's frame one more if it has
// data.
uint32_t IdsTaken(const KivStdImageEx& image)
{
    if (!image.ButtonPositions)
        return 1;
    return KIV_PAD_BUTTONS + (image.PadFrameData ? 1 : 0);
}

} // namespace

KivResultType CheckDescription(const KivStdImage& image, uint32_t length)
{
    // The order matters: a length of 49 is refused by the first test, before DescriptionLength
    // reads fields that the caller's memory may not cover.
    if (length < sizeof(KivStdImage) || length != DescriptionLength(image))
        return KIV_E_INVALID_PARAMS;
    if (length > kLongestDescription)
        return KIV_E_LOGO_IMAGE_SIZE_MAX;
    if (!AreImageIds(image.AppParam, 1))
        return KIV_E_INVALID_IMAGE_ID;

    // A captcha keeps the empty grid, so only its logo and frame border need room.
    Grid grid = kNoButtons;
    if (image.KivImageType == KIV_IMAGE_PINPAD)
        grid = kPinPadGrid;
    else if (image.KivImageType == KIV_IMAGE_OK_BOX)
        grid = kOneButton;
    else if (image.KivImageType != KIV_IMAGE_CAPTCHA)
        return KIV_E_INVALID_KIVSTDIMAGE_TYPE;
    return Fits(image, grid, image.LogoWidth, image.LogoHeight) ? KIV_S_SUCCESS : KIV_E_INVALID_INPUT;
}

KivResultType CheckDescription(const KivStdImageEx& image, uint32_t length, uint32_t imageType)
{
    // A length that matches is far below kLongestDescription, so there is no test for that here.
    if (length < kExtendedFixedBytes || length != DescriptionLength(image))
        return KIV_E_INVALID_PARAMS;
    if (!AreImageIds(image.AppParam, IdsTaken(image)))
        return KIV_E_INVALID_IMAGE_ID;
    if (imageType != KIV_IMAGE_PINPAD && imageType != KIV_IMAGE_CUSTOM)
        return KIV_E_INVALID_KIVSTDIMAGE_TYPE;
    // The full pad has to fit for custom images too. The width step counts only with
    // ButtonPositions: 40 passes, while 42 leaves a remainder of 2 and is refused.
    if (!Fits(image, kPinPadGrid) || (image.ButtonPositions && image.ButtonWidth % kPadButtonWidthStep != 0))
        return KIV_E_INVALID_INPUT;
    return KIV_S_SUCCESS;
}

} // namespace kiv
