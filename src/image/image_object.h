// One displayed image: where it lies, its clickable elements, and the input recorded on it.
#pragma once

#include "image/render_target.h"
#include "kesKiv.h"
#include "support/rect.h"
#include "support/wipe.h"

#include <optional>
#include <span>
#include <vector>

namespace kiv {

#pragma pack(push, 1)
/// A button or field of an image. The bounds are in image pixels and host order, and include both ends.
struct KivMetadataObject {
    uint32_t ObjectBoundX = 0;
    uint32_t ObjectBoundY = 0;
    uint32_t ObjectBoundW = 0;
    uint32_t ObjectBoundH = 0;
    uint8_t frameBytes[3] = {}; ///< from a frame message; kept and never read
    uint8_t unused1[3] = {};
    uint8_t frameWord[2] = {}; ///< likewise, in the order that they came
    uint8_t unused2[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(KivMetadataObject) == 26);

struct KivConfig {
    uint32_t MaxAllowedClicks = 0;
    uint32_t MaxCaptchaLength = 0;
    uint32_t KivEventActions = 0;
};

/// The type of an image that the application submitted, beside the `KIV_IMAGE_` types of the applet's.
inline constexpr uint32_t kFrameImageType = 0;

struct ClickEffect {
    enum class Mode : uint32_t { None = 0, AppletImage = 1, Frame = 3 };

    Mode mode = Mode::None;
    uint32_t color = 0;
    uint32_t background = 0xFFFFFFFF;
};

class KivImageObject {
public:
    static constexpr int32_t kNothingPressed = -1;
    /// Elements after the first ten are kept, but no click reaches them.
    static constexpr size_t kMostElementsTested = 10;

    struct Description {
        uint32_t id = 0;
        uint32_t type = kFrameImageType;
        uint32_t flags = 0;
        Rect destination;
        /// The client rectangle, when the image is stretched over it.
        std::optional<Rect> scaledTo;
        KivConfig limits;
        ClickEffect effect;
    };

    KivImageObject(const Description& description, RenderTarget renderTarget);

    /// Takes the elements in image pixels. False, with nothing changed, when memory runs out.
    bool SetElements(std::span<const KivMetadataObject> elements) noexcept;

    uint32_t id() const { return id_; }
    uint32_t type() const { return type_; }
    uint32_t flags() const { return flags_; }
    const KivConfig& limits() const { return limits_; }
    const ClickEffect& effect() const { return effect_; }
    IDirect3DSurface9* renderTarget() const { return renderTarget_.get(); }

    /// For a scaled image, the client area less one pixel each way.
    const Rect& destination() const { return destination_; }
    bool scaled() const { return scaled_; }
    float scaleFactorX() const { return scaleFactorX_; }
    float scaleFactorY() const { return scaleFactorY_; }

    size_t elementCount() const { return elements_.size(); }
    /// The client rectangle of an element, given `centred`, the client rectangle of the image.
    Rect ElementRect(size_t index, const Rect& centred) const;
    /// The first element that holds the client point.
    std::optional<size_t> HitTest(KivImagePosition point, const Rect& centred) const;

    /// The element, or the key of the independent button, under the press that is being held.
    int32_t pressedElement() const { return pressedElement_; }
    void SetPressedElement(int32_t index) { pressedElement_ = index; }

    /// Records a click at the centre of an element. Throws, with nothing recorded, when memory runs out.
    void RecordElementClick(size_t index);
    /// Whether the last recorded click was the first on its element; answers true once.
    bool TakeUniquePress();

    /// On an image without elements, a click is a press and a release at the very same client point.
    void PressAt(KivImagePosition point);
    bool ReleaseAt(KivImagePosition point, const Rect& centred);

    /// In image pixels.
    std::span<const KivImagePosition> clickPoints() const { return clickPoints_; }
    std::span<const uint32_t> elementIds() const { return elementIds_; }
    /// Forgets the click points and the press counts; the element ids stay.
    void ClearClicks();
    /// Erases the first `count` element ids.
    void EraseElementIds(size_t count);

    bool acceptingInput() const { return acceptingInput_; }
    void StopAcceptingInput() { acceptingInput_ = false; }

private:
    struct Element {
        KivMetadataObject received;
        KivMetadataObject inWindow;
        uint8_t pressCount = 0;
    };

    uint32_t id_;
    uint32_t type_;
    uint32_t flags_;
    KivConfig limits_;
    ClickEffect effect_;
    RenderTarget renderTarget_;

    Rect destination_;
    bool scaled_;
    float scaleFactorX_ = 1.0F;
    float scaleFactorY_ = 1.0F;

    // These tell what was entered, the elements by how often each was pressed: they are wiped.
    SecretVector<Element> elements_;
    SecretVector<KivImagePosition> clickPoints_;
    SecretVector<uint32_t> elementIds_;
    KivImagePosition pressPoint_ = {};
    int32_t pressedElement_ = kNothingPressed;
    bool uniquePress_ = false;
    bool acceptingInput_ = true;
};

} // namespace kiv
