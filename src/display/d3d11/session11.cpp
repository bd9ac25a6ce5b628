// The Direct3D 11 calls behind the adapter walk and the session's set-up and tear-down.
#include "display/d3d11/kiv_lumo_dx11.h"

#include "keyexchange/maker_ids.h"

namespace kiv {

using namespace trace;

namespace {

/// Hands `walk` the adapter's monitors, and leaves in `hr` the result of the last description that it asked for.
void WalkOutputs(IDXGIAdapter& adapter, UINT index, AdapterWalk& walk, HRESULT& hr)
{
    ComPtr<IDXGIOutput> output;
    // The enumeration fails once `i` is past the last monitor. That normal end is not written to
    // `hr`.
    for (UINT i = 0; SUCCEEDED(adapter.EnumOutputs(i, output.ReleaseAndGetAddressOf())) && output; ++i) {
        DXGI_OUTPUT_DESC screen = {};
        hr = walk.log().Check(output->GetDesc(&screen), "GetDesc");
        // A monitor that cannot be described is skipped, and the walk goes on with the next one.
        if (FAILED(hr) || !screen.Monitor)
            continue;
        DXGI_ADAPTER_DESC identity = {};
        hr = walk.log().Check(adapter.GetDesc(&identity), "GetDesc2");
        // The order matters: `VisitMonitor` is asked only about monitors on an adapter that was
        // recognised, and its true ends the search on this adapter.
        if (SUCCEEDED(hr) && walk.RecogniseAdapter(identity.VendorId, identity.Description) &&
            walk.VisitMonitor(index, screen.Monitor, Rect::From(screen.DesktopCoordinates)))
            return;
    }
}

} // namespace

HRESULT KivLumoDX11::InitGfxService(KivCaps* caps, bool /*useD3dOverlay*/)
{
    HRESULT hr = S_OK;
    return CanKivImageBeDisplayedInWindow(caps, &hr, nullptr);
}

// A factory lists the adapters as they were when it was made, so each walk has its own.
HRESULT KivLumoDX11::BeginWalk()
{
    return Delivered(CreateDXGIFactory(IID_PPV_ARGS(factory_.ReleaseAndGetAddressOf())), factory_);
}

HRESULT KivLumoDX11::WalkAdapters(AdapterWalk& walk)
{
    // Moved into a local, so that the factory is released when the walk ends and cannot serve a
    // second one with an outdated list.
    const ComPtr<IDXGIFactory> factory = std::move(factory_);
    // Stays `S_OK` when there is no adapter or no monitor, so success alone does not mean that a
    // monitor was found; ask `walk.HasMonitor()` for that.
    HRESULT hr = S_OK;
    for (UINT i = 0; !walk.HasMonitor(); ++i) {
        ComPtr<IDXGIAdapter> adapter;
        if (FAILED(factory->EnumAdapters(i, adapter.GetAddressOf())) || !adapter)
            break;
        WalkOutputs(*adapter.Get(), i, walk, hr);
    }
    return hr;
}

// Only compares sizes, so that the walk's result stands.
void KivLumoDX11::CheckWindowSize(const AdapterWalk& walk, KivCaps& caps, HRESULT& /*hr*/, const OperationLog& log)
{
    const Rect& desktop = walk.place().desktop;
    const Rect& bounds = walk.windowRect();
    PrintWindowOn(log, L"MonDesktop", desktop, bounds);
    // A window of exactly the desktop's size fits. One of 1920 by 1200 on a desktop of 1920 by
    // 1080 does not, because 1200 is more than 1080; `WindowFits` is then cleared and
    // `SizeSupported` keeps its value.
    if (bounds.Width() > desktop.Width() || bounds.Height() > desktop.Height()) {
        caps.Clear(KivCaps::WindowFits);
    } else {
        caps.Set(KivCaps::WindowFits);
        caps.Set(KivCaps::SizeSupported);
    }
}

HRESULT KivLumoDX11::MakeDevice(HWND hWnd, bool /*useD3dOverlay*/, const OperationLog& log)
{
    // The swap chain gets the size of the attached rectangle, so the window must be attached
    // before this.
    return d3d_.Create(hWnd, PixelSize::Of(window().attachedRect()), log);
}

HRESULT KivLumoDX11::ReadProtectionCaps(uint32_t& flags)
{
    // On failure `flags` keeps its value.
    RETURN_IF_FAILED(ReadVelorProtectionCaps(*d3d_.videoDevice.Get(), d3d_.protectionCaps));
    flags = d3d_.protectionCaps.Caps;
    return S_OK;
}

HRESULT KivLumoDX11::MakeCryptoSession(HANDLE& handle, const OperationLog& log)
{
    // The same identifier is passed twice, first as the crypto type and then as the key exchange
    // type.
    RETURN_IF_FAILED(log.Check(
        d3d_.videoDevice->CreateCryptoSession(&kVelorCryptoTypeD3D11, &D3D11_DECODER_PROFILE_MPEG2_VLD,
                                              &kVelorCryptoTypeD3D11, d3d_.cryptoSession.ReleaseAndGetAddressOf()),
        "CreateCryptoSession", d3d_.cryptoSession));
    // This call returns no result, so a null handle is the only sign that it failed.
    d3d_.cryptoSession->GetCryptoSessionHandle(&handle);
    if (!handle)
        return log.Explain(E_POINTER, "Error: DX11 GetCryptoSessionHandle: nullptr!\n");
    return S_OK;
}

HRESULT KivLumoDX11::GetDataForNewHardwareKeyLocal()
{
    UINT64 output = 0;
    // The call needs somewhere to write its answer, but only its result is passed on.
    const HRESULT hr = d3d_.videoContext1->GetDataForNewHardwareKey(
        d3d_.cryptoSession.Get(), sizeof kVelorHardwareKeyRequest, kVelorHardwareKeyRequest, &output);
    return OperationLog(Direct3D::V11, "GetDataForNewHardwareKeyLocal").Check(hr, "GetDataForNewHardwareKey");
}

uint32_t KivLumoDX11::ConnectLumoDevice(CLumoDevice& device)
{
    return device.InitializeDX11Device(d3d_.device.Get(), d3d_.context.Get(), d3d_.videoContext.Get(),
                                       d3d_.cryptoSession.Get(), CLumoDevice::kCryptoSessionMode);
}

HRESULT KivLumoDX11::PrepareToPresent(const Scope& establishing)
{
    establishing.Note(ev::DisplaySessionStep, Msg::LumoKeyExchgCompleteReadyToDecrypt);
    // Makes the render target view, from which point `CanShow` is true.
    return d3d_.GetRenderTarget();
}

void KivLumoDX11::StopPresenting()
{
    // A swap chain must not be released in full-screen mode.
    if (d3d_.swapChain)
        d3d_.swapChain->SetFullscreenState(FALSE, nullptr);
    // The picture goes first, then the view of the back buffer and the buffer itself, so that none
    // of them is still held here when the swap chain is released.
    CleanupObjects();
    d3d_.renderTargetView.Reset();
    d3d_.backBuffer.Reset();
}

} // namespace kiv
