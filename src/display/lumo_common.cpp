// What the two display classes do alike.
#include "display/lumo_common.h"

#include "keyexchange/lumo_status.h"
#include "trace/debug.h"

#include <new>
#include <optional>

namespace kiv {

using namespace trace;

namespace {

// Runs the life of a protected session for both Direct3D versions, with `version_` choosing the
// trace names and the few differences in behaviour. `EstablishSession` checks the window, then
// `SetUpSession` builds the device, the crypto session and the LUMO device in turn; `CloseSession`
// takes them down in reverse. Work that differs by version goes through calls such as `MakeDevice`
// and `PresentBackground`. Results are kept in two members, `lastHResult_` for HRESULTs and
// `lastLumoStatus_` for the LUMO device's codes, while `padIntact_` remembers whether an element
// of the current pad has failed.
KivResultType WindowVerdict(KivCaps caps)
{
    if (const KivResultType verdict = AdapterVerdict(caps); verdict != KIV_S_SUCCESS)
        return verdict;
    if (!caps.Has(KivCaps::WindowOnMonitor))
        return KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY;
    if (!caps.Has(KivCaps::WindowFits))
        return KIV_E_CANNOT_DISPLAY_IMAGE;
    // Tested before `WindowInside`, so that a window across two monitors is reported as spanning
    // and not as being on the wrong display.
    if (caps.Has(KivCaps::WindowSpanning))
        return KIV_E_IMAGE_SPANNING_DISPLAYS;
    if (!caps.Has(KivCaps::WindowInside))
        return KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY;
    return caps.Has(KivCaps::SizeSupported) ? KIV_S_SUCCESS : KIV_E_CANNOT_DISPLAY_IMAGE;
}

/// The Enter and Exit events of a tear-down step that only the Direct3D 9Ex class traces.
std::optional<PlainScope> TraceOn9Ex(Direct3D version, Fn function)
{
    if (version != Direct3D::V9Ex)
        return std::nullopt;
    // Built in place and returned without a move, so there is one scope and it ends with the
    // caller's local variable.
    return std::optional<PlainScope>(std::in_place, function);
}

} // namespace

KivResultType AdapterVerdict(KivCaps caps)
{
    // A failed call outranks the other flags: after one, a missing adapter flag does not prove
    // that there is no adapter.
    if (caps.Has(KivCaps::CallFailed))
        return KIV_E_WINAPI_FAILURE;
    if (!caps.Has(KivCaps::AdapterFound))
        return KIV_E_UNAVAILABLE;
    return caps.Has(KivCaps::MonitorConnected) ? KIV_S_SUCCESS : KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU;
}

KivLumoCommon::KivLumoCommon(Direct3D version, bool branding, bool brandingVariant, bool useAuthChannel)
    : version_(version), useAuthChannel_(useAuthChannel), window_(branding, brandingVariant)
{
}

KivResultType KivLumoCommon::InitGfx(KivCaps* caps, uint32_t /*flags*/, bool useD3dOverlay)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_InitGfxService, Fn::KivLumoDX9_InitGfxService),
                      ev::InitGfxServiceEnter, useD3dOverlay);
    const HRESULT hr = InitGfxService(caps, useD3dOverlay);
    if (caps)
        scope.Exit(ev::CapsExit, caps->flags, hr);
    else
        scope.ExitNull(NullWording(version_));
    // Only a failed call counts as failure here. What was found or missing is left to the flags in
    // `caps`.
    return FAILED(hr) ? KIV_E_WINAPI_FAILURE : KIV_S_SUCCESS;
}

