// Showing images, the independent-button pad and their click effects on Direct3D 11.
#include "display/d3d11/kiv_lumo_dx11.h"

namespace kiv {

using namespace trace;

// Turns decrypted textures into compositions, draws them into the back buffer and presents them.
// An image goes from `DecryptImage` through `DoVideoProcessorBlt` to `Show`; a pad is first
// gathered element by element and then composed in `DoVideoProcessorBltEx`. `Show` stores the
// composition in `picture_` and has `Redraw` draw it, and the press effects call the same
// `Redraw`. Drawing ends in `DisplayVideo`, once for each buffer of the swap chain, so that both
// hold the same picture.
HRESULT KivLumoDX11::DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit,
                                  bool drawBackground, uint32_t flags)
{
    const Scope scope(Fn::KivLumoDX11_DisplayVideo);
    TraceDisplayVideo(scope, surface, imageRect, scaleToFit, drawBackground, flags);
    HRESULT hr = d3d_.RenderBackBuffer();
    if (SUCCEEDED(hr)) {
        window().DrawBranding();
        // An image was asked for, and the bare background is what was presented.
        if (imageRect && std::holds_alternative<std::monostate>(picture_))
            hr = E_UNEXPECTED;
    }
    // Also stored for later queries, so `lastHResult_` holds the `E_UNEXPECTED` from above even
    // though the present itself worked.
    return scope.Exit(lastHResult_ = hr);
}

HRESULT KivLumoDX11::PresentBackground(const Rect* /*rect*/, COLORREF color)
{
    // Forgotten before the clearing, so that a later `Redraw` cannot bring the old picture back,
    // even if a present fails.
    picture_ = std::monostate{};
    return ClearBackBuffer(color);
}

HRESULT KivLumoDX11::ClearBackBuffer(COLORREF color)
{
    RETURN_IF_FAILED(CheckSession());
    // Goes on after a failure: every buffer that is cleared is one less that holds the last picture.
    HRESULT result = S_OK;
    for (UINT buffer = 0; buffer < Device11::kBufferCount; ++buffer) {
        d3d_.context->ClearRenderTargetView(d3d_.renderTargetView.Get(), FloatColor(color).data());
        // Without an image rectangle, `DisplayVideo` accepts the bare background. If the first
        // present fails and the second works, `result` still holds the first failure.
        if (const HRESULT hr = DisplayVideo(nullptr, nullptr, false, false, 0); FAILED(hr))
            result = hr;
    }
    return result;
}

template <class Draw>
HRESULT KivLumoDX11::DrawEachBuffer(const OperationLog& log, Draw draw)
{
    // Stops at the first failure, unlike `ClearBackBuffer`. If the second round fails, one buffer
    // has the new picture and the other does not, which is why `Show` blanks the window.
    for (UINT buffer = 0; buffer < Device11::kBufferCount; ++buffer) {
        RETURN_IF_FAILED(log.Check(draw(), "VideoProcessorBlt"));
        RETURN_IF_FAILED(log.Explain(DisplayVideo(nullptr, nullptr, false, false, 0), "DisplayVideo failed!"));
    }
    return S_OK;
}

HRESULT KivLumoDX11::VPBltAndDisplayImage(const ImageComposition& image, uint32_t streamCount)
{
    const Scope scope(Fn::KivLumoDX11_VPBltAndDisplayImage, ev::BltAndDisplayEnter, streamCount);
    const OperationLog log(Direct3D::V11, "VPBltAndDisplayImage");
    return scope.Exit(DrawEachBuffer(log, [&] { return image.Draw(streamCount); }));
}

HRESULT KivLumoDX11::VPBltAndDisplayIndependentBtns(const PadComposition& pad, int32_t buttonId)
{
    const OperationLog log(Direct3D::V11, "VPBltAndDisplayIndependentBtns");
    const std::optional<Rect> client = window().ClientRect(log);
    // Read once before the loop, so that both buffers are laid out for the same client rectangle,
    // even if the window is resized in between.
    if (!client)
        return E_FAIL;
    return DrawEachBuffer(log, [&] { return pad.Draw(*client, buttonId); });
}

HRESULT KivLumoDX11::Redraw(const Rect* pressed)
{
    // A pad finds the pressed button by its rectangle and draws it by id; an image instead moves a
    // highlight stream to the rectangle.
    if (const auto* pad = std::get_if<PadComposition>(&picture_))
        return VPBltAndDisplayIndependentBtns(*pad, pressed ? ButtonIdFromRect(pressed) : kNoButtonId);

    const auto* image = std::get_if<ImageComposition>(&picture_);
    if (!image)
        return E_UNEXPECTED;
    // The highlight has to be placed before the drawing, which then includes it through the stream
    // count.
    if (pressed)
        image->PlaceHighlight(*pressed);
    return VPBltAndDisplayImage(*image, pressed ? ImageComposition::kWithHighlight : ImageComposition::kImageAlone);
}

