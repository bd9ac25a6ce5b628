// The Direct3D 9Ex objects of a session, and the surfaces that are made on them.
#include "display/d3d9/device9.h"

#include <algorithm>
#include <cstring>

namespace kiv {

using namespace trace;

namespace {

// Makes the device and decrypts pictures into surfaces on it. Both decryptions take the same path:
// make a target in video memory, stage the encrypted bytes in an aligned buffer, wrap that buffer
// as a system-memory surface and let the crypto session blit from one to the other. `DecryptImage`
// lays the rows out for the pitch of the target and describes the encrypted blocks, while
// `DecryptButton` passes the bytes on as they came. Both need the crypto session and the
// protection caps, which `Create` does not set up.
HRESULT MakeTarget(const Device9& d3d, PixelSize size, DWORD usage, Surface9& target, const OperationLog& log)
{
    return log.Check(d3d.device->CreateOffscreenPlainSurfaceEx(size.width, size.height, kSurfaceFormat, D3DPOOL_DEFAULT,
                                                               target.ReleaseAndGetAddressOf(), nullptr, usage),
                     "CreateOffscreenPlainSurfaceEx1", target);
}

/// Encrypted bytes, and the system-memory surface through which the driver reads them where they lie.
class EncryptedSource {
public:
    /// `E_OUTOFMEMORY` when there are no `bytes`.
    HRESULT Wrap(const Device9& d3d, Buffer bytes, PixelSize size, const OperationLog& log)
    {
        // Takes the buffer over, since the surface made below reads from this memory for as long
        // as it exists. An allocation that failed earlier arrives here as an empty buffer.
        bytes_ = std::move(bytes);
        if (!bytes_)
            return E_OUTOFMEMORY;
        // For this pool the shared handle is the address of the memory to use.
        HANDLE memory = bytes_.data();
        return log.Check(d3d.device->CreateOffscreenPlainSurfaceEx(size.width, size.height, kSurfaceFormat,
                                                                   D3DPOOL_SYSTEMMEM, surface_.GetAddressOf(), &memory,
                                                                   0),
                         "CreateOffscreenPlainSurfaceEx2", surface_);
    }

    IDirect3DSurface9* surface() const { return surface_.Get(); }

    // Without `blocks` the whole buffer counts as encrypted. No content key is passed, so the
    // driver uses the key of the session.
    HRESULT DecryptInto(const Device9& d3d, IDirect3DSurface9* target, D3DENCRYPTED_BLOCK_INFO* blocks,
                        InitVector& vector, const OperationLog& log) const
    {
        return log.Check(
            d3d.cryptoSession->DecryptionBlt(surface_.Get(), target, bytes_.size(), blocks, nullptr, vector.data()),
            "DecryptionBlt");
    }

private:
    // In this order, so that the bytes outlive their surface.
    Buffer bytes_;
    Surface9 surface_;
};

/// The whole words of `source`, and zeros up to `total` bytes.
Buffer StageAsItIs(std::span<const uint8_t> source, uint64_t total, uint32_t alignment)
{
    Buffer buffer = Buffer::Aligned(total, alignment);
    if (buffer) {
        // Rounds down: 4098 bytes are 1024 words, so 4096 bytes are copied and the rest of the
        // buffer is zeroed. `total` must be at least the size of `source`, which the rounding up
        // in `DecryptButton` ensures.
        const uint32_t words = source.size() / sizeof(uint32_t);
        CopyDwords(buffer.data(), source.data(), words);
        std::fill(buffer.data() + words * sizeof(uint32_t), buffer.data() + buffer.size(), 0);
    }
    return buffer;
}

} // namespace

HRESULT GetStride(IDirect3DSurface9* surface, uint32_t* pitch)
{
    const Scope scope(Fn::KivLumoDX9_GetStride, ev::GetStrideEnter, surface);
    const OperationLog log(Direct3D::V9Ex, "GetStride");
    D3DLOCKED_RECT locked = {};
    // The surface is locked only to learn its pitch and is unlocked at once, as a locked surface
    // cannot be used in a blit.
    HRESULT hr = log.Check(surface->LockRect(&locked, nullptr, 0), "LockRect");
    if (SUCCEEDED(hr))
        hr = log.Check(surface->UnlockRect(), "UnlockRect");
    if (SUCCEEDED(hr))
        *pitch = static_cast<uint32_t>(locked.Pitch);
    // Traced after a failure too, so `*pitch` must hold a value on entry; the callers start with
    // the bytes of a packed row.
    scope.Exit(ev::GetStrideExit, *pitch);
    return hr;
}

// `count` is in words of four bytes, not in bytes, and the two ranges must not overlap.
void CopyDwords(void* destination, const void* source, uint32_t count)
{
    std::memcpy(destination, source, count * sizeof(uint32_t));
}

HRESULT Device9::Create(IDirect3D9Ex& direct3D, UINT adapter, HWND window, PixelSize size, bool overlay,
                        const OperationLog& log)
{
    D3DPRESENT_PARAMETERS chain = {};
    chain.BackBufferWidth = size.width;
    chain.BackBufferHeight = size.height;
    chain.BackBufferFormat = kSurfaceFormat;
    // The overlay is chosen here, when the device is made; changing it takes a new call of
    // `Create`.
    chain.SwapEffect = overlay ? D3DSWAPEFFECT_OVERLAY : D3DSWAPEFFECT_DISCARD;
    chain.hDeviceWindow = window;
    chain.Windowed = TRUE;
    chain.Flags = D3DPRESENTFLAG_VIDEO;
    chain.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

    // The first flag keeps Direct3D from changing the floating-point precision of the calling
    // thread, on which the rest of the program may depend.
    constexpr DWORD kBehaviour = D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    RETURN_IF_FAILED(log.Check(direct3D.CreateDeviceEx(adapter, D3DDEVTYPE_HAL, nullptr, kBehaviour, &chain, nullptr,
                                                       device.ReleaseAndGetAddressOf()),
                               "CreateDeviceEx", device));
    return log.Check(device.As(&videoDevice), "QueryInterface", videoDevice);
}

HRESULT Device9::GetBackBuffer(Surface9& surface) const
{
    const HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.ReleaseAndGetAddressOf());
    return OperationLog(Direct3D::V9Ex, "GetBackBuffer").Check(hr, "GetBackBuffer", surface);
}