HRESULT KivLumoCommon::GetKivHardwareId(AdapterWalk& walk, HWND window)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_GetKivHardwareId, Fn::KivLumoDX9_GetKivHardwareId),
                      ev::GetHardwareIdEnter, window);
    // Reset first, so that a walk which cannot begin does not leave the index of an earlier one
    // behind.
    adapterIndex_ = AdapterWalk::kNoAdapter;
    // Compared with `S_OK` and not with `FAILED`, so a success code such as `S_FALSE` also ends
    // the check here and is returned as it is.
    if (const HRESULT hr = BeginWalk(); hr != S_OK)
        return hr;

    const HRESULT hr = WalkAdapters(walk);
    adapterIndex_ = walk.adapter();
    // The monitor and its work area change together, and only when the walk found one; otherwise
    // both keep the values of the last window that was found.
    if (walk.place().monitor) {
        monitor_ = walk.place().monitor;
        monitorWorkArea_ = walk.place().workArea;
    }
    scope.Exit(ev::GetHardwareIdExit, walk.caps().flags, hr, adapterIndex_);
    return hr;
}

HRESULT KivLumoCommon::CanKivImageBeDisplayedInWindow(KivCaps* caps, HRESULT* hr, HWND window)
{
    const Scope scope(
        Pick(version_, Fn::KivLumoDX11_CanKivImageBeDisplayedInWindow, Fn::KivLumoDX9_CanKivImageBeDisplayedInWindow),
        ev::WindowCheckEnter, window);
    if (!caps) {
        scope.ExitNull(NullWording(version_));
        // `hr` is written on this path too, so unlike `caps` it must never be null.
        return *hr = E_INVALIDARG;
    }

    const OperationLog log(version_, "CanKIVImageBeDisplayedInWindow");
    AdapterWalk walk(version_, window);
    *hr = GetKivHardwareId(walk, window);
    *caps = walk.caps();
    if (walk.place().monitor)
        CheckWindowSize(walk, *caps, *hr, log);

    scope.Exit(ev::CapsExit, caps->flags, *hr);
    log.Prefix();
    DebugPrintW(L"Caps: 0x%X\n", caps->flags);
    return *hr;
}

// Merges two results: the verdict that `Establish` returns and the `hr` that it fills. A failed
// `hr` wins, so a window check that fails inside Direct3D comes out as
// `KIV_E_INTERNAL_SERVICE_ERROR` although `Establish` returned `KIV_E_WINAPI_FAILURE`. When
// `Attach` fails, `hr` is still a success and `KIV_E_WINAPI_FAILURE` reaches the caller.
KivResultType KivLumoCommon::EstablishSession(const KivProps* props, uint32_t* lumoHandle, KivCaps* caps)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_EstablishSession, Fn::KivLumoDX9_EstablishSession));
    if (props)
        scope.Enter(ev::WindowPropsEnter, props->WindowHandle, props->WindowBackgroundColor, props->AppletInstanceId);
    else
        scope.EnterNull(NullWording(version_));

    HRESULT hr = S_OK;
    const KivResultType verdict = Establish(props, lumoHandle, caps, scope, hr);
    const KivResultType result = FAILED(hr) ? KIV_E_INTERNAL_SERVICE_ERROR : verdict;
    lastHResult_ = hr;
    // The only event that has room for both results.
    scope.Exit(ev::CoreCloseSessionExit, hr, lastLumoStatus_, result);
    return result;
}

KivResultType KivLumoCommon::Establish(const KivProps* props, uint32_t* lumoHandle, KivCaps* caps, const Scope& scope,
                                       HRESULT& hr)
{
    // Direct3D 9Ex leaves a null `caps` to the window check.
    if (!props || (!caps && version_ == Direct3D::V11))
        return KIV_E_INVALID_PARAMS;
    // Fills both `caps` and `hr`. A null `caps` on Direct3D 9Ex comes back as `E_INVALIDARG` in
    // `hr`, which is why the pointer is tested again before `WindowVerdict` reads it.
    CanKivImageBeDisplayedInWindow(caps, &hr, static_cast<HWND>(props->WindowHandle));
    if (!caps || FAILED(hr))
        return KIV_E_WINAPI_FAILURE;
    if (const KivResultType verdict = WindowVerdict(*caps); verdict != KIV_S_SUCCESS)
        return verdict;

    const OperationLog log(version_, "EstablishSession");
    if (!window_.Attach(*props, log))
        return KIV_E_WINAPI_FAILURE;
    // Success is returned even when the set-up fails; the caller learns of that from `hr` alone.
    hr = SetUpSession(lumoHandle, scope);
    return KIV_S_SUCCESS;
}

