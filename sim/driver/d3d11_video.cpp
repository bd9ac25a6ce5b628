// The video half of Direct3D 11: the crypto session, the calls on the channel, and the video processor.
#include "channel.h"
#include "d3d11_objects.h"
#include "keyexchange/maker_ids.h"
#include "wire.h"

#include <iterator>

namespace kiv::driver {
namespace {

/// The ten-button pad needs two passes because a processor takes so few.
constexpr UINT kMaxStreams = 8;

/// The first conversion interpolates from reference frames, which a picture shown once does not have; only the last,
/// bob, takes single frames. So a caller's search has something to pass over, and must find the right one.
constexpr D3D11_VIDEO_PROCESSOR_RATE_CONVERSION_CAPS kRateConversions[] = {
    {2, 0, D3D11_VIDEO_PROCESSOR_PROCESSOR_CAPS_DEINTERLACE_ADAPTIVE, 0, 0},
    {0, 0, D3D11_VIDEO_PROCESSOR_PROCESSOR_CAPS_DEINTERLACE_BOB, 0, 0},
};
constexpr UINT kSingleFrames = std::size(kRateConversions) - 1;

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

/// The 32-bit formats that a processor reads. One that takes no RGB still has the one with alpha, in which it composes.
bool Takes(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_B8G8R8A8_UNORM ||
           (format == DXGI_FORMAT_B8G8R8X8_UNORM && TheState().settings.processor_takes_rgb);
}

/// What a processor writes: the format with alpha alone, whose alpha it fills.
bool Writes(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

void RequireArea(const RECT& area)
{
    Require(area.left <= area.right && area.top <= area.bottom, "a rectangle turned inside out");
}

class Enumerator : public Com<Enumerator> {
public:
    Enumerator(std::shared_ptr<Device> owner, const D3D11_VIDEO_PROCESSOR_CONTENT_DESC& described)
        : Com(std::move(owner)), content(described)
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
        return call.Give(flags, (Takes(format) ? D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_INPUT : 0) |
                                    (Writes(format) ? D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_OUTPUT : 0));
    }

    HRESULT GetVideoProcessorCaps(Call& call, D3D11_VIDEO_PROCESSOR_CAPS* out)
    {
        D3D11_VIDEO_PROCESSOR_CAPS caps{};
        caps.RateConversionCapsCount = std::size(kRateConversions);
        caps.MaxInputStreams = caps.MaxStreamStates = kMaxStreams;
        return call.Give(out, caps);
    }

    HRESULT GetVideoProcessorRateConversionCaps(Call& call, UINT index, D3D11_VIDEO_PROCESSOR_RATE_CONVERSION_CAPS* out)
    {
        Require(index < std::size(kRateConversions), "unknown rate conversion");
        told_single_frames = told_single_frames || index == kSingleFrames;
        return call.Give(out, kRateConversions[index]);
    }

public:
    /// Whether the caller has learnt which conversion takes single frames.
    bool told_single_frames = false;
    const D3D11_VIDEO_PROCESSOR_CONTENT_DESC content;
};

class Processor11 : public Com<Processor11> {
public:
    struct Stream {
        std::optional<RECT> destination;
        uint32_t alpha = kOpaque;
    };

    Processor11(std::shared_ptr<Device> owner, UINT conversion, const Enumerator& source)
        : Com(std::move(owner)),
          rate_conversion(conversion),
          knowingly(source.told_single_frames),
          content_width(source.content.InputWidth),
          content_height(source.content.InputHeight)
    {
        EXPOSE(ID3D11VideoProcessor);
    }

    /// A single picture goes through the conversion that takes one. A caller that never learnt which one that is
    /// is not to blame for choosing another.
    void RequireSingleFrames() const
    {
        if (kRateConversions[rate_conversion].PastFrames != 0)
            throw Refusal{E_INVALIDARG,
                          knowingly ? "a conversion that needs reference frames, for a single picture" : nullptr};
    }

    Stream& StreamAt(UINT index)
    {
        Require(index < kMaxStreams, "unknown stream");
        return streams_[index];
    }

