// The Direct3D 9Ex calls behind the adapter walk and the session's set-up and tear-down.
#include "display/d3d9/kiv_lumo_dx9.h"

#include "keyexchange/maker_ids.h"
#include "trace/debug.h"

namespace kiv {

// Without the overlay, creating the Direct3D object is all there is to do. With it, the window
// check must run first, because it determines the adapter whose caps are read afterwards.
HRESULT KivLumoDX9::InitGfxService(KivCaps* caps, bool useD3dOverlay)
{
    const OperationLog log(Direct3D::V9Ex, "InitGFXService");
    // An object from an earlier call is kept, so repeated calls don't create a second one.
    if (!direct3D_)
        RETURN_IF_FAILED(
            log.Check(Direct3DCreate9Ex(D3D_SDK_VERSION, direct3D_.GetAddressOf()), "Direct3DCreate9Ex", direct3D_));
    if (!useD3dOverlay)
        return S_OK;

    HRESULT hr = S_OK;
    // The value returned is the one that the check wrote through `&hr`, not the check's own return
    // value.
    if (FAILED(CanKivImageBeDisplayedInWindow(caps, &hr, nullptr)) || adapterIndex() == AdapterWalk::kNoAdapter)
        return hr;
    D3DCAPS9 deviceCaps = {};
    RETURN_IF_FAILED(log.Check(direct3D_->GetDeviceCaps(adapterIndex(), D3DDEVTYPE_HAL, &deviceCaps), "GetDeviceCaps"));
    if (deviceCaps.Caps & D3DCAPS_OVERLAY)
        return S_OK;
    // An adapter without overlay support is no use to a caller that asked for the overlay, so it
    // is reported as not found.
    caps->Clear(KivCaps::AdapterFound);
    return E_FAIL;
}

KivResultType KivLumoDX9::DeinitGfx()
{
    // From here on `BeginWalk` answers `E_UNEXPECTED`, until `InitGfxService` creates the object
    // again.
    direct3D_.Reset();
    return KIV_S_SUCCESS;
}

// To Direct3D 9 an adapter is what drives one monitor.
HRESULT KivLumoDX9::WalkAdapters(AdapterWalk& walk)
{
    // A walk that recognises no adapter still returns `S_OK`; only a failed call makes it fail.
    // What was found is kept in `walk`.
    const UINT count = direct3D_->GetAdapterCount();
    for (UINT adapter = 0; adapter < count; ++adapter) {
        D3DADAPTER_IDENTIFIER9 identity = {};
        const HRESULT hr = direct3D_->GetAdapterIdentifier(adapter, 0, &identity);
        // One adapter that can't be identified ends the whole walk, while one that is merely not
        // recognised is skipped.
        if (FAILED(walk.log().Check(hr, "GetAdapterIdentifier"))) {
            walk.NoteFailedCall();
            return hr;
        }
        if (!walk.RecogniseAdapter(identity.VendorId, identity.Description))
            continue;
        HMONITOR monitor = direct3D_->GetAdapterMonitor(adapter);
        // An adapter without a monitor is passed over. `VisitMonitor` ends the walk by returning
        // true.
        if (monitor && walk.VisitMonitor(adapter, monitor))
            break;
    }
    return S_OK;
}

void KivLumoDX9::CheckWindowSize(const AdapterWalk& walk, KivCaps& caps, HRESULT& hr, const OperationLog& log)
{
    hr = CheckOverlay(PixelSize::Of(walk.windowRect()), caps, log);
    // A window that is too large doesn't count as a failed call: `CheckOverlay` then returns
    // `S_OK` and only clears `WindowFits`.
    if (FAILED(hr))
        caps.Set(KivCaps::CallFailed);
}

HRESULT KivLumoDX9::CheckOverlay(PixelSize size, KivCaps& caps, const OperationLog& log)
{
    D3DDISPLAYMODEEX mode = {};
    // Direct3D requires the structure's size to be filled in before the call.
    mode.Size = sizeof mode;
    D3DDISPLAYROTATION rotation = D3DDISPLAYROTATION_IDENTITY;
    RETURN_IF_FAILED(
        log.Check(direct3D_->GetAdapterDisplayModeEx(adapterIndex(), &mode, &rotation), "GetAdapterDisplayModeEx"));
    log.Prefix();
    trace::DebugPrintW(L"Output device: %dx%d, Rotation(%d)\n", mode.Width, mode.Height, rotation);
    // Either dimension is enough to fail. On a 1920x1080 mode a 1920x1200 window doesn't fit,
    // while one of exactly 1920x1080 does. The overlay isn't queried for a window that is too
    // large.
    if (size.width > mode.Width || size.height > mode.Height) {
        caps.Clear(KivCaps::WindowFits);
        return S_OK;
    }
    caps.Set(KivCaps::WindowFits);

    ComPtr<IDirect3D9ExOverlayExtension> overlay;
    RETURN_IF_FAILED(log.Check(direct3D_.As(&overlay), "QueryInterface", overlay));
    D3DOVERLAYCAPS overlayCaps = {};
    // The driver is asked about this very size, format and rotation, so `SizeSupported` holds only
    // for the window as measured now. `WindowFits` stays set if this call fails.
    RETURN_IF_FAILED(log.Check(overlay->CheckDeviceOverlayType(adapterIndex(), D3DDEVTYPE_HAL, size.width, size.height,
                                                               kSurfaceFormat, nullptr, rotation, &overlayCaps),
                               "CheckDeviceOverlayType"));
    caps.Set(KivCaps::SizeSupported);
    return S_OK;
}

HRESULT KivLumoDX9::MakeDevice(HWND hWnd, bool useD3dOverlay, const OperationLog& log)
{
    // The walk must have chosen the adapter by now, and the Direct3D object must exist, since it
    // is dereferenced here.
    return d3d_.Create(*direct3D_.Get(), adapterIndex(), hWnd, PixelSize::Of(window().attachedRect()), useD3dOverlay,
                       log);
}

HRESULT KivLumoDX9::ReadProtectionCaps(uint32_t& flags)
{
    // Clearing first keeps an earlier device's caps from surviving a failed call;
    // `GetBlockAlignmentSize` reads them from here.
    d3d_.protectionCaps = {};
    RETURN_IF_FAILED(
        d3d_.videoDevice->GetContentProtectionCaps(&kVelorCryptoTypeD3D9, &DXVA2_ModeMPEG2_VLD, &d3d_.protectionCaps));
    flags = d3d_.protectionCaps.Caps;
    return S_OK;
}

HRESULT KivLumoDX9::MakeCryptoSession(HANDLE& handle, const OperationLog& log)
{
    // The crypto type and profile are the pair that `ReadProtectionCaps` asks about, so the caps
    // describe this session. Any earlier session is released before the new one is stored.
    return log.Check(d3d_.videoDevice->CreateCryptoSession(&kVelorCryptoTypeD3D9, &DXVA2_ModeMPEG2_VLD,
                                                           d3d_.cryptoSession.ReleaseAndGetAddressOf(), &handle),
                     "CreateCryptoSession", d3d_.cryptoSession);
}

uint32_t KivLumoDX9::ConnectLumoDevice(CLumoDevice& device)
{
    // The device and the crypto session must both have been made before this call.
    return device.InitializeDevice(d3d_.device.Get(), d3d_.cryptoSession.Get(), CLumoDevice::kCryptoSessionMode);
}

void KivLumoDX9::ReleaseDevice()
{
    // Both pointers go, after which `HasDevice` and `CanShow` return false. The crypto session is
    // released separately, by `ReleaseCryptoSession`.
    d3d_.videoDevice.Reset();
    d3d_.device.Reset();
}

} // namespace kiv