// Each step uses what earlier ones left in members, so the order matters. The first failure
// returns at once and undoes nothing that earlier steps made; `CloseSession` releases that.
HRESULT KivLumoCommon::SetUpSession(uint32_t* lumoHandle, const Scope& scope)
{
    RETURN_IF_FAILED(CreateD3DDevice(window_.handle(), true));
    // `protectionFlags_` was read from the driver during `CreateD3DDevice`, so the channel cannot
    // be set up before the device.
    if (useAuthChannel_)
        RETURN_IF_FAILED(channel().InitAuthSession(protectionFlags_));
    RETURN_IF_FAILED(InitializeCryptoSession());
    // Not every driver has a hardware key to renew, and the session works without.
    GetDataForNewHardwareKeyLocal();
    // Needs the handle that `InitializeCryptoSession` stored, and therefore comes after it,
    // although the channel itself already exists.
    if (useAuthChannel_)
        RETURN_IF_FAILED(channel().ConfigureCryptoSession(cryptoSessionHandle_, nullptr));

    RETURN_IF_FAILED(InitializeLUMODevice());
    // `lumoDevice_` is dereferenced without a test here and in `DoCryptoSession`; the successful
    // `InitializeLUMODevice` above is what guarantees it.
    const uint32_t service = lumoDevice_->CreateLumoService(
        CLumoDevice::kKeyExchangeEpid, CLumoDevice::kSessionTypeDisplay, nullptr, nullptr, nullptr);
    RETURN_IF_FAILED(TakeLumoStatus(service, "EstablishSession",
                                    Pick(version_, "CreateLumo, LUMO service creation failed result: %s\n",
                                         "CreateLumo, LUMO service creation failed result: %s")));
    RETURN_IF_FAILED(DoCryptoSession(lumoHandle));

    RETURN_IF_FAILED(PrepareToPresent(scope));
    RETURN_IF_FAILED(RefreshBackground(nullptr, window_.backgroundColor(), false, kRefreshDirect3D));
    // Comes last, so that branding starts only for a session whose background has been presented.
    window_.StartBranding();
    return S_OK;
}

HRESULT KivLumoCommon::CreateD3DDevice(HWND window, bool useD3dOverlay)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_CreateD3DDevice, Fn::KivLumoDX9_CreateD3DDevice),
                      ev::CreateD3DDeviceEnter, window, useD3dOverlay);
    HRESULT hr = MakeDevice(window, useD3dOverlay, OperationLog(version_, "CreateD3DDevice"));
    // A device whose protection cannot be read is of no use to the later steps, so this failure
    // tears down the device just made.
    if (SUCCEEDED(hr))
        hr = GetContentProtectionCaps();
    // Direct3D 9Ex has nothing to tear down until it has its device.
    if (FAILED(hr) && (version_ == Direct3D::V11 || HasDevice()))
        DestroyD3D();
    return scope.Exit(hr);
}

HRESULT KivLumoCommon::GetContentProtectionCaps()
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_GetContentProtectionCaps, Fn::KivLumoDX9_GetContentProtectionCaps),
                      ev::PlainEnter);
    const OperationLog log(version_, "GetContentProtectionCaps");
    return scope.Exit(log.Check(ReadProtectionCaps(protectionFlags_), "GetContentProtectionCaps"));
}

HRESULT KivLumoCommon::InitializeCryptoSession()
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_InitializeCryptoSession, Fn::KivLumoDX9_InitializeCryptoSession),
                      ev::PlainEnter);
    return scope.Exit(MakeCryptoSession(cryptoSessionHandle_, OperationLog(version_, "InitializeCryptoSession")));
}

