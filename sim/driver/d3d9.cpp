// d3d9.dll: the adapters, the device and its surfaces.
#include "d3d9_objects.h"
#include "machine.h"

namespace kiv::driver {
namespace {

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

void RequireHardware(UINT adapter, D3DDEVTYPE type)
{
    AdapterAt(adapter);
    Require(type == D3DDEVTYPE_HAL, "not the hardware device", D3DERR_INVALIDCALL);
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

    HRESULT GetAdapterIdentifier(Call& call, UINT index, DWORD, D3DADAPTER_IDENTIFIER9* out)
    {
        const Adapter& adapter = AdapterAt(index);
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
        caps.Caps = TheState().settings.overlay ? D3DCAPS_OVERLAY : 0;
        return call.Give(out, caps);
    }

    HRESULT CheckDeviceOverlayType(Call& call, UINT adapter, D3DDEVTYPE type, UINT width, UINT height, D3DFORMAT format,
                                   D3DDISPLAYMODEEX*, D3DDISPLAYROTATION rotation, D3DOVERLAYCAPS* out)
    {
        RequireHardware(adapter, type);
        Require(format == D3DFMT_X8R8G8B8 && rotation == D3DDISPLAYROTATION_IDENTITY, "wrong format or rotation");
        if (!TheState().settings.overlay)
            return D3DERR_UNSUPPORTEDOVERLAY;
        return call.Give(out, {D3DOVERLAYCAPS_FULLRANGERGB, width, height});
    }

    HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* parameters,
                           D3DDISPLAYMODEEX* fullscreen_mode, IDirect3DDevice9Ex** out)
    {
        RequireHardware(adapter, type);
        Require(IsWindow(Required(parameters).hDeviceWindow), "no window", D3DERR_INVALIDCALL);
        Require(parameters->Windowed && !fullscreen_mode && parameters->BackBufferFormat == D3DFMT_X8R8G8B8,
                "not a windowed 32-bit device", D3DERR_INVALIDCALL);
        if (parameters->SwapEffect == D3DSWAPEFFECT_OVERLAY && !TheState().settings.overlay)
            return D3DERR_UNSUPPORTEDOVERLAY;
        Create<Device9>(out, *parameters);
        return S_OK;
    }
};

} // namespace

Surface9::Surface9(std::shared_ptr<Device> owner, std::shared_ptr<Surface> pixels, D3DFORMAT pixel_format,
                   bool can_lock)
    : Com(std::move(owner)), format(pixel_format), lockable(can_lock), surface_(std::move(pixels))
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
HRESULT Surface9::LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD)
{
    Require(lockable, "the surface cannot be locked", D3DERR_INVALIDCALL);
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

HRESULT UserSurface9::LockRect(Call& call, D3DLOCKED_RECT* out, const RECT* area, DWORD)
{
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

Device9::Device9(const D3DPRESENT_PARAMETERS& parameters)
    : Com(std::make_shared<Device>()),
      window_(parameters.hDeviceWindow),
      overlay_(parameters.SwapEffect == D3DSWAPEFFECT_OVERLAY),
      lockable_back_buffer_(parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER),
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
    Create<Surface9>(out, device, back_buffer_, D3DFMT_X8R8G8B8, lockable_back_buffer_);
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
        Create<Surface9>(out, device, std::make_shared<Surface>(width, height), format);
    }
    return S_OK;
}

HRESULT Device9::ColorFill(IDirect3DSurface9* surface, const RECT* area, D3DCOLOR colour)
{
    Surface& target = Sibling<Surface9>(surface).Idle();
    target.Fill(area ? *area : target.Bounds(), colour);
    return S_OK;
}

HRESULT Device9::StretchRect(IDirect3DSurface9* source, const RECT* from, IDirect3DSurface9* target, const RECT* to,
                             D3DTEXTUREFILTERTYPE)
{
    const Surface& in = Sibling<Surface9>(source).Idle();
    Surface& out = Sibling<Surface9>(target).Idle();
    Require(&in != &out, "the source is also the target", D3DERR_INVALIDCALL);
    const RECT from_area = from ? *from : in.Bounds();
    const RECT to_area = to ? *to : out.Bounds();
    // Direct3D 9 does not clip here. A window that has changed its size can bring this about.
    if (!in.Contains(from_area) || !out.Contains(to_area))
        return D3DERR_INVALIDCALL;
    out.Draw(in, from_area, to_area, to_area);
    return S_OK;
}

HRESULT Device9::PresentEx(const RECT* from, const RECT* to, HWND window, const RGNDATA* dirty, DWORD)
{
    Require(!from && !to && !window && !dirty, "not the whole buffer to its own window", D3DERR_INVALIDCALL);
    Require(!back_buffer_->secret || overlay_, "protected content on an unprotected swap chain", E_ACCESSDENIED);
    back_buffer_->Show(window_);
    return S_OK;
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
