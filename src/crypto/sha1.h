// The SHA-1 compression function (FIPS 180-4), for the pseudo-random generator; SHA-1 is no longer fit for hashing.
#pragma once

#include <cstdint>

namespace kiv::crypto {

inline constexpr int32_t kSha1BlockBytes = 64;
inline constexpr int32_t kSha1HashWords = 5;
inline constexpr uint32_t kSha1InitialHash[kSha1HashWords] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                              0xC3D2E1F0};

/// The data lies at any address; `length` is a multiple of 64.
void Sha1CompressBlock(const uint8_t* block, uint32_t* hash);
void Sha1CompressBlocks(uint32_t* hash, const uint8_t* data, int32_t length);

} // namespace kiv::crypto
