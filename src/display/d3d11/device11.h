// The Direct3D 11 objects of a session, and the textures that are made on them.
#pragma once

#include "display/auth_channel.h"
#include "display/encrypted_image.h"

#include <array>

namespace kiv {

inline constexpr DXGI_FORMAT kImageFormat = DXGI_FORMAT_B8G8R8X8_UNORM;
inline constexpr DXGI_FORMAT kAlphaFormat = DXGI_FORMAT_B8G8R8A8_UNORM;

/// Red, green, blue and alpha from 0 to 1; the alpha is the colour's top byte, and so usually 0.
std::array<float, 4> FloatColor(COLORREF color);

/// Asks whether the device protects content at all, and then what it can do for the maker's crypto type.
HRESULT ReadVelorProtectionCaps(ID3D11VideoDevice& videoDevice, D3D11_VIDEO_CONTENT_PROTECTION_CAPS& caps);

/// The pitch of a staging texture's rows. `*pitch` keeps its value unless the texture could be mapped.
HRESULT GetStride(ID3D11Texture2D* texture, uint32_t* pitch);

struct Device11 {
    static constexpr UINT kCreationFlags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    static constexpr std::array kFeatureLevels = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    /// A picture is drawn and presented once for each buffer, so that any later present shows it again.
    static constexpr UINT kBufferCount = 2;

    /// Makes the device, its video interfaces and a hardware-protected swap chain of `size`.
    HRESULT Create(HWND window, PixelSize size, const OperationLog& log);
    /// Releases what `Create` made.
    void Release();

    HRESULT GetBackBuffer(ComPtr<ID3D11Texture2D>& texture) const;
    /// Fetches `backBuffer` and makes `renderTargetView`.
    HRESULT GetRenderTarget();
    HRESULT RenderBackBuffer() const;

    /// Decrypts the request's pixels, already measured as `size`, into a new texture that cannot be read back.
    /// With a `scope`, it traces the sizes. The session must have its crypto session and render target.
    HRESULT Decrypt(const DecryptionRequest& request, PixelSize size, ComPtr<ID3D11Texture2D>& decrypted,
                    const OperationLog& log, const trace::Scope* scope) const;

    /// A render target that cannot be read back.
    HRESULT CreateProtectedTexture(PixelSize size, DXGI_FORMAT format, ComPtr<ID3D11Texture2D>& texture) const;
    /// A texture of `kAlphaFormat` in video memory; with CPU access only where the device allows that.
    HRESULT CreateWorkTexture(PixelSize size, UINT bindFlags, const D3D11_SUBRESOURCE_DATA* pixels,
                              ComPtr<ID3D11Texture2D>& texture) const;
    /// A texture filled with the inverse of `color`, half transparent.
    HRESULT CreatePlain2DTexture(PixelSize size, COLORREF color, ComPtr<ID3D11Texture2D>& texture) const;

    ComPtr<IDXGISwapChain> swapChain;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11VideoDevice> videoDevice;
    ComPtr<ID3D11VideoContext> videoContext;
    ComPtr<ID3D11VideoContext1> videoContext1;
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS protectionCaps = {};
    ComPtr<ID3D11CryptoSession> cryptoSession;
    ComPtr<ID3D11Texture2D> backBuffer;
    ComPtr<ID3D11RenderTargetView> renderTargetView;
};

/// The calls of the authenticated channel on Direct3D 11.
class AuthChannel11 final : public AuthChannel {
public:
    explicit AuthChannel11(const Device11& d3d) : AuthChannel(Direct3D::V11), d3d_(d3d) {}

private:
    HRESULT Open() override
    {
        return d3d_.videoDevice->CreateAuthenticatedChannel(D3D11_AUTHENTICATED_CHANNEL_DRIVER_HARDWARE,
                                                            channel_.ReleaseAndGetAddressOf());
    }
    bool IsOpen() const override { return channel_ != nullptr; }
    void Close() override { channel_.Reset(); }
    HANDLE ReadHandle() override
    {
        HANDLE handle = nullptr;
        channel_->GetChannelHandle(&handle);
        return handle;
    }
    HRESULT GetCertificateSize(UINT* size) override { return channel_->GetCertificateSize(size); }
    HRESULT GetCertificate(UINT size, BYTE* certificate) override
    {
        return channel_->GetCertificate(size, certificate);
    }
    HRESULT NegotiateKeyExchange(UINT size, void* data) override
    {
        return d3d_.videoContext->NegotiateAuthenticatedChannelKeyExchange(channel_.Get(), size, data);
    }
    HRESULT Query(UINT inputSize, const void* input, UINT outputSize, void* output) override
    {
        return d3d_.videoContext->QueryAuthenticatedChannel(channel_.Get(), inputSize, input, outputSize, output);
    }
    HRESULT Configure(UINT inputSize, const void* input, D3D11_AUTHENTICATED_CONFIGURE_OUTPUT* output) override
    {
        return d3d_.videoContext->ConfigureAuthenticatedChannel(channel_.Get(), inputSize, input, output);
    }

    const Device11& d3d_;
    ComPtr<ID3D11AuthenticatedChannel> channel_;
};

} // namespace kiv