    const UINT rate_conversion;
    const bool knowingly;
    /// The size of the content that the processor was made for, which its main stream must have.
    const UINT content_width;
    const UINT content_height;
    std::optional<RECT> target_area;
    uint32_t background = ToPixel(0, 0, 0, 1);

private:
    std::array<Stream, kMaxStreams> streams_;
};

std::optional<RECT> OptionalArea(BOOL enable, const RECT* area)
{
    if (!enable)
        return std::nullopt;
    RequireArea(Required(area));
    return *area;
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

    // A device below the hardware's own level knows the maker's crypto type, and protects nothing with it.
    const Settings& settings = TheState().settings;
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS caps{};
    if (level != kHardwareLevel)
        return call.Give(out, caps);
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
    Require(level == kHardwareLevel, "a crypto session on a device below the hardware's level");
    Create<CryptoSession11>(out, device);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessorEnumerator(const D3D11_VIDEO_PROCESSOR_CONTENT_DESC* description,
                                                 ID3D11VideoProcessorEnumerator** out)
{
    if (!Required(description).InputWidth || !description->InputHeight || !description->OutputWidth ||
        !description->OutputHeight)
        return E_INVALIDARG;
    // RGB pictures are whole frames, and shown as they come: nothing to deinterlace, no rate to convert.
    const auto same_rate = [](const DXGI_RATIONAL& a, const DXGI_RATIONAL& b) {
        return a.Numerator == b.Numerator && a.Denominator == b.Denominator;
    };
    Require(description->InputFrameFormat == D3D11_VIDEO_FRAME_FORMAT_PROGRESSIVE &&
                description->Usage == D3D11_VIDEO_USAGE_PLAYBACK_NORMAL &&
                same_rate(description->InputFrameRate, description->OutputFrameRate),
            "content that is not progressive playback at its own rate");
    // A rate makes the driver pace the pictures as frames of a video; these are shown once, when they come.
    Require(same_rate(description->InputFrameRate, {}), "a frame rate for pictures that are shown once");
    // The driver sets up its scaler for the sizes described; the pictures are composed at their own size.
    Require(description->OutputWidth == description->InputWidth &&
                description->OutputHeight == description->InputHeight,
            "content described as scaled");
    Create<Enumerator>(out, device, *description);
    return S_OK;
}

HRESULT Device11::CreateVideoProcessor(ID3D11VideoProcessorEnumerator* enumerator, UINT rate_index,
                                       ID3D11VideoProcessor** out)
{
    const Enumerator& source = Sibling<Enumerator>(enumerator);
    Require(rate_index < std::size(kRateConversions), "unknown rate conversion");
    Create<Processor11>(out, device, rate_index, source);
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
    Require(description->Texture2D.MipSlice < texture.description.MipLevels &&
                description->Texture2D.ArraySlice < texture.description.ArraySize,
            "the view is not of the texture's one slice");
    Require(texture.description.Usage == D3D11_USAGE_DEFAULT && Takes(texture.description.Format),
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
    const Texture& texture = RenderTarget(*this, resource);
    Require(Writes(texture.description.Format), "the processor does not write this format");
    Create<OutputView>(out, texture, "ID3D11VideoProcessorOutputView", IID_ID3D11VideoProcessorOutputView);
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
    // The hardware writes the plain pixels as a renderer would, in the format they were encrypted in.
    Require(to.description.Usage == D3D11_USAGE_DEFAULT && (to.description.BindFlags & D3D11_BIND_RENDER_TARGET) &&
                to.description.Format == from.description.Format,
            "the target is no render target of the source's format");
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
    Require(!enable || (alpha >= 0 && alpha <= 1), "an alpha outside 0 to 1");
    Sibling<Processor11>(processor).StreamAt(stream).alpha = enable ? ToByte(alpha) : kOpaque;
}

HRESULT Context::VideoProcessorBlt(ID3D11VideoProcessor* processor, ID3D11VideoProcessorOutputView* view,
                                   UINT output_frame, UINT count, const D3D11_VIDEO_PROCESSOR_STREAM* streams)
{
    Processor11& state = Sibling<Processor11>(processor);
    const OutputView& output = Sibling<OutputView>(view);
    Surface& target = *output.surface;
    Require(count >= 1 && count <= kMaxStreams, "no stream, or too many");
    // Each picture is one output frame; a later frame would be one that a rate conversion makes.
    Require(output_frame == 0, "an output frame that no conversion makes");
    state.RequireSingleFrames();

    const RECT area = state.target_area.value_or(target.Bounds());
    target.Fill(area, state.background);
    for (UINT i = 0; i < count; ++i) {
        if (!Required(streams + i).Enable)
            continue;
        // A progressive frame shown once is the only frame, and the only field, of its stream.
        Require(streams[i].PastFrames == 0 && streams[i].FutureFrames == 0, "more frames than the conversion takes");
        Require(streams[i].OutputIndex == 0 && streams[i].InputFrameOrField == 0, "a frame that the stream lacks");
        Require(!streams[i].ppPastSurfaces && !streams[i].ppFutureSurfaces && !streams[i].pInputSurfaceRight &&
                    !streams[i].ppPastSurfacesRight && !streams[i].ppFutureSurfacesRight,
                "surfaces beyond the stream's one");
        const Surface& source = *Sibling<InputView>(streams[i].pInputSurface).surface;
        Require(&source != &target, "an input is also the output");
        // Rows beyond those described are cut off; a row may hold padding beyond the described width.
        Require(i != 0 || (source.Height() == state.content_height && source.Width() >= state.content_width),
                "the main stream is not of the size described");
        Require(!source.secret || output.hardware_protected, "protected content in an unprotected texture",
                E_ACCESSDENIED);
        const Processor11::Stream& stream = state.StreamAt(i);
        target.Draw(source, source.Bounds(), stream.destination.value_or(area), area, stream.alpha);
    }
    return S_OK;
}

} // namespace kiv::driver
