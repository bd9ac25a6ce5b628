// The two kinds of picture on Direct3D 11, each ready to be drawn into the back buffer any number of times.
#pragma once

#include "display/d3d11/video_processor.h"
#include "display/session_window.h"

namespace kiv {

/// One image, and the highlight that a press lays over a part of it.
class ImageComposition {
public:
    static constexpr UINT kImageAlone = 1;
    static constexpr UINT kWithHighlight = 2;

    /// The request has its two rectangles and its button.
    HRESULT Prepare(const Device11& d3d, ID3D11Texture2D* image, const DecryptionRequest& request, COLORREF background,
                    const trace::Scope& scope);
    void PlaceHighlight(const Rect& rect) const;
    HRESULT Draw(UINT streamCount) const { return processor_.Blt(output_, inputs_, streamCount); }

private:
    enum Stream : UINT { kImage, kHighlight };

    VideoProcessor processor_;
    std::array<InputView, kWithHighlight> inputs_;
    OutputView output_;
};

/// The decrypted elements of an independent-button pad. Any may be absent.
struct PadElements {
    ComPtr<ID3D11Texture2D> background;
    std::array<ComPtr<ID3D11Texture2D>, KIV_PAD_BUTTONS> buttons;
};

/// Button i has the id i + `kFirstButtonId`.
inline constexpr int32_t kFirstButtonId = 2;
inline constexpr int32_t kNoButtonId = -1;

/// The id of the first button whose position is the top-left corner of `rect`, or 0.
int32_t ButtonIdFromRect(const Rect* rect);

/// The pad. A processor may take as few as eight streams, so the first pass draws the window's background, the
/// pad's and five buttons into a texture, and the second lays the other five over that.
class PadComposition {
public:
    struct Layout {
        PixelSize window;
        KivImgButton button;
        /// A width of 0 leaves the pad's background out.
        KivImgButton pad;
        COLORREF background = 0;
        /// Where the first pass's bottom goes until the pad is drawn.
        const SessionWindow* client = nullptr;
    };

    /// A button without an input view leaves itself and the rest of its pass out, and is no failure.
    HRESULT Prepare(const Device11& d3d, const PadElements& elements, const Layout& layout);
    /// Draws the button `dimmedId`, if there is one, as pressed.
    HRESULT Draw(const Rect& client, int32_t dimmedId) const;

private:
    static constexpr size_t kButtonsPerPass = KIV_PAD_BUTTONS / 2;
    static constexpr UINT kBottomStream = 0;
    static constexpr UINT kPadStream = 1;

    /// The buttons from `FirstButton` on are the streams from `FirstButtonStream` on.
    template <size_t FirstButton, size_t FirstButtonStream>
    struct Pass {
        static constexpr size_t kFirstButton = FirstButton;
        static constexpr size_t kFirstButtonStream = FirstButtonStream;

        std::array<InputView, FirstButtonStream + kButtonsPerPass> inputs;
        OutputView output;
    };

    template <class AnyPass>
    void MakeButtonInputs(AnyPass& pass, const PadElements& elements, const OperationLog& log) const;
    template <class AnyPass>
    HRESULT DrawPass(const AnyPass& pass, int32_t dimmedId) const;
    void PlaceButtons(size_t firstButton, UINT firstStream) const;

    Layout layout_;
    VideoProcessor processor_;
    Pass<0, kPadStream + 1> first_;
    Pass<kButtonsPerPass, kBottomStream + 1> second_;
};

} // namespace kiv
