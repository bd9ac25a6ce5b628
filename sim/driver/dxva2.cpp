// dxva2.dll: the video processor of Direct3D 9Ex, and the decoder whose extension call reaches the protected path.
#include "d3d9_objects.h"
#include "keyexchange/maker_ids.h"
#include "wire.h"

#include <cstring>

namespace kiv::driver {
namespace {

constexpr auto kDecoderFormat = static_cast<D3DFORMAT>(MAKEFOURCC('I', 'M', 'C', '3'));
constexpr UINT kDecoderTargetSide = 16;
constexpr UINT kMaxSubStreams = 15;

/// Hands over a list that the caller frees with CoTaskMemFree; null for an empty one.
template <class T>
HRESULT GiveList(Call& call, std::vector<T> list, UINT* count, T** out)
{
    Required(count) = list.size();
    Required(out);
    if (list.empty())
        return S_OK;
    *out = static_cast<T*>(CoTaskMemAlloc(list.size() * sizeof(T)));
    if (!*out)
        return E_OUTOFMEMORY;
    std::copy(list.begin(), list.end(), *out);
    call.Answer(Buffer(*out, list.size() * sizeof(T)));
    return S_OK;
}

/// BT.601 in the studio range, with eight bits of fraction.
uint32_t ToRgb(const DXVA2_AYUVSample16& colour)
{
    const float luma = (colour.Y / 256.0f - 16) / 219;
    const float blue = (colour.Cb / 256.0f - 128) / 224;
    const float red = (colour.Cr / 256.0f - 128) / 224;
    return ToPixel(luma + 1.402f * red, luma - 0.344136f * blue - 0.714136f * red, luma + 1.772f * blue, 1);
}

/// A ProcAmp value or planar alpha of 1.
constexpr LONG kFixedOne = 0x10000;

/// Frames of one size, progressive, with no colour information beyond their format, as the pad is described.
void RequireProgressiveVideo(const DXVA2_VideoDesc* description)
{
    const DXVA2_VideoDesc& video = Required(description);
    DXVA2_VideoDesc plain{};
    plain.SampleWidth = video.SampleWidth;
    plain.SampleHeight = video.SampleHeight;
    plain.SampleFormat.SampleFormat = DXVA2_SampleProgressiveFrame;
    Require(video.SampleWidth != 0 && video.SampleHeight != 0 && std::memcmp(&video, &plain, sizeof plain) == 0,
            "not a description of plain progressive frames");
}

/// What a blit asks of the processor beyond composing: the processor offers none of it, so it must all be off.
void RequirePlainBlit(const DXVA2_VideoProcessBltParams& parameters)
{
    const RECT& area = parameters.TargetRect;
    Require(parameters.ConstrictionSize.cx == area.right - area.left &&
                parameters.ConstrictionSize.cy == area.bottom - area.top,
            "a constriction");
    Require(parameters.DestFormat.value == 0 && parameters.DestData == 0, "an output format");
    Require(parameters.StreamingFlags == 0, "a reserved member");
    const DXVA2_ProcAmpValues& amplifier = parameters.ProcAmpValues;
    Require(amplifier.Brightness.ll == 0 && amplifier.Contrast.ll == kFixedOne && amplifier.Hue.ll == 0 &&
                amplifier.Saturation.ll == kFixedOne,
            "a colour adjustment");
    const auto* filters = reinterpret_cast<const uint8_t*>(&parameters.NoiseFilterLuma);
    const auto* filters_end = reinterpret_cast<const uint8_t*>(&parameters.DetailFilterChroma + 1);
    Require(AllZero({filters, filters_end}), "a noise or detail filter");
    Require(parameters.Alpha.ll == kFixedOne && parameters.BackgroundColor.Alpha == 0xFFFF, "a translucent output");
}

class Processor9 : public Com<Processor9> {
public:
    Processor9(std::shared_ptr<Device> owner, const DXVA2_VideoDesc& video, UINT sub_streams)
        : Com(std::move(owner)),
          video_width_(video.SampleWidth),
          video_height_(video.SampleHeight),
          sub_streams_(sub_streams)
    {
        Require(sub_streams <= kMaxSubStreams, "too many streams");
        EXPOSE(IDirectXVideoProcessor);
    }

