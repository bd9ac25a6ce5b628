// Composing the independent-button pad with a DXVA2 video processor.
#include "display/d3d9/pad9.h"

#include "display/pad.h"

#include <algorithm>

namespace kiv {
namespace {

/// The service's first processor for video like `video`, provided that it can draw into our surfaces.
HRESULT ChooseProcessor(IDirectXVideoProcessorService& service, const DXVA2_VideoDesc& video, GUID& chosen,
                        const OperationLog& log)
{
    UINT count = 0;
    UniqueTaskMemory<GUID> guids;
    // A success that hands over no list, or an empty one, counts as a failure here, because the
    // next step reads the first entry through the pointer.
    const HRESULT hr = service.GetVideoProcessorDeviceGuids(&video, &count, guids.Put());
    RETURN_IF_FAILED(log.Check(SUCCEEDED(hr) && (!guids || count == 0) ? E_FAIL : hr, "GetVideoProcessorDeviceGuids"));
    chosen = *guids.Get();

    UniqueTaskMemory<D3DFORMAT> formats;
    RETURN_IF_FAILED(log.Check(service.GetVideoProcessorRenderTargets(chosen, &video, &count, formats.Put()),
                               "GetVideoProcessorRenderTargets"));
    // `count` now holds the number of formats. The pointer is tested first, so the search never
    // starts from a null list.
    const bool supported = formats && std::count(formats.Get(), formats.Get() + count, kSurfaceFormat) > 0;
    return log.Check(supported ? S_OK : E_FAIL, "The device does not support the render - target format");
}

// The steps build on one another: the choice gives the GUID, and the caps call and the creation
// must get that same GUID, description and target format.
HRESULT MakeProcessor(IDirectXVideoProcessorService& service, PixelSize size, ComPtr<IDirectXVideoProcessor>& processor,
                      const OperationLog& log)
{
    DXVA2_VideoDesc video = {};
    video.SampleWidth = size.width;
    video.SampleHeight = size.height;
    video.SampleFormat.SampleFormat = DXVA2_SampleProgressiveFrame;

    GUID guid = {};
    RETURN_IF_FAILED(ChooseProcessor(service, video, guid, log));
    DXVA2_VideoProcessorCaps caps = {};
    RETURN_IF_FAILED(log.Check(service.GetVideoProcessorCaps(guid, &video, kSurfaceFormat, &caps),
                               "GetVideoProcessorCaps failed :"));
    // The number given here is the limit of substreams. The backdrop is the primary stream and
    // doesn't count towards it, so a full pad of `KIV_PAD_BUTTONS` buttons just fits.
    return log.Check(
        service.CreateVideoProcessor(guid, &video, kSurfaceFormat, KIV_PAD_BUTTONS, processor.GetAddressOf()),
        "CreateVideoProcessor failed :", processor);
}

HRESULT MakeSurface(IDirectXVideoProcessorService& service, PixelSize size, Surface9& surface, const OperationLog& log)
{
    // The third argument counts back buffers beyond the first surface, so 0 asks for exactly one.
    // `surface` must come in empty, as one output pointer is filled.
    return log.Check(service.CreateSurface(size.width, size.height, 0, kSurfaceFormat, D3DPOOL_DEFAULT, 0,
                                           DXVA2_VideoProcessorRenderTarget, surface.GetAddressOf(), nullptr),
                     "CreateSurface", surface);
}

// Source and destination have the same size, so nothing is scaled: a destination from (300, 200)
// to (400, 250) reads (0, 0) to (100, 50) of the surface. The sample holds a plain pointer and no
// reference, so the surface must outlive the blit.
DXVA2_VideoSample OpaqueSample(const Surface9& surface, DXVA2_SampleFormat format, const Rect& destination)
{
    DXVA2_VideoSample sample = {};
    sample.SampleFormat.SampleFormat = format;
    sample.SrcSurface = surface.Get();
    sample.SrcRect = Rect::At(0, 0, destination.Width(), destination.Height()).As<RECT>();
    sample.DstRect = destination.As<RECT>();
    sample.PlanarAlpha = DXVA2_Fixed32OpaqueAlpha();
    return sample;
}

DXVA2_VideoProcessBltParams BltParameters(const Rect& client, COLORREF background)
{
    DXVA2_VideoProcessBltParams parameters = {};
    parameters.TargetRect = client.As<RECT>();
    // The right and bottom edges equal the width and height only because a client area starts at
    // (0, 0).
    parameters.ConstrictionSize = {client.right, client.bottom};
    parameters.BackgroundColor = VideoColor(background);
    parameters.Alpha = DXVA2_Fixed32OpaqueAlpha();
    // These two are factors, which at 0 would leave nothing to see.
    parameters.ProcAmpValues.Contrast.Value = 1;
    parameters.ProcAmpValues.Saturation.Value = 1;
    return parameters;
}

} // namespace

// Pure red gives Y = (16 + 219 * 0.2989) * 256 = 20853, Cb = (128 - 224 * 0.1687) * 256 = 23094
// and Cr = (128 + 112) * 256 = 61440, each cut to a whole number. Black gives 4096 for Y and 32768
// for both chroma values.
DXVA2_AYUVSample16 VideoColor(COLORREF color)
{
    const float red = static_cast<float>(GetRValue(color)) / 255.0F;
    const float green = static_cast<float>(GetGValue(color)) / 255.0F;
    const float blue = static_cast<float>(GetBValue(color)) / 255.0F;
    const auto luma = [](float value) { return static_cast<USHORT>((16.0F + 219.0F * value) * 256.0F); };
    // The weights keep the input between -0.5 and 0.5, so the result runs from 16 to 240 before
    // the factor of 256 and fits a `USHORT`.
    const auto chroma = [](float value) { return static_cast<USHORT>((128.0F + 224.0F * value) * 256.0F); };
    return {
        .Cr = chroma(0.5F * red - 0.4184F * green - 0.0816F * blue),
        .Cb = chroma(-0.1687F * red - 0.3313F * green + 0.5F * blue),
        .Y = luma(0.2989F * red + 0.5866F * green + 0.1145F * blue),
        .Alpha = 0xFFFF,
    };
}

// `composite` is assigned only after the blit has succeeded. A failure on the way leaves the
// caller's earlier surface in place, and the caller decides whether to drop it.
HRESULT ComposePad(const Device9& d3d, const ButtonSurfaces& buttons, KivImgButton buttonSize, const Rect& client,
                   COLORREF background, Surface9& composite, const OperationLog& log)
{
    ComPtr<IDirectXVideoProcessorService> service;
    RETURN_IF_FAILED(log.Check(DXVA2CreateVideoService(d3d.device.Get(), IID_PPV_ARGS(service.GetAddressOf())),
                               "DXVA2CreateVideoService", service));
    const PixelSize size = PixelSize::Of(client);
    ComPtr<IDirectXVideoProcessor> processor;
    RETURN_IF_FAILED(MakeProcessor(*service.Get(), size, processor, log));

    Surface9 target;
    // The backdrop is the primary picture on which the button substreams are laid. It can't be the
    // target itself, which the processor writes.
    Surface9 backdrop;
    RETURN_IF_FAILED(MakeSurface(*service.Get(), size, target, log));
    RETURN_IF_FAILED(MakeSurface(*service.Get(), size, backdrop, log));
    const auto whole = client.As<RECT>();
    // The surface keeps no alpha, so the colour's top byte goes along as it is.
    const D3DCOLOR fill =
        D3DCOLOR_ARGB(background >> 24, GetRValue(background), GetGValue(background), GetBValue(background));
    // A new surface in the default pool has no defined contents, so the backdrop must be filled
    // before it is read as a sample.
    RETURN_IF_FAILED(log.Check(d3d.device->ColorFill(backdrop.Get(), &whole, fill), "ColorFill failed :"));

    // There is room for the backdrop and every button, and `count` tells how many entries are in
    // use. The backdrop has to come first, ahead of the substreams.
    std::array<DXVA2_VideoSample, 1 + KIV_PAD_BUTTONS> samples = {};
    UINT count = 0;
    samples[count++] = OpaqueSample(backdrop, DXVA2_SampleProgressiveFrame, client);
    // Absent buttons leave no gap in the samples, but `i` still decides the place on the pad. With
    // only buttons 0 and 2 present, they become samples 1 and 2, and the second is still drawn at
    // the rectangle of button 2.
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i])
            samples[count++] = OpaqueSample(buttons[i], DXVA2_SampleSubStream, PadButtonRect(i, buttonSize));
    }
    const DXVA2_VideoProcessBltParams parameters = BltParameters(client, background);
    RETURN_IF_FAILED(log.Check(processor->VideoProcessBlt(target.Get(), &parameters, samples.data(), count, nullptr),
                               "VideoProcessBlt failed :"));
    composite = std::move(target);
    return S_OK;
}

} // namespace kiv
