// GF(q³) as GF(q)[x]/f(x); the same code serves any degree from 1 up. The aliases are told where they lead.
#pragma once

#include "epid/arithmetic.h"
#include "epid/elements.h"
#include "epid/extension.h"

namespace kiv::epid {

inline constexpr auto& Fq3GetSize = Extension<FiniteField>::GetSize;
inline constexpr auto& Fq3Init = Extension<FiniteField>::Init;
inline constexpr auto& Fq3Get = Extension<FiniteField>::Get;
inline constexpr auto& Fq3IsValidModulus = Extension<FiniteField>::IsValidModulus;
inline constexpr auto& Fq3PoolGet = PoolGet<FiniteField>;
inline constexpr auto& Fq3PoolRelease = PoolRelease<FiniteField>;

// On element records.

inline constexpr auto& Fq3ElemGetSize = Elements<FiniteField>::GetSize;
inline constexpr auto& Fq3ElemInit = Extension<FiniteField>::ElemInit;
inline constexpr auto& Fq3SetElem = Extension<FiniteField>::SetElem;
inline constexpr auto& Fq3SetElemZero = Elements<FiniteField>::SetZero;
inline constexpr auto& Fq3SetElemPowX = Extension<FiniteField>::SetElemPowX;
inline constexpr auto& Fq3SetElemRandom = Elements<FiniteField>::SetRandom;
inline constexpr auto& Fq3CpyElem = Elements<FiniteField>::Copy;
inline constexpr auto& Fq3CmpElem = Elements<FiniteField>::Compare;
inline constexpr auto& Fq3GetElem = Elements<FiniteField>::Get;
inline constexpr auto& Fq3Add = Elements<FiniteField>::Add;
inline constexpr auto& Fq3Sub = Elements<FiniteField>::Sub;
inline constexpr auto& Fq3Neg = Elements<FiniteField>::Neg;
inline constexpr auto& Fq3Mul = Elements<FiniteField>::Mul;
inline constexpr auto& Fq3MulFq = Extension<FiniteField>::MulByGround;
inline constexpr auto& Fq3Exp = Extension<FiniteField>::Exp;

Status Fq3AddFq(const PFXElement* a, const PFElement* g, PFXElement* r, FiniteField* field);
Status Fq3SubFq(const PFXElement* a, const PFElement* g, PFXElement* r, FiniteField* field);

/// `kErrNotInvertible`, with `r` untouched, for zero and for a value that shares a factor with a reducible modulus.
Status Fq3Inv(const PFXElement* a, PFXElement* r, FiniteField* field);

/// Divides as polynomials: a = quotient·b + remainder. The two results must differ. `kErrDivisionByZero` when b is
/// zero.
Status Fq3DivRem(const PFXElement* a, const PFXElement* b, PFXElement* quotient, PFXElement* remainder,
                 FiniteField* field);

// On bare word arrays; `Fq3MulCore` and `Fq3InvCore` are declared in arithmetic.h.

inline constexpr auto& Fq3CopyData = Arithmetic<FiniteField>::Copy;
inline constexpr auto& Fq3CmpData = Arithmetic<FiniteField>::Compare;
inline constexpr auto& Fq3IsEqual = Arithmetic<FiniteField>::IsEqual;
inline constexpr auto& Fq3SetZeroCore = Arithmetic<FiniteField>::SetZero;
inline constexpr auto& Fq3RandomCore = Arithmetic<FiniteField>::Random;
inline constexpr auto& Fq3Encode = Arithmetic<FiniteField>::Encode;
inline constexpr auto& Fq3Decode = Arithmetic<FiniteField>::Decode;
inline constexpr auto& Fq3AddCore = Arithmetic<FiniteField>::Add;
inline constexpr auto& Fq3SubCore = Arithmetic<FiniteField>::Sub;
inline constexpr auto& Fq3NegCore = Arithmetic<FiniteField>::Neg;
inline constexpr auto& Fq3Halve = Arithmetic<FiniteField>::Halve;
inline constexpr auto& Fq3AddFqCore = Arithmetic<FiniteField>::AddPrime;
inline constexpr auto& Fq3SubFqCore = Arithmetic<FiniteField>::SubPrime;
inline constexpr auto& Fq3MulFqCore = Arithmetic<FiniteField>::MulPrime;
inline constexpr auto& Fq3ExpCore = Extension<FiniteField>::ExpCore;
inline constexpr auto& Fq3SetFromBnu = Extension<FiniteField>::SetFromBnu;

/// Sets one coefficient to a value of one word.
void Fq3SetWord(Word value, Word* coefficient, const FiniteField* field);

/// The index of the highest coefficient that is not zero; −1 for zero.
int Fq3Degree(const Word* a, const FiniteField* field);

/// Divides by an encoded `b`, which must be neither result; both take the form of `a`. False when b is zero.
bool Fq3DivRemCore(const Word* a, const Word* b, Word* quotient, Word* remainder, FiniteField* field);

/// Divides the modulus by an encoded `a` of degree 1 or more, which must be neither result.
void Fq3DivModulus(const Word* a, Word* quotient, Word* remainder, FiniteField* field);

} // namespace kiv::epid
