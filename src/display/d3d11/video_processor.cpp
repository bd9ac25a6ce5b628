// A Direct3D 11 video processor.
#include "display/d3d11/video_processor.h"

#include <algorithm>

namespace kiv {

// Wraps a video processor, which scales and blends several textures into one output. `Create` must
// succeed before anything else is called, because the views are made from its enumerator and the
// setters act on its processor. The setters change state that the processor keeps from one blit to
// the next, so a value stays in force until it is set again. They return nothing, so trouble with
// a setting shows at the blit at the earliest.
HRESULT VideoProcessor::Create(const Device11& d3d, PixelSize size, const OperationLog& log)
{
    device_ = d3d.videoDevice;
    context_ = d3d.videoContext;

    D3D11_VIDEO_PROCESSOR_CONTENT_DESC content = {};
    content.InputFrameFormat = D3D11_VIDEO_FRAME_FORMAT_PROGRESSIVE;
    // Input and output are described as equally large; the actual placement comes from the target
    // and destination rectangles.
    content.InputWidth = content.OutputWidth = size.width;
    content.InputHeight = content.OutputHeight = size.height;
    content.Usage = D3D11_VIDEO_USAGE_PLAYBACK_NORMAL;
    RETURN_IF_FAILED(log.Check(device_->CreateVideoProcessorEnumerator(&content, enumerator_.ReleaseAndGetAddressOf()),
                               "CreateVideoProcessorEnumerator", enumerator_));

    UINT support = 0;
    HRESULT hr = enumerator_->CheckVideoProcessorFormat(kImageFormat, &support);
    // The check can succeed and still report that the format is no valid input, so the flag is
    // tested too.
    if (SUCCEEDED(hr) && !(support & D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_INPUT))
        hr = E_FAIL;
    RETURN_IF_FAILED(log.Check(hr, "CheckVideoProcessorFormat1"));

    D3D11_VIDEO_PROCESSOR_CAPS caps = {};
    RETURN_IF_FAILED(log.Check(enumerator_->GetVideoProcessorCaps(&caps), "GetVideoProcessorCaps"));
    const UINT rateConversion = ChooseRateConversion(caps.RateConversionCapsCount, log);
    return log.Check(
        device_->CreateVideoProcessor(enumerator_.Get(), rateConversion, processor_.ReleaseAndGetAddressOf()),
        "CreateVideoProcessor", processor_);
}

UINT VideoProcessor::ChooseRateConversion(UINT count, const OperationLog& log) const
{
    // Drivers have a handful. The search goes on after a failure, so a wild count would keep it going for hours.
    constexpr UINT kMostConversions = 64;
    // Takes the first conversion that can do bob deinterlacing. With a count of 3, if the query
    // for index 0 fails and index 1 has the flag, the result is 1 and index 2 is never asked.
    for (UINT index = 0; index < std::min(count, kMostConversions); ++index) {
        D3D11_VIDEO_PROCESSOR_RATE_CONVERSION_CAPS caps = {};
        const HRESULT hr = enumerator_->GetVideoProcessorRateConversionCaps(index, &caps);
        if (SUCCEEDED(log.Check(hr, "GetVideoProcessorRateConversionCaps")) &&
            (caps.ProcessorCaps & D3D11_VIDEO_PROCESSOR_PROCESSOR_CAPS_DEINTERLACE_BOB))
            return index;
    }
    // Also the answer when no conversion qualifies or the count is 0, so the caller always has an
    // index to try.
    return 0;
}

HRESULT VideoProcessor::MakeInput(ID3D11Texture2D* texture, InputView& view) const
{
    D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC description = {};
    // The fields left at zero select the texture's own format, its first mip level and its first
    // array slice.
    description.ViewDimension = D3D11_VPIV_DIMENSION_TEXTURE2D;
    return Delivered(
        device_->CreateVideoProcessorInputView(texture, enumerator_.Get(), &description, view.ReleaseAndGetAddressOf()),
        view);
}

HRESULT VideoProcessor::MakeOutput(ID3D11Texture2D* texture, OutputView& view) const
{
    D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC description = {};
    description.ViewDimension = D3D11_VPOV_DIMENSION_TEXTURE2D;
    return Delivered(device_->CreateVideoProcessorOutputView(texture, enumerator_.Get(), &description,
                                                             view.ReleaseAndGetAddressOf()),
                     view);
}

void VideoProcessor::SetTarget(const Rect& rect) const
{
    const auto target = rect.As<RECT>();
    // `TRUE` switches the rectangle on; with `FALSE` the processor would ignore it and use the
    // whole output.
    context_->VideoProcessorSetOutputTargetRect(processor_.Get(), TRUE, &target);
}

void VideoProcessor::SetBackground(COLORREF color) const
{
    const auto [red, green, blue, alpha] = FloatColor(color);
    D3D11_VIDEO_COLOR background = {};
    background.RGBA = {red, green, blue, alpha};
    // `FALSE` says that the colour is RGB and not YCbCr, which matches the member of the union
    // filled above.
    context_->VideoProcessorSetOutputBackgroundColor(processor_.Get(), FALSE, &background);
}

void VideoProcessor::SetDestination(UINT stream, const Rect& rect) const
{
    const auto destination = rect.As<RECT>();
    context_->VideoProcessorSetStreamDestRect(processor_.Get(), stream, TRUE, &destination);
}

void VideoProcessor::SetAlpha(UINT stream, float alpha) const
{
    // `TRUE` turns blending on for this stream, with `alpha` from 0 for invisible to 1 for opaque.
    context_->VideoProcessorSetStreamAlpha(processor_.Get(), stream, TRUE, alpha);
}

} // namespace kiv
