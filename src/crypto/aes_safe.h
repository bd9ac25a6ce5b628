// AES without large tables: SubBytes is an inversion in the composite field GF((2^4)^2), in whose basis the state
// stays from the first round to the last.
//
// The block functions never branch on key or data, and index only 16-byte tables that each lie within one cache line.
// The key schedule is that of aes.h and is NOT constant-time.
#pragma once

#include "crypto/aes.h"

namespace kiv::crypto {

/// `AesInit`, after which every mode runs on the block functions below.
Status AesSafeInit(const uint8_t* key, int32_t key_bits, void* buffer);

/// The round keys are in the composite basis.
void AesSafeEncryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys);
void AesSafeDecryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys);

/// The change of basis, over `n` bytes. `out` may be `in`.
void AesToCompositeBasis(uint8_t* out, const uint8_t* in, int32_t n);
void AesFromCompositeBasis(uint8_t* out, const uint8_t* in, int32_t n);

// The steps of a round, in place on a 16-byte state in the composite basis.
void AesSafeSubBytes(uint8_t* state);
void AesSafeShiftRows(uint8_t* state);
void AesSafeMixColumns(uint8_t* state);
void AesSafeInvSubBytes(uint8_t* state);
void AesSafeInvShiftRows(uint8_t* state);
void AesSafeInvMixColumns(uint8_t* state);
void AesAddRoundKey(uint8_t* out, const uint8_t* a, const uint8_t* b);

/// The product of two nibbles modulo x^4 + x + 1.
constexpr uint8_t Gf16Mul(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (int bit = 0; bit < 4; ++bit) {
        product ^= a & -(b >> bit & 1);
        a = static_cast<uint8_t>(a << 1 ^ (0x13 & -(a >> 3 & 1)));
    }
    return product;
}

/// The XOR of those of the eight columns whose bit is set in `byte`.
constexpr uint8_t BitMatrixMulByte(uint8_t byte, const uint8_t* columns)
{
    uint8_t image = 0;
    for (int bit = 0; bit < 8; ++bit)
        image ^= columns[bit] & -(byte >> bit & 1);
    return image;
}

/// The inverse of (high nibble)·y + (low nibble) modulo y² + y + 9; 0 for 0.
uint8_t Gf256CompositeInverse(uint8_t a);

} // namespace kiv::crypto
