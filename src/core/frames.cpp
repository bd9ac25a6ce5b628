// Showing frames that the application obtained encrypted from elsewhere.
#include "core/kes_kiv.h"

#include "core/frame_message.h"
#include "trace/trace.h"

namespace kiv {

using namespace trace;

namespace {

// Shows pictures without asking the applet to render them. SetStreamKey gives the display the key;
// SubmitFrame parses a message, has the picture decrypted and drawn, and keeps it under the
// caller's id. A frame brings an IV but no key, so the key must be set first. Applet images set
// their key on the same display, so showing one in between replaces the frame key.
constexpr uint32_t kNoClickLimit = 0xFFFFFFFF;
constexpr uint32_t kNoColor = 0xFFFFFFFF;

/// A frame has no button size; the highlight that is made from this is stretched over the pressed element.
constexpr KivImgButton kFrameButton = {1, 1, 0};

// The IV is passed on as a bare pointer, without a length, so the two sizes have to agree at
// compile time.
static_assert(FrameMessage::kIvBytes == DecryptionRequest::kIvBytes);

} // namespace

KivResultType KesKiv::SetStreamKey(Bytes key)
{
    const Scope scope(Fn::KesKiv_SetStreamKey, ev::CoreSetStreamKeyEnter, key.size(), key.data());
    if (!established_)
        return scope.Exit(KIV_E_INVALID_SESSION);
    // A longer key is accepted, but only its first kStreamKeyBytes bytes are used.
    if (key.size() < KivLumo::kStreamKeyBytes)
        return scope.Exit(KIV_E_INVALID_PARAMS);
    if (FAILED(display_->SetNewKey(key.first<KivLumo::kStreamKeyBytes>())))
        return scope.Exit(KIV_E_FAILURE);
    imageShown_ = true;
    return scope.Exit(KIV_S_SUCCESS);
}

KivResultType KesKiv::SubmitFrame(uint32_t imageId, const KivImagePosition* position, Bytes message)
{
    if (!established_)
        return KIV_E_INVALID_SESSION;
    // Stored under the id of all images, a frame's elements could never be read, and its release would release
    // every image.
    if (imageId == KIV_ALL_IMAGES)
        return KIV_E_INVALID_IMAGE_ID;
    FrameMessage frame;
    if (const KivResultType status = ParseFrameMessage(message, frame))
        return status;
    Rect client;
    if (const KivResultType status = FindRoom("KesKiv::SubmitFrame", frame.width, frame.height, client))
        return status;

    const auto [x, y] = position ? *position : KivImagePosition{};
    const KivImageObject::Description description = {
        .id = imageId,
        .type = kFrameImageType,
        .destination = Rect::At(x, y, frame.width, frame.height),
        .scaledTo = position ? std::nullopt : std::optional(client),
        .limits = {kNoClickLimit, config_.MaxCaptchaLength},
        .effect = {ClickEffect::Mode::Frame, kNoColor, kNoColor},
    };
    RenderTarget renderTarget;
    // The missing position that fills scaledTo also sets the scale flag here, so the frame is
    // drawn the way its description records it for later repaints.
    if (const KivResultType status = SendFrameToRender(renderTarget, frame, description.destination, !position, client))
        return status;
    // KeepImage replaces an image that has the same id, so successive frames can be submitted
    // under one id without a release in between.
    return KeepImage(description, std::move(renderTarget), frame.elements);
}

KivResultType KesKiv::SendFrameToRender(RenderTarget& renderTarget, const FrameMessage& frame, const Rect& destination,
                                        bool scale, const Rect& client)
{
    SetIndependentButtonMode(false);
    // With this source ReleaseImage sends no cancel to the applet, which did not render the frame.
    imageSource_ = ImageSource::Frame;
    const HRESULT hr = display_->DoDecryptionBlt(
        renderTarget, {frame.pixels, frame.iv.data(), &destination, scale, &client, &kFrameButton});
    Write(Fn::SendFrameToRender, ev::FrameDecrypted, Msg::DoDecryptionBltResult, hr);
    return FAILED(hr) ? KIV_E_CANNOT_DISPLAY_IMAGE : KIV_S_SUCCESS;
}

} // namespace kiv
