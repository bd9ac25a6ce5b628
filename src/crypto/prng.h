// The pseudo-random generator of FIPS 186-2, Appendix 3.1, with the function G that is built on SHA-1.
//
// It gathers no entropy: its output is as secret as its seed and no more. It is not constant-time.
#pragma once

#include "crypto/bignum.h"
#include "crypto/sha1.h"

namespace kiv::crypto {

inline constexpr int32_t kPrngMaxSeedWords = 16;

struct PrngState {
    static constexpr uint32_t kId = 0x50524E47;

    uint32_t id;
    int32_t seed_bits;
    /// The modulus of each 160-bit output block.
    Word q[kSha1HashWords];
    /// The initial value of G.
    Word h0[kSha1HashWords];
    /// XSEED and XKEY of the standard, below 2^seed_bits.
    Word augment[kPrngMaxSeedWords];
    Word key[kPrngMaxSeedWords];
};
static_assert(kSizeWithSlack<PrngState> == 179);

Status PrngGetSize(int32_t* size);

/// For a seed of 160 to 512 bits. The seed and the augment start as zero, q as 2^160 - 1 and H0 as SHA-1's.
Status PrngInit(int32_t seed_bits, void* buffer);

/// Both take a number of at most 160 bits; the modulus must not be zero.
Status PrngSetModulus(const void* number, void* state);
Status PrngSetH0(const void* number, void* state);

/// Both take the number modulo 2^seed_bits.
Status PrngSetAugment(const void* number, void* state);
Status PrngSetSeed(const void* number, void* state);

/// The present seed, from which `PrngSetSeed` resumes the stream.
Status PrngGetSeed(const void* state, void* number);

/// Writes ⌈bits/32⌉ words that hold `bits` random bits. It can serve as the `RandomBits` of key generation.
Status PrngGenerate(Word* out, int32_t bits, void* state);

/// The same as a positive number, whose room holds those words.
Status PrngGenerateBn(void* number, int32_t bits, void* state);

/// `PrngGenerate` without masking the top word; answers `bits`.
int32_t PrngGenerateCore(Word* out, int32_t bits, PrngState* state);

/// x (5 words) = G(t, the first `length` bytes of `block`). Zeroes the rest of the block's 64 bytes.
void PrngG(Word* x, const Word* t, uint8_t* block, int32_t length);

} // namespace kiv::crypto
