// The protected display path, as the library object sees it.
#pragma once

#include "image/image_object.h"
#include "image/render_target.h"
#include "kesKiv.h"
#include "support/caps.h"
#include "support/owners.h"
#include "support/rect.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kiv {

/// The size of a button in pixels, and the colour whose inverse marks a press on it.
struct KivImgButton {
    uint16_t width = 0;
    uint16_t height = 0;
    COLORREF color = 0;
};

/// What a decryption blit takes. Nothing that it points to is used after the call.
struct DecryptionRequest {
    static constexpr size_t kIvBytes = 16;
    /// The source is bare pixels, and `imageRect` gives their size.
    static constexpr uint32_t kPixels = 1;
    /// The source is to tell its own size; no such format exists yet, so that the blit fails.
    static constexpr uint32_t kCaptcha = 3;

    /// Rows of width x 4 bytes without gaps, under the last stream key. Too few bytes give `E_INVALIDARG`.
    std::span<const uint8_t> source;
    const uint8_t* iv16 = nullptr;
    const Rect* imageRect = nullptr;
    /// Stretches the image over the window instead of centring it.
    bool scaleToFit = false;
    /// The client rectangle. Direct3D 11 needs it and `button` to show the image; a button size of 0 will do.
    const Rect* windowRect = nullptr;
    const KivImgButton* button = nullptr;
    uint32_t sourceType = kPixels;
    /// Only traced: the source is always decrypted.
    bool encrypted = true;
};

/// Checks the window, keeps a protected session with the graphics driver, and has it decrypt and show images.
///
/// Calls must not overlap. `CloseSession`, `DeinitGfx` and the destructor never throw. Without a session, as after
/// `KIV_E_IMAGE_SPANNING_DISPLAYS`, whatever would draw fails and draws nothing.
class KivLumo {
public:
    static constexpr size_t kStreamKeyBytes = 16;
    /// The element of the independent-button pad that lies behind its buttons 0 to 9.
    static constexpr int32_t kPadBackground = -1;
    /// The kinds of `RefreshBackground`.
    static constexpr int32_t kRefreshDirect3D = 2;
    static constexpr int32_t kRefreshGdi = 3;

    /// Direct3D 9Ex when bit 0 of `flags` is set or `IsHwDrmSupported` says no, otherwise Direct3D 11.
    /// Empty when memory runs out.
    static std::shared_ptr<KivLumo> GetKivLumo(uint32_t flags, bool branding, bool brandingVariant,
                                               bool useAuthChannel) noexcept;

    KivLumo(const KivLumo&) = delete;
    KivLumo& operator=(const KivLumo&) = delete;
    virtual ~KivLumo() = default;

    HRESULT GetLastHResult() const { return lastHResult_; }
    /// The `LumoEpidStatusType` of the last call into the protected-path device.
    uint32_t GetLastLumoStatus() const { return lastLumoStatus_; }
    /// The maker's monitor on which the window was last found, and its work area.
    HMONITOR GetMonitor() const { return monitor_; }
    void GetMonitorRect(Rect* out) const { *out = monitorWorkArea_; }

    /// Writes a failed Direct3D call, with the name and description of its result, to the debugger.
    static void OutputDXErrorMsg(const char* where, HRESULT hr);

    /// Looks for the maker's adapter and its monitor, and tells in `caps` what it found.
    /// `KIV_E_WINAPI_FAILURE` when Direct3D cannot be used.
    virtual KivResultType InitGfx(KivCaps* caps, uint32_t flags, bool useD3dOverlay) = 0;
    virtual KivResultType DeinitGfx() = 0;

    /// The alignment that the driver likes for an encrypted image; 0 counts as 1.
    virtual uint32_t GetBlockAlignmentSize() const = 0;

    /// Tells in `caps` where `window`, which may be null, lies. Returns what it leaves in `*hr`.
    virtual HRESULT CanKivImageBeDisplayedInWindow(KivCaps* caps, HRESULT* hr, HWND window) = 0;

    /// Gives the window's verdict or, when that is good, sets up the session and paints the background. A set-up that
    /// fails half-way gives `KIV_E_INTERNAL_SERVICE_ERROR` and keeps what it made until `CloseSession`.
    virtual KivResultType EstablishSession(const KivProps* props, uint32_t* lumoHandle, KivCaps* caps) = 0;
    /// Releases whatever exists; `E_FAIL` when the driver refused to end the protected mode.
    virtual HRESULT CloseSession(bool refreshBackground) = 0;

