// The video half of Direct3D 11: the crypto session, the calls on the channel, and the video processor.
#include "channel.h"
#include "d3d11_objects.h"
#include "keyexchange/maker_ids.h"
#include "wire.h"

namespace kiv::driver {
namespace {

/// The ten-button pad needs two passes because a processor takes so few.
constexpr UINT kMaxStreams = 8;
constexpr UINT kRateConversions = 2;

using InputView = View<ID3D11VideoProcessorInputViewVtbl>;
using OutputView = View<ID3D11VideoProcessorOutputViewVtbl>;

class CryptoSession11 : public Com<CryptoSession11> {
public:
    explicit CryptoSession11(std::shared_ptr<Device> owner) : Com(std::move(owner)) { EXPOSE(ID3D11CryptoSession); }

    static void Fill(ID3D11CryptoSessionVtbl& table) { IMPLEMENT(GetCryptoSessionHandle); }

    /// The session behind an argument, which must own its device's protected path.
    static const CryptoSession11& Current(const Object& user, ID3D11CryptoSession* session)
    {
        const auto& found = user.Sibling<CryptoSession11>(session);
        found.handle_.RequireCurrent();
        return found;
    }

private:
    void GetCryptoSessionHandle(Call& call, HANDLE* out) { call.Give(out, handle_.value); }

    const CryptoSessionHandle handle_{*device};
};

class Enumerator : public Com<Enumerator> {
public:
    explicit Enumerator(std::shared_ptr<Device> owner) : Com(std::move(owner))
    {
        EXPOSE(ID3D11VideoProcessorEnumerator);
    }

    static void Fill(ID3D11VideoProcessorEnumeratorVtbl& table)
    {
        IMPLEMENT(CheckVideoProcessorFormat);
        IMPLEMENT(GetVideoProcessorCaps);
        IMPLEMENT(GetVideoProcessorRateConversionCaps);
    }

private:
    HRESULT CheckVideoProcessorFormat(Call& call, DXGI_FORMAT format, UINT* flags)
    {
        const bool supported = TheState().settings.processor_takes_rgb &&
                               (format == DXGI_FORMAT_B8G8R8X8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM);
        constexpr UINT kBothWays =
            D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_INPUT | D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_OUTPUT;
        return call.Give(flags, supported ? kBothWays : 0);
    }

    HRESULT GetVideoProcessorCaps(Call& call, D3D11_VIDEO_PROCESSOR_CAPS* out)
    {
        D3D11_VIDEO_PROCESSOR_CAPS caps{};
        caps.RateConversionCapsCount = kRateConversions;
        caps.MaxInputStreams = caps.MaxStreamStates = kMaxStreams;
        return call.Give(out, caps);
    }

    /// Only the last conversion deinterlaces, so that a caller's search has something to pass over.
    HRESULT GetVideoProcessorRateConversionCaps(Call& call, UINT index, D3D11_VIDEO_PROCESSOR_RATE_CONVERSION_CAPS* out)
    {
        Require(index < kRateConversions, "unknown rate conversion");
        D3D11_VIDEO_PROCESSOR_RATE_CONVERSION_CAPS caps{};
        if (index == kRateConversions - 1)
            caps.ProcessorCaps = D3D11_VIDEO_PROCESSOR_PROCESSOR_CAPS_DEINTERLACE_BOB;
        return call.Give(out, caps);
    }
};

class Processor11 : public Com<Processor11> {
public:
    struct Stream {
        std::optional<RECT> destination;
        uint32_t alpha = kOpaque;
    };

    explicit Processor11(std::shared_ptr<Device> owner) : Com(std::move(owner)) { EXPOSE(ID3D11VideoProcessor); }

    Stream& StreamAt(UINT index)
    {
        Require(index < kMaxStreams, "unknown stream");
        return streams_[index];
    }

