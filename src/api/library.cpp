// Bringing the library up and down.
#include "api/library.h"

#include "api/applet_table.h"
#include "api/export_call.h"
#include "core/api_lock.h"
#include "display/kiv_lumo.h"
#include "session/registry.h"
#include "session/zeb_loader.h"
#include "trace/provider.h"

namespace kiv {

using namespace trace;

Library g_library;

namespace {

constexpr KivConfig kDefaultConfig = {.MaxAllowedClicks = 127, .MaxCaptchaLength = 127, .KivEventActions = 0};

uint32_t ReadSetting(const wchar_t* name, const char* absentLine)
{
    const uint32_t value = ReadRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, name);
    if (static_cast<int32_t>(value) >= 0)
        return value;
    OutputDebugStringA(absentLine);
    return 0;
}

KivResultType LoadDisplayPath(const Scope& scope, uint32_t flags)
{
    KesKiv& kesKiv = *g_library.kesKiv;
    if (const KivResultType status = kesKiv.Init(g_library.caps, flags, g_library.features)) {
        kesKiv.Deinit();
        scope.Note(ev::LoadFailed, Msg::KIVLoadFailure);
        return status;
    }
    const KivResultType verdict = AdapterVerdict(g_library.caps);
    if (verdict != KIV_S_SUCCESS)
        kesKiv.Deinit();
    return verdict;
}

KivResultType LoadHostInterface(const Scope& scope, ZebWord& zebWord)
{
    zebWord = LoadZeb(&g_library.caps);
    if (zebWord != kZebSuccess) {
        UnloadZeb();
        scope.Note(ev::ZebLoadFailed, Msg::ZebLoadFailed);
        return MapZebError(zebWord, KIV_E_INTERNAL_SERVICE_ERROR);
    }
    g_library.caps.Set(KivCaps::ZebInitialized);
    g_library.kesKiv->SetKivConfig(kDefaultConfig);
    scope.Note(ev::ZebLoaded, Msg::ZebLoadSuccess);
    return KIV_S_SUCCESS;
}

// ExitProcess ended a thread in the middle of a call, so nothing can be trusted to be torn down in order. The
// system reclaims it all.
void AbandonLibrary()
{
    std::construct_at(&g_library);
}

} // namespace

std::shared_ptr<KesKiv> FindKesKivBySession(uint32_t sessionHandle)
{
    const auto found = g_library.KesKivSessionMap.find(sessionHandle);
    return found == g_library.KesKivSessionMap.end() ? nullptr : found->second;
}

ZebSession* FindZebSession(uint32_t appletInstanceId)
{
    const auto found = g_library.ZebSessionMap.find(appletInstanceId);
    return found == g_library.ZebSessionMap.end() ? nullptr : found->second.get();
}

bool IsAppletMapEmpty()
{
    const TerminationShield shield;
    KivApiLock.Enter();
    const bool empty = g_library.ZebSessionMap.empty();
    KivApiLock.Leave();
    return empty;
}

void ReadSettings()
{
    ExportCall::SetLogLevel(ReadSetting(KesKivLogLevel, "Log level not found in registry.\n"));
    g_library.features = ReadSetting(KesKivFeatures, "Features setting not found in registry.\n");
}

KivResultType KIVLoad(uint32_t flags, ZebWord& zebWord)
{
    const Scope scope(Fn::KIVLoad, ev::LoadEnter);
    KivResultType status = LoadDisplayPath(scope, flags);
    if (status == KIV_S_SUCCESS)
        status = LoadHostInterface(scope, zebWord);
    g_library.loaded = status == KIV_S_SUCCESS;
    scope.Exit(ev::LoadExit, status);
    return status;
}

KivResultType KIVUnLoad(ZebWord& zebWord) noexcept
{
    const Scope scope(Fn::KIVUnLoad, ev::UnLoadEnter);
    const KivResultType status = g_library.loaded ? KIV_S_SUCCESS : KIV_E_ALREADY_DEINITIALIZED;
    if (g_library.loaded) {
        for (const auto& [id, applet] : g_library.ZebSessionMap) {
            ReleaseKesKivObjs(id);
            applet->CloseSession();
        }
        g_library.ZebSessionMap.clear();
        g_library.KesKivSessionMap.clear();
        g_library.kesKiv->Deinit();
        zebWord = UnloadZeb();
        g_library.loaded = false;
    }
    scope.Exit(ev::UnLoadExit, status);
    return status;
}

void ReleaseKesKivObjs(uint32_t appletInstanceId) noexcept
{
    auto& sessions = g_library.KesKivSessionMap;
    if (sessions.empty())
        return;
    const Scope scope(Fn::ReleaseKesKivObjs);
    scope.Note(ev::ReleasingObjects, Msg::ReleasingKivObjects, appletInstanceId);

    const auto ofTheApplet = [&](const std::shared_ptr<KesKiv>& kesKiv) {
        return kesKiv->GetAppletInstanceId() == appletInstanceId;
    };
    for (const auto& [handle, kesKiv] : sessions) {
        scope.Note(ev::ReleasingObjects, Msg::ReleasingKivObjects, appletInstanceId);
        if (!ofTheApplet(kesKiv))
            continue;
        scope.Note(ev::ClosingObject, Msg::ClosingKesKiv, kesKiv.get());
        kesKiv->CloseSession(/*giveBackCount=*/false, nullptr, nullptr);
    }
    // The trace tells first what was closed, then what was taken out of the table. A closed object keeps its
    // applet's id, so the second walk finds the same entries without a list that could fail to grow.
    std::erase_if(sessions, [&](const auto& entry) {
        if (!ofTheApplet(entry.second))
            return false;
        scope.Note(ev::DeletingSession, Msg::DeletingSessionFromMap, entry.first);
        return true;
    });
}

void AttachToProcess()
{
    KivApiLock.Initialize();
    StatusThread::AllocateThreadSlot();
    RegisterProvider();
}

// No status thread is running by now: it would have kept the library loaded, unless the process is ending.
void DetachFromProcess(bool processIsEnding)
{
    UnregisterProvider();
    if (processIsEnding) {
        // Every other thread has been ended wherever it was: perhaps holding our lock, the heap's, or one of the
        // host interface's or the driver's, which would then be waited for by this thread for ever. So nothing is
        // torn down or freed here, and the system reclaims it all. Only the machine's session is given back, since
        // other processes see it.
        if (g_library.kesKiv)
            g_library.kesKiv->GiveBackMachineSession();
        return AbandonLibrary();
    }
    ZebWord ignored = kZebSuccess;
    KIVUnLoad(ignored);
    StatusThread::FreeThreadSlot();
    KivApiLock.Delete();
}

} // namespace kiv
