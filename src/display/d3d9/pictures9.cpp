// Showing images, the independent-button pad and their click effects on Direct3D 9Ex.
#include "display/d3d9/kiv_lumo_dx9.h"

#include "display/d3d9/click_frames.h"
#include "image/layout.h"

namespace kiv {

using namespace trace;

HRESULT KivLumoDX9::PresentBackground(const Rect* rect, COLORREF color)
{
    // Without a usable session the method ends here, before it asks for a back buffer.
    RETURN_IF_FAILED(CheckSession());
    Surface9 backBuffer;
    RETURN_IF_FAILED(d3d_.GetBackBuffer(backBuffer));
    RETURN_IF_FAILED(d3d_.FillColor(backBuffer.Get(), rect, OpaqueColor(color)));
    return d3d_.Present(0, OperationLog(Direct3D::V9Ex, "RefreshBackground"));
}

// Drawing and presenting are separate steps, and the result of whichever ran last goes both to the
// caller and into `lastHResult_`. A refused session is recorded in the same way.
HRESULT KivLumoDX9::DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit,
                                 bool drawBackground, uint32_t flags)
{
    const Scope scope(Fn::KivLumoDX9_DisplayVideo);
    TraceDisplayVideo(scope, surface, imageRect, scaleToFit, drawBackground, flags);
    if (const HRESULT hr = CheckSession(); FAILED(hr))
        return scope.Exit(lastHResult_ = hr);

    const OperationLog log(Direct3D::V9Ex, "DisplayVideo");
    HRESULT hr = DrawPicture(surface, imageRect, scaleToFit, drawBackground, scope, log);
    // A failed drawing is not presented, so a half-drawn back buffer stays off the screen.
    if (SUCCEEDED(hr))
        hr = d3d_.Present(flags, log);
    // This comes after presenting, which has the colour key painted again and could cover anything
    // drawn earlier. It also runs when drawing or presenting failed.
    window().DrawBranding();
    return scope.Exit(lastHResult_ = hr);
}

HRESULT KivLumoDX9::DrawPicture(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit, bool drawBackground,
                                const Scope& scope, const OperationLog& log)
{
    Surface9 backBuffer;
    RETURN_IF_FAILED(d3d_.GetBackBuffer(backBuffer));
    // The image may cover only part of the back buffer, so the whole of it is filled first.
    // Callers that show the composed pad pass false, since the pad brings its own background.
    if (drawBackground)
        RETURN_IF_FAILED(d3d_.FillColor(backBuffer.Get(), nullptr, OpaqueColor(window().backgroundColor())));
    if (imageRect) {
        scope.Note(ev::StretchRectDimension, Msg::StrechRectDimension, imageRect->left, imageRect->top,
                   imageRect->right, imageRect->bottom);
    }
    const std::optional<Rect> client = window().ClientRect(log);
    if (!client)
        return E_FAIL;

    // The image objects of a pad's buttons have no surface of their own.
    const bool pad = IsIndependentButtonMode();
    // The composed pad steps in when the caller has no surface, and in button mode also for any
    // unscaled request. `imageRect` then points into the local `client`, which lives until the
    // function returns.
    if (composite_ && (!surface || (pad && !scaleToFit))) {
        surface = composite_.Get();
        imageRect = &*client;
    }
    // Reached with a null surface when no pad has been composed, or with a null rectangle that the
    // pad didn't replace.
    if (!surface || !imageRect)
        return E_INVALIDARG;

    // The pad fills the client area; an image is centred in it.
    const auto source = (pad ? *client : Rect::At(0, 0, imageRect->Width(), imageRect->Height())).As<RECT>();
    const auto destination = (pad ? *client : GetDestRectCentered(*imageRect, *client)).As<RECT>();
    // Null rectangles stand for whole surfaces, so scaling stretches the complete picture over the
    // complete back buffer, and the two rectangles above go unused.
    return log.Check(d3d_.device->StretchRect(surface, scaleToFit ? nullptr : &source, backBuffer.Get(),
                                              scaleToFit ? nullptr : &destination, D3DTEXF_NONE),
                     "StretchRect");
}

// Shows nothing: the caller keeps the surface, even when the driver's blit failed, for `DisplayVideo`.
HRESULT KivLumoDX9::DecryptImage(RenderTarget& renderTarget, const DecryptionRequest& request, PixelSize size,
                                 const Scope& scope)
{
    Surface9 decrypted;
    const HRESULT hr = d3d_.DecryptImage(request, size, decrypted, scope);
    // `Detach` hands over the reference without releasing it, and the deleter gives it back later.
    // The previous target is replaced even when `hr` is a failure.
    renderTarget = RenderTarget(decrypted.Detach(), {[](IDirect3DSurface9* surface) { surface->Release(); }});
    return hr;
}

HRESULT KivLumoDX9::DecryptPadElement(const DecryptionRequest& request, int32_t element)
{
    // This composition has no layer between the window's background and the buttons.
    if (element == kPadBackground)
        return S_OK;
    // The lambda receives the measured size and decrypts straight into the button's slot, so
    // `element` must be a valid index of `buttons_`.
    return DecryptMeasured(request, nullptr, nullptr,
                           [&](PixelSize size) { return d3d_.DecryptButton(request, size, buttons_[element]); });
}

// The composed pad goes together with its buttons. If it stayed, `DrawPicture` would go on showing
// it in place of a null surface.
void KivLumoDX9::ForgetPadElements()
{
    buttons_ = {};
    composite_.Reset();
}

HRESULT KivLumoDX9::DoVideoProcessorBltEx(const Rect* /*windowRect*/, KivImgButton buttonSize)
{
    const HRESULT hr = ComposeIntactPad([&] { return ShowPad(buttonSize); });
    // This also drops a pad that was composed but could not be shown, so later calls can't fall
    // back on it.
    if (FAILED(hr))
        composite_.Reset();
    return hr;
}

HRESULT KivLumoDX9::ShowPad(KivImgButton buttonSize)
{
    const OperationLog log(Direct3D::V9Ex, "DoVideoProcessorBltEx");
    const std::optional<Rect> client = window().ClientRect(log);
    if (!client)
        return E_FAIL;

    // The pad is composed at the present size of the client area. `composite_` must be set before
    // `DisplayVideo`, which takes the surface from there in button mode.
    RETURN_IF_FAILED(ComposePad(d3d_, buttons_, buttonSize, *client, window().backgroundColor(), composite_, log));
    return log.Explain(DisplayVideo(composite_.Get(), &*client, false, false, 0), "DisplayVideo failed!");
}

HRESULT KivLumoDX9::MarkPress(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                              float scaleFactorY)
{
    // The frames are drawn through the window handle, and nothing is presented here, so the
    // picture on the overlay stays as it is.
    RETURN_IF_FAILED(CheckSession());
    return DrawClickFrames(window, rect, color, bgColor, scaleFactorX, scaleFactorY) ? S_OK : E_FAIL;
}

// Presenting paints the colour key over the frames.
HRESULT KivLumoDX9::UnmarkPress(const KivImageObject* image)
{
    // In this mode `image` is ignored. Without a composed pad the null surface makes
    // `DisplayVideo` return `E_INVALIDARG`.
    if (IsIndependentButtonMode())
        return DisplayVideo(composite_.Get(), &window().attachedRect(), false, false, 0);
    // The image is shown again with its own scaling, and the background is filled because it may
    // not cover the window.
    if (image)
        return DisplayVideo(image->renderTarget(), &image->destination(), image->scaled(), true, 0);
    return E_INVALIDARG;
}

} // namespace kiv
