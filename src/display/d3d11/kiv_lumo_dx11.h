// The display path on Direct3D 11: protected textures, composed by the video processor into a protected swap chain.
#pragma once

#include "display/d3d11/compositions.h"
#include "display/d3d11/device11.h"
#include "display/lumo_common.h"

#include <variant>

namespace kiv {

// Runs a display session on Direct3D 11 by filling in the steps that the base class leaves open.
// The objects of the session live in `d3d_`, which the set-up steps fill and the release steps
// empty. Decrypted textures become a composition, and `picture_` keeps the one on show, so that a
// press can be marked or unmarked by drawing again without decrypting again. `CanShow` turns true
// once `PrepareToPresent` has made the render target view, and false again after `StopPresenting`.
class KivLumoDX11 final : public KivLumoCommon {
public:
    KivLumoDX11(bool branding, bool brandingVariant, bool useAuthChannel)
        : KivLumoCommon(Direct3D::V11, branding, brandingVariant, useAuthChannel)
    {
    }
    // Ends the session here and not in the base destructor: by then the overrides of this class
    // could no longer be reached, and `d3d_` would be gone.
    ~KivLumoDX11() override { EndSession(); }

    KivResultType DeinitGfx() override { return KIV_S_SUCCESS; }
    // 0 until `ReadProtectionCaps` has filled the caps, so ask only once the session is set up.
    uint32_t GetBlockAlignmentSize() const override { return d3d_.protectionCaps.BlockAlignmentSize; }

    HRESULT DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit, bool drawBackground,
                         uint32_t flags) override;
    // Does nothing and reports success; the pad is composed by the overload that also takes the
    // pad's size.
    HRESULT DoVideoProcessorBltEx(const Rect* /*window*/, KivImgButton /*buttonSize*/) override { return S_OK; }
    HRESULT DoVideoProcessorBltEx(const Rect* windowRect, KivImgButton buttonSize, KivImgButton padSize) override;

private:
    // The session: session11.cpp.
    HRESULT InitGfxService(KivCaps* caps, bool useD3dOverlay) override;
    // Leaves a new factory in `factory_`, which `WalkAdapters` takes out again, so the two are
    // called in pairs.
    HRESULT BeginWalk() override;
    HRESULT WalkAdapters(AdapterWalk& walk) override;
    void CheckWindowSize(const AdapterWalk& walk, KivCaps& caps, HRESULT& hr, const OperationLog& log) override;
    HRESULT MakeDevice(HWND hWnd, bool useD3dOverlay, const OperationLog& log) override;
    bool HasDevice() const override { return d3d_.device != nullptr; }
    HRESULT ReadProtectionCaps(uint32_t& flags) override;
    AuthChannel& channel() override { return channel_; }
    HRESULT MakeCryptoSession(HANDLE& handle, const OperationLog& log) override;
    HRESULT GetDataForNewHardwareKeyLocal() override;
    uint32_t ConnectLumoDevice(CLumoDevice& device) override;
    HRESULT PrepareToPresent(const trace::Scope& establishing) override;
    void StopPresenting() override;
    void ReleaseCryptoSession() override { d3d_.cryptoSession.Reset(); }
    void ReleaseDevice() override { d3d_.Release(); }

    // The pictures: pictures11.cpp.
    HRESULT PresentBackground(const Rect* rect, COLORREF color) override;
    HRESULT ClearBackBuffer(COLORREF color);
    bool CanShow() const override { return d3d_.renderTargetView != nullptr; }
    HRESULT DecryptImage(RenderTarget& renderTarget, const DecryptionRequest& request, PixelSize size,
                         const trace::Scope& scope) override;
    HRESULT DoVideoProcessorBlt(const DecryptionRequest& request, ID3D11Texture2D* decrypted);
    HRESULT DecryptPadElement(const DecryptionRequest& request, int32_t element) override;
    void ForgetPadElements() override;
    HRESULT MarkPress(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                      float scaleFactorY) override;
    HRESULT UnmarkPress(const KivImageObject* image) override;
    /// Shows the picture, with the client rectangle `pressed`, if given, marked.
    HRESULT Redraw(const Rect* pressed);
    HRESULT VPBltAndDisplayImage(const ImageComposition& image, uint32_t streamCount);
    HRESULT VPBltAndDisplayIndependentBtns(const PadComposition& pad, int32_t buttonId);
    /// Calls `draw` and presents, for each buffer of the swap chain.
    template <class Draw>
    HRESULT DrawEachBuffer(const OperationLog& log, Draw draw);
    /// Shows `composition` and, when that works, keeps it as the picture.
    template <class Composition>
    HRESULT Show(Composition composition);
    void CleanupObjects();

    ComPtr<IDXGIFactory> factory_;
    Device11 d3d_;
    // Keeps a reference to `d3d_` and so is declared after it: members are destroyed in reverse
    // order, and the channel goes first.
    AuthChannel11 channel_{d3d_};
    // Filled one element at a time by `DecryptPadElement`, composed by `DoVideoProcessorBltEx` and
    // emptied by `ForgetPadElements`.
    PadElements padElements_;
    /// What both buffers of the swap chain hold.
    std::variant<std::monostate, ImageComposition, PadComposition> picture_;
};

} // namespace kiv
