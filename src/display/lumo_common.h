// What the two display classes do alike: the window's verdict, and the protected session from set-up to tear-down.
#pragma once

#include "display/adapter_walk.h"
#include "display/auth_channel.h"
#include "display/diagnostics.h"
#include "display/encrypted_image.h"
#include "display/kiv_lumo.h"
#include "display/session_window.h"
#include "keyexchange/lumo_device.h"

#include <memory>

namespace kiv {

/// Runs the shared sequences, and leaves the calls of its own Direct3D to a derived class.
/// That class's destructor calls `EndSession`, while the objects that it added still exist.
class KivLumoCommon : public KivLumo {
public:
    KivResultType InitGfx(KivCaps* caps, uint32_t flags, bool useD3dOverlay) final;
    HRESULT CanKivImageBeDisplayedInWindow(KivCaps* caps, HRESULT* hr, HWND window) final;
    KivResultType EstablishSession(const KivProps* props, uint32_t* lumoHandle, KivCaps* caps) final;
    HRESULT CloseSession(bool refreshBackground) final;
    HRESULT SetNewKey(std::span<const uint8_t, kStreamKeyBytes> key) final;
    HRESULT GetLumoSessionStatus(bool* alive) final { return channel().GetLumoSessionStatus(alive); }
    HRESULT RefreshBackground(const Rect* rect, COLORREF color, bool gdi, int32_t refreshBkType) final;
    HRESULT DoDecryptionBlt(RenderTarget& renderTarget, const DecryptionRequest& request) final;
    HRESULT DoDecryptionBltEx(const DecryptionRequest& request, int32_t element) final;
    bool DrawClickEffect(HWND window, const Rect* rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                         float scaleFactorY) final;
    bool EraseClickEffect(const KivImageObject* image) final;
    uint32_t GetDXVersion() const final { return Pick(version_, 11, 9); }
    void SetIndependentButtonMode(bool on) final;

    /// Has the driver enforce protection on the session's device. The set-up does not ask for this.
    HRESULT ConfigureAuthChannel() { return channel().ConfigureAuthChannel(); }

protected:
    KivLumoCommon(Direct3D version, bool branding, bool brandingVariant, bool useAuthChannel);

    /// Leaves the protected mode and releases all that the session made. Paints nothing.
    void EndSession();

    const SessionWindow& window() const { return window_; }
    int32_t adapterIndex() const { return adapterIndex_; }
    /// `E_UNEXPECTED` unless the session has what showing pictures takes. Without it, what would draw fails and
    /// draws nothing.
    HRESULT CheckSession() const { return CanShow() ? S_OK : E_UNEXPECTED; }
    /// Likewise for decrypting them.
    HRESULT CheckDecryption() const { return CanDecrypt() ? S_OK : E_UNEXPECTED; }

    /// Hands `hr` back. After a failure the window shows its bare background, and `hr` is the last result.
    HRESULT BlankIfFailed(HRESULT hr);

    /// Measures the request's image (as `element`, when given; see `MeasureImage`), checks the session, and then
    /// has `decrypt` take the size. With a `scope`, it traces the size.
    template <class Decrypt>
    HRESULT DecryptMeasured(const DecryptionRequest& request, const KivImgButton* element, const trace::Scope* scope,
                            Decrypt decrypt) const
    {
        PixelSize size;
        RETURN_IF_FAILED(MeasureImage(request, element, size));
        if (scope)
            scope->Note(trace::ev::ImageInfo, trace::Msg::DisplayImageInfo, request.sourceType, size.width,
                        size.height);
        RETURN_IF_FAILED(CheckDecryption());
        return decrypt(size);
    }

    /// Has `compose` compose and show the pad, provided that there is a session and that every element of the pad
    /// was decrypted: in the place of a missing one the window would show nothing that tells what a press there means.
    /// Any other failure leaves the window blank.
    template <class Compose>
    HRESULT ComposeIntactPad(Compose compose)
    {
        RETURN_IF_FAILED(CheckSession());
        return BlankIfFailed(padIntact_ ? compose() : E_UNEXPECTED);
    }

    void TraceDisplayVideo(const trace::Scope& scope, IDirect3DSurface9* surface, const Rect* imageRect,
                           bool scaleToFit, bool drawBackground, uint32_t flags) const;

