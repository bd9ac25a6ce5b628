// The library object: it joins the applet to the display path for the one secure display session.
#pragma once

#include "core/machine_session.h"
#include "core/status_thread.h"
#include "display/kiv_lumo.h"
#include "image/image_object.h"
#include "session/firmware_session.h"
#include "support/buffer.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kiv {

struct FrameMessage;

/// The bits of the registry value `KesKivFeatures`.
inline constexpr uint32_t kFeatureBranding = 0x1;
inline constexpr uint32_t kFeatureBrandingVariant = 0x2;

/// Every operation runs under KivApiLock. kesKiv.h describes what they do and answer, under the names of the
/// exports that call them; the exports have checked the arguments. Operations that are not `noexcept` may throw
/// `std::bad_alloc`, and leave the object consistent when they do.
class KesKiv final : private WatchedSession {
public:
    /// Empty when memory runs out.
    static std::shared_ptr<KesKiv> GetKesKiv() noexcept;

    KesKiv();
    KesKiv(const KesKiv&) = delete;
    virtual ~KesKiv();

    // ---- Life cycle (kes_kiv.cpp) ----

    /// Makes a new display path and has it fill `caps`.
    KivResultType Init(KivCaps& caps, uint32_t flags, uint32_t features);
    KivResultType Deinit() noexcept;
    void SetKivConfig(const KivConfig& config) noexcept;

    /// Any failure but `KIV_E_MAX_KIV_SESSIONS_REACHED` wants a `CloseSession` to undo what was set up.
    KivResultType EstablishSession(const EstablishParams& params, uint32_t* hr, uint32_t* lumoStatus) noexcept;
    /// Without `giveBackCount` an established session stays counted until the object is destroyed.
    KivResultType CloseSession(bool giveBackCount, uint32_t* hr, uint32_t* lumoStatus) noexcept;
    /// For a process that is ending with the object in an unknown state: touches nothing but the shared count.
    void GiveBackMachineSession() noexcept { machineSession_.GiveBack(); }

    KivResultType WindowMove();
    KivResultType RegisterEvents(KivEventCallback callback, void* context);

    uint32_t GetAppletInstanceId() const { return props_.AppletInstanceId; }
    uint32_t GetSessionHandle() const { return sessionHandle_; }
    int32_t GetZebLastStatus() const { return applet_ ? applet_->GetLastStatus() : 0; }
    int32_t GetOqaLastError() const { return firmware_ ? firmware_->GetOqaLastError() : 0; }
    HRESULT GetLumoLastHResult() const { return display_ ? display_->GetLastHResult() : 0; }
    uint32_t GetLumoLastStatus() const { return display_ ? display_->GetLastLumoStatus() : 0; }

    // ---- Showing images (applet_images.cpp, pad.cpp, frames.cpp) ----

    KivResultType DisplayImage(const KivImagePosition* position, KivStdImage& image);
    KivResultType DisplayImageEx(uint32_t imageType, uint32_t flags, const KivStdImageEx& image, uint32_t length);
    KivResultType SetStreamKey(Bytes key);
    KivResultType SubmitFrame(uint32_t imageId, const KivImagePosition* position, Bytes message);

    // ---- The images on show (images.cpp) ----

    KivResultType RepaintImage(uint32_t imageId);
    KivResultType ReleaseImageEx(uint32_t imageId, bool cancel, int32_t refreshBkType);

    // ---- Input (input.cpp) ----

    KivResultType MouseDown(uint32_t imageId, KivImagePosition point);
    KivResultType MouseUp(uint32_t imageId, KivImagePosition point);
    KivResultType MouseUpEx(uint32_t imageId, KivImagePosition point);
    KivResultType Submit(uint32_t imageId, uint16_t length, const wchar_t* text);
    KivResultType SubmitAndGetResponse(uint32_t imageId, uint32_t& responseSize, uint8_t* response);
    KivResultType Clear(uint32_t imageId);
    KivResultType GetImageElementsIds(uint32_t imageId, uint32_t* ids, uint32_t& count, uint32_t opFlags);

private:
    /// Where the last image came from; only the applet's are cancelled on release.
    enum class ImageSource { None, Applet, Frame };

    /// The arguments of `DisplayImageEx`.
    struct ExtendedImage {
        uint32_t type;
        uint32_t flags;
        const KivStdImageEx& description;
        uint32_t length;

        bool IsScaled() const { return description.ImagePositionX != 0 || description.ImagePositionY != 0; }
        KivImgButton Button() const
        {
            return {description.ButtonWidth, description.ButtonHeight, description.ButtonColor};
        }
    };

    /// A picture as the applet sent it.
    struct EncryptedImage {
        Buffer buffer;
        Bytes pixels;
        std::array<uint8_t, DecryptionRequest::kIvBytes> iv = {};
    };

    struct Pad;

    KivResultType SetUpSession(const trace::Scope& scope, const EstablishParams& params, uint32_t* hr,
                               uint32_t* lumoStatus);
    SessionHealth QueryHealth() noexcept override;

