// The exports that initialise the library and open, use and close applet sessions.
#include "api/export_call.h"

#include "session/zeb_loader.h"

#include <cstring>

using namespace kiv;
using namespace kiv::trace;

namespace {

constexpr uint32_t kInitFlagsLimit = 8;

/// The part of an applet's name that the host interface takes.
class AppletName {
public:
    explicit AppletName(const char* name) { std::memcpy(text_, name, strnlen(name, kMostAppletIdChars)); }
    const char* c_str() const { return text_; }

private:
    char text_[kMostAppletIdChars + 1] = {};
};

// An id that the host interface gives out twice keeps its first object, which a display session may be using.
void FileApplet(uint32_t id, decltype(Library::ZebSessionMap)::node_type entry)
{
    entry.key() = id;
    g_library.ZebSessionMap.insert(std::move(entry));
}

KivResultType AttachToApplet(uint32_t commsConfig, uint32_t id, ZebWord& zebWord)
{
    if (FindZebSession(id))
        return KIV_E_FAILURE;

    auto entry = MakeEntry(g_library.ZebSessionMap, std::make_unique<ZebSession>());
    ZebSession& applet = *entry.mapped();
    ZebSessionInfo info = {};
    zebWord = applet.GetSessionInfo(id, &info);
    if (zebWord != kZebSuccess)
        return MapZebError(zebWord, KIV_E_INVALID_APP_INSTANCE_ID);
    if (info.state == ZebSessionInfo::kAppletNotPresent)
        return KIV_E_INVALID_APP_INSTANCE_ID;

    zebWord = applet.CreateSession(nullptr, &id, commsConfig, nullptr);
    if (zebWord != kZebSuccess)
        return MapZebError(zebWord, KIV_E_INIT_FAILED);
    FileApplet(id, std::move(entry));
    return KIV_S_SUCCESS;
}

KivResultType OpenApplet(uint32_t commsConfig, const char* name, uint32_t* id, ZebWord& zebWord)
{
    if (!name)
        return KIV_E_INVALID_APP_NAME;
    if (!id)
        return KIV_E_INVALID_PARAMS;

    auto entry = MakeEntry(g_library.ZebSessionMap, std::make_unique<ZebSession>());
    ZebSession& applet = *entry.mapped();
    ZebResult outFlag = kZebSuccess;
    zebWord = applet.CreateSession(AppletName(name).c_str(), id, commsConfig, &outFlag);
    if (zebWord != kZebSuccess)
        return MapZebError(zebWord, KIV_E_INTERNAL_SERVICE_ERROR);
    FileApplet(*id, std::move(entry));
    return outFlag == kZebCreatedNonShared ? KIV_E_CREATED_NON_SHARED_SESSION : KIV_S_SUCCESS;
}

KivResultType KIVZebInit(ExportCall& call, uint32_t commsConfig, const char* name, uint32_t* id)
{
    StatusWords words;
    const KivResultType status = call.Run([&] {
        return id && *id != 0 ? AttachToApplet(commsConfig, *id, words.zeb)
                              : OpenApplet(commsConfig, name, id, words.zeb);
    });
    ExportCall::WriteExitLine("KIVInit", words, status);
    if (id)
        Write(Fn::KIVZebInit, ev::InitExit, kExit, *id, status);
    return status;
}

KivResultType LoadIfNeeded(uint32_t flags)
{
    if (g_library.loaded)
        return KIV_S_SUCCESS;
    if (!g_library.kesKiv)
        g_library.kesKiv = KesKiv::GetKesKiv();
    if (!g_library.kesKiv)
        return KIV_E_MEMORY;
    ZebWord notShown = kZebSuccess;
    return flags < kInitFlagsLimit ? KIVLoad(flags, notShown) : KIV_E_INVALID_STATUS;
}

KivResultType Initialize(ExportCall& call, uint32_t commsConfig, const char* name, uint32_t* id, uint32_t flags)
{
    if (!g_library.loaded)
        ReadSettings();
    call.WriteEntryLine();
    if (const KivResultType status = call.Run([&] { return LoadIfNeeded(flags); }))
        return status;
    return KIVZebInit(call, commsConfig, name, id);
}

KivResultType CloseApplet(const Scope& scope, uint32_t id, ZebWord& zebWord)
{
    ZebSession* applet = FindZebSession(id);
    if (!applet)
        return KIV_E_INVALID_APP_INSTANCE_ID;

    ReleaseKesKivObjs(id);
    zebWord = applet->CloseSession();
    g_library.ZebSessionMap.erase(id);
    if (MapZebError(zebWord, KIV_E_INTERNAL_SERVICE_ERROR) == KIV_S_SUCCESS && !g_library.ZebSessionMap.empty()) {
        scope.Note(ev::DeInitDone, Msg::KivDeinitSuccess, KIV_S_SUCCESS);
        return KIV_S_SUCCESS;
    }
    ZebWord notShown = kZebSuccess;
    return KIVUnLoad(notShown);
}

bool CanOpenApplet(uint32_t commsConfig, const char* name)
{
    ZebSession applet;
    uint32_t handle = 0;
    if (applet.CreateSession(AppletName(name).c_str(), &handle, commsConfig, nullptr) != kZebSuccess)
        return false;
    applet.CloseSession();
    return true;
}

} // namespace