HRESULT Device9::FillColor(IDirect3DSurface9* surface, const Rect* rect, D3DCOLOR color) const
{
    // The empty rectangle only gives the trace something to show. The fill itself gets a null
    // pointer, which means the whole surface.
    const auto area = (rect ? *rect : Rect{}).As<RECT>();
    const Scope scope(Fn::KivLumoDX9_FillColor, ev::FillColorEnter, Rect::From(area), color);
    const HRESULT hr = device->ColorFill(surface, rect ? &area : nullptr, color);
    return scope.Exit(OperationLog(Direct3D::V9Ex, "FillColor").Check(hr, "ColorFill"));
}

HRESULT Device9::Present(uint32_t flags, const OperationLog& log) const
{
    return log.Check(device->PresentEx(nullptr, nullptr, nullptr, nullptr, flags | D3DPRESENT_UPDATECOLORKEY),
                     "PresentEx");
}

HRESULT Device9::DecryptImage(const DecryptionRequest& request, PixelSize size, Surface9& decrypted,
                              const Scope& scope) const
{
    const OperationLog log(Direct3D::V9Ex, "DoDecryptionBlt");
    // Held in a local, so that a failure in the preparations leaves the caller's surface as it
    // was.
    Surface9 target;
    RETURN_IF_FAILED(MakeTarget(*this, size, D3DUSAGE_RESTRICTED_CONTENT, target, log));
    uint32_t pitch = size.RowBytes();
    if (const HRESULT hr = GetStride(target.Get(), &pitch); FAILED(hr)) {
        scope.Note(ev::GetStrideFailed, Msg::DecryptDstGetStrideCallFailed);
        return hr;
    }
    PitchedLayout layout;
    // The driver chooses the pitch of the target, and it may be wider than a packed row, so the
    // layout can only be made after the target.
    RETURN_IF_FAILED(PitchedLayout::Make(size, pitch, layout));
    scope.Note(ev::TargetPitch, Msg::DxDstPitchInfo, pitch, layout.bytes());

    const UINT start = protectionCaps.BufferAlignmentStart;
    const UINT block = protectionCaps.BlockAlignmentSize;
    // The crypto session works on whole blocks. With a block of 16 bytes, a layout of 8200 bytes
    // is rounded up to 8208.
    const uint64_t total = RoundUp(layout.bytes(), block);
    scope.Note(ev::SystemInfoDX9, Msg::DisplaySystemInfoDx9, request.source.size(), total, start, block);
    EncryptedSource source;
    // When the staging buffer cannot be had, `Wrap` reports `E_OUTOFMEMORY`, so it is not tested
    // here.
    RETURN_IF_FAILED(source.Wrap(*this, layout.Stage(request.source.data(), total, start), size, log));
    // Overwrites `pitch` with that of the source, for the trace below; `layout` was made earlier
    // and keeps the pitch of the target.
    if (const HRESULT hr = GetStride(source.surface(), &pitch); FAILED(hr)) {
        scope.Note(ev::GetStrideFailed, Msg::EncryptedSourceGetStrideCallFailed);
        return hr;
    }
    scope.Note(ev::SourcePitch, Msg::SrcPitchInfo, pitch, pitch * size.height);

    InitVector vector;
    // A request whose vector cannot be copied ends here, before the caller's surface is touched.
    RETURN_IF_FAILED(CopyVector(request, vector));
    decrypted = std::move(target);
    D3DENCRYPTED_BLOCK_INFO blocks = layout.BlockInfo();
    return source.DecryptInto(*this, decrypted.Get(), &blocks, vector, log);
}

HRESULT Device9::DecryptButton(const DecryptionRequest& request, PixelSize size, Surface9& decrypted) const
{
    const OperationLog log(Direct3D::V9Ex, "DoDecryptionBltEx");
    Surface9 target;
    RETURN_IF_FAILED(MakeTarget(*this, size, 0, target, log));
    uint32_t pitch = size.RowBytes();
    // Nothing below is computed from the pitch; the call matters for its trace and because a
    // failure ends the decryption.
    RETURN_IF_FAILED(GetStride(target.Get(), &pitch));

    // With a block of 16 bytes, 100 bytes become 112: 25 words are copied and 12 zero bytes
    // follow.
    const uint64_t total = RoundUp(request.source.size(), protectionCaps.BlockAlignmentSize);
    Buffer bytes = StageAsItIs(request.source, total, protectionCaps.BufferAlignmentStart);
    EncryptedSource source;
    RETURN_IF_FAILED(source.Wrap(*this, std::move(bytes), size, log));
    RETURN_IF_FAILED(GetStride(source.surface(), &pitch));

    InitVector vector;
    RETURN_IF_FAILED(CopyVector(request, vector));
    // No block description, so the driver decrypts the whole buffer, padding included.
    RETURN_IF_FAILED(source.DecryptInto(*this, target.Get(), nullptr, vector, log));
    // Handed over only after the decryption has worked, so a failure leaves the caller's earlier
    // surface in place.
    decrypted = std::move(target);
    return S_OK;
}

} // namespace kiv
