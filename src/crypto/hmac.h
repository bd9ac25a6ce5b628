// HMAC-SHA-256 (RFC 2104). Its time depends on the lengths alone. A tag length above 32 writes 32 bytes.
#pragma once

#include "crypto/sha256.h"

namespace kiv::crypto {

struct HmacSha256State {
    /// The bytes "CAMH".
    static constexpr uint32_t kId = 0x484D4143;

    uint32_t id;
    /// Between messages it has absorbed `ipad` and nothing else.
    Sha256State* inner;
    uint8_t ipad[kSha256BlockBytes];
    uint8_t opad[kSha256BlockBytes];
};

Status HmacSha256GetSize(int32_t* size);
Status HmacSha256Init(const uint8_t* key, int32_t key_length, void* buffer);
Status HmacSha256Duplicate(const void* source, void* destination);
Status HmacSha256Update(const uint8_t* message, int32_t length, void* state);

/// The tag of the message so far, which can go on.
Status HmacSha256GetTag(uint8_t* tag, int32_t tag_length, const void* state);

/// Writes the tag and starts a new message under the same key.
Status HmacSha256Final(uint8_t* tag, int32_t tag_length, void* state);

/// The tag of one message; needs no context.
Status HmacSha256Message(const uint8_t* message, int32_t message_length, const uint8_t* key, int32_t key_length,
                         uint8_t* tag, int32_t tag_length);

} // namespace kiv::crypto
