// The Direct3D 11 objects of a session, and the textures that are made on them.
#include "display/d3d11/device11.h"

#include "keyexchange/maker_ids.h"

#include <algorithm>
#include <cstring>

namespace kiv {

using namespace trace;

namespace {

constexpr UINT kCpuAccess = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
constexpr DXGI_RATIONAL kRefreshRate = {60, 1};

DXGI_SWAP_CHAIN_DESC DescribeSwapChain(HWND window, PixelSize size)
{
    DXGI_SWAP_CHAIN_DESC chain = {};
    chain.BufferDesc.Width = size.width;
    chain.BufferDesc.Height = size.height;
    chain.BufferDesc.RefreshRate = kRefreshRate;
    chain.BufferDesc.Format = kAlphaFormat;
    chain.SampleDesc.Count = 1;
    chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER;
    chain.BufferCount = Device11::kBufferCount;
    chain.OutputWindow = window;
    chain.Windowed = TRUE;
    chain.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    chain.Flags = DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED;
    return chain;
}

D3D11_TEXTURE2D_DESC DescribeTexture(PixelSize size, DXGI_FORMAT format, D3D11_USAGE usage, UINT bindFlags,
                                     UINT cpuAccess, UINT miscFlags = 0)
{
    return {size.width, size.height, 1, 1, format, {1, 0}, usage, bindFlags, cpuAccess, miscFlags};
}

D3D11_TEXTURE2D_DESC DescribeStaging(PixelSize size)
{
    return DescribeTexture(size, kImageFormat, D3D11_USAGE_STAGING, 0, kCpuAccess);
}

HRESULT MakeTexture(ID3D11Device& device, const D3D11_TEXTURE2D_DESC& description, const D3D11_SUBRESOURCE_DATA* pixels,
                    ComPtr<ID3D11Texture2D>& texture)
{
    return Delivered(device.CreateTexture2D(&description, pixels, texture.ReleaseAndGetAddressOf()), texture);
}

/// Learns the driver's pitch from a staging texture like the one that is to carry the rows.
HRESULT ProbeLayout(ID3D11Device& device, PixelSize size, PitchedLayout& layout, const OperationLog& log)
{
    ComPtr<ID3D11Texture2D> probe;
    RETURN_IF_FAILED(log.Check(MakeTexture(device, DescribeStaging(size), nullptr, probe), "CreateTexture2D2"));
    uint32_t pitch = size.RowBytes();
    RETURN_IF_FAILED(GetStride(probe.Get(), &pitch));
    return PitchedLayout::Make(size, pitch, layout);
}

HRESULT ReadPitch(ID3D11Texture2D& texture, uint32_t& pitch)
{
    const OperationLog log(Direct3D::V11, "GetStride");
    ComPtr<IDXGISurface> surface;
    RETURN_IF_FAILED(
        log.Check(texture.QueryInterface(IID_PPV_ARGS(surface.GetAddressOf())), "QueryInterface", surface));
    DXGI_MAPPED_RECT mapped = {};
    RETURN_IF_FAILED(log.Check(surface->Map(&mapped, DXGI_MAP_READ), "Map"));
    pitch = static_cast<uint32_t>(mapped.Pitch);
    return log.Check(surface->Unmap(), "Unmap");
}

} // namespace

std::array<float, 4> FloatColor(COLORREF color)
{
    const auto channel = [color](unsigned index) { return static_cast<float>(color >> 8 * index & 0xFF) / 255.0F; };
    return {channel(0), channel(1), channel(2), channel(3)};
}

HRESULT ReadVelorProtectionCaps(ID3D11VideoDevice& videoDevice, D3D11_VIDEO_CONTENT_PROTECTION_CAPS& caps)
{
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS general = {};
    caps = {};
    RETURN_IF_FAILED(videoDevice.GetContentProtectionCaps(&GUID_NULL, &GUID_NULL, &general));
    return videoDevice.GetContentProtectionCaps(&kVelorCryptoTypeD3D11, &D3D11_DECODER_PROFILE_MPEG2_VLD, &caps);
}

HRESULT GetStride(ID3D11Texture2D* texture, uint32_t* pitch)
{
    const Scope scope(Fn::KivLumoDX11_GetStride, ev::GetStrideEnter, texture);
    return scope.Exit(ReadPitch(*texture, *pitch));
}

HRESULT Device11::Create(HWND window, PixelSize size, const OperationLog& log)
{
    const DXGI_SWAP_CHAIN_DESC wanted = DescribeSwapChain(window, size);
    D3D_FEATURE_LEVEL level = {};
    RETURN_IF_FAILED(log.Check(
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, kCreationFlags, kFeatureLevels.data(),
                                      kFeatureLevels.size(), D3D11_SDK_VERSION, &wanted,
                                      swapChain.ReleaseAndGetAddressOf(), device.ReleaseAndGetAddressOf(), &level,
                                      context.ReleaseAndGetAddressOf()),
        "D3D11CreateDeviceAndSwapChain", swapChain, device, context));

    // A swap chain that has quietly lost its protection must not get a picture.
    DXGI_SWAP_CHAIN_DESC made = {};
    static_assert(std::has_unique_object_representations_v<DXGI_SWAP_CHAIN_DESC>);
    RETURN_IF_FAILED(log.Check(swapChain->GetDesc(&made), "GetDesc"));
    if (std::memcmp(&made, &wanted, sizeof made) != 0)
        return log.Explain(E_FAIL, "The SwapChain that was created does not match target config.");