    std::optional<RECT> target_area;
    uint32_t background = ToPixel(0, 0, 0, 1);

private:
    std::array<Stream, kMaxStreams> streams_;
};

std::optional<RECT> OptionalArea(BOOL enable, const RECT* area)
{
    return enable ? std::optional(Required(area)) : std::nullopt;
}

} // namespace

void Device11::Fill(ID3D11VideoDeviceVtbl& table)
{
    IMPLEMENT(GetContentProtectionCaps);
    IMPLEMENT(CreateAuthenticatedChannel);
    IMPLEMENT(CreateCryptoSession);
    IMPLEMENT(CreateVideoProcessorEnumerator);
    IMPLEMENT(CreateVideoProcessor);
    IMPLEMENT(CreateVideoProcessorInputView);
    IMPLEMENT(CreateVideoProcessorOutputView);
}

HRESULT Device11::GetContentProtectionCaps(Call& call, const GUID* crypto_type, const GUID* profile,
                                           D3D11_VIDEO_CONTENT_PROTECTION_CAPS* out)
{
    // Without a crypto type nothing is on offer.
    if (!crypto_type || *crypto_type == GUID{})
        return call.Give(out, {});
    Require(*crypto_type == kVelorCryptoTypeD3D11 && Required(profile) == kMpeg2Profile, "unknown crypto type");

    const Settings& settings = TheState().settings;
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS caps{};
    caps.Caps = (settings.hardware_protection ? D3D11_CONTENT_PROTECTION_CAPS_HARDWARE : 0) |
                (settings.decryption_blt ? D3D11_CONTENT_PROTECTION_CAPS_DECRYPTION_BLT : 0);
    caps.KeyExchangeTypeCount = 1;
    caps.BlockAlignmentSize = settings.block_alignment;
    return call.Give(out, caps);
}

HRESULT Device11::CreateAuthenticatedChannel(D3D11_AUTHENTICATED_CHANNEL_TYPE type, ID3D11AuthenticatedChannel** out)
{
    Create<Channel>(out, device, Channel::Version::Direct3D11, type);
    return S_OK;
}

HRESULT Device11::CreateCryptoSession(const GUID* crypto_type, const GUID* profile, const GUID* key_exchange,
                                      ID3D11CryptoSession** out)
{
    Require(Required(crypto_type) == kVelorCryptoTypeD3D11 && Required(profile) == kMpeg2Profile &&
                Required(key_exchange) == kVelorCryptoTypeD3D11,
            "unknown crypto type");
    Create<CryptoSession11>(out, device);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessorEnumerator(const D3D11_VIDEO_PROCESSOR_CONTENT_DESC* description,
                                                 ID3D11VideoProcessorEnumerator** out)
{
    if (!Required(description).InputWidth || !description->InputHeight || !description->OutputWidth ||
        !description->OutputHeight)
        return E_INVALIDARG;
    Create<Enumerator>(out, device);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessor(ID3D11VideoProcessorEnumerator* enumerator, UINT rate_index,
                                       ID3D11VideoProcessor** out)
{
    Sibling<Enumerator>(enumerator);
    Require(rate_index < kRateConversions, "unknown rate conversion");
    Create<Processor11>(out, device);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessorInputView(ID3D11Resource* resource, ID3D11VideoProcessorEnumerator* enumerator,
                                                const D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC* description,
                                                ID3D11VideoProcessorInputView** out)
{
    Sibling<Enumerator>(enumerator);
    const Texture& texture = Sibling<Texture>(resource);
    Require(Required(description).ViewDimension == D3D11_VPIV_DIMENSION_TEXTURE2D, "wrong dimension");
    // The texture has one level and one slice, and its own format.
    Require(description->Texture2D.MipSlice == 0 && description->Texture2D.ArraySlice == 0 && description->FourCC == 0,
            "the view is not of the texture's one slice");
    Require(texture.description.Usage == D3D11_USAGE_DEFAULT && TheState().settings.processor_takes_rgb,
            "the processor does not take this texture");
    Create<InputView>(out, texture, "ID3D11VideoProcessorInputView", IID_ID3D11VideoProcessorInputView);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessorOutputView(ID3D11Resource* resource, ID3D11VideoProcessorEnumerator* enumerator,
                                                 const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC* description,
                                                 ID3D11VideoProcessorOutputView** out)
{
    Sibling<Enumerator>(enumerator);
    Require(Required(description).ViewDimension == D3D11_VPOV_DIMENSION_TEXTURE2D, "wrong dimension");
    Require(description->Texture2D.MipSlice == 0, "the view is not of the texture's one slice");
    Create<OutputView>(out, RenderTarget(*this, resource), "ID3D11VideoProcessorOutputView",
                       IID_ID3D11VideoProcessorOutputView);
    return S_OK;
}

void Context::Fill(ID3D11VideoContextVtbl& table)
{
    IMPLEMENT(NegotiateAuthenticatedChannelKeyExchange);
    IMPLEMENT_DETAILED(QueryAuthenticatedChannel);
    IMPLEMENT_DETAILED(ConfigureAuthenticatedChannel);
    IMPLEMENT_DETAILED(NegotiateCryptoSessionKeyExchange);
    IMPLEMENT(DecryptionBlt);
    IMPLEMENT(VideoProcessorSetOutputTargetRect);
    IMPLEMENT(VideoProcessorSetOutputBackgroundColor);
    IMPLEMENT(VideoProcessorSetStreamDestRect);
    IMPLEMENT(VideoProcessorSetStreamAlpha);
    IMPLEMENT(VideoProcessorBlt);
}

void Context::Fill(ID3D11VideoContext1Vtbl& table)
{
    IMPLEMENT(GetDataForNewHardwareKey);
}

HRESULT Context::NegotiateAuthenticatedChannelKeyExchange(ID3D11AuthenticatedChannel* channel, UINT size, void* data)
{
    return Sibling<Channel>(channel).NegotiateKeyExchange(size, data);
}

HRESULT Context::QueryAuthenticatedChannel(Call& call, ID3D11AuthenticatedChannel* channel, UINT input_size,
                                           const void* input, UINT output_size, void* output)
{
    return Sibling<Channel>(channel).Query(call, input_size, input, output_size, output);
}

HRESULT Context::ConfigureAuthenticatedChannel(Call& call, ID3D11AuthenticatedChannel* channel, UINT input_size,
                                               const void* input, void* output)
{
    return Sibling<Channel>(channel).Configure(call, input_size, input, output);
}

HRESULT Context::NegotiateCryptoSessionKeyExchange(Call& call, ID3D11CryptoSession* session, UINT size, void* data)
{
    CryptoSession11::Current(*this, session);
    return device->path.ExecuteWrapped(call, Buffer(data, size));
}

HRESULT Context::GetDataForNewHardwareKey(Call& call, ID3D11CryptoSession* session, UINT size, const void* input,
                                          UINT64* output)
{
    CryptoSession11::Current(*this, session);
    const Bytes request = Buffer(input, size);
    RequireLength(request, sizeof kVelorHardwareKeyRequest);
    Require(std::equal(request.begin(), request.end(), kVelorHardwareKeyRequest), "unknown request");
    return call.Give(output, reinterpret_cast<uintptr_t>(NewHandle()));
}

void Context::DecryptionBlt(ID3D11CryptoSession* session, ID3D11Texture2D* source, ID3D11Texture2D* target,
                            D3D11_ENCRYPTED_BLOCK_INFO* blocks, UINT key_size, const void* key, UINT iv_size, void* iv)
{
    CryptoSession11::Current(*this, session);
    const Texture& from = Sibling<Texture>(source);
    const Texture& to = Sibling<Texture>(target);
    Require(from.description.Usage == D3D11_USAGE_STAGING && !from.mapped, "the source is no idle staging texture");
    Require(to.description.MiscFlags & D3D11_RESOURCE_MISC_HW_PROTECTED, "the target is not protected");
    Require(!key && key_size == 0, "a content key");
    Require(iv_size == kBlockBytes, "wrong length");
    const Surface& rows = *from.surface;
    device->Decrypt({rows.Width(), rows.Height(), Buffer(rows.Row(0), rows.Size()), rows.Pitch(), blocks}, iv,
                    *to.surface);
}

void Context::VideoProcessorSetOutputTargetRect(ID3D11VideoProcessor* processor, BOOL enable, const RECT* area)
{
    Sibling<Processor11>(processor).target_area = OptionalArea(enable, area);
}

void Context::VideoProcessorSetOutputBackgroundColor(ID3D11VideoProcessor* processor, BOOL is_ycbcr,
                                                     const D3D11_VIDEO_COLOR* colour)
{
    Require(!is_ycbcr, "not an RGB colour");
    const D3D11_VIDEO_COLOR_RGBA& rgb = Required(colour).RGBA;
    // What a processor writes is opaque, whatever the background's alpha.
    Sibling<Processor11>(processor).background = ToPixel(rgb.R, rgb.G, rgb.B, 1);
}

void Context::VideoProcessorSetStreamDestRect(ID3D11VideoProcessor* processor, UINT stream, BOOL enable,
                                              const RECT* area)
{
    Sibling<Processor11>(processor).StreamAt(stream).destination = OptionalArea(enable, area);
}

void Context::VideoProcessorSetStreamAlpha(ID3D11VideoProcessor* processor, UINT stream, BOOL enable, float alpha)
{
    Sibling<Processor11>(processor).StreamAt(stream).alpha = enable ? ToByte(alpha) : kOpaque;
}

HRESULT Context::VideoProcessorBlt(ID3D11VideoProcessor* processor, ID3D11VideoProcessorOutputView* view, UINT,
                                   UINT count, const D3D11_VIDEO_PROCESSOR_STREAM* streams)
{
    Processor11& state = Sibling<Processor11>(processor);
    const OutputView& output = Sibling<OutputView>(view);
    Surface& target = *output.surface;
    Require(count <= kMaxStreams, "too many streams");

    const RECT area = state.target_area.value_or(target.Bounds());
    target.Fill(area, state.background);
    for (UINT i = 0; i < count; ++i) {
        if (!Required(streams + i).Enable)
            continue;
        // Neither rate conversion asks for reference frames.
        Require(streams[i].PastFrames == 0 && streams[i].FutureFrames == 0, "more frames than the conversion takes");
        const Surface& source = *Sibling<InputView>(streams[i].pInputSurface).surface;
        Require(&source != &target, "an input is also the output");
        Require(!source.secret || output.hardware_protected, "protected content in an unprotected texture",
                E_ACCESSDENIED);
        const Processor11::Stream& stream = state.StreamAt(i);
        target.Draw(source, source.Bounds(), stream.destination.value_or(area), area, stream.alpha);
    }
    return S_OK;
}

} // namespace kiv::driver