HRESULT KivLumoCommon::InitializeLUMODevice()
{
    constexpr const char* kOperation = "InitializeLumoDevice";
    const Scope scope(Pick(version_, Fn::KivLumoDX11_InitializeLUMODevice, Fn::KivLumoDX9_InitializeLUMODevice),
                      ev::PlainEnter);
    // Clears the status of an earlier call. If the allocation fails, only the HRESULT tells of it,
    // and no old LUMO code is reported beside it.
    lastLumoStatus_ = LUMO_STATUS_SUCCESS;
    lumoDevice_.reset(new (std::nothrow) CLumoDevice);
    if (!lumoDevice_) {
        OperationLog(version_, kOperation).Tagged().Line("Could not allocate LUMO device!\n");
        return scope.Exit(E_OUTOFMEMORY);
    }
    // When connecting fails, `lumoDevice_` stays set, so `EndSession` will still uninitialize it.
    return scope.Exit(
        TakeLumoStatus(ConnectLumoDevice(*lumoDevice_), kOperation,
                       Pick(version_, "LUMO InitializeDX11Devic failed result: %s\n", "InitializeDevice result: %s")));
}

HRESULT KivLumoCommon::DoCryptoSession(uint32_t* lumoHandle)
{
    constexpr const char* kOperation = "DoCryptoSession";
    const Scope scope(Pick(version_, Fn::KivLumoDX11_DoCryptoSession, Fn::KivLumoDX9_DoCryptoSession), ev::PlainEnter);
    HRESULT hr = TakeLumoStatus(lumoDevice_->ForceHeavyMode(CLumoDevice::kHeavyMode), kOperation,
                                "Forcing heavy mode FAILED: %s\n");
    if (SUCCEEDED(hr)) {
        scope.Note(ev::CryptoSessionStep, Msg::ForcingHeavyModeSucceeded);
        hr = TakeLumoStatus(lumoDevice_->GetLumoHandle(lumoHandle), kOperation, "GetLumoHandle failed result: %s\n");
    }
    // The caller's handle is read only after both calls succeeded; a failure is traced with handle
    // 0.
    const uint32_t handle = SUCCEEDED(hr) ? *lumoHandle : 0;
    if (SUCCEEDED(hr))
        scope.Note(ev::LumoHandleFetched, Msg::GetLumoHandleSucceeded, handle);
    scope.Exit(ev::DoCryptoSessionExit, handle, hr);
    return hr;
}

HRESULT KivLumoCommon::SetNewKey(std::span<const uint8_t, kStreamKeyBytes> key)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_SetNewKey, Fn::KivLumoDX9_SetNewKey), ev::PlainEnter);
    // Without a device, as before `EstablishSession` or after `CloseSession`, the key goes nowhere
    // and the status says why. The caller gets `E_FAIL`.
    const uint32_t status = lumoDevice_ ? lumoDevice_->SetNewKey(CLumoDevice::kKeyKindDisplay, key.data())
                                        : LUMO_STATUS_LUMO_DEVICE_NOT_INITIALIZED;
    return scope.Exit(lastHResult_ = TakeLumoStatus(status, "SetNewKey", "SetNewKey failed result: %s\n"));
}

// Turns a LUMO status into an HRESULT and remembers it. Whatever the code, a failure becomes
// `E_FAIL`, so the detail survives only in `lastLumoStatus_` and the debug line. `format` must
// take exactly one string.
HRESULT KivLumoCommon::TakeLumoStatus(uint32_t status, const char* operation, const char* format)
{
    lastLumoStatus_ = status;
    if (status == LUMO_STATUS_SUCCESS)
        return S_OK;
    // Zeroed, so that the line below prints a terminated string even if the conversion writes
    // nothing.
    char text[256] = {};
    const size_t capacity = sizeof text;
    LumoStatusToString(text, &capacity, status);
    OperationLog(version_, operation).Tagged().Line(format, text);
    return E_FAIL;
}

