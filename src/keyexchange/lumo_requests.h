// The records that the protected-path device exchanges with the driver. All words are little-endian.
#pragma once

#include <guiddef.h>

#include <array>
#include <cstdint>

namespace kiv {

/// The data of a crypto session's key-exchange call.
struct LumoKeyExchangeBlock {
    GUID function;
    uint32_t dataSize;
    void* data; ///< `LumoBuffers`; with `GUID_VELOR_PROPRIETARY_FUNCTION`, a `LumoProprietaryCall`
};
static_assert(sizeof(LumoKeyExchangeBlock) == 24);

struct LumoBuffers {
    void* input;
    uint32_t inputSize;
    void* output;
    uint32_t outputSize;
};
static_assert(sizeof(LumoBuffers) == 16);

struct LumoProprietaryCall {
    uint32_t functionId;
    LumoBuffers buffers;
};
static_assert(sizeof(LumoProprietaryCall) == 20);

enum class LumoCommand : uint32_t { Cleanup = 5, InvalidateStreamKey = 7, ForceHeavyMode = 9, GetHandle = 16 };

/// Opens every request and every answer but the key record.
struct LumoHeader {
    uint32_t mode;
    LumoCommand command;
    uint32_t status;    ///< 0 in a request, and in the answer to one that succeeded
    uint32_t bodyBytes; ///< how much follows
};
static_assert(sizeof(LumoHeader) == 16);

struct LumoCleanupRequest {
    LumoHeader header;
    uint32_t sigmaSessionId;
};
static_assert(sizeof(LumoCleanupRequest) == 20);

struct LumoInvalidateKeyRequest {
    LumoHeader header;
    uint32_t sigmaSessionId;
    uint32_t key;
    uint32_t stream;
};
static_assert(sizeof(LumoInvalidateKeyRequest) == 28);

struct LumoAnswer {
    LumoHeader header;
    uint32_t handle; ///< in the answer to `LumoCommand::GetHandle`
};
static_assert(sizeof(LumoAnswer) == 20);

struct LumoHeavyModeAnswer {
    LumoHeader header;
    uint32_t reserved[3];
    uint32_t grantedMode;
    uint32_t reservedAfter[2];
};
static_assert(sizeof(LumoHeavyModeAnswer) == 40);

/// The half that the kind does not use is zero.
struct LumoKeyRecord {
    uint32_t kind = 0;
    std::array<uint8_t, 16> stream0Key{};
    std::array<uint8_t, 16> stream1Key{};
};
static_assert(sizeof(LumoKeyRecord) == 36);

/// The decoder's answer to a capability query.
struct LumoDecoderCaps {
    uint32_t reserved;
    uint32_t keyExchangeTypes;
    uint32_t reservedAfter[3];
};
static_assert(sizeof(LumoDecoderCaps) == 20);

} // namespace kiv
