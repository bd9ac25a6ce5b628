// The two kinds of picture on Direct3D 11.
#include "display/d3d11/compositions.h"

#include "display/pad.h"
#include "image/layout.h"

namespace kiv {

using namespace trace;

namespace {

constexpr float kOpaque = 1.0F;
constexpr float kPressedButtonAlpha = 0.4F;
constexpr const char* kInputViewCall = "CreateVideoProcessorInputView";

HRESULT Clear(const Device11& d3d, ID3D11Texture2D* texture, COLORREF color, const OperationLog& log)
{
    ComPtr<ID3D11RenderTargetView> view;
    const HRESULT hr = d3d.device->CreateRenderTargetView(texture, nullptr, view.GetAddressOf());
    RETURN_IF_FAILED(log.Check(hr, "tempRenderTargetView", view));
    d3d.context->ClearRenderTargetView(view.Get(), FloatColor(color).data());
    return S_OK;
}

} // namespace

HRESULT ImageComposition::Prepare(const Device11& d3d, ID3D11Texture2D* image, const DecryptionRequest& request,
                                  COLORREF background, const Scope& scope)
{
    const OperationLog log(Direct3D::V11, "DoVideoProcessorBlt");
    RETURN_IF_FAILED(processor_.Create(d3d, PixelSize::Of(*request.imageRect), log));
    if (!request.scaleToFit) {
        processor_.SetTarget(*request.windowRect);
        processor_.SetDestination(kImage, GetDestRectCentered(*request.imageRect, *request.windowRect));
        processor_.SetBackground(background);
    }

    // An image without buttons still gets a highlight, and no texture can be empty.
    const KivImgButton& button = *request.button;
    const PixelSize size = button.width && button.height ? PixelSize{button.width, button.height} : PixelSize{1, 1};
    ComPtr<ID3D11Texture2D> highlight;
    RETURN_IF_FAILED(d3d.CreatePlain2DTexture(size, button.color, highlight));
    scope.Note(ev::TextureInfo, Msg::DisplayTextureInfo, size.height, size.width, size.RowBytes());

    RETURN_IF_FAILED(
        log.Check(processor_.MakeInput(highlight.Get(), inputs_[kHighlight]), "CreateVideoProcessorInputView1"));
    RETURN_IF_FAILED(log.Check(processor_.MakeInput(image, inputs_[kImage]), "CreateVideoProcessorInputView2"));
    return log.Check(processor_.MakeOutput(d3d.backBuffer.Get(), output_), "CreateVideoProcessorOutputView");
}

void ImageComposition::PlaceHighlight(const Rect& rect) const
{
    processor_.SetDestination(kHighlight, rect);
    processor_.SetAlpha(kHighlight, kOpaque);
}

int32_t ButtonIdFromRect(const Rect* rect)
{
    for (int32_t button = 0; button < KIV_PAD_BUTTONS; ++button) {
        const KivImagePosition position = KivButtonPositions[button];
        if (rect->left == position.ImagePositionX && rect->top == position.ImagePositionY)
            return kFirstButtonId + button;
    }
    return 0;
}

// A button that the processor will not take is left out with the rest of its pass; the others are still shown.
template <class AnyPass>
void PadComposition::MakeButtonInputs(AnyPass& pass, const PadElements& elements, const OperationLog& log) const
{
    for (size_t i = 0; i < kButtonsPerPass; ++i) {
        ID3D11Texture2D* button = elements.buttons[AnyPass::kFirstButton + i].Get();
        if (button && FAILED(log.Check(processor_.MakeInput(button, pass.inputs[AnyPass::kFirstButtonStream + i]),
                                       kInputViewCall)))
            break;
    }
}

HRESULT PadComposition::Prepare(const Device11& d3d, const PadElements& elements, const Layout& layout)
{
    const OperationLog log(Direct3D::V11, "DoVideoProcessorBltEx");
    layout_ = layout;
    RETURN_IF_FAILED(processor_.Create(d3d, layout.window, log));
    processor_.SetBackground(layout.background);

    ComPtr<ID3D11Texture2D> background;
    ComPtr<ID3D11Texture2D> intermediate;
    RETURN_IF_FAILED(log.Check(d3d.CreateWorkTexture(layout.window, D3D11_BIND_RENDER_TARGET, nullptr, background),
                               "CreateTexture2D"));
    // It will hold five of the decrypted buttons, so it is as closed to the CPU as they are.
    RETURN_IF_FAILED(
        log.Check(d3d.CreateProtectedTexture(layout.window, kAlphaFormat, intermediate), "CreateTexture2D"));
    RETURN_IF_FAILED(Clear(d3d, background.Get(), layout.background, log));
    if (const std::optional<Rect> client = layout.client ? layout.client->ClientRect(log) : std::nullopt)
        processor_.SetDestination(kBottomStream, *client);

    RETURN_IF_FAILED(log.Check(processor_.MakeInput(background.Get(), first_.inputs[kBottomStream]), kInputViewCall));
    if (layout.pad.width != 0 && elements.background) {
        RETURN_IF_FAILED(
            log.Check(processor_.MakeInput(elements.background.Get(), first_.inputs[kPadStream]), kInputViewCall));
    }
    MakeButtonInputs(first_, elements, log);
    RETURN_IF_FAILED(processor_.MakeInput(intermediate.Get(), second_.inputs[kBottomStream]));
    MakeButtonInputs(second_, elements, log);

    RETURN_IF_FAILED(
        log.Check(processor_.MakeOutput(intermediate.Get(), first_.output), "CreateVideoProcessorOutputView"));
    RETURN_IF_FAILED(processor_.MakeOutput(d3d.backBuffer.Get(), second_.output));
    processor_.SetBackground(layout.background);
    return S_OK;
}

void PadComposition::PlaceButtons(size_t firstButton, UINT firstStream) const
{
    for (size_t i = 0; i < kButtonsPerPass; ++i)
        processor_.SetDestination(firstStream + static_cast<UINT>(i), PadButtonRect(firstButton + i, layout_.button));
}

// The passes share the processor, and with it the state of each stream: each places all that it uses, and a
// dimmed button is made opaque again, even after a failure, before the other pass or the next picture.
template <class AnyPass>
HRESULT PadComposition::DrawPass(const AnyPass& pass, int32_t dimmedId) const
{
    const int32_t firstId = kFirstButtonId + static_cast<int32_t>(AnyPass::kFirstButton);
    const bool dimmed = dimmedId >= firstId && dimmedId < firstId + static_cast<int32_t>(kButtonsPerPass);
    const UINT dimmedStream = AnyPass::kFirstButtonStream + static_cast<UINT>(dimmedId - firstId);
    if (dimmed)
        processor_.SetAlpha(dimmedStream, kPressedButtonAlpha);
    const HRESULT hr = processor_.Blt(pass.output, pass.inputs);
    if (dimmed)
        processor_.SetAlpha(dimmedStream, kOpaque);
    return hr;
}

HRESULT PadComposition::Draw(const Rect& client, int32_t dimmedId) const
{
    processor_.SetDestination(kBottomStream, client);
    if (layout_.pad.width != 0)
        processor_.SetDestination(kPadStream, Rect::At(0, 0, layout_.pad.width, layout_.pad.height));
    PlaceButtons(first_.kFirstButton, first_.kFirstButtonStream);
    processor_.SetAlpha(kBottomStream, kOpaque);
    RETURN_IF_FAILED(DrawPass(first_, dimmedId));

    processor_.SetDestination(kBottomStream, client);
    processor_.SetAlpha(kBottomStream, kOpaque);
    PlaceButtons(second_.kFirstButton, second_.kFirstButtonStream);
    return DrawPass(second_, dimmedId);
}

} // namespace kiv
