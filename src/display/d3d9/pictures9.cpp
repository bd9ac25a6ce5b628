// Showing images, the independent-button pad and their click effects on Direct3D 9Ex.
#include "display/d3d9/kiv_lumo_dx9.h"

#include "display/d3d9/click_frames.h"
#include "image/layout.h"

namespace kiv {

using namespace trace;

HRESULT KivLumoDX9::PresentBackground(const Rect* rect, COLORREF color)
{
    if (!d3d_.device)
        return E_UNEXPECTED;
    Surface9 backBuffer;
    RETURN_IF_FAILED(d3d_.GetBackBuffer(backBuffer));
    RETURN_IF_FAILED(d3d_.FillColor(backBuffer.Get(), rect, OpaqueColor(color)));
    return d3d_.Present(0, OperationLog(Direct3D::V9Ex, "RefreshBackground"));
}

HRESULT KivLumoDX9::DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit,
                                 bool drawBackground, uint32_t flags)
{
    const Scope scope(Fn::KivLumoDX9_DisplayVideo);
    TraceDisplayVideo(scope, surface, imageRect, scaleToFit, drawBackground, flags);
    if (!d3d_.device)
        return scope.Exit(lastHResult_ = E_UNEXPECTED);

    const OperationLog log(Direct3D::V9Ex, "DisplayVideo");
    HRESULT hr = DrawPicture(surface, imageRect, scaleToFit, drawBackground, scope, log);
    if (SUCCEEDED(hr))
        hr = d3d_.Present(flags, log);
    window().DrawBranding();
    return scope.Exit(lastHResult_ = hr);
}

HRESULT KivLumoDX9::DrawPicture(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit, bool drawBackground,
                                const Scope& scope, const OperationLog& log)
{
    Surface9 backBuffer;
    RETURN_IF_FAILED(d3d_.GetBackBuffer(backBuffer));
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
    if (composite_ && (!surface || (pad && !scaleToFit))) {
        surface = composite_.Get();
        imageRect = &*client;
    }
    if (!surface || !imageRect)
        return E_INVALIDARG;

    // The pad fills the client area; an image is centred in it.
    const auto source = (pad ? *client : Rect::At(0, 0, imageRect->Width(), imageRect->Height())).As<RECT>();
    const auto destination = (pad ? *client : GetDestRectCentered(*imageRect, *client)).As<RECT>();
    return log.Check(d3d_.device->StretchRect(surface, scaleToFit ? nullptr : &source, backBuffer.Get(),
                                              scaleToFit ? nullptr : &destination, D3DTEXF_NONE),
                     "StretchRect");
}

HRESULT KivLumoDX9::DoDecryptionBlt(RenderTarget& renderTarget, const DecryptionRequest& request)
{
    const Scope scope(Fn::KivLumoDX9_DoDecryptionBlt);
    TraceRequest(scope, Direct3D::V9Ex, renderTarget, request);
    TraceDimension(scope, request.imageRect);

    Surface9 decrypted;
    lastHResult_ = d3d_.DecryptImage(request, decrypted, scope);
    renderTarget = RenderTarget(decrypted.Detach(), {[](IDirect3DSurface9* surface) { surface->Release(); }});
    return scope.Exit(lastHResult_);
}

HRESULT KivLumoDX9::DecryptPadElement(const DecryptionRequest& request, int32_t element)
{
    // This composition has no layer between the window's background and the buttons.
    if (element == kPadBackground)
        return S_OK;
    return d3d_.DecryptButton(request, buttons_[element]);
}

void KivLumoDX9::ForgetPadElements()
{
    buttons_ = {};
    composite_.Reset();
}

HRESULT KivLumoDX9::DoVideoProcessorBltEx(const Rect* /*windowRect*/, KivImgButton buttonSize)
{
    if (!d3d_.device)
        return E_UNEXPECTED;
    const HRESULT hr = padIntact() ? ShowPad(buttonSize) : E_UNEXPECTED;
    if (FAILED(hr))
        composite_.Reset();
    return BlankIfFailed(hr);
}

HRESULT KivLumoDX9::ShowPad(KivImgButton buttonSize)
{
    const OperationLog log(Direct3D::V9Ex, "DoVideoProcessorBltEx");
    const std::optional<Rect> client = window().ClientRect(log);
    if (!client)
        return E_FAIL;

    RETURN_IF_FAILED(ComposePad(d3d_, buttons_, buttonSize, *client, window().backgroundColor(), composite_, log));
    return log.Explain(DisplayVideo(composite_.Get(), &*client, false, false, 0), "DisplayVideo failed!");
}

bool KivLumoDX9::DrawClickEffect(HWND hWnd, const Rect* rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                                 float scaleFactorY)
{
    const Scope scope(Fn::KivLumoDX9_DrawClickEffect);
    if (rect)
        scope.Enter(ev::DrawClickEffectEnter, hWnd, *rect, color, bgColor, scaleFactorX, scaleFactorY);
    else
        scope.EnterNull(kPointerPassedIsNull);
    const bool drawn = rect && d3d_.device && DrawClickFrames(hWnd, *rect, color, bgColor, scaleFactorX, scaleFactorY);
    scope.Exit(ev::ClickEffectPlain);
    return !drawn;
}

// Presenting paints the colour key over the frames.
bool KivLumoDX9::EraseClickEffect(const KivImageObject* image)
{
    const Scope scope(Fn::KivLumoDX9_EraseClickEffect, ev::PlainEnter);
    HRESULT hr = E_INVALIDARG;
    if (IsIndependentButtonMode())
        hr = DisplayVideo(composite_.Get(), &window().attachedRect(), false, false, 0);
    else if (image)
        hr = DisplayVideo(image->renderTarget(), &image->destination(), image->scaled(), true, 0);
    scope.Exit(ev::EraseClickEffectExit, hr);
    return FAILED(hr);
}

} // namespace kiv
