// The library object's life cycle: its display path, its secure display session, and the watch over that session.
#include "core/kes_kiv.h"

#include "trace/debug.h"
#include "trace/trace.h"

#include <new>

namespace kiv {

using namespace trace;

namespace {

// Both result words are optional for the caller, so a null pointer is skipped.
void HandOut(uint32_t* word, uint32_t value)
{
    if (word)
        *word = value;
}

} // namespace

// Running out of memory becomes an empty pointer because the function is noexcept, and an escaping
// exception would end the process.
std::shared_ptr<KesKiv> KesKiv::GetKesKiv() noexcept
{
    try {
        return std::make_shared<KesKiv>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

KesKiv::KesKiv()
{
    const PlainScope scope(Fn::KesKiv_Constructor);
}

KesKiv::~KesKiv()
{
    const PlainScope scope(Fn::KesKiv_Destructor);
    // The firmware session goes before the shared count is given back, so another process cannot
    // reserve the machine's session while this one is still held. GiveBack does nothing if
    // CloseSession has already done it.
    firmware_.reset();
    machineSession_.GiveBack();
}

KivResultType KesKiv::Init(KivCaps& caps, uint32_t flags, uint32_t features)
{
    const Scope scope(Fn::KesKiv_Init, ev::CoreInitEnter, &caps);
    display_ = KivLumo::GetKivLumo(flags, (features & kFeatureBranding) != 0, (features & kFeatureBrandingVariant) != 0,
                                   /*useAuthChannel=*/true);

    // This answer stands only when no display path could be made; otherwise InitGfx decides.
    KivResultType status = KIV_E_MEMORY;
    if (display_) {
        status = display_->InitGfx(&caps, flags, /*useD3dOverlay=*/true);
    } else {
        OutputDebugStringA("KesKiv::Init:");
        DebugPrintA("KivLUMO object is nullptr!\n");
    }
    scope.Exit(ev::CoreInitExit, caps.flags, status);
    return status;
}

KivResultType KesKiv::Deinit() noexcept
{
    const Scope scope(Fn::KesKiv_Deinit, ev::PlainEnter);
    // Without a display path there is nothing to undo, so a call without an earlier Init succeeds.
    return scope.Exit(display_ ? display_->DeinitGfx() : KIV_S_SUCCESS);
}

void KesKiv::SetKivConfig(const KivConfig& config) noexcept
{
    const Scope scope(Fn::KesKiv_SetKivConfig, ev::CoreSetConfigEnter, config.MaxAllowedClicks, config.MaxCaptchaLength,
                      config.KivEventActions);
    config_ = config;
    scope.Exit(ev::PlainExit);
}

KivResultType KesKiv::EstablishSession(const EstablishParams& params, uint32_t* hr, uint32_t* lumoStatus) noexcept
{
    // The map of function names has no entries of the library object's own for establishing and closing.
    const Scope scope(Fn::KesKivSession_EstablishSession, ev::WindowPropsEnter, params.props->WindowHandle,
                      params.props->WindowBackgroundColor, params.props->AppletInstanceId);
    // The claim comes before any other change. A second call on an established object is refused
    // here too, and leaves the running session untouched.
    if (!machineSession_.Reserve())
        return scope.Exit(KIV_E_MAX_KIV_SESSIONS_REACHED);

    KivResultType status = KIV_S_SUCCESS;
    try {
        status = SetUpSession(scope, params, hr, lumoStatus);
    } catch (const std::bad_alloc&) {
        status = KIV_E_MEMORY;
    }
    // The test is on `established_` and not on the status, because an image that spans displays
    // gives an error status with a working session, which must keep its claim.
    if (!established_)
        machineSession_.GiveBack();
    return scope.Exit(status);
}

// The firmware session comes first and the display session second. `display_` is used unchecked,
// so Init must have succeeded before.
KivResultType KesKiv::SetUpSession(const Scope& scope, const EstablishParams& params, uint32_t* hr,
                                   uint32_t* lumoStatus)
{
    imageShown_ = false;
    applet_ = params.applet;
    firmware_ = std::make_unique<KesKivSession>();
    if (const KivResultType status = firmware_->EstablishSession(&params)) {
        scope.Note(ev::FirmwareSessionFailed, Msg::KIVEstablishSessionFailed);
        return status;
    }

    props_ = *params.props;
    scope.Note(ev::CreatingDisplaySession, Msg::CreatingLumoSession);
    KivCaps caps;
    const KivResultType status = display_->EstablishSession(&props_, &sessionHandle_, &caps);
    // The words are filled only once the display path has been tried; a firmware failure leaves
    // them as the caller set them. They are read before the CloseSession below, which makes
    // display calls of its own.
    HandOut(hr, static_cast<uint32_t>(GetLumoLastHResult()));
    HandOut(lumoStatus, GetLumoLastStatus());

    established_ = status == KIV_S_SUCCESS || status == KIV_E_IMAGE_SPANNING_DISPLAYS;
    if (established_) {
        scope.Note(ev::DisplaySessionPassed, Msg::PassedWithLumoHandle, sessionHandle_);
        return status;
    }
    // The count stays out of this call because EstablishSession gives it back when it sees
    // `established_` false. The null pointers keep the words handed out above. After other
    // failures the firmware session waits for the caller's CloseSession.
    if (status == KIV_E_CANNOT_DISPLAY_IMAGE)
        CloseSession(/*giveBackCount=*/false, nullptr, nullptr);
    scope.Note(ev::DisplaySessionFailed, Msg::KIVEstablishSessionFailed);
    return status;
}

// The order matters: images are released while the display path and firmware session still exist,
// and the status thread stops before the display session closes, because its health query uses
// that session.
KivResultType KesKiv::CloseSession(bool giveBackCount, uint32_t* hr, uint32_t* lumoStatus) noexcept
{
    const Scope scope(Fn::KesKivSession_CloseSession, ev::CoreCloseSessionEnter, giveBackCount);
    ReleaseImage(KIV_ALL_IMAGES, /*cancel=*/false, KivLumo::kRefreshDirect3D);
    recordedButtonKeys_ = SecretVector<uint8_t>();
    statusThread_.Stop("KesKiv::CloseSession");

    // `established_` is read here before it is reset below, so the background is refreshed only if
    // a session had really been set up.
    if (display_)
        display_->CloseSession(/*refreshBackground=*/established_);
    HandOut(hr, static_cast<uint32_t>(GetLumoLastHResult()));
    HandOut(lumoStatus, GetLumoLastStatus());

    if (firmware_)
        firmware_->CloseSession();
    firmware_.reset();

    // The flag and the claim change together. If only the flag were reset, the object would look
    // closed while Reserve still refused a new session.
    if (giveBackCount) {
        established_ = false;
        machineSession_.GiveBack();
    }
    scope.Exit(ev::CoreCloseSessionExit, hr ? *hr : 0, lumoStatus ? *lumoStatus : 0, KIV_S_SUCCESS);
    return KIV_S_SUCCESS;
}

KivResultType KesKiv::WindowMove()
{
    const Scope scope(Fn::KesKiv_WindowMove, ev::PlainEnter);
    if (!established_)
        return scope.Exit(KIV_E_INVALID_SESSION);

    KivCaps caps;
    HRESULT hr = S_OK;
    // The display path's detailed answer is reduced to success or KIV_E_FAILURE, and `caps` and
    // `hr` are discarded.
    return scope.Exit(FAILED(display_->CanKivImageBeDisplayedInWindow(&caps, &hr, window())) ? KIV_E_FAILURE
                                                                                             : KIV_S_SUCCESS);
}

KivResultType KesKiv::RegisterEvents(KivEventCallback callback, void* context)
{
    const Scope scope(Fn::KesKiv_RegisterEvents, ev::PlainEnter);
    if (!established_)
        return scope.Exit(KIV_E_INVALID_SESSION);

    // A null callback means unregister. One callback is allowed at a time, so replacing it takes
    // two calls: first null, then the new one.
    if (callback) {
        if (statusThread_.IsRegistered())
            return scope.Exit(KIV_E_UNREGISTER_CALLBACK_FIRST);
        // The instance id and session handle are taken at registration, which is why a session
        // must already be established.
        const KivEventRecord identity = {0, props_.AppletInstanceId, sessionHandle_, KIV_S_SUCCESS, context};
        return scope.Exit(statusThread_.Start(*this, callback, identity));
    }

    if (!statusThread_.IsRegistered())
        return scope.Exit(KIV_E_NO_EVENTS_REGISTERED);
    statusThread_.Stop("KesKiv::RegisterEvents");
    return scope.Exit(KIV_S_SUCCESS);
}

SessionHealth KesKiv::QueryHealth() noexcept
{
    // With no image shown the display path is not asked, and the session counts as intact.
    if (!imageShown_)
        return SessionHealth::Intact;
    try {
        bool alive = false;
        // A query that fails is kept apart from one that answers that the session is gone, so the
        // watcher can tell the two cases.
        if (FAILED(display_->GetLumoSessionStatus(&alive)))
            return SessionHealth::QueryFailed;
        return alive ? SessionHealth::Intact : SessionHealth::Lost;
    } catch (const std::bad_alloc&) {
        return SessionHealth::QueryFailed;
    }
}

std::optional<Rect> KesKiv::ClientRect(const char* operation) const
{
    RECT client;
    if (GetClientRect(window(), &client))
        return Rect::From(client);
    ReportFailedCall(operation, "GetClientRect");
    return std::nullopt;
}

// `client` is filled even when the image does not fit, and stays unchanged only if the client area
// cannot be read. An exact fit is allowed: 300 in a client width of 300 passes, 301 does not.
KivResultType KesKiv::FindRoom(const char* operation, uint32_t width, uint32_t height, Rect& client) const
{
    const std::optional<Rect> found = ClientRect(operation);
    if (!found)
        return KIV_E_WINAPI_FAILURE;
    client = *found;
    return width > client.Width() || height > client.Height() ? KIV_E_IMAGE_WINDOW_BOUNDS : KIV_S_SUCCESS;
}

} // namespace kiv
