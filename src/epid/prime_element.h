// Element records of the prime field. Every operation but `FqSqrt` answers `kOk`; the aliases are told in elements.h.
#pragma once

#include "epid/elements.h"
#include "epid/prime_field.h"

namespace kiv::epid {

inline constexpr auto& FqElemGetSize = Elements<PrimeField>::GetSize;

/// Lays out an element as `FqSetElem` would set it; without words it is zero.
Status FqElemInit(PFElement* element, const Word* words, int length, PrimeField* field);

/// The remainder of a number of any length.
Status FqSetElem(const Word* words, int length, PFElement* element, PrimeField* field);
/// 2^power, for a power that is not negative.
Status FqSetElemPow2(int power, PFElement* element, PrimeField* field);

inline constexpr auto& FqSetElemZero = Elements<PrimeField>::SetZero;
inline constexpr auto& FqSetElemRandom = Elements<PrimeField>::SetRandom;
inline constexpr auto& FqCpyElem = Elements<PrimeField>::Copy;
inline constexpr auto& FqGetElem = Elements<PrimeField>::Get;
inline constexpr auto& FqCmpElem = Elements<PrimeField>::Compare;
inline constexpr auto& FqAdd = Elements<PrimeField>::Add;
inline constexpr auto& FqSub = Elements<PrimeField>::Sub;
inline constexpr auto& FqNeg = Elements<PrimeField>::Neg;
inline constexpr auto& FqMul = Elements<PrimeField>::Mul;
inline constexpr auto& FqInv = Elements<PrimeField>::Inv;

/// a·R and a·R⁻¹.
Status FqEncode(const PFElement* a, PFElement* r, PrimeField* field);
Status FqDecode(const PFElement* a, PFElement* r, PrimeField* field);

Status FqExp(const PFElement* a, const PFElement* exponent, PFElement* r, PrimeField* field);

/// What `FqSqrt` answers for a non-residue.
inline constexpr Status kNonResidue = 3;

Status FqSqrt(const PFElement* a, PFElement* r, PrimeField* field);

} // namespace kiv::epid
