// d3d9.dll: the adapters, the device and its surfaces.
#include "d3d9_objects.h"
#include "keyexchange/maker_ids.h"
#include "machine.h"

#include <optional>
#include <span>

namespace kiv::driver {
namespace {

/// D3DPRESENT_UPDATECOLORKEY, which the toolchain lacks.
constexpr DWORD kUpdateColourKey = 0x80;

const Adapter& AdapterAt(UINT index)
{
    const std::vector<Adapter>& adapters = TheState().settings.adapters;
    Require(index < adapters.size(), "unknown adapter", D3DERR_INVALIDCALL);
    return adapters[index];
}

Monitor MonitorOf(UINT adapter)
{
    const std::vector<Monitor>& outputs = AdapterAt(adapter).outputs;
    return outputs.empty() ? Monitor::None : outputs.front();
}

bool IsMakers(UINT adapter)
{
    return VendorOf(AdapterAt(adapter)) == VELOR_PCI_VENDOR_ID;
}

/// The setting speaks for the maker's adapters; those of other makers have overlays.
bool HasOverlay(UINT adapter)
{
    return TheState().settings.overlay || !IsMakers(adapter);
}

void RequireHardware(UINT adapter, D3DDEVTYPE type)
{
    AdapterAt(adapter);
    Require(type == D3DDEVTYPE_HAL, "not the hardware device", D3DERR_INVALIDCALL);
}

/// Every flag makes a lock something else: one that may fail while the hardware is busy, that discards what the
/// surface holds, or that keeps the runtime's lock or dirty region from working.
void RequirePlainLock(DWORD flags)
{
    Require(flags == 0, "a lock that is not plain", D3DERR_INVALIDCALL);
}

void SetLocked(bool& locked, bool wanted)
{
    Require(locked != wanted, wanted ? "wrong order: locked already" : "wrong order: not locked", D3DERR_INVALIDCALL);
    locked = wanted;
}

class Direct3D9 : public Com<Direct3D9> {
public:
    Direct3D9()
    {
        EXPOSE(IDirect3D9Ex);
        EXPOSE(IDirect3D9ExOverlayExtension);
    }

    static void Fill(IDirect3D9ExVtbl& table)
    {
        IMPLEMENT(GetAdapterCount);
        IMPLEMENT(GetAdapterIdentifier);
        IMPLEMENT(GetAdapterMonitor);
        IMPLEMENT(GetAdapterDisplayModeEx);
        IMPLEMENT(GetDeviceCaps);
        IMPLEMENT(CreateDeviceEx);
    }

    static void Fill(IDirect3D9ExOverlayExtensionVtbl& table) { IMPLEMENT(CheckDeviceOverlayType); }

private:
    UINT GetAdapterCount() { return TheState().settings.adapters.size(); }

    HMONITOR GetAdapterMonitor(UINT adapter) { return HandleOf(MonitorOf(adapter)); }

    HRESULT GetAdapterIdentifier(Call& call, UINT index, DWORD flags, D3DADAPTER_IDENTIFIER9* out)
    {
        const Adapter& adapter = AdapterAt(index);
        // The one flag that there is has the runtime check the driver's certification, which can take minutes.
        Require(flags == 0, "flags for an identifier", D3DERR_INVALIDCALL);
        D3DADAPTER_IDENTIFIER9 identifier{};
        adapter.description.copy(identifier.Description, sizeof identifier.Description - 1);
        identifier.VendorId = VendorOf(adapter);
        return call.Give(out, identifier);
    }

    HRESULT GetAdapterDisplayModeEx(Call& call, UINT adapter, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation)
    {
        Require(Required(mode).Size == sizeof *mode, "wrong length", D3DERR_INVALIDCALL);
        const RECT desktop = DesktopOf(MonitorOf(adapter));
        if (rotation)
            *rotation = D3DDISPLAYROTATION_IDENTITY;
        return call.Give(mode, {sizeof *mode, static_cast<UINT>(desktop.right - desktop.left),
                                static_cast<UINT>(desktop.bottom - desktop.top), 60, D3DFMT_X8R8G8B8,
                                D3DSCANLINEORDERING_PROGRESSIVE});
    }