    RETURN_IF_FAILED(log.Check(device.As(&videoDevice), "QueryInterface1", videoDevice));
    RETURN_IF_FAILED(log.Check(context.As(&videoContext), "QueryInterface2", videoContext));
    return log.Check(context.As(&videoContext1), "QueryInterface2", videoContext1);
}

void Device11::Release()
{
    videoContext1.Reset();
    videoContext.Reset();
    videoDevice.Reset();
    swapChain.Reset();
    context.Reset();
    device.Reset();
}

HRESULT Device11::GetBackBuffer(ComPtr<ID3D11Texture2D>& texture) const
{
    texture.Reset();
    const HRESULT hr = swapChain ? swapChain->GetBuffer(0, IID_PPV_ARGS(texture.GetAddressOf())) : E_UNEXPECTED;
    return OperationLog(Direct3D::V11, "GetBackBuffer").Check(hr, "GetBuffer", texture);
}

HRESULT Device11::GetRenderTarget()
{
    RETURN_IF_FAILED(GetBackBuffer(backBuffer));
    const HRESULT hr =
        device->CreateRenderTargetView(backBuffer.Get(), nullptr, renderTargetView.ReleaseAndGetAddressOf());
    RETURN_IF_FAILED(
        OperationLog(Direct3D::V11, "GetRenderTarget").Check(hr, "CreateRenderTargetView", renderTargetView));
    context->OMSetRenderTargets(1, renderTargetView.GetAddressOf(), nullptr);
    return S_OK;
}

HRESULT Device11::RenderBackBuffer() const
{
    if (!swapChain)
        return E_UNEXPECTED;
    return OperationLog(Direct3D::V11, "RenderBackBuffer").Check(swapChain->Present(0, 0), "Present");
}

HRESULT Device11::Decrypt(const DecryptionRequest& request, PixelSize size, ComPtr<ID3D11Texture2D>& decrypted,
                          const OperationLog& log, const Scope* scope) const
{
    ComPtr<ID3D11Texture2D> target;
    RETURN_IF_FAILED(log.Check(CreateProtectedTexture(size, kImageFormat, target), "CreateTexture2D1"));

    PitchedLayout layout;
    RETURN_IF_FAILED(ProbeLayout(*device.Get(), size, layout, log));
    const UINT alignment = protectionCaps.BlockAlignmentSize;
    if (RoundUp(layout.bytes(), alignment) != layout.bytes())
        return log.Explain(E_FAIL, "Image width (possibly including padding) is not aligned!\n");
    if (scope)
        scope->Note(ev::SystemInfoDX11, Msg::DisplaySystemInfoDx11, request.source.size(), layout.bytes(), alignment);

    const Buffer rows = layout.Stage(request.source.data(), layout.bytes(), alignment);
    if (!rows)
        return E_OUTOFMEMORY;
    const D3D11_SUBRESOURCE_DATA data = {rows.data(), layout.pitch(), layout.bytes()};
    ComPtr<ID3D11Texture2D> source;
    RETURN_IF_FAILED(log.Check(MakeTexture(*device.Get(), DescribeStaging(size), &data, source), "CreateTexture2D3"));

    InitVector vector;
    RETURN_IF_FAILED(CopyVector(request, vector));
    D3D11_ENCRYPTED_BLOCK_INFO blocks = layout.BlockInfo();
    videoContext->DecryptionBlt(cryptoSession.Get(), source.Get(), target.Get(), &blocks, 0, nullptr, vector.size(),
                                vector.data());
    decrypted = std::move(target);
    return S_OK;
}

HRESULT Device11::CreateProtectedTexture(PixelSize size, DXGI_FORMAT format, ComPtr<ID3D11Texture2D>& texture) const
{
    const D3D11_TEXTURE2D_DESC description = DescribeTexture(
        size, format, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, D3D11_RESOURCE_MISC_HW_PROTECTED);
    return MakeTexture(*device.Get(), description, nullptr, texture);
}

HRESULT Device11::CreateWorkTexture(PixelSize size, UINT bindFlags, const D3D11_SUBRESOURCE_DATA* pixels,
                                    ComPtr<ID3D11Texture2D>& texture) const
{
    D3D11_TEXTURE2D_DESC description = DescribeTexture(size, kAlphaFormat, D3D11_USAGE_DEFAULT, bindFlags, kCpuAccess);
    if (SUCCEEDED(MakeTexture(*device.Get(), description, pixels, texture)))
        return S_OK;
    description.CPUAccessFlags = 0;
    return MakeTexture(*device.Get(), description, pixels, texture);
}

HRESULT Device11::CreatePlain2DTexture(PixelSize size, COLORREF color, ComPtr<ID3D11Texture2D>& texture) const
{
    constexpr uint32_t kInverseOfHalfAlpha = 0x7F;
    const Buffer pixels = Buffer::Aligned(uint64_t{size.RowBytes()} * size.height, alignof(uint32_t));
    if (!pixels)
        return E_OUTOFMEMORY;
    const uint32_t inverse = ~D3DCOLOR_ARGB(kInverseOfHalfAlpha, GetRValue(color), GetGValue(color), GetBValue(color));
    std::fill_n(reinterpret_cast<uint32_t*>(pixels.data()), pixels.size() / kBytesPerPixel, inverse);

    const D3D11_SUBRESOURCE_DATA data = {pixels.data(), size.RowBytes(), pixels.size()};
    const OperationLog log(Direct3D::V11, "CreatePlain2DTexture");
    return log.Check(CreateWorkTexture(size, 0, &data, texture), "CreateTexture2D");
}

} // namespace kiv
