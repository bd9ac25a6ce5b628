// Montgomery arithmetic modulo an odd m of k words: the residue of x is x·R mod m, with R = 2^(32k).
//
// `MontReduceWords` and `MontMulPadded` are constant-time. The rest is not: lengths are trimmed, `MontForm` divides,
// and an exponentiation takes one more multiplication for each set bit of the exponent.
#pragma once

#include "crypto/bignum.h"

namespace kiv::crypto {

struct MontEngine {
    static constexpr uint32_t kId = 0x4D4F4E54;

    uint32_t id;
    int32_t method;
    /// The room given to `MontInit`, then k.
    int32_t length;
    /// -m⁻¹ mod 2^32.
    Word n0;
    BigNum* modulus;
    /// R, R² and R³ mod m; their words from the length up to the room are zero.
    BigNum* one;
    BigNum* r_squared;
    BigNum* r_cubed;
    /// Of twice the room.
    BigNum* work;
    Word reserved;
};

/// What `MontGetSize` reports.
constexpr int32_t MontSize(int32_t room)
{
    return kSizeOf<MontEngine> + 4 * BnSize(room) + BnSize(2 * room) + kAlignmentOf<MontEngine>;
}
static_assert(!kTargetLayout || MontSize(8) == 4 * 112 + 40 + 176 + 4);

/// An engine for moduli of up to `room` words. There is one method, whatever `method` says.
Status MontGetSize(int32_t method, int32_t room, int32_t* size);
Status MontInit(int32_t method, int32_t room, void* buffer);

/// `MontInit` on the next sub-area of a larger context.
MontEngine* MontPlace(int32_t room, SubAreas& areas);

/// `kErrNotInvertible` when the modulus is even; the engine is then of no use until it is given another.
Status MontSetModulus(const Word* words, int32_t length, void* engine);
Status MontGetModulus(Word* words, int32_t* length, const void* engine);

/// r = |a|·R mod m, for an `a` no longer than the engine's room. `r` may be `a`.
Status MontForm(const void* a, void* engine, void* r);

/// r = a·b·R⁻¹ mod m, for operands below m. `r` has room for k words, all of which are written, and may be an operand.
Status MontMul(const void* a, const void* b, void* engine, void* r);

/// r = the residue of x^|e|, for the residue `a` of x. `r` has room for k words and may be `a`, but not `e`.
Status MontExp(const void* a, const void* e, void* engine, void* r);

/// `MontExp` on records. It uses k scratch words of `r`, and none of `a` or `e`.
void MontExpBinary(BigNum* r, const BigNum* a, const BigNum* e, MontEngine* engine);

/// r (n words) = a·b·R⁻¹ mod m, for na + nb ≤ 2n and a·b < m·R. `work` holds 2n words and lies apart from the rest;
/// `r` may be an operand.
void MontMulWords(const Word* a, int32_t na, const Word* b, int32_t nb, const Word* m, int32_t n, Word* r,
                  int32_t* length, const Word* n0, Word* work, Word reserved);

/// `MontMulWords` for operands of n words each, leading zeros included: the quick way for field arithmetic.
void MontMulPadded(const Word* a, const Word* b, const Word* m, int32_t n, Word* r, Word n0, Word* work);

/// r (n words) = t·R⁻¹ mod m, for `t` of 2n words below m·R. Overwrites `t`, from which `r` lies apart.
void MontReduceWords(Word* r, Word* t, const Word* m, int32_t n, Word n0);

/// The work space of a search for primes. The library only lays it out.
struct PrimeGenState {
    static constexpr uint32_t kId = 0x5052494D;

    uint32_t id;
    BigNum* first;
    BigNum* second;
    MontEngine* engine;
};

/// What `PrimeGenGetSize` reports.
constexpr int32_t PrimeGenSize(int32_t bits)
{
    return kSizeWithSlack<PrimeGenState> + 2 * BnSize(WordsForBits(bits)) + MontSize(WordsForBits(bits));
}
static_assert(!kTargetLayout || PrimeGenSize(256) == 2 * 112 + 16 + MontSize(8) + 3);

Status PrimeGenGetSize(int32_t bits, int32_t* size);
Status PrimeGenInit(int32_t bits, void* buffer);

} // namespace kiv::crypto
