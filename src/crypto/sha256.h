// SHA-256 (FIPS 180-4). Its time depends on the lengths alone. Lengths are at least 0.
#pragma once

#include "crypto/context.h"
#include "crypto/status.h"

namespace kiv::crypto {

inline constexpr int32_t kSha256BlockBytes = 64;
inline constexpr int32_t kSha256DigestBytes = 32;

struct Sha256State {
    static constexpr uint32_t kId = 0x53485332;

    uint32_t id;
    /// The bytes of an incomplete block that wait in `block`.
    int32_t buffered;
    uint64_t message_bits;
    uint8_t block[kSha256BlockBytes];
    uint32_t hash[8];
};

template <>
inline constexpr int32_t kAlignmentOf<Sha256State> = 8;
static_assert(kSizeWithSlack<Sha256State> == 119);

Status Sha256GetSize(int32_t* size);
Status Sha256Init(void* buffer);
Status Sha256Duplicate(const void* source, void* destination);
Status Sha256Update(const uint8_t* message, int32_t length, void* state);

/// The first `tag_length` bytes, at most 32, of the digest so far. The message can go on.
Status Sha256GetTag(uint8_t* tag, int32_t tag_length, const void* state);

/// Writes the 32-byte digest and starts a new message.
Status Sha256Final(uint8_t* digest, void* state);

/// The 32-byte digest of one message; needs no context.
Status Sha256Digest(const uint8_t* message, int32_t length, uint8_t* digest);

} // namespace kiv::crypto