HRESULT KivLumoCommon::RefreshBackground(const Rect* rect, COLORREF color, bool gdi, int32_t refreshBkType)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_RefreshBackground, Fn::KivLumoDX9_RefreshBackground));
    if (rect)
        scope.Enter(ev::RefreshBackgroundEnter, *rect, color, gdi, refreshBkType);
    else
        scope.EnterNull(NullWording(version_));

    // Stays `S_OK` when neither branch applies: `kRefreshDirect3D` with `gdi` set paints nothing
    // and succeeds, and so does an unknown kind. `kRefreshGdi` paints whatever `gdi` says.
    HRESULT hr = S_OK;
    if (refreshBkType == kRefreshDirect3D && !gdi)
        hr = PresentBackground(rect, color);
    else if (refreshBkType == kRefreshGdi && !window_.ColorBackgroundGDI(color))
        hr = E_FAIL;

    if (version_ == Direct3D::V11)
        OperationLog(version_, "RefreshBackground").Check(hr, "Present");
    return scope.Exit(lastHResult_ = hr);
}

HRESULT KivLumoCommon::BlankIfFailed(HRESULT hr)
{
    if (FAILED(hr)) {
        // The result of the blanking is dropped, and `lastHResult_` is set after it, so that the
        // caller sees the failure that led here and not how the blanking went.
        PresentBackground(nullptr, window_.backgroundColor());
        lastHResult_ = hr;
    }
    return hr;
}

void KivLumoCommon::TraceDisplayVideo(const Scope& scope, IDirect3DSurface9* surface, const Rect* imageRect,
                                      bool scaleToFit, bool drawBackground, uint32_t flags) const
{
    if (imageRect)
        scope.Enter(ev::DisplayVideoEnter, surface, *imageRect, scaleToFit, drawBackground, flags);
    else
        scope.EnterNull(NullWording(version_));
}

HRESULT KivLumoCommon::DoDecryptionBlt(RenderTarget& renderTarget, const DecryptionRequest& request)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_DoDecryptionBlt, Fn::KivLumoDX9_DoDecryptionBlt));
    TraceRequest(scope, version_, renderTarget, request);
    // Direct3D 11 writes down the window's edges, Direct3D 9Ex the image's.
    TraceDimension(scope, Pick(version_, request.windowRect, request.imageRect));
    // Must follow `TraceRequest`, which records the pointer that the target held on entry. From
    // here on the caller's old surface is let go, even if the decryption fails.
    renderTarget.reset();
    const HRESULT hr = DecryptMeasured(
        request, nullptr, &scope, [&](PixelSize size) { return DecryptImage(renderTarget, request, size, scope); });
    return scope.Exit(lastHResult_ = hr);
}

bool KivLumoCommon::DrawClickEffect(HWND window, const Rect* rect, COLORREF color, COLORREF bgColor, float scaleFactorX,
                                    float scaleFactorY)
{
    // Direct3D 11 traces no press without a place, and none on the pad.
    if (!rect && version_ == Direct3D::V11)
        return true;
    const Scope scope(Pick(version_, Fn::KivLumoDX11_DrawClickEffect, Fn::KivLumoDX9_DrawClickEffect));
    if (!rect)
        scope.EnterNull(NullWording(version_));
    else if (version_ == Direct3D::V9Ex || !IsIndependentButtonMode())
        scope.Enter(ev::DrawClickEffectEnter, window, *rect, color, bgColor, scaleFactorX, scaleFactorY);
    // A null `rect` on Direct3D 9Ex becomes `E_INVALIDARG` and so returns true, the same answer
    // that Direct3D 11 gave at the top.
    const HRESULT hr = rect ? MarkPress(window, *rect, color, bgColor, scaleFactorX, scaleFactorY) : E_INVALIDARG;
    scope.Exit(ev::ClickEffectPlain);
    return FAILED(hr);
}

bool KivLumoCommon::EraseClickEffect(const KivImageObject* image)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_EraseClickEffect, Fn::KivLumoDX9_EraseClickEffect),
                      ev::PlainEnter);
    const HRESULT hr = UnmarkPress(image);
    scope.Exit(ev::EraseClickEffectExit, hr);
    return FAILED(hr);
}

void KivLumoCommon::SetIndependentButtonMode(bool on)
{
    KivLumo::SetIndependentButtonMode(on);
    // A button left over from the last pad would show a digit that its place no longer stands for.
    ForgetPadElements();
    // A new pad starts without failures, whichever value `on` has.
    padIntact_ = true;
}

