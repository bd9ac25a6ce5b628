// The display path on Direct3D 9Ex: restricted-content surfaces, stretched onto an overlay.
#pragma once

#include "display/d3d9/device9.h"
#include "display/d3d9/pad9.h"
#include "display/lumo_common.h"

namespace kiv {

/// The window check and sessions work between `InitGfx` and `DeinitGfx`.
class KivLumoDX9 final : public KivLumoCommon {
public:
    KivLumoDX9(bool branding, bool brandingVariant, bool useAuthChannel)
        : KivLumoCommon(Direct3D::V9Ex, branding, brandingVariant, useAuthChannel)
    {
    }
    ~KivLumoDX9() override { EndSession(); }

    KivResultType DeinitGfx() override;
    uint32_t GetBlockAlignmentSize() const override { return d3d_.protectionCaps.BufferAlignmentStart; }

    HRESULT DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit, bool drawBackground,
                         uint32_t flags) override;
    HRESULT DoVideoProcessorBltEx(const Rect* windowRect, KivImgButton buttonSize) override;
    /// The library object composes the pad through this one on either class, and this class's pad has no layer of the
    /// pad's own size.
    HRESULT DoVideoProcessorBltEx(const Rect* windowRect, KivImgButton buttonSize, KivImgButton /*padSize*/) override
    {
        return DoVideoProcessorBltEx(windowRect, buttonSize);
    }

private:
    // The session: session9.cpp.
    HRESULT InitGfxService(KivCaps* caps, bool useD3dOverlay) override;
    HRESULT BeginWalk() override { return direct3D_ ? S_OK : E_UNEXPECTED; }
    HRESULT WalkAdapters(AdapterWalk& walk) override;
    void CheckWindowSize(const AdapterWalk& walk, KivCaps& caps, HRESULT& hr, const OperationLog& log) override;
    HRESULT CheckOverlay(PixelSize size, KivCaps& caps, const OperationLog& log);
    HRESULT MakeDevice(HWND hWnd, bool useD3dOverlay, const OperationLog& log) override;
    bool HasDevice() const override { return d3d_.device != nullptr; }
    HRESULT ReadProtectionCaps(uint32_t& flags) override;
    AuthChannel& channel() override { return channel_; }
    HRESULT MakeCryptoSession(HANDLE& handle, const OperationLog& log) override;
    uint32_t ConnectLumoDevice(CLumoDevice& device) override;
    HRESULT PrepareToPresent(const trace::Scope& /*establishing*/) override { return S_OK; }
    void StopPresenting() override { composite_.Reset(); }
    void ReleaseCryptoSession() override { d3d_.cryptoSession.Reset(); }
    void ReleaseDevice() override;

    // The pictures: pictures9.cpp.
    HRESULT PresentBackground(const Rect* rect, COLORREF color) override;
    bool CanShow() const override { return d3d_.device != nullptr; }
    bool CanDecrypt() const override { return d3d_.cryptoSession != nullptr; }
    HRESULT DecryptImage(RenderTarget& renderTarget, const DecryptionRequest& request, PixelSize size,
                         const trace::Scope& scope) override;
    HRESULT DecryptPadElement(const DecryptionRequest& request, int32_t element) override;
    void ForgetPadElements() override;
    HRESULT ShowPad(KivImgButton buttonSize);
    HRESULT MarkPress(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                      float scaleFactorY) override;
    HRESULT UnmarkPress(const KivImageObject* image) override;
    /// Draws what `DisplayVideo` is to present.
    HRESULT DrawPicture(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit, bool drawBackground,
                        const trace::Scope& scope, const OperationLog& log);

    ComPtr<IDirect3D9Ex> direct3D_;
    Device9 d3d_;
    AuthChannel9 channel_{d3d_};
    ButtonSurfaces buttons_;
    /// The composed pad, of the size of the client area.
    Surface9 composite_;
};

} // namespace kiv
