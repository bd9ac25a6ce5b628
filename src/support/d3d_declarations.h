// The Direct3D headers, completed with the public declarations that MinGW-w64 10 lacks.
//
// The order of the methods is the platform's binary interface. With CINTERFACE defined, the interfaces come out as C
// structures with their vtables, like those of <d3d9.h>. The messages of the authenticated channel are the same on
// both versions of Direct3D, so the structures of <d3d11.h> serve for Direct3D 9Ex too.
#pragma once

#include <windows.h>
#include <cstddef>
#include <d3d11_1.h>
#include <d3d9.h>
#include <dxgi1_2.h>
#include <dxva2api.h>

#ifndef D3DPRESENT_UPDATECOLORKEY
#define D3DPRESENT_UPDATECOLORKEY 0x80
#endif

enum D3DAUTHENTICATEDCHANNELTYPE {
    D3DAUTHENTICATEDCHANNEL_D3D9 = 1,
    D3DAUTHENTICATEDCHANNEL_DRIVER_SOFTWARE = 2,
    D3DAUTHENTICATEDCHANNEL_DRIVER_HARDWARE = 3,
};

using D3DENCRYPTED_BLOCK_INFO = D3D11_ENCRYPTED_BLOCK_INFO;
using D3DAUTHENTICATEDCHANNEL_CONFIGURE_OUTPUT = D3D11_AUTHENTICATED_CONFIGURE_OUTPUT;
using D3DAUTHENTICATEDCHANNEL_QUERYDEVICEHANDLE_OUTPUT = D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT;

static_assert(sizeof(D3DCONTENTPROTECTIONCAPS) == 36 && sizeof(D3DADAPTER_IDENTIFIER9) == 1100);
static_assert(sizeof(D3DDISPLAYMODEEX) == 24 && sizeof(D3DOVERLAYCAPS) == 12 && sizeof(DXGI_SWAP_CHAIN_DESC) == 60);

// A decoder configuration as Windows lays it out: the toolchain makes ConfigMinRenderTargetBuffCount a UINT, which
// gives 104 bytes, where the platform's USHORT gives 100. The lists that a decoder service hands out have this stride.
struct Dxva2ConfigPictureDecode {
    GUID guidConfigBitstreamEncryption;
    GUID guidConfigMBcontrolEncryption;
    GUID guidConfigResidDiffEncryption;
    UINT ConfigBitstreamRaw;
    UINT ConfigMBcontrolRasterOrder;
    UINT ConfigResidDiffHost;
    UINT ConfigSpatialResid8;
    UINT ConfigResid8Subtraction;
    UINT ConfigSpatialHost8or9Clipping;
    UINT ConfigSpatialResidInterleaved;
    UINT ConfigIntraResidUnsigned;
    UINT ConfigResidDiffAccelerator;
    UINT ConfigHostInverseScan;
    UINT ConfigSpecificIDCT;
    UINT Config4GroupedCoefs;
    USHORT ConfigMinRenderTargetBuffCount;
    USHORT ConfigDecoderSpecific;
};
static_assert(sizeof(Dxva2ConfigPictureDecode) == 100);
static_assert(offsetof(Dxva2ConfigPictureDecode, ConfigBitstreamRaw) == 48);
static_assert(offsetof(Dxva2ConfigPictureDecode, Config4GroupedCoefs) == 92);
static_assert(offsetof(Dxva2ConfigPictureDecode, ConfigMinRenderTargetBuffCount) == 96);
static_assert(offsetof(Dxva2ConfigPictureDecode, ConfigDecoderSpecific) == 98);

// clang-format off
inline constexpr GUID D3D11_DECODER_PROFILE_MPEG2_VLD =
    {0xee27417f, 0x5e28, 0x4e65, {0xbe, 0xea, 0x1d, 0x26, 0xb5, 0x08, 0xad, 0xc9}};
inline constexpr GUID D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE =
    {0xec1c539d, 0x8cff, 0x4e2a, {0xbc, 0xc4, 0xf5, 0x69, 0x2f, 0x99, 0xf4, 0x80}};
inline constexpr GUID D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE =
    {0x06114bdb, 0x3523, 0x470a, {0x8d, 0xca, 0xfb, 0xc2, 0x84, 0x51, 0x54, 0xf0}};
inline constexpr GUID D3D11_AUTHENTICATED_CONFIGURE_PROTECTION =
    {0x50455658, 0x3f47, 0x4362, {0xbf, 0x99, 0xbf, 0xdf, 0xcd, 0xe9, 0xed, 0x29}};
inline constexpr GUID D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION =
    {0x6346cc54, 0x2cfc, 0x4ad4, {0x82, 0x24, 0xd1, 0x58, 0x37, 0xde, 0x77, 0x00}};
inline constexpr GUID D3D11_AUTHENTICATED_CONFIGURE_SHARED_RESOURCE =
    {0x0772d047, 0x1b40, 0x48e8, {0x9c, 0xa6, 0xb5, 0xf5, 0x10, 0xde, 0x9f, 0x01}};

inline constexpr GUID D3DAUTHENTICATEDQUERY_DEVICEHANDLE = D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE;
inline constexpr GUID D3DAUTHENTICATEDCONFIGURE_INITIALIZE = D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE;
inline constexpr GUID D3DAUTHENTICATEDCONFIGURE_PROTECTION = D3D11_AUTHENTICATED_CONFIGURE_PROTECTION;
inline constexpr GUID D3DAUTHENTICATEDCONFIGURE_CRYPTOSESSION = D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION;