    /// Hands the driver the key of the images that follow, and keeps no copy.
    virtual HRESULT SetNewKey(std::span<const uint8_t, kStreamKeyBytes> key) = 0;
    /// Asks the driver whether the protected session still stands. `*alive` is false after a failure.
    virtual HRESULT GetLumoSessionStatus(bool* alive) = 0;

    /// `kRefreshGdi` fills the client area. `kRefreshDirect3D`, unless `gdi`, fills `rect` (null: everything) of the
    /// back buffer and presents it; Direct3D 11 always fills everything, and lets go of the picture that it held.
    virtual HRESULT RefreshBackground(const Rect* rect, COLORREF color, bool gdi, int32_t refreshBkType) = 0;

    /// Shows an image again. Direct3D 9Ex shows `surface`, or the pad when that is null; Direct3D 11 holds one
    /// picture, the last, and shows that. Fails when there is nothing to show.
    virtual HRESULT DisplayVideo(IDirect3DSurface9* surface, const Rect* imageRect, bool scaleToFit,
                                 bool drawBackground, uint32_t flags) = 0;

    /// Decrypts an image. Direct3D 11 shows it at once and leaves `renderTarget` empty. Direct3D 9Ex shows nothing,
    /// and puts the surface for `DisplayVideo` into `renderTarget`, even when the driver's blit failed.
    virtual HRESULT DoDecryptionBlt(RenderTarget& renderTarget, const DecryptionRequest& request) = 0;

    /// Decrypts `kPadBackground` or one of the buttons 0 to 9 of the independent-button pad, and keeps it. Its size is
    /// that of `request.button` on Direct3D 11 and that of `request.imageRect` on Direct3D 9Ex.
    virtual HRESULT DoDecryptionBltEx(const DecryptionRequest& request, int32_t element) = 0;

    /// Composes and shows the pad on Direct3D 9Ex; does nothing on Direct3D 11.
    virtual HRESULT DoVideoProcessorBltEx(const Rect* window, KivImgButton buttonSize) = 0;
    /// Composes and shows the pad on either path: the elements decrypted since `SetIndependentButtonMode`, the buttons
    /// at `KivButtonPositions`. A pad width of 0 means no background. Fails when an element could not be decrypted;
    /// a failure leaves the window blank, since the digits of an earlier pad no longer tell what a press means. On
    /// Direct3D 11 a button for which the video processor makes no input view is left out, with the buttons after it
    /// in the same pass (0 to 4, 5 to 9), and the rest of the pad is still shown.
    virtual HRESULT DoVideoProcessorBltEx(const Rect* window, KivImgButton buttonSize, KivImgButton padSize) = 0;

    /// Marks the client rectangle `rect` as pressed, and takes the mark away. Both answer true when they FAIL.
    virtual bool DrawClickEffect(HWND window, const Rect* rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                                 float scaleFactorY) = 0;
    virtual bool EraseClickEffect(const KivImageObject* image) = 0;

    /// 11 or 9.
    virtual uint32_t GetDXVersion() const = 0;

    bool IsIndependentButtonMode() const { return independentButtonMode_; }
    /// Called with either value before each image or pad: an earlier pad is forgotten, and cannot be shown again.
    virtual void SetIndependentButtonMode(bool on) { independentButtonMode_ = on; }

    /// The `KIV_IMAGE_` type of the image that is about to be shown.
    void SetImageType(uint8_t type) { imageType_ = type; }
    uint8_t GetImageType() const { return imageType_; }

protected:
    KivLumo() = default;

    HRESULT lastHResult_ = S_OK;
    uint32_t lastLumoStatus_ = 0;
    HMONITOR monitor_ = nullptr;
    Rect monitorWorkArea_;

private:
    uint8_t imageType_ = 0;
    bool independentButtonMode_ = false;
};

/// Whether the default adapter's Direct3D 11 device protects the maker's crypto type in hardware and can decrypt it.
bool IsHwDrmSupported();

/// What `caps` say of the maker's adapter and its monitor alone: success, or the status for the first thing missing.
KivResultType AdapterVerdict(KivCaps caps);

} // namespace kiv