    static void Fill(IDirectXVideoProcessorVtbl& table) { IMPLEMENT(VideoProcessBlt); }

private:
    /// Every sample is of the target's time, and the first is a frame of the video that the processor was made for.
    HRESULT VideoProcessBlt(IDirect3DSurface9* render_target, const DXVA2_VideoProcessBltParams* parameters,
                            const DXVA2_VideoSample* samples, UINT count, HANDLE* complete)
    {
        Require(!complete, "a reserved argument");
        const Surface9& output = Sibling<Surface9>(render_target);
        Require(output.format == D3DFMT_X8R8G8B8, "the target's format is not the processor's");
        Require(output.role == Role::ProcessorTarget, "the target is not a render target of the processor");
        Surface& target = output.Idle();
        const RECT& area = Required(parameters).TargetRect;
        Require(target.Contains(area), "the target rectangle does not lie on the target");
        RequirePlainBlit(*parameters);
        Require(count >= 1 && count - 1 <= sub_streams_, "wrong number of samples");

        target.Fill(area, ToRgb(parameters->BackgroundColor));
        for (UINT i = 0; i < count; ++i) {
            const DXVA2_VideoSample& sample = Required(samples + i);
            const Surface9& input = Sibling<Surface9>(sample.SrcSurface);
            Require(input.format == D3DFMT_X8R8G8B8, "an input's format is not the processor's");
            const Surface& source = input.Idle();
            const DXVA2_SampleFormat format = i == 0 ? DXVA2_SampleProgressiveFrame : DXVA2_SampleSubStream;
            Require(sample.SampleFormat.value == static_cast<UINT>(format), "not one frame followed by sub-streams");
            Require(sample.Start <= parameters->TargetFrame && parameters->TargetFrame <= sample.End,
                    "a sample of another time");
            Require(sample.PlanarAlpha.ll >= 0 && sample.PlanarAlpha.ll <= kFixedOne, "a planar alpha outside 0 to 1");
            Require(sample.SampleData == 0 &&
                        AllZero({reinterpret_cast<const uint8_t*>(sample.Pal), sizeof sample.Pal}),
                    "a sample's flags or palette");
            Require(i != 0 || (source.Width() == video_width_ && source.Height() == video_height_),
                    "the frame is not of the video's size");
            Require(&source != &target, "an input is also the output");
            if (!source.Contains(sample.SrcRect))
                return E_INVALIDARG;
            target.Draw(source, sample.SrcRect, sample.DstRect, area, ToByte(sample.PlanarAlpha.ll / float{kFixedOne}));
        }
        return S_OK;
    }

    const UINT video_width_;
    const UINT video_height_;
    const UINT sub_streams_;
};

/// The service that its extension call creates stands for the crypto session's request for heavy mode.
class Decoder : public Com<Decoder> {
public:
    explicit Decoder(std::shared_ptr<Device> owner) : Com(std::move(owner)) { EXPOSE(IDirectXVideoDecoder); }

    static void Fill(IDirectXVideoDecoderVtbl& table) { IMPLEMENT_DETAILED(Execute); }

private:
    enum Function { kCountGuids = 1, kListGuids = 2, kQueryCaps = 7, kCreateService = 8, kDestroyService = 9 };

    /// The first is there to be passed over.
    static constexpr std::array kKeyExchanges = {kLumoKeyExchangeIdGuid, kVelorDecoderKeyExchangeGuid};
    /// Bits: fixed keys, and the protected path's own exchange.
    static constexpr uint32_t kKeyExchangeTypes = 0x01 | 0x10;

    HRESULT Execute(Call& call, const DXVA2_DecodeExecuteParams* parameters)
    {
        const DXVA2_DecodeExtensionData& extension = Required(Required(parameters).pExtensionData);
        Require(parameters->NumCompBuffers == 0, "compressed buffers");
        const Bytes input = Buffer(extension.pPrivateInputData, extension.PrivateInputDataSize);
        const MutableBytes output = Buffer(extension.pPrivateOutputData, extension.PrivateOutputDataSize);

        switch (extension.Function) {
        case kCountGuids:
            call.Begin("CountGuids");
            return Tell(call, uint32_t{kKeyExchanges.size()}, input, output);
        case kListGuids:
            call.Begin("ListGuids");
            return Tell(call, kKeyExchanges, input, output);
        case kQueryCaps:
            BeginOnService(call, "QueryCaps", input);
            return Tell(call, std::array<uint32_t, 5>{0, kKeyExchangeTypes}, {}, output);
        case kCreateService:
            BeginOnService(call, "CreateService", input);
            return CreateService(output);
        case kDestroyService:
            BeginOnService(call, "DestroyService", input);
            return DestroyService(output);
        default:
            Require(has_service_, "wrong order: no service yet", E_UNEXPECTED);
            return device->path.Execute(call, extension.Function, input, output);
        }
    }