    virtual HRESULT InitGfxService(KivCaps* caps, bool useD3dOverlay) = 0;
    /// Gets ready to list the adapters.
    virtual HRESULT BeginWalk() = 0;
    /// Hands `walk` the adapters and monitors until it has seen enough. Returns the last description's result.
    virtual HRESULT WalkAdapters(AdapterWalk& walk) = 0;
    /// For a window that meets the maker's monitor: settles `WindowFits` and `SizeSupported`. `hr` holds the walk's
    /// result, and takes that of each call that the check makes.
    virtual void CheckWindowSize(const AdapterWalk& walk, KivCaps& caps, HRESULT& hr, const OperationLog& log) = 0;

    /// Makes the device with its swap chain and video interfaces.
    virtual HRESULT MakeDevice(HWND window, bool useD3dOverlay, const OperationLog& log) = 0;
    virtual bool HasDevice() const = 0;
    /// Reads and keeps the device's content-protection capabilities, and gives their flags.
    virtual HRESULT ReadProtectionCaps(uint32_t& flags) = 0;
    virtual AuthChannel& channel() = 0;
    virtual HRESULT MakeCryptoSession(HANDLE& handle, const OperationLog& log) = 0;
    /// Asks the driver for new data of its hardware key, where the class has such a key.
    virtual HRESULT GetDataForNewHardwareKeyLocal() { return S_OK; }
    /// Connects `device` to the crypto session, and returns its status.
    virtual uint32_t ConnectLumoDevice(CLumoDevice& device) = 0;
    /// What remains to be done between the key exchange and the first picture.
    virtual HRESULT PrepareToPresent(const trace::Scope& establishing) = 0;

    /// The Direct3D kind of `RefreshBackground`.
    virtual HRESULT PresentBackground(const Rect* rect, COLORREF color) = 0;
    virtual bool CanShow() const = 0;
    virtual bool CanDecrypt() const { return CanShow(); }
    /// Decrypts the image, already measured as `size`, and does what else the class does with it.
    virtual HRESULT DecryptImage(RenderTarget& renderTarget, const DecryptionRequest& request, PixelSize size,
                                 const trace::Scope& scope) = 0;
    /// `element` is `kPadBackground` or a button's number.
    virtual HRESULT DecryptPadElement(const DecryptionRequest& request, int32_t element) = 0;
    virtual void ForgetPadElements() = 0;

    /// Marks the client rectangle `rect` as pressed, and takes the mark away again.
    virtual HRESULT MarkPress(HWND window, const Rect& rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                              float scaleFactorY) = 0;
    virtual HRESULT UnmarkPress(const KivImageObject* image) = 0;

    /// Releases what shows pictures, while the protected mode is still on.
    virtual void StopPresenting() = 0;
    virtual void ReleaseCryptoSession() = 0;
    virtual void ReleaseDevice() = 0;

private:
    /// The adapter walk; remembers the maker's adapter and the monitor that the window meets.
    HRESULT GetKivHardwareId(AdapterWalk& walk, HWND window);

    KivResultType Establish(const KivProps* props, uint32_t* lumoHandle, KivCaps* caps, const trace::Scope& scope,
                            HRESULT& hr);
    HRESULT SetUpSession(uint32_t* lumoHandle, const trace::Scope& scope);
    HRESULT CreateD3DDevice(HWND window, bool useD3dOverlay);
    HRESULT GetContentProtectionCaps();
    HRESULT InitializeCryptoSession();
    HRESULT InitializeLUMODevice();
    HRESULT DoCryptoSession(uint32_t* lumoHandle);
    /// Keeps `status` as the last; a failure is written with `format`, which holds a %s for its text, and is `E_FAIL`.
    HRESULT TakeLumoStatus(uint32_t status, const char* operation, const char* format);

    void ReleaseResources();
    void DestroyLUMODevice();
    void DestroyCryptoSession();
    void DestroyD3D();

    Direct3D version_;
    bool useAuthChannel_;
    SessionWindow window_;
    int32_t adapterIndex_ = AdapterWalk::kNoAdapter;
    uint32_t protectionFlags_ = 0;
    HANDLE cryptoSessionHandle_ = nullptr;
    std::unique_ptr<CLumoDevice> lumoDevice_;
    bool padIntact_ = true;
};

} // namespace kiv
