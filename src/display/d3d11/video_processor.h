// A Direct3D 11 video processor: it lays streams of pixels over each other, the first at the bottom.
#pragma once

#include "display/d3d11/device11.h"

#include <array>

namespace kiv {

using InputView = ComPtr<ID3D11VideoProcessorInputView>;
using OutputView = ComPtr<ID3D11VideoProcessorOutputView>;

/// The views keep their textures alive.
class VideoProcessor {
public:
    /// Makes a processor for content of `size`. `E_FAIL` when it does not take `kImageFormat`.
    HRESULT Create(const Device11& d3d, PixelSize size, const OperationLog& log);

    HRESULT MakeInput(ID3D11Texture2D* texture, InputView& view) const;
    HRESULT MakeOutput(ID3D11Texture2D* texture, OutputView& view) const;

    /// Unless they are set, the target is the whole output, and each stream is opaque and fills the target.
    void SetTarget(const Rect& rect) const;
    void SetBackground(COLORREF color) const;
    void SetDestination(UINT stream, const Rect& rect) const;
    void SetAlpha(UINT stream, float alpha) const;

    /// Composes the first `count` of `inputs`; a stream without a view is left out.
    template <size_t Streams>
    HRESULT Blt(const OutputView& output, const std::array<InputView, Streams>& inputs, UINT count = Streams) const
    {
        std::array<D3D11_VIDEO_PROCESSOR_STREAM, Streams> streams = {};
        for (size_t i = 0; i < Streams; ++i) {
            streams[i].Enable = inputs[i] != nullptr;
            streams[i].pInputSurface = inputs[i].Get();
        }
        return context_->VideoProcessorBlt(processor_.Get(), output.Get(), 0, count, streams.data());
    }

private:
    UINT ChooseRateConversion(UINT count, const OperationLog& log) const;

    ComPtr<ID3D11VideoDevice> device_;
    ComPtr<ID3D11VideoContext> context_;
    ComPtr<ID3D11VideoProcessorEnumerator> enumerator_;
    ComPtr<ID3D11VideoProcessor> processor_;
};

} // namespace kiv
