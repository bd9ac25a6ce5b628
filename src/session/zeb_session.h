// One session with a firmware applet, and the count of its users.
#pragma once

#include "session/host_interface.h"

namespace kiv {

/// Every operation records its result for `GetLastStatus`, and answers `kZebNotLoaded` without a host interface.
/// Closing is explicit: the destructor does nothing.
class ZebSession {
public:
    ZebSession() = default;
    ZebSession(const ZebSession&) = delete;
    ZebSession& operator=(const ZebSession&) = delete;

    /// Adopts `*session` when that is not 0; else opens a session with `appletId` and writes its handle there.
    /// `commsFlags` are the `KIV_COMMS` bits. The optional `*outFlag` becomes `kZebCreatedNonShared` when a shared
    /// session was refused and a non-shared one made, and is otherwise left alone. The owner holds one reference.
    ZebResult CreateSession(const char* appletId, uint32_t* session, uint32_t commsFlags, ZebResult* outFlag);

    /// Closes the session, or merely lets go of an adopted one, even while others refer to it
    /// (`kZebClosedWithReferences`).
    ZebResult CloseSession();

    /// Both need the session alive. The last reference is not released: its owner closes instead.
    ZebResult AddRef();
    ZebResult Release();

    /// Whether the host interface reports `session`, or for 0 the object's own, as active.
    bool IsAlive(uint32_t session = 0);

    ZebResult SendAndRecv(ZebDataBuffer* buffer, int32_t commandId);

    /// Works on any session, also before this object holds one.
    ZebResult GetSessionInfo(uint32_t session, ZebSessionInfo* info);

    ZebResult GetLastStatus() const { return lastResult_; }
    uint32_t commsFlags() const { return commsFlags_; }

private:
    ZebResult Record(ZebResult result) { return lastResult_ = result; }
    ZebResult Open(const HostInterface& zeb, const char* appletId, uint32_t commsFlags, ZebResult* outFlag);
    ZebResult CheckAlive();

    uint32_t session_ = 0;
    bool adopted_ = false;
    uint32_t references_ = 0;
    uint32_t commsFlags_ = 0;
    ZebResult lastResult_ = kZebSuccess;
};

} // namespace kiv