HRESULT KivLumoCommon::DoDecryptionBltEx(const DecryptionRequest& request, int32_t element)
{
    // Accepts -1 for the background and the button numbers below `KIV_PAD_BUTTONS`. Anything else
    // fails without a call to the driver, and spoils the pad like a failed decryption.
    const bool known = element >= kPadBackground && element < KIV_PAD_BUTTONS;
    lastHResult_ = known ? DecryptPadElement(request, element) : E_INVALIDARG;
    // One failure sticks. If button 3 fails and button 4 succeeds, `lastHResult_` is `S_OK` again
    // but `padIntact_` stays false until `SetIndependentButtonMode` or `DestroyD3D` sets it back.
    padIntact_ = padIntact_ && SUCCEEDED(lastHResult_);
    return lastHResult_;
}

HRESULT KivLumoCommon::CloseSession(bool refreshBackground)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_CloseSession, Fn::KivLumoDX9_CloseSession),
                      ev::DisplayCloseSessionEnter, refreshBackground);
    // Has to come first: it sets the `lastLumoStatus_` from which the result below is made.
    EndSession();
    // Painted with GDI because the Direct3D device is gone by now, and before `Detach`, while the
    // window's handle and colour are still at hand.
    if (refreshBackground && window_.handle())
        RefreshBackground(nullptr, window_.backgroundColor(), true, kRefreshGdi);
    window_.Detach();
    // Only Direct3D 9Ex writes down why the protected mode would not end.
    lastHResult_ = version_ == Direct3D::V11
                       ? (lastLumoStatus_ == LUMO_STATUS_SUCCESS ? S_OK : E_FAIL)
                       : TakeLumoStatus(lastLumoStatus_, "CloseSession", "UninitializeDevice failed result: %s\n");
    return scope.Exit(lastHResult_);
}

void KivLumoCommon::EndSession()
{
    StopPresenting();
    // The status has to be taken while the device exists, since `ReleaseResources` deletes it.
    // Without a device the status is success, so closing a session that was never set up gives
    // `S_OK`.
    lastLumoStatus_ = lumoDevice_ ? lumoDevice_->UninitializeDevice() : LUMO_STATUS_SUCCESS;
    ReleaseResources();
}

// Goes backwards through `SetUpSession`, so that each object is released before the device it was
// made with. It also runs after a set-up that stopped half-way, so each step has to cope with
// finding nothing to release.
void KivLumoCommon::ReleaseResources()
{
    const auto scope = TraceOn9Ex(version_, Fn::KivLumoDX9_ReleaseResources);
    DestroyLUMODevice();
    DestroyCryptoSession();
    if (useAuthChannel_) {
        channel().DestroyAuthSession();
        channel().DestroyAuthChannel();
    }
    DestroyD3D();
}

void KivLumoCommon::DestroyLUMODevice()
{
    const auto scope = TraceOn9Ex(version_, Fn::KivLumoDX9_DestroyLUMODevice);
    lumoDevice_.reset();
}

void KivLumoCommon::DestroyCryptoSession()
{
    if (version_ == Direct3D::V9Ex)
        Scope(Fn::KivLumoDX9_DestroyCryptoSession).Enter(ev::PlainEnter);
    ReleaseCryptoSession();
    // Cleared only after the release, so that no later step is handed the handle of a session that
    // has ended.
    cryptoSessionHandle_ = nullptr;
}

// Can run twice for one device, first when `CreateD3DDevice` fails and again from `CloseSession`,
// and on Direct3D 11 even when no device was made. `ReleaseDevice` has to allow for both.
void KivLumoCommon::DestroyD3D()
{
    const PlainScope scope(Pick(version_, Fn::KivLumoDX11_DestroyD3D, Fn::KivLumoDX9_DestroyD3D));
    // The kept pad elements go before the device does, and resetting `padIntact_` keeps a failure
    // in this session from spoiling the next one's pad.
    ForgetPadElements();
    padIntact_ = true;
    ReleaseDevice();
}

} // namespace kiv
