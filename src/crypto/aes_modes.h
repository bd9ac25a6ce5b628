// AES over buffers: ECB, CBC and CTR (SP 800-38A), with the block functions of the given `AesState`.
//
// Buffers lie at any address, and the destination may be the source. `reserved` is ignored. A mode is as
// constant-time as the state's block functions are, and none of them authenticates.
#pragma once

#include "crypto/aes.h"

namespace kiv::crypto {

/// ECB and CBC take the whole blocks of `length` and leave the rest of the destination alone.
Status AesEncryptEcb(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, int32_t reserved);
Status AesDecryptEcb(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, int32_t reserved);

/// The IV is not updated: to go on, the caller passes the last block of ciphertext.
Status AesEncryptCbc(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, const uint8_t* iv,
                     int32_t reserved);
Status AesDecryptCbc(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, const uint8_t* iv,
                     int32_t reserved);

/// Takes every byte, and advances the low `counter_bits` (1 to 128) of the 16-byte `counter` by one for each block
/// begun; what is left of the last block's key stream is dropped.
Status AesCtrProcess(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, uint8_t* counter,
                     int32_t counter_bits);
inline constexpr auto AesEncryptCtr = AesCtrProcess;
inline constexpr auto AesDecryptCtr = AesCtrProcess;

/// Adds one to the low `counter_bits` of a big-endian block. They wrap to zero without touching the bits above.
void CtrBlockIncrement(uint8_t* block, int32_t block_bits, int32_t counter_bits);

} // namespace kiv::crypto
