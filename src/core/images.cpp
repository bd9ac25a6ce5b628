// The images on show, of whatever kind: keeping, repainting and releasing them.
#include "core/kes_kiv.h"

#include "image/layout.h"
#include "trace/trace.h"

namespace kiv {

using namespace trace;

// Keeps the images on show in images_, one for each id, and presents them again or takes them off
// the window. KeepImage files an image that has been drawn, RepaintImage presents kept ones from
// their render targets, and ReleaseImage cancels at the applet where that applies before it
// deletes. clickEffectImage_ points into the table without owning anything, so it has to be
// cleared before the image it points to is destroyed.
KivImageObject* KesKiv::GetKivImageObject(uint32_t imageId) const
{
    const auto found = images_.find(imageId);
    return found == images_.end() ? nullptr : found->second.get();
}

KivResultType KesKiv::KeepImage(const KivImageObject::Description& description, RenderTarget renderTarget,
                                std::span<const KivMetadataObject> elements)
{
    auto image = std::make_unique<KivImageObject>(description, std::move(renderTarget));
    // The elements are set before the table is touched, so running out of memory here leaves an
    // older image of the same id in place.
    if (!image->SetElements(elements))
        return KIV_E_MEMORY;

    std::unique_ptr<KivImageObject>& slot = images_[description.id];
    // This must come before the assignment below, which destroys the old image. For a new id the
    // slot is null, and a match then changes nothing.
    if (clickEffectImage_ == slot.get())
        clickEffectImage_ = nullptr;
    slot = std::move(image);
    return KIV_S_SUCCESS;
}

KivResultType KesKiv::ReleaseImageEx(uint32_t imageId, bool cancel, int32_t refreshBkType)
{
    const Scope scope(Fn::KesKiv_ReleaseImageEx, ev::ReleaseImageEnter, sessionHandle_, imageId);
    return scope.Exit(established_ ? ReleaseImage(imageId, cancel, refreshBkType) : KIV_E_INVALID_SESSION);
}

// `cancel` counts only for a single id. Releasing all images cancels each one that came from the
// applet regardless, and answers success whatever the applet says.
KivResultType KesKiv::ReleaseImage(uint32_t imageId, bool cancel, int32_t refreshBkType) noexcept
{
    const Scope scope(Fn::ReleaseImage, ev::CoreReleaseImageEnter, imageId, refreshBkType);
    const bool fromApplet = imageSource_ == ImageSource::Applet;

    if (imageId == KIV_ALL_IMAGES) {
        // Each deletion removes the entry, which would invalidate the iterator of an ordinary
        // loop, so the first entry is taken until none is left.
        while (!images_.empty()) {
            const uint32_t id = images_.begin()->first;
            if (fromApplet)
                firmware_->KivCancel(id);
            DeleteKivImageObject(id, refreshBkType);
        }
        return scope.Exit(KIV_S_SUCCESS);
    }

    if (!GetKivImageObject(imageId))
        return scope.Exit(KIV_E_INVALID_IMAGE_ID);
    // The image is deleted even if the applet fails to cancel it. The caller then gets the
    // applet's status, but the id is free again.
    const KivResultType status = fromApplet && cancel ? firmware_->KivCancel(imageId) : KIV_S_SUCCESS;
    DeleteKivImageObject(imageId, refreshBkType);
    return scope.Exit(status);
}

// `imageId` must be in the table, because an empty node has no mapped value to read. The extracted
// node owns the image until the method returns, so its area can still be worked out after it has
// left the table.
void KesKiv::DeleteKivImageObject(uint32_t imageId, int32_t refreshBkType) noexcept
{
    const auto entry = images_.extract(imageId);
    const KivImageObject& image = *entry.mapped();
    if (clickEffectImage_ == &image)
        clickEffectImage_ = nullptr;
    // The recorded keys belong to the pad on show, so they do not outlive a release in this mode.
    if (independentButtonMode_)
        WipeAndClear(recordedButtonKeys_);
    const std::optional<Rect> area = CoveredArea(image);
    display_->RefreshBackground(area ? &*area : nullptr, props_.WindowBackgroundColor, /*gdi=*/false, refreshBkType);
}

// None means the whole window. A surface is presented centred or stretched, not at its destination.
std::optional<Rect> KesKiv::CoveredArea(const KivImageObject& image) const
{
    if (!image.renderTarget())
        return image.destination();
    return image.scaled() ? std::nullopt : CentredRect("KesKiv::DeleteKivImageObject", image);
}

KivResultType KesKiv::RepaintImage(uint32_t imageId)
{
    const Scope scope(Fn::KesKiv_RepaintImage, ev::CoreRepaintImageEnter, imageId);
    if (!established_)
        return scope.Exit(KIV_E_INVALID_SESSION);

    const bool all = imageId == KIV_ALL_IMAGES;
    // With nothing on show the background is still redrawn, although the answer is
    // KIV_E_INVALID_IMAGE_ID.
    if (all && images_.empty())
        display_->RefreshBackground(nullptr, props_.WindowBackgroundColor, /*gdi=*/true, KivLumo::kRefreshGdi);
    if (all ? images_.empty() : !GetKivImageObject(imageId))
        return scope.Exit(KIV_E_INVALID_IMAGE_ID);
    const std::optional<Rect> client = ClientRect("KesKiv::RepaintImage");
    if (!client)
        return scope.Exit(KIV_E_WINAPI_FAILURE);

    KivResultType status = KIV_S_SUCCESS;
    if (all) {
        bool first = true;
        for (const auto& [id, image] : images_) {
            // Only the first image draws the background, since a later one would paint over those
            // already presented: three images get true, false, false. A failure is remembered, but
            // the remaining images are still presented.
            if (!Present(*image, *client, /*drawBackground=*/std::exchange(first, false))) {
                scope.Note(ev::RepaintAllFailed, Msg::DisplayVideoFailedForKivImage);
                status = KIV_E_CANNOT_DISPLAY_IMAGE;
            }
        }
    } else if (!Present(*GetKivImageObject(imageId), *client, /*drawBackground=*/true)) {
        scope.Note(ev::RepaintFailed, Msg::RepaintDisplayVideoFailed, imageId);
        status = KIV_E_CANNOT_DISPLAY_IMAGE;
    }

    // Presenting the image again covers the highlight of a pressed button, so it is drawn once
    // more on top.
    if (status == KIV_S_SUCCESS && clickEffectImage_)
        RedrawClickEffect(scope, *client);
    return scope.Exit(status);
}

bool KesKiv::Present(const KivImageObject& image, const Rect& client, bool drawBackground)
{
    const Rect centred = GetDestRectCentered(image.destination(), client);
    return SUCCEEDED(display_->DisplayVideo(image.renderTarget(), &centred, image.scaled(), drawBackground, 0));
}

// clickEffectImage_ must not be null here; RepaintImage tests it before the call.
void KesKiv::RedrawClickEffect(const Scope& scope, const Rect& client)
{
    const KivImageObject& image = *clickEffectImage_;
    const int32_t pressed = image.pressedElement();
    scope.Note(ev::RepaintClickEffect, Msg::DrawClickEffectInRepaint, &image, pressed);

    // The pad's highlight is part of its composition, and has just been presented with it.
    if (independentButtonMode_ || pressed < 0 || static_cast<size_t>(pressed) >= image.elementCount())
        return;
    // The element is placed relative to the same centred rectangle that Present uses, so the
    // highlight lands on the button as shown.
    DrawClickEffect(image,
                    image.ElementRect(static_cast<size_t>(pressed), GetDestRectCentered(image.destination(), client)));
}

void KesKiv::DrawClickEffect(const KivImageObject& image, const Rect& rect)
{
    display_->DrawClickEffect(window(), &rect, image.effect().color, image.effect().background, image.scaleFactorX(),
                              image.scaleFactorY());
}

} // namespace kiv
