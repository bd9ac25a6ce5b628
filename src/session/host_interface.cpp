// The process's handle to the host interface, and the statuses for its results.
#include "session/host_interface.h"

#include <optional>

namespace kiv {
namespace {

// Keeps the entry points and their handle together in one optional, which a successful
// initialisation fills and deinitialisation empties. Beside that it turns result codes into
// statuses: `MapExchangeError` builds on `MapZebError` but lets no code through as a success.
std::optional<HostInterface> g_hostInterface;

} // namespace

KivResultType MapZebError(ZebResult code, KivResultType defaultStatus)
{
    switch (code) {
    case kZebSuccess:
    case kZebClosedWithReferences:
        return KIV_S_SUCCESS;
    case kZebEntryPointMissing:
        return KIV_E_INTERNAL_SVC_API_UNAVAILABLE;
    case kZebBadDirectory:
        return KIV_E_REGISTRY_READ_ERROR;
    case kZebSessionNotAlive:
        return KIV_E_APP_SESSION_NOT_ALIVE;
    case kZebInsufficientBuffer:
        return KIV_E_INSUFFICIENT_BUFFER_SIZE;
    case kZebAppletAborted:
        return KIV_E_APP_SESSION_ABORTED;
    case kZebUnknownApplet:
        return KIV_E_INVALID_APP_NAME;
    case kZebTooManySessions:
    case kZebTooManySharers:
        return KIV_E_MAX_APP_SESSIONS_REACHED;
    case kZebSharedSessionRefused:
        return KIV_E_SHARED_SESSION_NOT_SUPPORTED;
    default:
        return defaultStatus;
    }
}

KivResultType MapExchangeError(ZebResult code)
{
    // The code that is a success for closing would let a peer pass an exchange with nothing checked.
    const KivResultType status = MapZebError(code, KIV_E_INTERNAL_SERVICE_ERROR);
    return status == KIV_S_SUCCESS ? KIV_E_INTERNAL_SERVICE_ERROR : status;
}

ZebResult InitializeHostInterface(const ZebEntryPoints& entryPoints)
{
    ZebHandle handle = nullptr;
    const ZebResult result = entryPoints.ZEB_Initialize(&handle, nullptr, 0);
    // After a failure the handle is dropped and the optional stays as it was, so a later attempt
    // can start afresh.
    if (result == kZebSuccess)
        g_hostInterface = HostInterface{entryPoints, handle};
    return result;
}

ZebResult DeinitializeHostInterface()
{
    // With nothing initialised this is a success, so a repeated call does no harm.
    const ZebResult result = g_hostInterface ? g_hostInterface->ZEB_Deinit(g_hostInterface->handle) : kZebSuccess;
    g_hostInterface.reset();
    return result;
}

const HostInterface* CurrentHostInterface()
{
    // Points into the optional itself, so the pointer must not be kept across
    // `DeinitializeHostInterface`.
    return g_hostInterface ? &*g_hostInterface : nullptr;
}

} // namespace kiv