template <class Composition>
HRESULT KivLumoDX11::Show(Composition composition)
{
    // Stored first, because `Redraw` draws whatever `picture_` holds. The composition shown before
    // is destroyed here.
    picture_ = std::move(composition);
    const HRESULT hr = Redraw(nullptr);
    // The caller keeps no image after a failure, so nobody would take away what one buffer may already hold.
    return BlankIfFailed(hr);
}

// Shows the image at once, and leaves `renderTarget` empty.
HRESULT KivLumoDX11::DecryptImage(RenderTarget& /*renderTarget*/, const DecryptionRequest& request, PixelSize size,
                                  const Scope& scope)
{
    ComPtr<ID3D11Texture2D> decrypted;
    RETURN_IF_FAILED(d3d_.Decrypt(request, size, decrypted, OperationLog(Direct3D::V11, "DoDecryptionBlt"), &scope));
    return DoVideoProcessorBlt(request, decrypted.Get());
}

HRESULT KivLumoDX11::DoVideoProcessorBlt(const DecryptionRequest& request, ID3D11Texture2D* decrypted)
{
    const Scope scope(Fn::KivLumoDX11_DoVideoProcessorBlt);
    // Checked before the trace below, which dereferences all three pointers.
    if (!request.imageRect || !request.windowRect || !request.button) {
        scope.EnterNull(kNullPointerPassed);
        return E_INVALIDARG;
    }
    scope.Enter(ev::VideoProcessorBltEnter, *request.imageRect, decrypted, request.scaleToFit, *request.windowRect,
                request.button->width, request.button->height, request.button->color);

    ImageComposition image;
    const HRESULT hr = image.Prepare(d3d_, decrypted, request, window().backgroundColor(), scope);
    // When `Prepare` fails, `Show` is not reached, and the picture on show stays as it is.
    return scope.Exit(FAILED(hr) ? hr : Show(std::move(image)));
}

HRESULT KivLumoDX11::DecryptPadElement(const DecryptionRequest& request, int32_t element)
{
    if (!request.button)
        return E_INVALIDARG;
    // Bound by reference, so that the decryption fills the session's own set. Any element other
    // than `kPadBackground` is used directly as an index into the buttons.
    auto& texture = element == kPadBackground ? padElements_.background : padElements_.buttons[element];
    return DecryptMeasured(request, request.button, nullptr, [&](PixelSize size) {
        return d3d_.Decrypt(request, size, texture, OperationLog(Direct3D::V11, "DoDecryptionBltEx"), nullptr);
    });
}

void KivLumoDX11::ForgetPadElements()
{
    padElements_ = {};
    // A pad on show goes together with its elements, while an image does not depend on them and
    // stays.
    if (std::holds_alternative<PadComposition>(picture_))
        picture_ = std::monostate{};
}

HRESULT KivLumoDX11::DoVideoProcessorBltEx(const Rect* windowRect, KivImgButton buttonSize, KivImgButton padSize)
{
    if (!windowRect)
        return E_INVALIDARG;
    const PadComposition::Layout layout = {PixelSize::Of(*windowRect), buttonSize, padSize, window().backgroundColor(),
                                           &window()};
    // Prepared as a local, so that a pad which cannot be composed leaves the current picture
    // alone.
    PadComposition pad;
    RETURN_IF_FAILED(ComposeIntactPad([&] { return pad.Prepare(d3d_, padElements_, layout); }));
    return OperationLog(Direct3D::V11, "DoVideoProcessorBltEx").Explain(Show(std::move(pad)), "DisplayVideo failed!");
}

HRESULT KivLumoDX11::MarkPress(HWND /*window*/, const Rect& rect, COLORREF /*color*/, COLORREF /*bgColor*/,
                               float /*scaleFactorX*/, float /*scaleFactorY*/)
{
    // The mark is part of the composition, so only the rectangle matters here and the colours and
    // scale factors are ignored.
    return Redraw(&rect);
}

HRESULT KivLumoDX11::UnmarkPress(const KivImageObject* /*image*/)
{
    // Draws from `picture_`, so the image that the caller passes is not needed.
    return Redraw(nullptr);
}

void KivLumoDX11::CleanupObjects()
{
    const PlainScope scope(Fn::KivLumoDX11_CleanupObjects);
    picture_ = std::monostate{};
}

} // namespace kiv
