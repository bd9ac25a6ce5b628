// Wrapping a new stream key under the current one.
#pragma once

#include <cstdint>

namespace kiv {

inline constexpr uint32_t kKeyWrapSuccess = 0;
inline constexpr uint32_t kKeyWrapNullPointer = 2;
/// There is no memory for the key schedule, or the encryption failed.
inline constexpr uint32_t kKeyWrapFailed = 3;
/// The destination is shorter than the source, or the key shorter than 16 bytes.
inline constexpr uint32_t kKeyWrapBadLength = 4;
inline constexpr uint32_t kKeyWrapKeyingFailed = 7;

/// Encrypts each whole 16-byte block of `source` into `destination` with AES-128 in ECB mode, under the first 16
/// bytes of `key`. The rest of the destination is left alone, and all of it on failure.
uint32_t AesEcbEncryptBuffer(const uint8_t* source, int32_t source_length, uint8_t* destination,
                             int32_t destination_length, const uint8_t* key, int32_t key_length) noexcept;

} // namespace kiv
