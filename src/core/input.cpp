// Mouse input on the images, and its submission to the applet.
#include "core/kes_kiv.h"

#include "image/layout.h"
#include "trace/debug.h"
#include "trace/trace.h"

#include <algorithm>

namespace kiv {

using namespace trace;

namespace {

// GetImageElementsIds refuses a request that carries a bit outside this mask, so a new operation
// bit has to be added here before it can take effect.
constexpr uint32_t kElementIdOperations = KIV_ELEMENT_IDS_ERASE | KIV_ELEMENT_IDS_COPY | KIV_ELEMENT_IDS_COMPARE_HALVES;

// An empty rectangle holds no point. A client area that could not be read, or a key that no button
// was given, therefore counts as a miss without a check in the callers.
bool Holds(const std::optional<Rect>& rect, KivImagePosition point)
{
    return rect && rect->Holds(point.ImagePositionX, point.ImagePositionY);
}

// Two empty halves are equal. An odd count never matches, because the four-iterator std::equal
// also compares lengths: three ids split into one and two, while 5, 9, 5, 9 splits into two equal
// pairs.
bool HalvesAreEqual(std::span<const uint32_t> ids)
{
    const auto middle = ids.begin() + static_cast<ptrdiff_t>(ids.size() / 2);
    return std::equal(ids.begin(), middle, middle, ids.end());
}

} // namespace

// On KIV_E_INVALID_IMAGE, `image` already points to an object that exists but no longer takes
// input, so callers must go by the status and not by the pointer.
KivResultType KesKiv::FindInputImage(uint32_t imageId, KivImageObject*& image) const
{
    if (!established_)
        return KIV_E_INVALID_SESSION;
    image = GetKivImageObject(imageId);
    if (!image)
        return KIV_E_INVALID_IMAGE_ID;
    return image->acceptingInput() ? KIV_S_SUCCESS : KIV_E_INVALID_IMAGE;
}

// Both halves of a click pass through here, so a full record refuses the press as well as the
// release. Callers test the status as a truth value, which relies on KIV_S_SUCCESS being zero.
KivResultType KesKiv::FindClickableImage(uint32_t imageId, KivImageObject*& image) const
{
    if (const KivResultType status = FindInputImage(imageId, image))
        return status;
    if (image->type() == KIV_IMAGE_CAPTCHA)
        return KIV_E_INVALID_MOUSE_INPUT;

    const size_t points = image->clickPoints().size();
    // What counts against kMostInputItems is the list that SubmitClicks would send: the recorded
    // keys for an independent-button pad, the image's own click points otherwise. The test is
    // strict so that one more item still fits.
    const size_t toSubmit = independentButtonMode_ ? recordedButtonKeys_.size() : points;
    if (points > image->limits().MaxAllowedClicks || toSubmit >= kMostInputItems)
        return KIV_E_CLICK_INPUT_COUNT_MAX;
    return KIV_S_SUCCESS;
}

// PtInRect works in screen coordinates and leaves out the right and bottom edges, so a point
// exactly on those edges is outside. A failed conversion also counts as outside, which makes
// MouseDown refuse the press.
bool KesKiv::IsOnProtectedMonitor(KivImagePosition point) const
{
    Rect workArea;
    display_->GetMonitorRect(&workArea);
    POINT onScreen = {point.ImagePositionX, point.ImagePositionY};
    if (!ClientToScreen(window(), &onScreen)) {
        ReportFailedCall("KesKiv::MouseDown", "ClientToScreen");
        return false;
    }
    const auto monitor = workArea.As<RECT>();
    return PtInRect(&monitor, onScreen);
}

KivResultType KesKiv::MouseDown(uint32_t imageId, KivImagePosition point)
{
    Write(Fn::KesKiv_MouseDown, ev::CoreMouseDownEnter, kEnter, imageId, point.ImagePositionX, point.ImagePositionY);
    if (!established_)
        return KIV_E_INVALID_SESSION;
    // This check uses the window and the display path, so it has to follow the session check.
    if (!IsOnProtectedMonitor(point))
        return KIV_E_INVALID_MOUSE_INPUT;

    KivImageObject* image = nullptr;
    if (const KivResultType status = FindClickableImage(imageId, image))
        return status;
    return independentButtonMode_ ? PressButton(*image, point) : PressElement(*image, point);
}

// The search runs over keys, not over pad positions. If the button in the third position was given
// key 7, its rectangle is in buttonRects_[7] and a press on it marks 7, which is the value
// ReleaseButton later records.
KivResultType KesKiv::PressButton(KivImageObject& image, KivImagePosition point)
{
    for (size_t key = 0; key < buttonRects_.size(); ++key) {
        if (const std::optional<Rect>& rect = buttonRects_[key]; Holds(rect, point))
            return Press(image, key, *rect);
    }
    return Miss(image);
}

KivResultType KesKiv::PressElement(KivImageObject& image, KivImagePosition point)
{
    const std::optional<Rect> centred = CentredRect("KesKiv::MouseDown", image);
    if (!Holds(centred, point))
        return Miss(image);
    // An image without elements has nothing to hit-test, so the point itself is the input. No
    // click effect is drawn, and ReleaseAt completes the click on release.
    if (image.elementCount() == 0) {
        image.PressAt(point);
        return KIV_E_VALID_MOUSE_INPUT;
    }

    if (const std::optional<size_t> element = image.HitTest(point, *centred))
        return Press(image, *element, image.ElementRect(*element, *centred));
    return Miss(image);
}

// `element` is a key in independent-button mode and an element index otherwise. The release is
// read in the same mode, so the mark is only compared with values of its own kind.
KivResultType KesKiv::Press(KivImageObject& image, size_t element, const Rect& rect)
{
    image.SetPressedElement(static_cast<int32_t>(element));
    if (image.effect().mode != ClickEffect::Mode::None) {
        clickEffectImage_ = &image;
        DrawClickEffect(image, rect);
    }
    return KIV_E_VALID_MOUSE_INPUT;
}

// An earlier press may still be marked, if its release never came or lay outside the image.
KivResultType KesKiv::Miss(KivImageObject& image)
{
    // The effect may belong to another image, and EndPress would erase it and forget its owner. It
    // is therefore called only when this image owns the effect; the line after covers images that
    // have none.
    if (clickEffectImage_ == &image)
        EndPress(image);
    image.SetPressedElement(KivImageObject::kNothingPressed);
    return KIV_E_INVALID_MOUSE_INPUT;
}

KivResultType KesKiv::MouseUp(uint32_t imageId, KivImagePosition point)
{
    KivImageObject* image = nullptr;
    if (const KivResultType status = FindClickableImage(imageId, image))
        return status;
    // A release counts only after a press that hit something, so a button held down elsewhere and
    // dragged onto the image records nothing.
    if (image->pressedElement() == KivImageObject::kNothingPressed)
        return KIV_E_INVALID_MOUSE_INPUT;

    const bool clicked = independentButtonMode_ ? ReleaseButton(*image, point) : ReleaseElement(*image, point);
    return clicked ? KIV_E_VALID_MOUSE_INPUT : KIV_E_INVALID_MOUSE_INPUT;
}

size_t KesKiv::EndPress(KivImageObject& image)
{
    // The mark has to be read before it is reset, since the caller compares it with the place of
    // the release.
    const auto pressed = static_cast<size_t>(image.pressedElement());
    image.SetPressedElement(KivImageObject::kNothingPressed);
    clickEffectImage_ = nullptr;
    display_->EraseClickEffect(&image);
    return pressed;
}

// The press ends whatever the outcome. With key 7 pressed and the pointer released over key 8, the
// point is not in buttonRects_[7], so nothing is recorded and a new press is needed.
bool KesKiv::ReleaseButton(KivImageObject& image, KivImagePosition point)
{
    const size_t key = EndPress(image);
    // The bound is checked first because the pressed value serves as an array index.
    if (key >= buttonRects_.size() || !Holds(buttonRects_[key], point))
        return false;
    recordedButtonKeys_.push_back(static_cast<uint8_t>(key));
    return true;
}

bool KesKiv::ReleaseElement(KivImageObject& image, KivImagePosition point)
{
    const std::optional<Rect> centred = CentredRect("KesKiv::MouseUp", image);
    // This returns before EndPress, so the mark and the effect outlive a release outside the
    // image. They last until a later release inside it or the next press.
    if (!Holds(centred, point))
        return false;
    if (image.elementCount() == 0)
        return image.ReleaseAt(point, *centred);

    const size_t element = EndPress(image);
    // HitTest answers empty for a point between elements, and an empty optional differs from every
    // index, so such a release is refused like one over another element.
    if (image.HitTest(point, *centred) != element)
        return false;
    image.RecordElementClick(element);
    return true;
}

// The rectangle is worked out anew for press and release, so it follows a window that was resized
// in between. `operation` only names the caller when the failure is reported.
std::optional<Rect> KesKiv::CentredRect(const char* operation, const KivImageObject& image) const
{
    const std::optional<Rect> client = ClientRect(operation);
    return client ? std::optional(GetDestRectCentered(image.destination(), *client)) : std::nullopt;
}

KivResultType KesKiv::MouseUpEx(uint32_t imageId, KivImagePosition point)
{
    const KivResultType status = MouseUp(imageId, point);
    KivImageObject* image = GetKivImageObject(imageId);
    // TakeUniquePress is reached only after a valid click, so a refused release leaves its state
    // alone.
    if (status == KIV_E_VALID_MOUSE_INPUT && image && image->TakeUniquePress())
        return KIV_E_VALID_UNIQUE_MOUSE_INPUT;
    return status;
}

// In independent-button mode the image supplies only its type, and the keys come from the pad's
// shared list. Submit passes null for both response arguments.
KivResultType KesKiv::SubmitClicks(const KivImageObject& image, SubCommand subCommand, uint32_t* responseSize,
                                   uint8_t* response)
{
    if (independentButtonMode_)
        return firmware_->SubmitClickInput(image.type(), Bytes(recordedButtonKeys_), subCommand, responseSize,
                                           response);
    return firmware_->SubmitClickInput(image.type(), image.clickPoints(), subCommand, responseSize, response);
}

// The key list belongs to the whole pad and not to one image, so forgetting the input of any image
// also drops every key recorded so far.
void KesKiv::ForgetInput(KivImageObject& image)
{
    WipeAndClear(recordedButtonKeys_);
    image.ClearClicks();
}

KivResultType KesKiv::Submit(uint32_t imageId, uint16_t length, const wchar_t* text)
{
    // The trace receives a fixed text in place of `text`, which keeps what the user typed out of
    // the log.
    const Scope scope(Fn::KesKiv_Submit, ev::CoreSubmitEnter, imageId, length, u"Pin Not Shown");
    KivImageObject* image = nullptr;
    KivResultType status = FindInputImage(imageId, image);
    if (status != KIV_S_SUCCESS)
        return scope.Exit(status);

    if (image->type() == kFrameImageType) {
        status = KIV_E_INVALID_KIVSTDIMAGE_TYPE;
    } else if (image->type() == KIV_IMAGE_CAPTCHA) {
        // A text of exactly MaxCaptchaLength characters is still accepted.
        status = length > config_.MaxCaptchaLength ? KIV_E_CAPTCHA_INPUT_LENGTH_MAX
                                                   : firmware_->SubmitCaptchaString(length, text);
    } else {
        const bool alternative = (image->flags() & KIV_FLAG_ALTERNATIVE_SUBMIT) != 0;
        status =
            SubmitClicks(*image, alternative ? SubCommand::AlternativeSubmit : SubCommand::Submit, nullptr, nullptr);
    }
    // Recorded clicks are dropped only once they have been accepted. After a failure they stay,
    // and the caller can submit again or call Clear.
    if (status == KIV_S_SUCCESS)
        ForgetInput(*image);
    return scope.Exit(status);
}

KivResultType KesKiv::SubmitAndGetResponse(uint32_t imageId, uint32_t& responseSize, uint8_t* response)
{
    const Scope scope(Fn::KesKiv_SubmitAndGetResponse, ev::CoreSubmitAndGetResponseEnter, imageId);
    KivImageObject* image = nullptr;
    KivResultType status = FindInputImage(imageId, image);
    if (status == KIV_S_SUCCESS)
        status = SubmitClicks(*image, SubCommand::Submit, &responseSize, response);
    if (status == KIV_S_SUCCESS) {
        // Unlike Submit, a successful call also closes the image to input, so later presses and
        // submissions on it are refused by FindInputImage.
        image->StopAcceptingInput();
        ForgetInput(*image);
    }

    if (response)
        scope.Exit(ev::SubmitInputAndGetResponseExit, responseSize, response, status);
    else
        scope.ExitNull(kNullPointerPassed);
    return status;
}

KivResultType KesKiv::Clear(uint32_t imageId)
{
    const Scope scope(Fn::KesKiv_Clear, ev::CoreClearEnter, imageId);
    const auto clear = [this](uint32_t id) {
        KivImageObject* image = nullptr;
        const KivResultType status = FindInputImage(id, image);
        if (status == KIV_S_SUCCESS)
            ForgetInput(*image);
        return status;
    };
    // Without a session even KIV_ALL_IMAGES goes through `clear`, which answers
    // KIV_E_INVALID_SESSION. The loop below would report success for an empty map.
    if (!established_ || imageId != KIV_ALL_IMAGES)
        return scope.Exit(clear(imageId));

    KivResultType status = KIV_S_SUCCESS;
    for (const auto& [id, image] : images_) {
        // A failure does not stop the loop, so the remaining images are still cleared. When
        // several fail, the last failure is the one returned.
        if (const KivResultType failure = clear(id))
            status = failure;
    }
    return scope.Exit(status);
}

KivResultType KesKiv::GetImageElementsIds(uint32_t imageId, uint32_t* ids, uint32_t& count, uint32_t opFlags)
{
    const Scope scope(Fn::KesKiv_GetImageElementsIds, ev::GetImageElementIDsEnter, sessionHandle_, imageId, opFlags);
    const auto exit = [&](KivResultType status) {
        scope.Exit(ev::CoreGetElementIdsExit, ids, count, status);
        return status;
    };
    if (!established_)
        return exit(KIV_E_INVALID_SESSION);
    if (opFlags & ~kElementIdOperations)
        return exit(KIV_E_INVALID_INPUT);
    // The lookup does not ask whether the image accepts input, so ids can still be read after
    // SubmitAndGetResponse has closed it.
    KivImageObject* image = GetKivImageObject(imageId);
    if (imageId == KIV_ALL_IMAGES || !image)
        return exit(KIV_E_INVALID_IMAGE_ID);

    // `recorded` is a view of the image's own list. Comparing and copying must therefore come
    // before the erasure at the end.
    const std::span<const uint32_t> recorded = image->elementIds();
    const bool mismatch = (opFlags & KIV_ELEMENT_IDS_COMPARE_HALVES) && !HalvesAreEqual(recorded);
    // `count` goes in as the room in `ids` and comes out as the number copied. With six recorded
    // ids and room for four, it becomes 4; with a null `ids` it becomes 6, which tells the caller
    // how much room to provide.
    if (ids && (opFlags & KIV_ELEMENT_IDS_COPY)) {
        count = std::min<uint32_t>(count, recorded.size());
        std::copy_n(recorded.begin(), count, ids);
    } else {
        count = recorded.size();
    }
    if (opFlags & KIV_ELEMENT_IDS_ERASE)
        image->EraseElementIds(recorded.size());
    // A mismatch does not hold back the other operations: by now the ids have been copied and
    // erased as requested.
    return exit(mismatch ? KIV_E_ELEMENT_IDS_MISMATCH : KIV_S_SUCCESS);
}

} // namespace kiv
