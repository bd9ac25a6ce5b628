// Showing the independent-button PIN pad: ten pictures and an optional frame strip, all under one stream key.
#include "core/kes_kiv.h"

#include "display/pad.h"
#include "image/layout.h"

#include <algorithm>

namespace kiv {

/// What has been fetched so far. A piece for which the applet had no picture has no buffer.
struct KesKiv::Pad {
    WindowResponse lastResponse; ///< of the last button: it has the pad's key and the buttons' keys
    std::array<EncryptedImage, KIV_PAD_BUTTONS> buttons;
    EncryptedImage frame;
};

namespace {

// The width follows the image while the height is fixed, and the strip uses the buttons' colour.
KivImgButton FrameStrip(const KivStdImageEx& description)
{
    return {description.ImageWidth, kPadFrameHeight, description.ButtonColor};
}

/// Every button of `KivButtonPositions` must lie wholly inside the client area.
KivResultType CheckMinImageSizeTable(Rect client, uint32_t buttonHeight, uint32_t buttonWidth)
{
    // A button may touch the edge: a corner at 250 with a width of 50 fits a client width of 300,
    // and a corner at 251 does not.
    const auto inside = [&](KivImagePosition corner) {
        return corner.ImagePositionX + buttonWidth <= client.Width() &&
               corner.ImagePositionY + buttonHeight <= client.Height();
    };
    return std::all_of(KivButtonPositions.begin(), KivButtonPositions.end(), inside) ? KIV_S_SUCCESS
                                                                                     : KIV_E_IMAGE_WINDOW_BOUNDS;
}

} // namespace

// All pieces are fetched before the layout is adopted, so a failed fetch leaves the previous
// positions and key rectangles in force. Adoption has to precede composing, which needs the key
// handed over and the new positions.
KivResultType KesKiv::DisplayPad(const ExtendedImage& image, const Rect& client)
{
    Pad pad;
    for (uint32_t index = 0; index < KIV_PAD_BUTTONS; ++index) {
        if (const KivResultType status = FetchPadButton(image, client, index, pad))
            return status;
    }
    if (image.description.PadFrameData) {
        if (const KivResultType status = FetchPadFrame(image, pad))
            return status;
    }
    if (const KivResultType status = AdoptPadLayout(image, client, pad.lastResponse))
        return status;
    return ComposePad(image, client, pad);
}

KivResultType KesKiv::FetchPadButton(const ExtendedImage& image, const Rect& client, uint32_t index, Pad& pad)
{
    // Ids run on from AppParam: with AppParam 100 the ten buttons take 100 to 109, and
    // FetchPadFrame checks 110 for the frame.
    const uint32_t id = image.description.AppParam + index;
    // The id is checked before the request because KeepImage would replace an image that already
    // has it.
    if (GetKivImageObject(id))
        return KIV_E_IMAGE_ID_IN_USE;

    const KivResultType requested = RequestExtended(image, kFirstButtonContext + index, pad.lastResponse);
    // A size of zero with success means that the applet has no picture for this button. It then
    // gets no buffer and no image object, and ComposePad skips it.
    if (requested != KIV_S_SUCCESS || pad.lastResponse.imageSize == 0)
        return requested;

    // The position comes from the description, since KivButtonPositions still holds the previous
    // pad until AdoptPadLayout runs.
    const Rect destination = ButtonRect(image.description.ButtonPositions[index], image.Button());
    if (const KivResultType status = FetchIndependentPinpadButtonImageFromFw(destination, index, pad))
        return status;
    // The render target is empty because ComposePad draws all buttons together.
    return KeepAppletImage(DescribeExtended(image, id, destination, client), RenderTarget(),
                           std::span(pad.lastResponse.buttons).first(1));
}

KivResultType KesKiv::FetchIndependentPinpadButtonImageFromFw(const Rect& rect, uint32_t index, Pad& pad)
{
    const KivResultType status = FetchImage(pad.lastResponse, rect, /*alignment=*/1, pad.buttons[index]);
    // The source is marked only after a successful fetch; a later release uses it to decide
    // whether to cancel with the applet.
    if (status == KIV_S_SUCCESS)
        imageSource_ = ImageSource::Applet;
    return status;
}

KivResultType KesKiv::FetchPadFrame(const ExtendedImage& image, Pad& pad)
{
    if (GetKivImageObject(image.description.AppParam + KIV_PAD_BUTTONS))
        return KIV_E_IMAGE_ID_IN_USE;

    // The frame has its own response so that `pad.lastResponse` keeps the last button's keys,
    // which AdoptPadLayout still needs.
    WindowResponse response;
    const KivResultType status = RequestExtended(image, kPadFrameContext, response);
    if (status != KIV_S_SUCCESS || response.imageSize == 0)
        return status;
    // The strip starts at the top left corner and is fetched with the display path's block
    // alignment, whereas buttons use an alignment of 1.
    return FetchImage(response, ButtonRect({}, FrameStrip(image.description)), display_->GetBlockAlignmentSize(),
                      pad.frame);
}

// A pad that is refused here leaves the one on show as it was, and clickable.
KivResultType KesKiv::AdoptPadLayout(const ExtendedImage& image, const Rect& client, WindowResponse& lastResponse)
{
    const KivImgButton button = image.Button();
    // The bounds check reads the global table, so the new positions must be written before they
    // are checked. This copy allows them to be taken back if the check or the key handover fails.
    const auto previousPositions = KivButtonPositions;
    std::copy_n(image.description.ButtonPositions, KIV_PAD_BUTTONS, KivButtonPositions.begin());

    KivResultType status = CheckMinImageSizeTable(client, button.height, button.width);
    // The key is handed over only for a layout that fits, so a pad that is too large never reaches
    // the display path.
    if (status == KIV_S_SUCCESS)
        status = HandOverKey(lastResponse);
    if (status != KIV_S_SUCCESS) {
        KivButtonPositions = previousPositions;
        return status;
    }

    // Keys mean something only for the pad that they came with.
    WipeAndClear(recordedButtonKeys_);
    buttonRects_ = {};
    for (size_t index = 0; index < KIV_PAD_BUTTONS; ++index) {
        // The index is the position and the key is the meaning: if buttonKeys[0] is 7, the first
        // position's rectangle goes to buttonRects_[7]. A key outside the array is ignored, and
        // that button cannot be pressed. If a key occurs twice, the later position wins.
        if (const uint8_t key = lastResponse.buttonKeys[index]; key < buttonRects_.size())
            buttonRects_[key] = PadButtonRect(index, button);
    }
    SetIndependentButtonMode((image.flags & KIV_FLAG_INDEPENDENT_BUTTONS) != 0);
    return KIV_S_SUCCESS;
}

KivResultType KesKiv::ComposePad(const ExtendedImage& image, const Rect& client, const Pad& pad)
{
    bool shown = true;
    // A failure is remembered but does not stop the drawing, so the other pieces are still
    // attempted. Pieces without a buffer are passed over and do not count as failures.
    const auto decrypt = [&](const EncryptedImage& piece, KivImagePosition corner, KivImgButton size, int32_t element) {
        const Rect rect = ButtonRect(corner, size);
        const DecryptionRequest request = {piece.pixels, piece.iv.data(), &rect, image.IsScaled(), &client, &size};
        if (piece.buffer && FAILED(display_->DoDecryptionBltEx(request, element)))
            shown = false;
    };

    // Without a frame the strip has zero size, and the final step below receives it in that form.
    const KivImgButton strip = image.description.PadFrameData ? FrameStrip(image.description) : KivImgButton{};
    decrypt(pad.frame, {}, strip, KivLumo::kPadBackground);
    for (size_t index = 0; index < KIV_PAD_BUTTONS; ++index)
        decrypt(pad.buttons[index], KivButtonPositions[index], image.Button(), static_cast<int32_t>(index));

    if (FAILED(display_->DoVideoProcessorBltEx(&client, image.Button(), strip)))
        shown = false;
    return shown ? KIV_S_SUCCESS : KIV_E_CANNOT_DISPLAY_IMAGE;
}

// The input methods read the member and the display path keeps its own setting, so both must
// change together.
void KesKiv::SetIndependentButtonMode(bool on)
{
    independentButtonMode_ = on;
    display_->SetIndependentButtonMode(on);
}

} // namespace kiv
