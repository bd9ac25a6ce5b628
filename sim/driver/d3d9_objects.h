// The objects of Direct3D 9Ex that its video half and DXVA2 need too.
#pragma once

#include "com.h"
#include "device.h"

namespace kiv::driver {

/// What a surface in video memory was made as, for life: that decides what it may take part in.
enum class Role {
    BackBuffer,      ///< The swap chain's; it cannot be locked.
    Plain,           ///< An offscreen surface of usage 0.
    Restricted,      ///< An offscreen surface of usage D3DUSAGE_RESTRICTED_CONTENT.
    ProcessorTarget, ///< Made by DXVA2 for a video processor to draw into.
    DecoderTarget,   ///< Made by DXVA2 for a decoder.
};

/// A surface in video memory, the default pool.
class Surface9 : public Com<Surface9> {
public:
    Surface9(std::shared_ptr<Device> owner, std::shared_ptr<Surface> pixels, D3DFORMAT pixel_format, Role surface_role);

    static void Fill(IDirect3DSurface9Vtbl& table);

    /// The pixels, for the hardware to work on.
    Surface& Idle() const;

    const D3DFORMAT format;
    const Role role;

private:
    HRESULT LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD flags);
    HRESULT UnlockRect();

    const std::shared_ptr<Surface> surface_;
    bool locked_ = false;
};

/// A surface over the caller's own memory, which is good only as the source of a decryption blit.
class UserSurface9 : public Com<UserSurface9> {
public:
    UserSurface9(std::shared_ptr<Device> owner, UINT surface_width, UINT surface_height, void* user_memory);

    static void Fill(IDirect3DSurface9Vtbl& table);

    const UINT width;
    const UINT height;
    void* const memory;
    bool locked = false;

private:
    HRESULT LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD flags);
    HRESULT UnlockRect();
};

/// How an overlay reaches the screen: it shows only where the window holds the key colour, and only a present that
/// updates the key paints it anew over the whole client area. Whatever GDI draws over the window hides the overlay
/// there until then.
class ColourKey {
public:
    void Present(HWND window, const Surface& frame, bool update_key);

private:
    /// What the overlay last put into each pixel of the client area, row by row, and whether the key is still there.
    std::vector<uint32_t> shown_;
    std::vector<bool> keyed_;
    SIZE size_ = {};
};

class Device9 : public Com<Device9> {
public:
    /// `makers` tells whether the adapter is the maker's, whose driver alone knows the maker's crypto type.
    Device9(const D3DPRESENT_PARAMETERS& parameters, bool makers);

    static void Fill(IDirect3DDevice9ExVtbl& table);
    static void Fill(IDirect3DDevice9VideoVtbl& table);

private:
    HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out);
    HRESULT CreateOffscreenPlainSurfaceEx(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DSurface9** out, HANDLE* shared, DWORD usage);
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* area, D3DCOLOR colour);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* from, IDirect3DSurface9* target, const RECT* to,
                        D3DTEXTUREFILTERTYPE filter);
    HRESULT PresentEx(const RECT* from, const RECT* to, HWND window, const RGNDATA* dirty, DWORD flags);

    HRESULT GetContentProtectionCaps(Call& call, const GUID* crypto_type, const GUID* profile,
                                     D3DCONTENTPROTECTIONCAPS* out);
    HRESULT CreateAuthenticatedChannel(Call& call, UINT type, IUnknown** out, HANDLE* handle);
    HRESULT CreateCryptoSession(Call& call, const GUID* crypto_type, const GUID* profile, IUnknown** out,
                                HANDLE* handle);

    const HWND window_;
    const bool makers_;
    const bool overlay_;
    const std::shared_ptr<Surface> back_buffer_;
    ColourKey key_;
};

} // namespace kiv::driver
