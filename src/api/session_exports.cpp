// The exports that establish, follow and close the secure display session.
#include "api/export_call.h"

using namespace kiv;
using namespace kiv::trace;

namespace {

// Checks the caller's arguments, runs the work through an ExportCall and traces the way in and
// out. Establishing opens the session on the process-wide KesKiv and files that same object in
// KesKivSessionMap under the handle it reports. The other exports pass that handle to OnSession,
// which gives their work the KesKiv to act on.
KivResultType CheckProps(const KivProps* props, const uint32_t* sessionHandle)
{
    if (!sessionHandle || !props || !props->WindowHandle || props->AppletInstanceId == 0)
        return KIV_E_INVALID_PARAMS;
    if (!IsWindow(static_cast<HWND>(props->WindowHandle)))
        return KIV_E_INVALID_WINDOW_HANDLE;
    return FindZebSession(props->AppletInstanceId) ? KIV_S_SUCCESS : KIV_E_INVALID_APP_INSTANCE_ID;
}

KivResultType Establish(const KivProps& props, uint32_t& sessionHandle, StatusWords& words)
{
    if (!g_library.kesKiv)
        return KIV_E_MEMORY;
    KesKiv& kesKiv = *g_library.kesKiv;
    auto entry = MakeEntry(g_library.KesKivSessionMap, g_library.kesKiv);

    ZebSession* applet = FindZebSession(props.AppletInstanceId);
    const KivResultType status =
        kesKiv.EstablishSession({props.AppletInstanceId, &props, applet}, &words.hresult, &words.lumo);
    // CheckProps has already refused an id without an applet session, so the pointer is not null
    // here.
    words.zeb = applet->GetLastStatus();

    // An image that spans displays still counts as an established session, so the caller gets the
    // handle together with that status.
    if (status == KIV_S_SUCCESS || status == KIV_E_IMAGE_SPANNING_DISPLAYS) {
        // MakeEntry filed the node under key 0, so it needs the real handle before it goes into
        // the table.
        sessionHandle = entry.key() = kesKiv.GetSessionHandle();
        g_library.KesKivSessionMap.insert(std::move(entry));
    } else if (status != KIV_E_MAX_KIV_SESSIONS_REACHED) {
        // The null pointers keep the words of the failed attempt from being overwritten by those
        // of the clean-up.
        kesKiv.CloseSession(/*giveBackCount=*/false, nullptr, nullptr);
    }
    return status;
}

} // namespace

KivResultType KIVCALL KIVEstablishSession(const KivProps* props, uint32_t* pSessionHandle)
{
    ExportCall call("KIVEstablishSession");
    const Scope scope(Fn::KIVEstablishSession);
    if (props)
        scope.Enter(ev::EstablishSessionEnter, props->WindowHandle, props->WindowBackgroundColor,
                    props->AppletInstanceId);
    else
        scope.EnterNull(kPointerPassedIsNull);

    // This path must return before Exit, which reads *pSessionHandle and would fault on a null
    // pointer.
    if (const KivResultType status = CheckProps(props, pSessionHandle))
        return call.Answer(status);
    call.Run([&] { return Establish(*props, *pSessionHandle, call.words()); });
    return call.Exit(scope, ev::EstablishSessionExit, *pSessionHandle);
}

KivResultType KIVCALL KIVCloseSession(uint32_t sessionHandle)
{
    ExportCall call("KIVCloseSession", StatusWords::kZeb);
    const Scope scope(Fn::KIVCloseSession, ev::CloseSessionEnter, sessionHandle);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        // Erasing drops only the table's reference. g_library.kesKiv still owns the object, so it
        // can be used on the next line, and the handle is gone even if closing fails.
        g_library.KesKivSessionMap.erase(sessionHandle);
        return kesKiv.CloseSession(/*giveBackCount=*/true, &call.words().hresult, &call.words().lumo);
    });
    return call.Exit(scope, ev::CloseSessionExit);
}

KivResultType KIVCALL KIVWindowMove(uint32_t sessionHandle)
{
    ExportCall call("KIVWindowMove");
    const Scope scope(Fn::KIVWindowMove, ev::WindowMoveEnter, sessionHandle);
    call.OnSession(sessionHandle, [](KesKiv& kesKiv) { return kesKiv.WindowMove(); });
    return call.Exit(scope, ev::WindowMoveExit);
}

KivResultType KIVCALL KIVRegisterEvents(uint32_t sessionHandle, const KivEvents* events, KivEventCallback callback,
                                        void* context)
{
    ExportCall call("KIVRegisterEvents");
    const Scope scope(Fn::KIVRegisterEvents, ev::RegisterEventsEnter, sessionHandle);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        return events ? kesKiv.RegisterEvents(callback, context) : KIV_E_INVALID_PARAMS;
    });
    return call.Exit(scope, ev::RegisterEventsExit);
}
