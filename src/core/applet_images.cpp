// Showing an image that the applet renders as one picture: the standard images and the extended ones.
#include "core/kes_kiv.h"

#include "image/layout.h"
#include "session/description_trace.h"

namespace kiv {

using namespace trace;

namespace {

// Turns an application's image description into a picture in the session's window. Both display
// methods check the session, the id and the room, then ask the applet for the image; the
// WindowResponse brings its handle, size, key, IV and button rectangles. For an image in one
// piece, ShowWindowImage fetches the encrypted pixels, gives the key to the display, has it
// decrypt and draw them, and files the result under its id. The key has to be in place before the
// drawing, and an image is kept only after it was drawn.
uint16_t Stretch(uint16_t length, int32_t clientEdge, int32_t imageEdge)
{
    return static_cast<uint16_t>(ScaleLength(length, static_cast<float>(clientEdge) / static_cast<float>(imageEdge)));
}

} // namespace

KivResultType KesKiv::DisplayImage(const KivImagePosition* position, KivStdImage& image)
{
    const Scope scope(Fn::KesKiv_DisplayImage);
    const auto [x, y] = position ? *position : KivImagePosition{};
    if (position)
        EnterWithDescription(scope, ev::CoreDisplayImageEnter, std::tuple(uint16_t{x}, uint16_t{y}), image);
    else
        scope.EnterNull(kNullPointerPassed);

    if (!established_)
        return KIV_E_INVALID_SESSION;
    display_->SetImageType(image.KivImageType);
    // An id in use is refused, not replaced, so the application has to release the old image
    // first.
    if (GetKivImageObject(image.AppParam))
        return KIV_E_IMAGE_ID_IN_USE;
    Rect client;
    // Asking for room before the request means that the applet is not made to render an image that
    // cannot be shown.
    if (const KivResultType status = FindRoom("KesKiv::DisplayImage", image.ImageWidth, image.ImageHeight, client))
        return status;

    // The request sends the description itself, so the session handle has to be in it before the
    // call.
    image.Reserved1 = sessionHandle_;
    WindowResponse response;
    if (const KivResultType status = firmware_->SendKivStdWindowRequest(&image, response)) {
        scope.Note(ev::WindowRequestFailed, Msg::WindowRequestFailed);
        return status;
    }
    // A request can succeed and still bring no image. That is answered as bad input, since there
    // is nothing to fetch.
    const bool empty = response.imageSize == 0;
    scope.Note(ev::WindowRequestDone, empty ? Msg::WindowRequestImageSizeZero : Msg::WindowRequestSuccessful);
    if (empty)
        return KIV_E_INVALID_INPUT;

    const bool pinPad = image.KivImageType == KIV_IMAGE_PINPAD;
    // Without a position the destination is the image's own size at (0, 0), and a filled scaledTo
    // is what makes ShowWindowImage stretch it to the client area.
    const KivImageObject::Description description = {
        .id = image.AppParam,
        .type = image.KivImageType,
        .destination = Rect::At(x, y, image.ImageWidth, image.ImageHeight),
        .scaledTo = position ? std::nullopt : std::optional(client),
        .limits = config_,
        .effect = pinPad ? ClickEffect{ClickEffect::Mode::AppletImage, image.ButtonBorderColor, image.FrameColor}
                         : ClickEffect{},
    };
    // Only a PIN pad keeps the button rectangles of the response as elements; for the other types
    // the count is 0.
    return ShowWindowImage(response, description, client, {image.ButtonWidth, image.ButtonHeight, image.ButtonColor},
                           pinPad ? KIV_PAD_BUTTONS : 0);
}

KivResultType KesKiv::DisplayImageEx(uint32_t imageType, uint32_t flags, const KivStdImageEx& image, uint32_t length)
{
    EnterWithExtendedDescription(Scope(Fn::KesKiv_DisplayImageEx), sessionHandle_, imageType, image, length);
    if (!established_)
        return KIV_E_INVALID_SESSION;
    display_->SetImageType(static_cast<uint8_t>(imageType));
    if (GetKivImageObject(image.AppParam))
        return KIV_E_IMAGE_ID_IN_USE;
    Rect client;
    if (const KivResultType status = FindRoom("KesKiv::DisplayImageEx", image.ImageWidth, image.ImageHeight, client))
        return status;

    const ExtendedImage extended = {imageType, flags, image, length};
    // The presence of ButtonPositions makes the choice, not the image type: without them the whole
    // image comes from the applet as one window.
    return image.ButtonPositions ? DisplayPad(extended, client) : DisplayExtendedWindow(extended, client);
}

KivImageObject::Description KesKiv::DescribeExtended(const ExtendedImage& image, uint32_t id, const Rect& destination,
                                                     const Rect& client) const
{
    return {
        .id = id,
        .type = image.type,
        .flags = image.flags,
        .destination = destination,
        .scaledTo = image.IsScaled() ? std::optional(client) : std::nullopt,
        .limits = config_,
        .effect = {ClickEffect::Mode::AppletImage, image.description.ButtonBorderColor, image.description.FrameColor},
    };
}

KivResultType KesKiv::RequestExtended(const ExtendedImage& image, KivContextHandle piece, WindowResponse& response)
{
    return firmware_->SendKivStdWindowRequestEx(image.type, image.flags, &image.description, image.length, response,
                                                sessionHandle_, piece);
}

KivResultType KesKiv::DisplayExtendedWindow(const ExtendedImage& image, const Rect& client)
{
    WindowResponse response;
    const KivResultType status = RequestExtended(image, kWholeImageContext, response);
    // A success without an image is passed on as it is: nothing is drawn or kept, and the id stays
    // free.
    if (status != KIV_S_SUCCESS || response.imageSize == 0)
        return status;

    const Rect destination = Rect::At(0, 0, image.description.ImageWidth, image.description.ImageHeight);
    return ShowWindowImage(response, DescribeExtended(image, image.description.AppParam, destination, client), client,
                           image.Button(), KIV_PAD_BUTTONS);
}

// Does the part that standard and extended images share once the applet has answered.
// `elementCount` must not exceed the number of buttons in the response, because taking the first
// part of a span does not check it.
KivResultType KesKiv::ShowWindowImage(WindowResponse& response, const KivImageObject::Description& description,
                                      const Rect& client, KivImgButton button, size_t elementCount)
{
    const Rect& destination = description.destination;
    const bool scale = description.scaledTo.has_value();
    // A scaled image starts at (0, 0), so its right and bottom edges are its width and height. A
    // client 600 wide and an image 300 wide give a ratio of 2 for the button width. Only this size
    // is stretched; the element rectangles are kept in the image's own coordinates.
    if (scale) {
        button.width = Stretch(button.width, client.right, destination.right);
        button.height = Stretch(button.height, client.bottom, destination.bottom);
    }

    RenderTarget renderTarget;
    if (const KivResultType status =
            GetLocalKivImageFromFwAndDisplay(response, destination, renderTarget, scale, client, button))
        return status;
    return KeepAppletImage(description, std::move(renderTarget), std::span(response.buttons).first(elementCount));
}

KivResultType KesKiv::GetLocalKivImageFromFwAndDisplay(WindowResponse& response, const Rect& destination,
                                                       RenderTarget& renderTarget, bool scale, const Rect& client,
                                                       const KivImgButton& button)
{
    const Scope scope(Fn::KesKiv_GetLocalKivImageFromFwAndDisplay, ev::CoreFetchAndDisplayEnter, response.subCommand,
                      response.windowType, response.imageHandle, response.imageSize, destination, renderTarget.get(),
                      scale, client, button.width, button.height, button.color);

    EncryptedImage image;
    // The pixels come first, so that a failed fetch leaves the display's present key alone.
    if (const KivResultType status = FetchImage(response, destination, display_->GetBlockAlignmentSize(), image))
        return scope.Exit(status);
    if (const KivResultType status = HandOverKey(response))
        return scope.Exit(status);

    SetIndependentButtonMode(false);
    // ReleaseImage cancels images at the applet only while the source is Applet.
    imageSource_ = ImageSource::Applet;
    const HRESULT hr =
        display_->DoDecryptionBlt(renderTarget, {image.pixels, image.iv.data(), &destination, scale, &client, &button});
    return scope.Exit(FAILED(hr) ? KIV_E_CANNOT_DISPLAY_IMAGE : KIV_S_SUCCESS);
}

KivResultType KesKiv::FetchImage(const WindowResponse& response, const Rect& rect, uint32_t alignment,
                                 EncryptedImage& image)
{
    // The display reads a full picture at four bytes a pixel: 200 x 100 needs 200 x 4 x 100 =
    // 80000 bytes. A smaller image is refused before anything is allocated.
    if (response.imageSize < PictureBytes(rect.Width(), rect.Height()))
        return KIV_E_CANNOT_DISPLAY_IMAGE;

    // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap round to a small
    // buffer. The overhead is room that the firmware's response needs beyond the pixels.
    image.buffer = Buffer::Aligned(uint64_t{response.imageSize} + firmware_->GetResponseOverhead(), alignment);
    if (!image.buffer)
        return KIV_E_MEMORY;
    // `pixels` only points into `buffer`, so the EncryptedImage must live until the drawing is
    // done.
    image.pixels = image.buffer.span().first(response.imageSize);
    image.iv = response.iv;
    return firmware_->GetImageFromFw(response.imageHandle, response.imageSize, image.buffer.span());
}

KivResultType KesKiv::HandOverKey(WindowResponse& response)
{
    const HRESULT hr = display_->SetNewKey(response.streamKey);
    // Wiping comes before the check, so the key does not stay in the response after a failure
    // either. A response can therefore hand over its key only once.
    response.streamKey.Wipe();
    if (FAILED(hr))
        return KIV_E_FAILURE;
    imageShown_ = true;
    return KIV_S_SUCCESS;
}

// `buttons` must not hold more than KIV_PAD_BUTTONS entries, the size of the array they are
// converted into.
KivResultType KesKiv::KeepAppletImage(const KivImageObject::Description& description, RenderTarget renderTarget,
                                      std::span<const WindowResponse::Button> buttons)
{
    std::array<KivMetadataObject, KIV_PAD_BUTTONS> elements;
    std::transform(buttons.begin(), buttons.end(), elements.begin(), [](const WindowResponse::Button& button) {
        return KivMetadataObject{button.x, button.y, button.width, button.height};
    });
    return KeepImage(description, std::move(renderTarget), std::span(elements).first(buttons.size()));
}

} // namespace kiv
