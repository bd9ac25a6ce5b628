// SHA-1 compression.
#include "crypto/sha1.h"

#include "crypto/byte_strings.h"
#include "support/wipe.h"

#include <bit>

namespace kiv::crypto {
namespace {

constexpr int32_t kBlockWords = 16;
constexpr int32_t kRounds = 80;

/// The round's function of b, c and d, plus its constant.
uint32_t Mix(int32_t round, uint32_t b, uint32_t c, uint32_t d)
{
    switch (round / 20) {
    case 0:
        return ((b & c) | (~b & d)) + 0x5A827999;
    case 1:
        return (b ^ c ^ d) + 0x6ED9EBA1;
    case 2:
        return ((b & c) | (b & d) | (c & d)) + 0x8F1BBCDC;
    default:
        return (b ^ c ^ d) + 0xCA62C1D6;
    }
}

} // namespace

void Sha1CompressBlock(const uint8_t* block, uint32_t* hash)
{
    Secret<std::array<uint32_t, kRounds>> w;
    for (int32_t t = 0; t < kRounds; ++t)
        w[t] = t < kBlockWords ? LoadBigEndian32(block + 4 * t)
                               : std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::array<uint32_t, kSha1HashWords> v;
    std::copy_n(hash, kSha1HashWords, v.begin());
    for (int32_t t = 0; t < kRounds; ++t) {
        const auto [a, b, c, d, e] = v;
        v = {std::rotl(a, 5) + Mix(t, b, c, d) + e + w[t], a, std::rotl(b, 30), c, d};
    }
    for (int32_t i = 0; i < kSha1HashWords; ++i)
        hash[i] += v[i];
}

void Sha1CompressBlocks(uint32_t* hash, const uint8_t* data, int32_t length)
{
    for (int32_t offset = 0; offset < length; offset += kSha1BlockBytes)
        Sha1CompressBlock(data + offset, hash);
}

} // namespace kiv::crypto