    HRESULT GetDeviceCaps(Call& call, UINT adapter, D3DDEVTYPE type, D3DCAPS9* out)
    {
        RequireHardware(adapter, type);
        D3DCAPS9 caps{};
        caps.DeviceType = type;
        caps.AdapterOrdinal = adapter;
        caps.Caps = HasOverlay(adapter) ? D3DCAPS_OVERLAY : 0;
        return call.Give(out, caps);
    }

    /// An overlay is as large as the display at most. The device made next on this object must be for a window of
    /// the size last asked about, on the adapter asked, since that is the overlay which its driver has agreed to.
    HRESULT CheckDeviceOverlayType(Call& call, UINT adapter, D3DDEVTYPE type, UINT width, UINT height, D3DFORMAT format,
                                   D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION rotation, D3DOVERLAYCAPS* out)
    {
        RequireHardware(adapter, type);
        // A display mode asks about an overlay in full screen, which a window does not have.
        Require(!mode, "a display mode for an overlay in a window", D3DERR_INVALIDCALL);
        Require(format == D3DFMT_X8R8G8B8 && rotation == D3DDISPLAYROTATION_IDENTITY, "wrong format or rotation");
        const RECT desktop = DesktopOf(MonitorOf(adapter));
        if (!HasOverlay(adapter) || width == 0 || height == 0 ||
            width > static_cast<UINT>(desktop.right - desktop.left) ||
            height > static_cast<UINT>(desktop.bottom - desktop.top))
            return D3DERR_UNSUPPORTEDOVERLAY;
        overlay_adapter_ = adapter;
        overlay_size_ = {static_cast<LONG>(width), static_cast<LONG>(height)};
        return call.Give(out, {D3DOVERLAYCAPS_FULLRANGERGB, width, height});
    }

    /// Only the device that the protected path was written for: windowed, one 32-bit back buffer of the window's
    /// size flagged as video, presented once a refresh. Without D3DCREATE_FPU_PRESERVE the runtime would lower the
    /// precision of the caller's floating-point unit.
    HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                           D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* fullscreen_mode,
                           IDirect3DDevice9Ex** out)
    {
        RequireHardware(adapter, type);
        // The runtime watches a focus window for the loss of full screen, and takes over its messages to do so.
        Require(!focus, "a focus window for a device in a window", D3DERR_INVALIDCALL);
        const D3DPRESENT_PARAMETERS& chain = Required(parameters);
        const HWND window = chain.hDeviceWindow;
        RECT client{};
        RECT bounds{};
        Require(IsWindow(window) && GetClientRect(window, &client) && GetWindowRect(window, &bounds), "no window",
                D3DERR_INVALIDCALL);
        Require(chain.Windowed && !fullscreen_mode && chain.FullScreen_RefreshRateInHz == 0 &&
                    chain.BackBufferFormat == D3DFMT_X8R8G8B8,
                "not a windowed 32-bit device", D3DERR_INVALIDCALL);
        Require(behaviour == (D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING), "wrong behaviour flags",
                D3DERR_INVALIDCALL);
        Require(chain.BackBufferCount <= 1 && chain.MultiSampleType == D3DMULTISAMPLE_NONE &&
                    chain.MultiSampleQuality == 0 && !chain.EnableAutoDepthStencil &&
                    chain.AutoDepthStencilFormat == D3DFMT_UNKNOWN,
                "not one plain back buffer", D3DERR_INVALIDCALL);
        Require(chain.BackBufferWidth == static_cast<UINT>(client.right) &&
                    chain.BackBufferHeight == static_cast<UINT>(client.bottom),
                "the back buffer is not of the window's size", D3DERR_INVALIDCALL);
        Require(chain.Flags == D3DPRESENTFLAG_VIDEO, "wrong presentation flags", D3DERR_INVALIDCALL);
        Require(chain.PresentationInterval == D3DPRESENT_INTERVAL_ONE, "wrong presentation interval",
                D3DERR_INVALIDCALL);
        if (chain.SwapEffect == D3DSWAPEFFECT_OVERLAY) {
            if (!HasOverlay(adapter))
                return D3DERR_UNSUPPORTEDOVERLAY;
            const SIZE size{bounds.right - bounds.left, bounds.bottom - bounds.top};
            Require(overlay_size_ && overlay_adapter_ == adapter && overlay_size_->cx == size.cx &&
                        overlay_size_->cy == size.cy,
                    "the overlay was not checked for the window's size on this adapter", D3DERR_UNSUPPORTEDOVERLAY);
        } else {
            Require(chain.SwapEffect == D3DSWAPEFFECT_DISCARD, "wrong swap effect", D3DERR_INVALIDCALL);
        }
        Create<Device9>(out, chain, IsMakers(adapter));
        return S_OK;
    }