    HWND window() const { return static_cast<HWND>(props_.WindowHandle); }
    /// Reports a failure as that of `operation`.
    std::optional<Rect> ClientRect(const char* operation) const;
    KivResultType FindRoom(const char* operation, uint32_t width, uint32_t height, Rect& client) const;

    KivImageObject::Description DescribeExtended(const ExtendedImage& image, uint32_t id, const Rect& destination,
                                                 const Rect& client) const;
    KivResultType DisplayExtendedWindow(const ExtendedImage& image, const Rect& client);
    KivResultType RequestExtended(const ExtendedImage& image, KivContextHandle piece, WindowResponse& response);
    KivResultType ShowWindowImage(WindowResponse& response, const KivImageObject::Description& description,
                                  const Rect& client, KivImgButton button, size_t elementCount);
    KivResultType GetLocalKivImageFromFwAndDisplay(WindowResponse& response, const Rect& destination,
                                                   RenderTarget& renderTarget, bool scale, const Rect& client,
                                                   const KivImgButton& button);
    KivResultType FetchImage(const WindowResponse& response, const Rect& rect, uint32_t alignment,
                             EncryptedImage& image);
    /// Wipes the key, whatever the display path answers.
    KivResultType HandOverKey(WindowResponse& response);
    KivResultType KeepAppletImage(const KivImageObject::Description& description, RenderTarget renderTarget,
                                  std::span<const WindowResponse::Button> buttons);

    KivResultType DisplayPad(const ExtendedImage& image, const Rect& client);
    KivResultType FetchPadButton(const ExtendedImage& image, const Rect& client, uint32_t index, Pad& pad);
    KivResultType FetchIndependentPinpadButtonImageFromFw(const Rect& rect, uint32_t index, Pad& pad);
    KivResultType FetchPadFrame(const ExtendedImage& image, Pad& pad);
    KivResultType AdoptPadLayout(const ExtendedImage& image, const Rect& client, WindowResponse& lastResponse);
    KivResultType ComposePad(const ExtendedImage& image, const Rect& client, const Pad& pad);
    void SetIndependentButtonMode(bool on);

    KivResultType SendFrameToRender(RenderTarget& renderTarget, const FrameMessage& frame, const Rect& destination,
                                    bool scale, const Rect& client);

    KivImageObject* GetKivImageObject(uint32_t imageId) const;
    /// Makes the per-image object, in place of any other with its id.
    KivResultType KeepImage(const KivImageObject::Description& description, RenderTarget renderTarget,
                            std::span<const KivMetadataObject> elements);
    KivResultType ReleaseImage(uint32_t imageId, bool cancel, int32_t refreshBkType) noexcept;
    void DeleteKivImageObject(uint32_t imageId, int32_t refreshBkType) noexcept;
    std::optional<Rect> CoveredArea(const KivImageObject& image) const;
    bool Present(const KivImageObject& image, const Rect& client, bool drawBackground);
    void RedrawClickEffect(const trace::Scope& scope, const Rect& client);
    void DrawClickEffect(const KivImageObject& image, const Rect& rect);

    KivResultType FindInputImage(uint32_t imageId, KivImageObject*& image) const;
    KivResultType FindClickableImage(uint32_t imageId, KivImageObject*& image) const;
    bool IsOnProtectedMonitor(KivImagePosition point) const;
    KivResultType Press(KivImageObject& image, size_t element, const Rect& rect);
    KivResultType Miss(KivImageObject& image);
    KivResultType PressButton(KivImageObject& image, KivImagePosition point);
    KivResultType PressElement(KivImageObject& image, KivImagePosition point);
    /// Erases the click effect and answers what was pressed.
    size_t EndPress(KivImageObject& image);
    bool ReleaseButton(KivImageObject& image, KivImagePosition point);
    bool ReleaseElement(KivImageObject& image, KivImagePosition point);
    std::optional<Rect> CentredRect(const char* operation, const KivImageObject& image) const;
    KivResultType SubmitClicks(const KivImageObject& image, SubCommand subCommand, uint32_t* responseSize,
                               uint8_t* response);
    void ForgetInput(KivImageObject& image);

    MachineSession machineSession_;
    bool established_ = false;
    KivProps props_ = {};
    uint32_t sessionHandle_ = 0;
    KivConfig config_;

    std::shared_ptr<KivLumo> display_;
    ZebSession* applet_ = nullptr; ///< borrowed from the applet table
    std::unique_ptr<KesKivSession> firmware_;
    StatusThread statusThread_;

    std::map<uint32_t, std::unique_ptr<KivImageObject>> images_;
    ImageSource imageSource_ = ImageSource::None;
    bool imageShown_ = false;
    /// The image of `images_` whose click effect is drawn, or null.
    const KivImageObject* clickEffectImage_ = nullptr;

    bool independentButtonMode_ = false;
    /// The client rectangles of the pad's buttons, by the key that the applet gave each.
    std::array<std::optional<Rect>, KIV_PAD_BUTTONS> buttonRects_;
    SecretVector<uint8_t> recordedButtonKeys_;
};

} // namespace kiv