#undef INTERFACE
#define INTERFACE IDirect3D9ExOverlayExtension
DECLARE_INTERFACE_(IDirect3D9ExOverlayExtension, IUnknown)
{
    STDMETHOD(QueryInterface)(THIS_ REFIID iid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    STDMETHOD(CheckDeviceOverlayType)(THIS_ UINT adapter, D3DDEVTYPE deviceType, UINT width, UINT height,
                                      D3DFORMAT format, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION rotation,
                                      D3DOVERLAYCAPS* caps) PURE;
};

#undef INTERFACE
#define INTERFACE IDirect3DAuthenticatedChannel9
DECLARE_INTERFACE_(IDirect3DAuthenticatedChannel9, IUnknown)
{
    STDMETHOD(QueryInterface)(THIS_ REFIID iid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    STDMETHOD(GetCertificateSize)(THIS_ UINT* size) PURE;
    STDMETHOD(GetCertificate)(THIS_ UINT size, BYTE* certificate) PURE;
    STDMETHOD(NegotiateKeyExchange)(THIS_ UINT size, void* data) PURE;
    STDMETHOD(Query)(THIS_ UINT inputSize, const void* input, UINT outputSize, void* output) PURE;
    STDMETHOD(Configure)(THIS_ UINT inputSize, const void* input,
                         D3DAUTHENTICATEDCHANNEL_CONFIGURE_OUTPUT* output) PURE;
};

#undef INTERFACE
#define INTERFACE IDirect3DCryptoSession9
DECLARE_INTERFACE_(IDirect3DCryptoSession9, IUnknown)
{
    STDMETHOD(QueryInterface)(THIS_ REFIID iid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    STDMETHOD(GetCertificateSize)(THIS_ UINT* size) PURE;
    STDMETHOD(GetCertificate)(THIS_ UINT size, BYTE* certificate) PURE;
    STDMETHOD(NegotiateKeyExchange)(THIS_ UINT size, void* data) PURE;
    STDMETHOD(EncryptionBlt)(THIS_ IDirect3DSurface9* source, IDirect3DSurface9* destination, UINT size,
                             void* iv) PURE;
    STDMETHOD(DecryptionBlt)(THIS_ IDirect3DSurface9* source, IDirect3DSurface9* destination, UINT size,
                             D3DENCRYPTED_BLOCK_INFO* blocks, void* contentKey, void* iv) PURE;
    STDMETHOD(GetSurfacePitch)(THIS_ IDirect3DSurface9* surface, UINT* pitch) PURE;
    STDMETHOD(StartSessionKeyRefresh)(THIS_ void* random, UINT size) PURE;
    STDMETHOD(FinishSessionKeyRefresh)(THIS) PURE;
    STDMETHOD(GetEncryptionBltKey)(THIS_ void* key, UINT size) PURE;
};

#undef INTERFACE
#define INTERFACE IDirect3DDevice9Video
DECLARE_INTERFACE_(IDirect3DDevice9Video, IUnknown)
{
    STDMETHOD(QueryInterface)(THIS_ REFIID iid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    STDMETHOD(GetContentProtectionCaps)(THIS_ const GUID* cryptoType, const GUID* profile,
                                        D3DCONTENTPROTECTIONCAPS* caps) PURE;
    STDMETHOD(CreateAuthenticatedChannel)(THIS_ D3DAUTHENTICATEDCHANNELTYPE type,
                                          IDirect3DAuthenticatedChannel9** channel, HANDLE* handle) PURE;
    STDMETHOD(CreateCryptoSession)(THIS_ const GUID* cryptoType, const GUID* profile,
                                   IDirect3DCryptoSession9** session, HANDLE* handle) PURE;
};
#undef INTERFACE

inline constexpr GUID IID_IDirect3D9ExOverlayExtension =
    {0x187aeb13, 0xaaf5, 0x4c59, {0x87, 0x6d, 0xe0, 0x59, 0x08, 0x8c, 0x0d, 0xf8}};
__CRT_UUID_DECL(IDirect3D9ExOverlayExtension,
    0x187aeb13, 0xaaf5, 0x4c59, 0x87, 0x6d, 0xe0, 0x59, 0x08, 0x8c, 0x0d, 0xf8)

inline constexpr GUID IID_IDirect3DDevice9Video =
    {0x26dc4561, 0xa1ee, 0x4ae7, {0x96, 0xda, 0x11, 0x8a, 0x36, 0xc0, 0xec, 0x95}};
__CRT_UUID_DECL(IDirect3DDevice9Video,
    0x26dc4561, 0xa1ee, 0x4ae7, 0x96, 0xda, 0x11, 0x8a, 0x36, 0xc0, 0xec, 0x95)

inline constexpr GUID IID_IDirect3DAuthenticatedChannel9 =
    {0xff24beee, 0xda21, 0x4beb, {0x98, 0xb5, 0xd2, 0xf8, 0x99, 0xf9, 0x8a, 0xf9}};
__CRT_UUID_DECL(IDirect3DAuthenticatedChannel9,
    0xff24beee, 0xda21, 0x4beb, 0x98, 0xb5, 0xd2, 0xf8, 0x99, 0xf9, 0x8a, 0xf9)

inline constexpr GUID IID_IDirect3DCryptoSession9 =
    {0xfa0ab799, 0x7a9c, 0x48ca, {0x8c, 0x5b, 0x23, 0x7e, 0x71, 0xa5, 0x44, 0x34}};
__CRT_UUID_DECL(IDirect3DCryptoSession9,
    0xfa0ab799, 0x7a9c, 0x48ca, 0x8c, 0x5b, 0x23, 0x7e, 0x71, 0xa5, 0x44, 0x34)
// clang-format on