    std::optional<SIZE> overlay_size_;
    UINT overlay_adapter_ = 0;
};

} // namespace

Surface9::Surface9(std::shared_ptr<Device> owner, std::shared_ptr<Surface> pixels, D3DFORMAT pixel_format,
                   Role surface_role)
    : Com(std::move(owner)), format(pixel_format), role(surface_role), surface_(std::move(pixels))
{
    EXPOSE(IDirect3DSurface9);
}

void Surface9::Fill(IDirect3DSurface9Vtbl& table)
{
    IMPLEMENT(LockRect);
    IMPLEMENT(UnlockRect);
}

Surface& Surface9::Idle() const
{
    Require(!locked_, "wrong order: the surface is locked", D3DERR_INVALIDCALL);
    return *surface_;
}

// A restricted surface can be locked while it is empty, which is how callers learn its pitch.
HRESULT Surface9::LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD flags)
{
    Require(role != Role::BackBuffer, "the surface cannot be locked", D3DERR_INVALIDCALL);
    RequirePlainLock(flags);
    Require(!surface_->secret, "protected content cannot be mapped", E_ACCESSDENIED);
    Require(!area, "a lock of a part");
    Required(out) = {static_cast<INT>(surface_->Pitch()), surface_->Row(0)};
    SetLocked(locked_, true);
    call.Answer(BytesOf(*out));
    return S_OK;
}

HRESULT Surface9::UnlockRect()
{
    SetLocked(locked_, false);
    return S_OK;
}

UserSurface9::UserSurface9(std::shared_ptr<Device> owner, UINT surface_width, UINT surface_height, void* user_memory)
    : Com(std::move(owner)), width(surface_width), height(surface_height), memory(user_memory)
{
    Require(memory, "no memory for the surface", D3DERR_INVALIDCALL);
    EXPOSE(IDirect3DSurface9);
}

void UserSurface9::Fill(IDirect3DSurface9Vtbl& table)
{
    IMPLEMENT(LockRect);
    IMPLEMENT(UnlockRect);
}

HRESULT UserSurface9::LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD flags)
{
    RequirePlainLock(flags);
    Require(!area, "a lock of a part");
    Required(out) = {static_cast<INT>(width * kPixelBytes), memory};
    SetLocked(locked, true);
    call.Answer(BytesOf(*out));
    return S_OK;
}

HRESULT UserSurface9::UnlockRect()
{
    SetLocked(locked, false);
    return S_OK;
}

Device9::Device9(const D3DPRESENT_PARAMETERS& parameters, bool makers)
    : Com(std::make_shared<Device>()),
      window_(parameters.hDeviceWindow),
      makers_(makers),
      overlay_(parameters.SwapEffect == D3DSWAPEFFECT_OVERLAY),
      back_buffer_(std::make_shared<Surface>(parameters.BackBufferWidth, parameters.BackBufferHeight))
{
    EXPOSE(IDirect3DDevice9Ex);
    EXPOSE(IDirect3DDevice9Video);
}

void Device9::Fill(IDirect3DDevice9ExVtbl& table)
{
    IMPLEMENT(GetBackBuffer);
    IMPLEMENT(CreateOffscreenPlainSurfaceEx);
    IMPLEMENT(ColorFill);
    IMPLEMENT(StretchRect);
    IMPLEMENT(PresentEx);
}

HRESULT Device9::GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)
{
    Require(chain == 0 && index == 0 && type == D3DBACKBUFFER_TYPE_MONO, "unknown buffer", D3DERR_INVALIDCALL);
    Create<Surface9>(out, device, back_buffer_, D3DFMT_X8R8G8B8, Role::BackBuffer);
    return S_OK;
}

