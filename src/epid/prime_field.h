// The prime field GF(q): its context, and arithmetic on bare arrays of n words below q. See fields.h for the rules.
#pragma once

#include "epid/fields.h"

namespace kiv::epid {

Status FqGetSize(int bits, int* size);

/// Lays out the field of the prime that `modulus` holds in n = ⌈bits/32⌉ words.
/// `kErrBadArgument`, and no usable field, when the modulus is even, has a top word of zero or is found to be
/// composite. That test catches mistakes; it is no proof against a modulus made to deceive it.
Status FqInit(PrimeField* field, const Word* modulus, int bits);

/// Either output may be null.
Status FqGetModulus(const PrimeField* field, const Word** modulus, int* element_length);

inline constexpr auto& FqPoolGet = PoolGet<PrimeField>;
inline constexpr auto& FqPoolRelease = PoolRelease<PrimeField>;

// For plain and encoded values alike.
void FqAddCore(const Word* a, const Word* b, Word* r, const PrimeField* field);
void FqSubCore(const Word* a, const Word* b, Word* r, const PrimeField* field);
void FqNegCore(const Word* a, Word* r, const PrimeField* field);
void FqHalve(const Word* a, Word* r, const PrimeField* field);

void FqEncodeCore(const Word* a, Word* r, PrimeField* field);
void FqDecodeCore(const Word* a, Word* r, PrimeField* field);

/// a·b·R⁻¹.
void FqMontMul(const Word* a, const Word* b, Word* r, PrimeField* field);

// For encoded values.
void FqMontExp(const Word* a, const Word* exponent, int exponent_length, Word* r, PrimeField* field);
/// a^(2^count).
void FqMontSqrN(const Word* a, int count, Word* r, PrimeField* field);
/// Zero has no inverse: it gives zero and false.
bool FqInvMont(const Word* a, Word* r, PrimeField* field);
/// False, with `r` untouched, for a non-residue.
bool FqSqrtMont(const Word* a, Word* r, PrimeField* field);

// The same for plain values.
void FqMulCore(const Word* a, const Word* b, Word* r, PrimeField* field);
void FqExpCore(const Word* a, const Word* exponent, int exponent_length, Word* r, PrimeField* field);
void FqSqrN(const Word* a, int count, Word* r, PrimeField* field);
bool FqInvCore(const Word* a, Word* r, PrimeField* field);
bool FqSqrtCore(const Word* a, Word* r, PrimeField* field);

/// The remainder of a number of any length.
void FqReduceBnu(const Word* words, int length, Word* r, PrimeField* field);

/// A value whose bias is below 2⁻⁸⁰. The result of `random` is not looked at.
void FqRandomCore(Word* r, PrimeField* field, RandomFunction random, void* parameter);

/// Whether every complete chunk of n words is below q. A shorter last chunk is so by its length.
bool FqIsValidChunks(const Word* words, int length, const PrimeField* field);

/// Spreads `length` words over `degree` + 1 coefficients; what they leave is zero.
void FqSplitBnu(const Word* words, int length, Word* coefficients, int degree, const PrimeField* field);
/// Gathers `degree` + 1 coefficients into `length` words, cut or filled with zeros.
void FqJoinBnu(const Word* coefficients, int degree, Word* words, int length, const PrimeField* field);

} // namespace kiv::epid
