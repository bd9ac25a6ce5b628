// One session with a firmware applet.
#include "session/zeb_session.h"

namespace kiv {
namespace {

constexpr uint32_t kNonSharedSession = 0;
constexpr uint32_t kSharedSession = 1;

} // namespace

ZebResult ZebSession::CreateSession(const char* appletId, uint32_t* session, uint32_t commsFlags, ZebResult* outFlag)
{
    const HostInterface* zeb = CurrentHostInterface();
    if (!zeb)
        return Record(kZebNotLoaded);
    if (session_ != 0)
        return Record(kZebSessionExists);

    if (session && *session != 0) {
        session_ = *session;
        adopted_ = true;
    } else {
        if (!appletId || !session)
            return Record(kZebMissingArgument);
        if (const ZebResult result = Open(*zeb, appletId, commsFlags, outFlag); result != kZebSuccess)
            return Record(result);
        *session = session_;
    }
    references_ = 1;
    commsFlags_ = commsFlags;
    return Record(kZebSuccess);
}

ZebResult ZebSession::Open(const HostInterface& zeb, const char* appletId, uint32_t commsFlags, ZebResult* outFlag)
{
    const auto create = [&](uint32_t sharing) {
        // What a failed call leaves in the handle is no session.
        uint32_t created = 0;
        const ZebResult result = zeb.ZEB_CreateSession(zeb.handle, appletId, sharing, nullptr, &created);
        if (result == kZebSuccess)
            session_ = created;
        return result;
    };

    if (commsFlags & KIV_COMMSSESSION_NON_SHARED)
        return create(kNonSharedSession);
    ZebResult result = create(kSharedSession);
    if (result == kZebSharedSessionRefused && (commsFlags & KIV_COMMSSESSION_SHARED_FAIL_FIX)) {
        result = create(kNonSharedSession);
        if (result == kZebSuccess && outFlag)
            *outFlag = kZebCreatedNonShared;
    }
    return result;
}

ZebResult ZebSession::CloseSession()
{
    const HostInterface* zeb = CurrentHostInterface();
    if (!zeb)
        return Record(kZebNotLoaded);
    if (session_ == 0)
        return Record(kZebNoSession);
    if (references_ == 0)
        return Record(kZebSessionNotAlive);

    if (!adopted_) {
        if (const ZebResult result = zeb->ZEB_CloseSession(zeb->handle, &session_); result != kZebSuccess)
            return Record(result);
    }
    adopted_ = false;
    session_ = 0;
    return Record(--references_ == 0 ? kZebSuccess : kZebClosedWithReferences);
}

ZebResult ZebSession::AddRef()
{
    if (CheckAlive() == kZebSuccess)
        ++references_;
    return lastResult_;
}

ZebResult ZebSession::Release()
{
    if (CheckAlive() != kZebSuccess)
        return lastResult_;
    if (references_ < 2)
        return Record(kZebLastReference);
    --references_;
    return lastResult_;
}

ZebResult ZebSession::CheckAlive()
{
    if (!IsAlive() && lastResult_ == kZebSuccess)
        Record(kZebSessionNotAlive);
    return lastResult_;
}

bool ZebSession::IsAlive(uint32_t session)
{
    if (session == 0)
        session = session_;
    if (session == 0 && CurrentHostInterface()) {
        Record(kZebNoSession);
        return false;
    }
    ZebSessionInfo info = {};
    return GetSessionInfo(session, &info) == kZebSuccess && info.state == ZebSessionInfo::kActive;
}

ZebResult ZebSession::SendAndRecv(ZebDataBuffer* buffer, int32_t commandId)
{
    const HostInterface* zeb = CurrentHostInterface();
    return Record(zeb ? zeb->ZEB_SendAndRecv2(zeb->handle, session_, commandId, buffer, nullptr) : kZebNotLoaded);
}

ZebResult ZebSession::GetSessionInfo(uint32_t session, ZebSessionInfo* info)
{
    const HostInterface* zeb = CurrentHostInterface();
    return Record(zeb ? zeb->ZEB_GetSessionInfo(zeb->handle, session, info) : kZebNotLoaded);
}

} // namespace kiv