HRESULT Device9::CreateOffscreenPlainSurfaceEx(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DSurface9** out, HANDLE* shared, DWORD usage)
{
    Require(format == D3DFMT_X8R8G8B8, "wrong format", D3DERR_INVALIDCALL);
    if (pool == D3DPOOL_SYSTEMMEM) {
        Require(usage == 0, "wrong usage", D3DERR_INVALIDCALL);
        Create<UserSurface9>(out, device, width, height, Required(shared));
    } else {
        Require(pool == D3DPOOL_DEFAULT && !shared, "wrong pool", D3DERR_INVALIDCALL);
        Require(usage == 0 || usage == D3DUSAGE_RESTRICTED_CONTENT, "wrong usage", D3DERR_INVALIDCALL);
        const Role role = usage == D3DUSAGE_RESTRICTED_CONTENT ? Role::Restricted : Role::Plain;
        Create<Surface9>(out, device, std::make_shared<Surface>(width, height), format, role);
    }
    return S_OK;
}

HRESULT Device9::ColorFill(IDirect3DSurface9* surface, const RECT* area, D3DCOLOR colour)
{
    Surface& target = Sibling<Surface9>(surface).Idle();
    if (area) {
        Require(area->left <= area->right && area->top <= area->bottom, "a rectangle turned inside out",
                D3DERR_INVALIDCALL);
        // As with StretchRect, a window that has changed its size can bring this about.
        if (!target.Contains(*area))
            return D3DERR_INVALIDCALL;
    }
    target.Fill(area ? *area : target.Bounds(), colour);
    return S_OK;
}

/// Decrypted pixels go onto the back buffer of an overlay, or into restricted content, and nowhere else.
HRESULT Device9::StretchRect(IDirect3DSurface9* source, const RECT* from, IDirect3DSurface9* target, const RECT* to,
                             D3DTEXTUREFILTERTYPE filter)
{
    const Surface& in = Sibling<Surface9>(source).Idle();
    const Surface9& onto = Sibling<Surface9>(target);
    Surface& out = onto.Idle();
    Require(&in != &out, "the source is also the target", D3DERR_INVALIDCALL);
    const Surface9& from_surface = Sibling<Surface9>(source);
    // A decoder's planes can be converted on the way; colours keep their format.
    Require(from_surface.format == onto.format || from_surface.role == Role::DecoderTarget,
            "a stretch from another format", D3DERR_INVALIDCALL);
    // Only a render target is drawn on; into an offscreen surface the hardware copies, unscaled.
    const bool drawn_on = onto.role == Role::BackBuffer || onto.role == Role::ProcessorTarget;
    Require(filter == D3DTEXF_NONE || filter == D3DTEXF_POINT, "a filter that blends pixels", D3DERR_INVALIDCALL);
    Require(!in.secret || onto.role == Role::Restricted || (onto.role == Role::BackBuffer && overlay_),
            "protected content onto an unprotected surface", E_ACCESSDENIED);
    const RECT from_area = from ? *from : in.Bounds();
    const RECT to_area = to ? *to : out.Bounds();
    // Direct3D 9 does not clip here. A window that has changed its size can bring this about.
    if (!in.Contains(from_area) || !out.Contains(to_area))
        return D3DERR_INVALIDCALL;
    Require(drawn_on || (from_area.right - from_area.left == to_area.right - to_area.left &&
                         from_area.bottom - from_area.top == to_area.bottom - to_area.top),
            "a stretch onto a surface that is not a render target", D3DERR_INVALIDCALL);
    out.Draw(in, from_area, to_area, to_area);
    return S_OK;
}

HRESULT Device9::PresentEx(const RECT* from, const RECT* to, HWND window, const RGNDATA* dirty, DWORD flags)
{
    Require(!from && !to && !window && !dirty, "not the whole buffer to its own window", D3DERR_INVALIDCALL);
    // Any other flag makes the present return early, skip the picture or convert its colours on the way out.
    Require((flags & ~kUpdateColourKey) == 0, "a present that is not plain", D3DERR_INVALIDCALL);
    Require(!back_buffer_->secret || overlay_, "protected content on an unprotected swap chain", E_ACCESSDENIED);
    if (overlay_)
        key_.Present(window_, *back_buffer_, flags & kUpdateColourKey);
    else
        back_buffer_->Show(window_);
    return S_OK;
}

