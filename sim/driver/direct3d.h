// The Direct3D interfaces as C vtables, with those of Direct3D 9Ex that the toolchain lacks.
#pragma once

#define CINTERFACE
#include <windows.h>

#include <initguid.h>

#include <d3d11_1.h>
#include <d3d9.h>
#include <dxva2api.h>

/// An entry point of one of the four forwarding libraries, under its name with "Velor" in front.
#define DRIVER_ENTRY extern "C" __declspec(dllexport) HRESULT WINAPI

namespace kiv::driver {

inline constexpr GUID IID_IDirect3D9ExOverlayExtension = {
    0x187aeb13, 0xaaf5, 0x4c59, {0x87, 0x6d, 0xe0, 0x59, 0x08, 0x8c, 0x0d, 0xf8}};
inline constexpr GUID IID_IDirect3DDevice9Video = {
    0x26dc4561, 0xa1ee, 0x4ae7, {0x96, 0xda, 0x11, 0x8a, 0x36, 0xc0, 0xec, 0x95}};
inline constexpr GUID IID_IDirect3DAuthenticatedChannel9 = {
    0xff24beee, 0xda21, 0x4beb, {0x98, 0xb5, 0xd2, 0xf8, 0x99, 0xf9, 0x8a, 0xf9}};
inline constexpr GUID IID_IDirect3DCryptoSession9 = {
    0xfa0ab799, 0x7a9c, 0x48ca, {0x8c, 0x5b, 0x23, 0x7e, 0x71, 0xa5, 0x44, 0x34}};

/// The decoder profile of every crypto session, on both versions.
inline constexpr GUID kMpeg2Profile = {0xee27417f, 0x5e28, 0x4e65, {0xbe, 0xea, 0x1d, 0x26, 0xb5, 0x08, 0xad, 0xc9}};

template <class... Arguments>
using Method = HRESULT(WINAPI*)(IUnknown*, Arguments...);

struct IDirect3D9ExOverlayExtensionVtbl {
    IUnknownVtbl unknown;
    Method<UINT, D3DDEVTYPE, UINT, UINT, D3DFORMAT, D3DDISPLAYMODEEX*, D3DDISPLAYROTATION, D3DOVERLAYCAPS*>
        CheckDeviceOverlayType;
};

struct IDirect3DDevice9VideoVtbl {
    IUnknownVtbl unknown;
    Method<const GUID*, const GUID*, D3DCONTENTPROTECTIONCAPS*> GetContentProtectionCaps;
    Method<UINT, IUnknown**, HANDLE*> CreateAuthenticatedChannel;
    Method<const GUID*, const GUID*, IUnknown**, HANDLE*> CreateCryptoSession;
};

struct IDirect3DAuthenticatedChannel9Vtbl {
    IUnknownVtbl unknown;
    Method<UINT*> GetCertificateSize;
    Method<UINT, BYTE*> GetCertificate;
    Method<UINT, void*> NegotiateKeyExchange;
    Method<UINT, const void*, UINT, void*> Query;
    Method<UINT, const void*, void*> Configure;
};

struct IDirect3DCryptoSession9Vtbl {
    IUnknownVtbl unknown;
    Method<UINT*> GetCertificateSize;
    Method<UINT, BYTE*> GetCertificate;
    Method<UINT, void*> NegotiateKeyExchange;
    Method<IDirect3DSurface9*, IDirect3DSurface9*, UINT, void*> EncryptionBlt;
    Method<IDirect3DSurface9*, IDirect3DSurface9*, UINT, D3D11_ENCRYPTED_BLOCK_INFO*, void*, void*> DecryptionBlt;
    Method<IDirect3DSurface9*, UINT*> GetSurfacePitch;
    Method<void*, UINT> StartSessionKeyRefresh;
    Method<> FinishSessionKeyRefresh;
    Method<void*, UINT> GetEncryptionBltKey;
};

} // namespace kiv::driver
