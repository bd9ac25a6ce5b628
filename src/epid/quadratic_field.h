// GF(q⁶) as K[y]/(y² + g1·y + g0) over K = GF(q³); an element is a0 + a1·y. The aliases are told where they lead.
#pragma once

#include "epid/arithmetic.h"
#include "epid/elements.h"
#include "epid/extension.h"

namespace kiv::epid {

Status Fq6GetSize(const FiniteField* ground, int* size);

/// `modulus` is g0 and g1 as word strings, and one more word for the leading 1.
/// `kErrNotInvertible`, and no usable field, unless `Fq6IsValidModulus`.
Status Fq6Init(QuadFieldExt* field, FiniteField* ground, const Word* modulus);

/// Whether the modulus is monic, has no value of q or more and has a constant term.
bool Fq6IsValidModulus(const Word* modulus, FiniteField* ground);

inline constexpr auto& Fq6Get = Extension<QuadFieldExt>::Get;
inline constexpr auto& Fq6PoolGet = PoolGet<QuadFieldExt>;
inline constexpr auto& Fq6PoolRelease = PoolRelease<QuadFieldExt>;

// On element records.

inline constexpr auto& Fq6ElemGetSize = Elements<QuadFieldExt>::GetSize;
inline constexpr auto& Fq6ElemInit = Extension<QuadFieldExt>::ElemInit;
inline constexpr auto& Fq6SetElem = Extension<QuadFieldExt>::SetElem;
inline constexpr auto& Fq6SetElemZero = Elements<QuadFieldExt>::SetZero;
inline constexpr auto& Fq6SetElemPowT = Extension<QuadFieldExt>::SetElemPowX;
inline constexpr auto& Fq6SetElemRandom = Elements<QuadFieldExt>::SetRandom;
inline constexpr auto& Fq6CpyElem = Elements<QuadFieldExt>::Copy;
inline constexpr auto& Fq6CmpElem = Elements<QuadFieldExt>::Compare;
inline constexpr auto& Fq6GetElem = Elements<QuadFieldExt>::Get;
inline constexpr auto& Fq6Add = Elements<QuadFieldExt>::Add;
inline constexpr auto& Fq6Sub = Elements<QuadFieldExt>::Sub;
inline constexpr auto& Fq6Neg = Elements<QuadFieldExt>::Neg;
inline constexpr auto& Fq6Mul = Elements<QuadFieldExt>::Mul;
inline constexpr auto& Fq6Inv = Elements<QuadFieldExt>::Inv;
inline constexpr auto& Fq6MulFq3 = Extension<QuadFieldExt>::MulByGround;
inline constexpr auto& Fq6Exp = Extension<QuadFieldExt>::Exp;

// On bare word arrays; `Fq6MulCore` and `Fq6InvCore` are declared in arithmetic.h.

inline constexpr auto& Fq6CopyData = Arithmetic<QuadFieldExt>::Copy;
inline constexpr auto& Fq6CmpData = Arithmetic<QuadFieldExt>::Compare;
inline constexpr auto& Fq6RandomCore = Arithmetic<QuadFieldExt>::Random;
inline constexpr auto& Fq6Encode = Arithmetic<QuadFieldExt>::Encode;
inline constexpr auto& Fq6Decode = Arithmetic<QuadFieldExt>::Decode;
inline constexpr auto& Fq6AddCore = Arithmetic<QuadFieldExt>::Add;
inline constexpr auto& Fq6SubCore = Arithmetic<QuadFieldExt>::Sub;
inline constexpr auto& Fq6NegCore = Arithmetic<QuadFieldExt>::Neg;
inline constexpr auto& Fq6MulFq3Core = Arithmetic<QuadFieldExt>::MulPrime;
inline constexpr auto& Fq6ExpCore = Extension<QuadFieldExt>::ExpCore;
inline constexpr auto& Fq6SetFromBnu = Extension<QuadFieldExt>::SetFromBnu;

} // namespace kiv::epid
