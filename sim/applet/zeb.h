// The host interface as its own side declares it: records, result codes and the types of the six entry points.
#pragma once

#include <cstdint>

namespace sim::zeb {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kBufferTooSmall = 0x200; ///< the receive length then holds the length needed
inline constexpr uint32_t kSessionAborted = 0x400;
inline constexpr uint32_t kNoSuchApplet = 0x402;
inline constexpr uint32_t kSharedNotSupported = 0x100D;
// The library has no meaning of its own for these.
inline constexpr uint32_t kBadCall = 0x7001;
inline constexpr uint32_t kAppletRefused = 0x7002;
inline constexpr uint32_t kOutOfMemory = 0x7003;

inline constexpr uint32_t kSharedSession = 1;

struct DataBuffer {
    const uint8_t* transmit;
    uint32_t transmit_length;
    uint8_t* receive;
    uint32_t receive_length; ///< the capacity on the call, the answer's length on return
};
static_assert(sizeof(DataBuffer) == 16);

struct SessionInfo {
    static constexpr uint32_t kActive = 0;
    static constexpr uint32_t kAbsent = 1;

    uint32_t state;
    uint32_t flags;
    uint8_t reserved[80];
};
static_assert(sizeof(SessionInfo) == 88);

using Initialize = uint32_t __cdecl(void** handle, void* reserved, uint32_t flags);
using Deinit = uint32_t __cdecl(void* handle);
using CreateSession = uint32_t __cdecl(void* handle, const char* applet, uint32_t flags, void* reserved,
                                       uint32_t* session);
using CloseSession = uint32_t __cdecl(void* handle, uint32_t* session);
using SendAndRecv2 = uint32_t __cdecl(void* handle, uint32_t session, int32_t command, DataBuffer* buffer,
                                      void* reserved);
using GetSessionInfo = uint32_t __cdecl(void* handle, uint32_t session, SessionInfo* info);

} // namespace sim::zeb
