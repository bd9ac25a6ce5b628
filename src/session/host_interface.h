// The interface of ZEB.dll, through which alone the firmware applet is reached, and the process's one handle to it.
#pragma once

#include "kesKiv.h"
#include "support/bytes.h"

#include <cstdint>

namespace kiv {

/// 0 is success, negative values are the library's own, and positive ones come from ZEB.dll unchanged.
using ZebResult = int32_t;

inline constexpr ZebResult kZebSuccess = 0;
inline constexpr ZebResult kZebNotLoaded = -1; ///< also: could not be loaded, or freed
inline constexpr ZebResult kZebSessionExists = -6;
inline constexpr ZebResult kZebNoSession = -7;
inline constexpr ZebResult kZebCreatedNonShared = -8; ///< the out-flag of `ZebSession::CreateSession`
inline constexpr ZebResult kZebMissingArgument = -9;
inline constexpr ZebResult kZebLastReference = -10;
inline constexpr ZebResult kZebClosedWithReferences = -11; ///< a success
inline constexpr ZebResult kZebSessionNotAlive = -12;
inline constexpr ZebResult kZebBadDirectory = -13;
inline constexpr ZebResult kZebEntryPointMissing = -14;
inline constexpr ZebResult kZebNothingToUnload = -15;

inline constexpr ZebResult kZebInsufficientBuffer = 0x200;
inline constexpr ZebResult kZebAppletAborted = 0x400;
inline constexpr ZebResult kZebUnknownApplet = 0x402;
inline constexpr ZebResult kZebTooManySessions = 0x100C;
inline constexpr ZebResult kZebSharedSessionRefused = 0x100D;
inline constexpr ZebResult kZebTooManySharers = 0x100E;

/// The status for `code`, or `defaultStatus` for a code that has none of its own.
KivResultType MapZebError(ZebResult code, KivResultType defaultStatus);

/// The status for a failed exchange of messages, which is never a success.
KivResultType MapExchangeError(ZebResult code);

/// The command id of every message that the library itself sends.
inline constexpr int32_t KIV_ZEB_COMMAND_ID = static_cast<int32_t>(0xFFFF0001);

/// The longest applet id, in characters without the terminator.
inline constexpr size_t kMostAppletIdChars = 32;

struct ZebDataBuffer {
    static ZebDataBuffer For(Bytes request, MutableBytes response)
    {
        return {request.data(), static_cast<uint32_t>(request.size()), response.data(),
                static_cast<uint32_t>(response.size())};
    }

    bool ReceivedNothing() const { return !receive || receiveLength == 0; }

    const uint8_t* transmit;
    uint32_t transmitLength;
    uint8_t* receive;
    uint32_t receiveLength; ///< the capacity on the call, the bytes received on return
};
static_assert(sizeof(void*) != 4 || sizeof(ZebDataBuffer) == 16);

struct ZebSessionInfo {
    static constexpr uint32_t kActive = 0;
    static constexpr uint32_t kAppletNotPresent = 1;

    uint32_t state;
    uint32_t flags;
    uint32_t reserved[20];
};
static_assert(sizeof(ZebSessionInfo) == 88);

using ZebHandle = void*;

struct ZebEntryPoints {
    ZebResult(KIVCALL* ZEB_Initialize)(ZebHandle* handle, void* context, uint32_t flags);
    ZebResult(KIVCALL* ZEB_Deinit)(ZebHandle handle);
    ZebResult(KIVCALL* ZEB_CreateSession)(ZebHandle handle, const char* appletId, uint32_t flags, void* initBuffer,
                                          uint32_t* session);
    ZebResult(KIVCALL* ZEB_CloseSession)(ZebHandle handle, uint32_t* session);
    ZebResult(KIVCALL* ZEB_SendAndRecv2)(ZebHandle handle, uint32_t session, int32_t commandId, ZebDataBuffer* buffer,
                                         int32_t* responseCode);
    ZebResult(KIVCALL* ZEB_GetSessionInfo)(ZebHandle handle, uint32_t session, ZebSessionInfo* info);
};

/// The entry points together with a handle that they accept.
struct HostInterface : ZebEntryPoints {
    ZebHandle handle;
};

// Process-wide state, touched under the global lock only.

/// Calls `ZEB_Initialize`; only its success makes `CurrentHostInterface` answer. There must be no current one.
ZebResult InitializeHostInterface(const ZebEntryPoints& entryPoints);
/// Calls `ZEB_Deinit` on the current interface, if there is one, and forgets it whatever the result.
ZebResult DeinitializeHostInterface();
/// Null unless initialised.
const HostInterface* CurrentHostInterface();

} // namespace kiv
