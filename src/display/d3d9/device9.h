// The Direct3D 9Ex objects of a session, and the surfaces that are made on them.
#pragma once

#include "display/auth_channel.h"
#include "display/encrypted_image.h"

namespace kiv {

using Surface9 = ComPtr<IDirect3DSurface9>;

inline constexpr D3DFORMAT kSurfaceFormat = D3DFMT_X8R8G8B8;

inline D3DCOLOR OpaqueColor(COLORREF color)
{
    return D3DCOLOR_XRGB(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// The pitch of a surface's rows. `*pitch` keeps its value after a failure.
HRESULT GetStride(IDirect3DSurface9* surface, uint32_t* pitch);

void CopyDwords(void* destination, const void* source, uint32_t count);

struct Device9 {
    /// Makes the device, its video interface and a swap chain of `size`.
    HRESULT Create(IDirect3D9Ex& direct3D, UINT adapter, HWND window, PixelSize size, bool overlay,
                   const OperationLog& log);

    HRESULT GetBackBuffer(Surface9& surface) const;
    /// A null `rect` is the whole surface.
    HRESULT FillColor(IDirect3DSurface9* surface, const Rect* rect, D3DCOLOR color) const;
    /// Presents, and has the colour key through which the overlay shows painted again.
    HRESULT Present(uint32_t flags, const OperationLog& log) const;

    /// Decrypts the request's image, measured as `size`, into a new restricted-content surface, which `decrypted` gets
    /// as soon as the driver has been asked, whatever it answers. There must be a crypto session.
    HRESULT DecryptImage(const DecryptionRequest& request, PixelSize size, Surface9& decrypted,
                         const trace::Scope& scope) const;
    /// Decrypts the request's image, measured as `size`, into a new surface that the video processor can read. The
    /// source goes to the driver as it is, without a block description. There must be a crypto session.
    HRESULT DecryptButton(const DecryptionRequest& request, PixelSize size, Surface9& decrypted) const;

    ComPtr<IDirect3DDevice9Ex> device;
    ComPtr<IDirect3DDevice9Video> videoDevice;
    D3DCONTENTPROTECTIONCAPS protectionCaps = {};
    ComPtr<IDirect3DCryptoSession9> cryptoSession;
};

/// The calls of the authenticated channel on Direct3D 9Ex.
class AuthChannel9 final : public AuthChannel {
public:
    explicit AuthChannel9(const Device9& d3d) : AuthChannel(Direct3D::V9Ex), d3d_(d3d) {}

private:
    HRESULT Open() override
    {
        openedHandle_ = nullptr;
        return d3d_.videoDevice->CreateAuthenticatedChannel(D3DAUTHENTICATEDCHANNEL_DRIVER_HARDWARE,
                                                            channel_.ReleaseAndGetAddressOf(), &openedHandle_);
    }
    bool IsOpen() const override { return channel_ != nullptr; }
    void Close() override { channel_.Reset(); }
    HANDLE ReadHandle() override { return openedHandle_; }
    HRESULT GetCertificateSize(UINT* size) override { return channel_->GetCertificateSize(size); }
    HRESULT GetCertificate(UINT size, BYTE* certificate) override
    {
        return channel_->GetCertificate(size, certificate);
    }
    HRESULT NegotiateKeyExchange(UINT size, void* data) override { return channel_->NegotiateKeyExchange(size, data); }
    HRESULT Query(UINT inputSize, const void* input, UINT outputSize, void* output) override
    {
        return channel_->Query(inputSize, input, outputSize, output);
    }
    HRESULT Configure(UINT inputSize, const void* input, D3DAUTHENTICATEDCHANNEL_CONFIGURE_OUTPUT* output) override
    {
        return channel_->Configure(inputSize, input, output);
    }

    const Device9& d3d_;
    ComPtr<IDirect3DAuthenticatedChannel9> channel_;
    HANDLE openedHandle_ = nullptr;
};

} // namespace kiv