namespace {

/// A top-down 32-bit bitmap of the client area, selected into a memory device context.
class ClientBitmap {
public:
    ClientBitmap(HDC window_dc, SIZE size) : size_(size), dc_(CreateCompatibleDC(window_dc))
    {
        BITMAPINFO format{};
        format.bmiHeader = {sizeof format.bmiHeader, size.cx, -size.cy, 1, 8 * kPixelBytes, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(window_dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc_ && bitmap_ && SelectObject(dc_, bitmap_))
            pixels_ = {static_cast<uint32_t*>(bits), static_cast<size_t>(size.cx) * size.cy};
    }
    ClientBitmap(const ClientBitmap&) = delete;

    ~ClientBitmap()
    {
        if (dc_)
            DeleteDC(dc_);
        if (bitmap_)
            DeleteObject(bitmap_);
    }

    bool Made() const { return !pixels_.empty(); }
    HDC Dc() const { return dc_; }

    /// The pixels without their unused top byte.
    std::span<uint32_t> Read(HDC window_dc)
    {
        BitBlt(dc_, 0, 0, size_.cx, size_.cy, window_dc, 0, 0, SRCCOPY);
        GdiFlush();
        for (uint32_t& pixel : pixels_)
            pixel &= 0xFFFFFF;
        return pixels_;
    }

    std::span<uint32_t> Pixels() const { return pixels_; }

private:
    SIZE size_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    std::span<uint32_t> pixels_;
};

} // namespace

void ColourKey::Present(HWND window, const Surface& frame, bool update_key)
{
    RECT client;
    if (!GetClientRect(window, &client) || IsRectEmpty(&client))
        return;
    const SIZE size{client.right, client.bottom};
    const HDC dc = GetDC(window);
    if (!dc)
        return;
    ClientBitmap bitmap(dc, size);
    if (bitmap.Made()) {
        const std::span<const uint32_t> before = bitmap.Read(dc);
        const std::vector<uint32_t> held(before.begin(), before.end());
        const size_t count = held.size();
        if (update_key || size.cx != size_.cx || size.cy != size_.cy) {
            keyed_.assign(count, update_key);
        } else {
            for (size_t i = 0; i < count; ++i)
                keyed_[i] = keyed_[i] && held[i] == shown_[i];
        }

        // The frame is stretched over the client area as the overlay hardware would scale it.
        BITMAPINFO format{};
        format.bmiHeader = {sizeof format.bmiHeader,
                            static_cast<LONG>(frame.Pitch() / kPixelBytes),
                            -static_cast<LONG>(frame.Height()),
                            1,
                            8 * kPixelBytes,
                            BI_RGB,
                            0,
                            0,
                            0,
                            0,
                            0};
        StretchDIBits(bitmap.Dc(), 0, 0, size.cx, size.cy, 0, 0, static_cast<int>(frame.Width()),
                      static_cast<int>(frame.Height()), frame.Row(0), &format, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        const std::span<uint32_t> screen = bitmap.Pixels();
        for (size_t i = 0; i < count; ++i) {
            if (!keyed_[i])
                screen[i] = held[i];
        }
        BitBlt(dc, 0, 0, size.cx, size.cy, bitmap.Dc(), 0, 0, SRCCOPY);
        const std::span<const uint32_t> after = bitmap.Read(dc);
        shown_.assign(after.begin(), after.end());
        size_ = size;
    }
    ReleaseDC(window, dc);
}

DRIVER_ENTRY VelorDirect3DCreate9Ex(UINT sdk_version, IDirect3D9Ex** out)
{
    binding::ClearOutput(out);
    return RunEntry("Direct3DCreate9Ex", [&](Call&) {
        Require(sdk_version == D3D_SDK_VERSION, "wrong version");
        Create<Direct3D9>(out);
        return S_OK;
    });
}

} // namespace kiv::driver