    template <class T>
    static HRESULT Tell(Call& call, const T& answer, Bytes input, MutableBytes output)
    {
        RequireLength(input, 0);
        RequireLength(output, sizeof answer);
        SetField(output, 0, answer);
        call.Answer(output);
        return S_OK;
    }

    static void BeginOnService(Call& call, const char* detail, Bytes input)
    {
        call.Begin(detail);
        RequireLength(input, sizeof(GUID));
        Require(Field<GUID>(input, 0) == kVelorDecoderKeyExchangeGuid, "unknown service");
    }

    /// The word holds the key-exchange type, then a byte that marks a session type other than 1, then that type.
    HRESULT CreateService(Bytes word)
    {
        RequireLength(word, sizeof(uint32_t));
        Require((Field<uint16_t>(word, 0) & kKeyExchangeTypes) && word[2] == (word[3] != 1), "wrong service word");
        Require(!has_service_, "wrong order: a second service", E_UNEXPECTED);
        has_service_ = true;
        device->path.EnterHeavyMode(kHeavyMode);
        return S_OK;
    }

    /// Callers tidy up in this way after a failed creation too.
    HRESULT DestroyService(Bytes output)
    {
        RequireLength(output, 0);
        if (!has_service_)
            return E_UNEXPECTED;
        has_service_ = false;
        device->path.Close();
        return S_OK;
    }

    bool has_service_ = false;
};

class VideoService : public Com<VideoService> {
public:
    VideoService(std::shared_ptr<Device> owner, const GUID& iid) : Com(std::move(owner))
    {
        if (iid == IID_IDirectXVideoDecoderService) {
            EXPOSE(IDirectXVideoDecoderService);
        } else {
            Require(iid == IID_IDirectXVideoProcessorService, "unknown interface", E_NOINTERFACE);
            EXPOSE(IDirectXVideoProcessorService);
        }
    }

    static void Fill(IDirectXVideoDecoderServiceVtbl& table)
    {
        IMPLEMENT(CreateSurface);
        IMPLEMENT(GetDecoderDeviceGuids);
        IMPLEMENT(GetDecoderRenderTargets);
        IMPLEMENT(GetDecoderConfigurations);
        IMPLEMENT(CreateVideoDecoder);
    }

    static void Fill(IDirectXVideoProcessorServiceVtbl& table)
    {
        IMPLEMENT(CreateSurface);
        IMPLEMENT(GetVideoProcessorDeviceGuids);
        IMPLEMENT(GetVideoProcessorRenderTargets);
        IMPLEMENT(GetVideoProcessorCaps);
        IMPLEMENT(CreateVideoProcessor);
    }

private:
    static void RequireMakersDecoder(const GUID& decoder)
    {
        Require(decoder == kVelorDecoderGuid && TheState().settings.has_maker_decoder, "unknown decoder");
    }

    /// The extension decoder carries the driver's calls, not video: it is described by no video at all, so that the
    /// driver sets up no decoding for it.
    static void RequireNoVideo(const DXVA2_VideoDesc* description)
    {
        Require(AllZero({reinterpret_cast<const uint8_t*>(&Required(description)), sizeof *description}),
                "a video description for the extension decoder");
    }

    static void RequireProcessor(const GUID& processor, const DXVA2_VideoDesc* description)
    {
        RequireProgressiveVideo(description);
        Require(processor == DXVA2_VideoProcProgressiveDevice && TheState().settings.has_processor,
                "unknown processor");
    }

    static void RequireRgb(D3DFORMAT format)
    {
        Require(format == D3DFMT_X8R8G8B8 && TheState().settings.processor_takes_rgb, "wrong format");
    }

    HRESULT CreateSurface(UINT width, UINT height, UINT back_buffers, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                          DWORD type, IDirect3DSurface9** out, HANDLE* shared)
    {
        Require(back_buffers == 0 && pool == D3DPOOL_DEFAULT && usage == 0 && !shared,
                "not one surface in video memory");
        Require(type == DXVA2_VideoDecoderRenderTarget || type == DXVA2_VideoProcessorRenderTarget,
                "not a render target");
        const bool decoder = type == DXVA2_VideoDecoderRenderTarget;
        Require(format == (decoder ? kDecoderFormat : D3DFMT_X8R8G8B8), "wrong format");
        // The maker's decoder takes render targets of one size only.
        Require(!decoder || (width == kDecoderTargetSide && height == kDecoderTargetSide), "wrong size");
        Create<Surface9>(out, device, std::make_shared<Surface>(width, height), format,
                         decoder ? Role::DecoderTarget : Role::ProcessorTarget);
        return S_OK;
    }

