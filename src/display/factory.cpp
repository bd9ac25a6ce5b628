// Choosing between the two display classes.
#include "display/kiv_lumo.h"

#include "display/d3d11/kiv_lumo_dx11.h"
#include "display/d3d9/kiv_lumo_dx9.h"
#include "keyexchange/maker_ids.h"

#include <new>

namespace kiv {

using namespace trace;

// Picks the display class for a caller and hands it out as a shared `KivLumo`. `IsHwDrmSupported`
// creates a hardware device just for the probe, asks it about content protection, and lets the
// `ComPtr`s release it on return. `GetKivLumo` takes Direct3D 11 only when that probe succeeds and
// the flags do not demand Direct3D 9.
bool IsHwDrmSupported()
{
    const Scope scope(Fn::IsHwDrmSupported, ev::HwDrmProbe);
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11VideoDevice> videoDevice;
    D3D_FEATURE_LEVEL level = {};
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, Device11::kCreationFlags,
                                 Device11::kFeatureLevels.data(), Device11::kFeatureLevels.size(), D3D11_SDK_VERSION,
                                 device.GetAddressOf(), &level, nullptr)) ||
        !device || FAILED(device.As(&videoDevice)) || !videoDevice)
        return false;

    // A device that protects nothing at all is asked no further, and answers with no capabilities.
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS general = {};
    // Starts at zero, so that a device which fails the general query reaches the test below with
    // no bits set.
    D3D11_VIDEO_CONTENT_PROTECTION_CAPS caps = {};
    if (SUCCEEDED(videoDevice->GetContentProtectionCaps(&GUID_NULL, &GUID_NULL, &general)) &&
        FAILED(videoDevice->GetContentProtectionCaps(&kVelorCryptoTypeD3D11, &D3D11_DECODER_PROFILE_MPEG2_VLD, &caps)))
        return false;

    // Both bits are required; a device with just one of them counts as unsupported.
    constexpr UINT kNeeded = D3D11_CONTENT_PROTECTION_CAPS_HARDWARE | D3D11_CONTENT_PROTECTION_CAPS_DECRYPTION_BLT;
    if ((caps.Caps & kNeeded) == kNeeded)
        return true;
    scope.Exit(ev::HwDrmProbe);
    return false;
}

std::shared_ptr<KivLumo> KivLumo::GetKivLumo(uint32_t flags, bool branding, bool brandingVariant,
                                             bool useAuthChannel) noexcept
{
    try {
        std::shared_ptr<KivLumo> display;
        // The flag is tested first, so a caller that asks for Direct3D 9 does not pay for the
        // probe.
        if (!(flags & KIV_INIT_DIRECT3D9) && IsHwDrmSupported())
            display = std::make_shared<KivLumoDX11>(branding, brandingVariant, useAuthChannel);
        else
            display = std::make_shared<KivLumoDX9>(branding, brandingVariant, useAuthChannel);
        Scope(Fn::KivLumo_GetKivLumo).Exit(ev::PlainExit);
        return display;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace kiv
