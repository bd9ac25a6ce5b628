// The objects of Direct3D 11. Those of its video half are implemented in d3d11_video.cpp.
#pragma once

#include "com.h"
#include "device.h"

namespace kiv::driver {

class Texture : public Com<Texture> {
public:
    Texture(std::shared_ptr<Device> owner, const D3D11_TEXTURE2D_DESC& desc, std::shared_ptr<Surface> pixels);

    static void Fill(IDXGISurfaceVtbl& table);

    const D3D11_TEXTURE2D_DESC description;
    const std::shared_ptr<Surface> surface;
    // DecryptionBlt refuses this texture as its source while the flag is set.
    bool mapped = false;

private:
    HRESULT Map(Call& call, DXGI_MAPPED_RECT* out, UINT flags);
    HRESULT Unmap();
};

class Context : public Com<Context> {
public:
    explicit Context(std::shared_ptr<Device> owner);

    static void Fill(ID3D11DeviceContextVtbl& table);
    static void Fill(ID3D11VideoContextVtbl& table);
    static void Fill(ID3D11VideoContext1Vtbl& table);

private:
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView*);
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float* colour);

    HRESULT NegotiateAuthenticatedChannelKeyExchange(ID3D11AuthenticatedChannel* channel, UINT size, void* data);
    HRESULT QueryAuthenticatedChannel(Call& call, ID3D11AuthenticatedChannel* channel, UINT input_size,
                                      const void* input, UINT output_size, void* output);
    HRESULT ConfigureAuthenticatedChannel(Call& call, ID3D11AuthenticatedChannel* channel, UINT input_size,
                                          const void* input, void* output);
    // The session must be current for its device; the wrapped data then goes to the device's path,
    // not to the session.
    HRESULT NegotiateCryptoSessionKeyExchange(Call& call, ID3D11CryptoSession* session, UINT size, void* data);
    // Input must equal kVelorHardwareKeyRequest in length and bytes. Each accepted request yields
    // a new handle, widened to 64 bits.
    HRESULT GetDataForNewHardwareKey(Call& call, ID3D11CryptoSession* session, UINT size, const void* input,
                                     UINT64* output);
    // Takes a whole unmapped staging texture to a protected render target of the same format. A
    // content key is refused, so key must be null and key_size 0; the IV must be exactly
    // kBlockBytes long.
    void DecryptionBlt(ID3D11CryptoSession* session, ID3D11Texture2D* source, ID3D11Texture2D* target,
                       D3D11_ENCRYPTED_BLOCK_INFO* blocks, UINT key_size, const void* key, UINT iv_size, void* iv);

    // Disabling drops the stored rectangle, and VideoProcessorBlt falls back to the target's full
    // bounds.
    void VideoProcessorSetOutputTargetRect(ID3D11VideoProcessor* processor, BOOL enable, const RECT* area);
    void VideoProcessorSetOutputBackgroundColor(ID3D11VideoProcessor* processor, BOOL is_ycbcr,
                                                const D3D11_VIDEO_COLOR* colour);
    void VideoProcessorSetStreamDestRect(ID3D11VideoProcessor* processor, UINT stream, BOOL enable, const RECT* area);
    // The range is checked only when enabling; disabling ignores alpha and restores kOpaque.
    void VideoProcessorSetStreamAlpha(ID3D11VideoProcessor* processor, UINT stream, BOOL enable, float alpha);
    // Fills the target area with the background, then draws streams in index order, so later ones
    // land over earlier ones. A disabled stream is skipped but keeps its index, which also selects
    // its stored state; only index 0 must match the content size. Each stream is checked just
    // before it is drawn, so a refusal at index 2 comes after the fill and streams 0 and 1.
    HRESULT VideoProcessorBlt(ID3D11VideoProcessor* processor, ID3D11VideoProcessorOutputView* view, UINT frame,
                              UINT count, const D3D11_VIDEO_PROCESSOR_STREAM* streams);
};

/// The highest feature level of the hardware. The maker's protected path needs it.
inline constexpr D3D_FEATURE_LEVEL kHardwareLevel = D3D_FEATURE_LEVEL_11_1;

class Device11 : public Com<Device11> {
public:
    Device11(std::shared_ptr<Device> model, D3D_FEATURE_LEVEL made);

    // Below kHardwareLevel, GetContentProtectionCaps reports zeroed caps and CreateCryptoSession
    // refuses.
    const D3D_FEATURE_LEVEL level;

    static void Fill(ID3D11DeviceVtbl& table);
    static void Fill(ID3D11VideoDeviceVtbl& table);

private:
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* description, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture2D** out);
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* description,
                                   ID3D11RenderTargetView** out);

    // A null or zero crypto type returns empty caps before the profile is looked at, so the
    // profile may then be null.
    HRESULT GetContentProtectionCaps(Call& call, const GUID* crypto_type, const GUID* profile,
                                     D3D11_VIDEO_CONTENT_PROTECTION_CAPS* out);
    HRESULT CreateAuthenticatedChannel(D3D11_AUTHENTICATED_CHANNEL_TYPE type, ID3D11AuthenticatedChannel** out);
    HRESULT CreateCryptoSession(const GUID* crypto_type, const GUID* profile, const GUID* key_exchange,
                                ID3D11CryptoSession** out);
    // Both rates must be 0/0; numerator and denominator are compared separately, so 0/1 is
    // refused.
    HRESULT CreateVideoProcessorEnumerator(const D3D11_VIDEO_PROCESSOR_CONTENT_DESC* description,
                                           ID3D11VideoProcessorEnumerator** out);
    // Copies from the enumerator whether the caller has learnt the single-frame conversion, so
    // asking afterwards does not alter this processor. Index 0 is accepted here, but its 2 past
    // frames make VideoProcessorBlt refuse it; index 1 has none and passes.
    HRESULT CreateVideoProcessor(ID3D11VideoProcessorEnumerator* enumerator, UINT rate_index,
                                 ID3D11VideoProcessor** out);
    HRESULT CreateVideoProcessorInputView(ID3D11Resource* resource, ID3D11VideoProcessorEnumerator* enumerator,
                                          const D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC* description,
                                          ID3D11VideoProcessorInputView** out);
    HRESULT CreateVideoProcessorOutputView(ID3D11Resource* resource, ID3D11VideoProcessorEnumerator* enumerator,
                                           const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC* description,
                                           ID3D11VideoProcessorOutputView** out);
};

/// A view keeps its texture's pixels alive. `Table` says which kind of view it is.
template <class Table>
class View : public Com<View<Table>> {
public:
    View(const Texture& texture, const char* name, const GUID& iid)
        : Com<View>(texture.device),
          surface(texture.surface),
          hardware_protected(texture.description.MiscFlags & D3D11_RESOURCE_MISC_HW_PROTECTED)
    {
        // The base depends on Table, so this-> is needed to find Expose and template to parse its
        // argument list.
        this->template Expose<Table>(name, iid);
    }

    const std::shared_ptr<Surface> surface;
    // Copied from the texture's constant description. VideoProcessorBlt refuses a secret source
    // with E_ACCESSDENIED when this is false on the output view.
    const bool hardware_protected;
};

/// The texture behind an argument that is to be drawn on.
const Texture& RenderTarget(const Object& user, ID3D11Resource* resource);

} // namespace kiv::driver