KivResultType KIVCALL KIVInit(uint32_t commsConfig, const char* appletId, uint32_t* pAppletInstanceId)
{
    const TerminationShield shield; // for the Exit event, which is written after the lock is left
    const Scope scope(Fn::KIVInit);
    KivResultType status = KIV_E_FAILURE;
    {
        ExportCall call("KIVInit", StatusWords::kNone, ExportCall::EntryLine::Later);
        scope.Enter(ev::InitEnter, commsConfig, AppletName(appletId ? appletId : "").c_str());
        status = Initialize(call, commsConfig, appletId, pAppletInstanceId, 0);
    }
    scope.Exit(ev::InitExit, pAppletInstanceId ? *pAppletInstanceId : 0, status);
    return status;
}

KivResultType KIVCALL KIVInitEx(uint32_t commsConfig, const char* appletId, uint32_t* pAppletInstanceId, uint32_t flags)
{
    ExportCall call("KIVInitEx", StatusWords::kNone, ExportCall::EntryLine::Later);
    return Initialize(call, commsConfig, appletId, pAppletInstanceId, flags);
}

KivResultType KIVCALL KIVDeInit(uint32_t appletInstanceId)
{
    ExportCall call("KIVDeInit");
    const Scope scope(Fn::KIVDeInit, ev::DeInitEnter, appletInstanceId);
    ZebWord& zebWord = call.words().zeb;
    call.Run(
        [&] { return appletInstanceId == 0 ? KIVUnLoad(zebWord) : CloseApplet(scope, appletInstanceId, zebWord); });
    return call.Exit(scope, ev::DeInitExit);
}

KivResultType KIVCALL KIVGetCapabilities(uint32_t commsConfig, const char* appletName)
{
    ExportCall call("KIVGetCapabilities", StatusWords::kNone, ExportCall::EntryLine::Later);
    call.WriteEntryLine();
    if (!appletName || KivApiLock.IsNested())
        return call.Answer(KIV_E_UNAVAILABLE);

    const bool wasLoaded = IsZebLoaded();
    ZebWord& zebWord = call.words().zeb;
    zebWord = LoadZeb(&g_library.caps);
    const bool hostInterfaceWorks = zebWord == kZebSuccess;
    if (hostInterfaceWorks)
        Write(Fn::KIVGetCapabilities, ev::ZebLoaded, Msg::ZebLoadSuccess);

    const KivResultType probe = call.Run([&] {
        return hostInterfaceWorks && CanOpenApplet(commsConfig, appletName) && IsHwDrmSupported() ? KIV_S_SUCCESS
                                                                                                  : KIV_E_UNAVAILABLE;
    });

    if (!wasLoaded && IsZebLoaded()) {
        const ZebResult unloaded = UnloadZeb();
        if (hostInterfaceWorks)
            zebWord = unloaded;
    }
    return call.Answer(probe == KIV_S_SUCCESS ? KIV_S_SUCCESS : KIV_E_UNAVAILABLE);
}

KivResultType KIVCALL KIVSendRecv(uint32_t appletInstanceId, uint32_t handle, uint16_t dataType, uint32_t inSize,
                                  const uint8_t* in, uint32_t* outSize, uint8_t* out, uint32_t commandId)
{
    ExportCall call("KIVSendRecv");
    const Scope scope(Fn::KIVSendRecv);
    if (in && outSize && out)
        scope.Enter(ev::SendRecvEnter, appletInstanceId, handle, dataType, inSize, in, *outSize, out, commandId);
    else
        scope.EnterNull(kPointerPassedIsNull);

    call.Run([&] {
        if (appletInstanceId == 0 || (in != nullptr) != (inSize != 0) || (out && (!outSize || *outSize == 0)))
            return KIV_E_INVALID_PARAMS;
        ZebSession* applet = FindZebSession(appletInstanceId);
        if (!applet)
            return KIV_E_INVALID_APP_INSTANCE_ID;

        const KivResultType status = KesKivSession::SendRecv(applet, handle, dataType, inSize, in, outSize, out,
                                                             &call.words().oqa, static_cast<int32_t>(commandId));
        call.words().zeb = applet->GetLastStatus();
        return status;
    });
    return call.Exit(scope, ev::SendRecvExit);
}