    HRESULT GetDecoderDeviceGuids(Call& call, UINT* count, GUID** out)
    {
        std::vector<GUID> decoders = {kMpeg2Profile, kVelorDecoderGuid};
        if (!TheState().settings.has_maker_decoder)
            decoders.pop_back();
        return GiveList(call, decoders, count, out);
    }

    HRESULT GetDecoderRenderTargets(Call& call, const GUID& decoder, UINT* count, D3DFORMAT** out)
    {
        RequireMakersDecoder(decoder);
        return GiveList(call, {kDecoderFormat}, count, out);
    }

    HRESULT GetDecoderConfigurations(Call& call, const GUID& decoder, const DXVA2_VideoDesc* description, IUnknown*,
                                     UINT* count, DXVA2_ConfigPictureDecode** out)
    {
        RequireMakersDecoder(decoder);
        RequireNoVideo(description);
        // Windows' record is 100 bytes, four fewer than the toolchain's; its leading GUID is all that we fill.
        struct Configuration {
            GUID guidConfigBitstreamEncryption;
            uint8_t rest[84];
        };
        static_assert(sizeof(Configuration) == 100);
        return GiveList(call, {Configuration{kVelorDecoderKeyExchangeGuid, {}}}, count,
                        reinterpret_cast<Configuration**>(out));
    }

    HRESULT CreateVideoDecoder(const GUID& decoder, const DXVA2_VideoDesc* description,
                               DXVA2_ConfigPictureDecode* configuration, IDirect3DSurface9** targets, UINT count,
                               IDirectXVideoDecoder** out)
    {
        RequireMakersDecoder(decoder);
        RequireNoVideo(description);
        Require(Required(configuration).guidConfigBitstreamEncryption == kVelorDecoderKeyExchangeGuid,
                "unknown configuration");
        Require(count == 1, "not one render target");
        Require(Sibling<Surface9>(Required(targets)).role == Role::DecoderTarget,
                "the render target is not the decoder's");
        Create<Decoder>(out, device);
        return S_OK;
    }

    HRESULT GetVideoProcessorDeviceGuids(Call& call, const DXVA2_VideoDesc* description, UINT* count, GUID** out)
    {
        RequireProgressiveVideo(description);
        std::vector<GUID> processors;
        if (TheState().settings.has_processor)
            processors.push_back(DXVA2_VideoProcProgressiveDevice);
        return GiveList(call, processors, count, out);
    }

    HRESULT GetVideoProcessorRenderTargets(Call& call, const GUID& processor, const DXVA2_VideoDesc* description,
                                           UINT* count, D3DFORMAT** out)
    {
        RequireProcessor(processor, description);
        std::vector<D3DFORMAT> formats = {D3DFMT_YUY2, D3DFMT_X8R8G8B8};
        if (!TheState().settings.processor_takes_rgb)
            formats.pop_back();
        return GiveList(call, formats, count, out);
    }

    HRESULT GetVideoProcessorCaps(Call& call, const GUID& processor, const DXVA2_VideoDesc* description,
                                  D3DFORMAT format, DXVA2_VideoProcessorCaps* out)
    {
        RequireProcessor(processor, description);
        RequireRgb(format);
        DXVA2_VideoProcessorCaps caps{};
        caps.DeviceCaps = DXVA2_VPDev_HardwareDevice;
        caps.InputPool = D3DPOOL_DEFAULT;
        caps.VideoProcessorOperations = DXVA2_VideoProcess_StretchX | DXVA2_VideoProcess_StretchY |
                                        DXVA2_VideoProcess_SubStreams | DXVA2_VideoProcess_PlanarAlpha;
        return call.Give(out, caps);
    }

    HRESULT CreateVideoProcessor(const GUID& processor, const DXVA2_VideoDesc* description, D3DFORMAT format,
                                 UINT sub_streams, IDirectXVideoProcessor** out)
    {
        RequireProcessor(processor, description);
        RequireRgb(format);
        Create<Processor9>(out, device, *description, sub_streams);
        return S_OK;
    }
};

} // namespace

DRIVER_ENTRY VelorDXVA2CreateVideoService(IDirect3DDevice9* device, const GUID& iid, void** out)
{
    binding::ClearOutput(out);
    const auto* owner = dynamic_cast<Device9*>(Object::Find(device));
    const auto create = [&](Call&) {
        Require(owner, "no device");
        Create<VideoService>(out, owner->device, iid);
        return S_OK;
    };
    return RunEntry("DXVA2CreateVideoService", create, owner ? owner->device : nullptr);
}

} // namespace kiv::driver
