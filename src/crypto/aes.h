// The AES block cipher (FIPS 197), by tables.
//
// NOT constant-time: the block functions and the key schedule index tables by key and data. aes_safe.h has block
// functions without such tables.
#pragma once

#include "crypto/context.h"
#include "crypto/status.h"

namespace kiv::crypto {

inline constexpr int32_t kAesBlockBytes = 16;
inline constexpr int32_t kAesBlockWords = 4;
inline constexpr int32_t kAesScheduleWords = 64;

/// Transforms one block, at any address, with the round keys of its direction. `out` may be `in`.
using AesBlockFunction = void (*)(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys);

struct AesState {
    static constexpr uint32_t kId = 0x2052494A;

    uint32_t id;
    int32_t key_words;
    int32_t block_words;
    uint32_t rounds;
    /// Four little-endian column words for each round, from round 0.
    uint32_t encryption_keys[kAesScheduleWords];
    /// The same for the equivalent inverse cipher.
    uint32_t decryption_keys[kAesScheduleWords];
    /// Null stands for the functions by tables.
    AesBlockFunction encrypt;
    AesBlockFunction decrypt;
};

template <>
inline constexpr int32_t kAlignmentOf<AesState> = 16;
static_assert(!kTargetLayout || kSizeWithSlack<AesState> == 551);

Status AesGetSize(int32_t* size);

/// Expands a key of 128, 192 or 256 bits; `kErrBadArgument` for any other size.
Status AesInit(const uint8_t* key, int32_t key_bits, void* buffer);

/// 0, 1 or 2 for a key of 4, 6 or 8 words.
constexpr int32_t AesKeySizeIndex(int32_t key_words)
{
    return (key_words - 4) >> 1;
}

/// Fills `words` words of both schedules; `words` is a multiple of `key_words`.
void AesExpandKey(const uint8_t* key, int32_t key_words, int32_t block_words, uint32_t rounds, int32_t words,
                  uint32_t* encryption_keys, uint32_t* decryption_keys);

void AesEncryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys);
void AesDecryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys);

} // namespace kiv::crypto
