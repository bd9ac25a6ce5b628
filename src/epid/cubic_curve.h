// The names of the operations on curves over GF(q³), the group G2. They are told in curves.h and points.h.
#pragma once

#include "epid/curves.h"

namespace kiv::epid {

// Each alias is a reference bound at compile time to the GF(q³) instance of a template's function,
// so a call through it is a plain call of that function. This first group works on whole records
// and answers a `Status`.
inline constexpr auto& Fq3EcGetSize = Curves<FiniteField>::GetSize;
inline constexpr auto& Fq3EcInit = Curves<FiniteField>::Init;
// Checks only the order it is given. The curve and its base point are judged when a caller asks
// for it through `Fq3EcVerify`.
inline constexpr auto& Fq3EcSet = Curves<FiniteField>::Set;
inline constexpr auto& Fq3EcGet = Curves<FiniteField>::Get;
inline constexpr auto& Fq3EcVerify = Curves<FiniteField>::Verify;
inline constexpr auto& Fq3EcPointGetSize = Curves<FiniteField>::PointGetSize;
inline constexpr auto& Fq3EcPointInit = Curves<FiniteField>::PointInit;
inline constexpr auto& Fq3EcSetPointInfinity = Curves<FiniteField>::SetPointInfinity;
inline constexpr auto& Fq3EcSetPoint = Curves<FiniteField>::SetPoint;
// The result is a multiple of the base point, so the base point has to be set first.
inline constexpr auto& Fq3EcSetPointRandom = Curves<FiniteField>::SetPointRandom;
inline constexpr auto& Fq3EcGetPoint = Curves<FiniteField>::GetPoint;
inline constexpr auto& Fq3EcCpyPoint = Curves<FiniteField>::CpyPoint;
inline constexpr auto& Fq3EcCmpPoint = Curves<FiniteField>::CmpPoint;
inline constexpr auto& Fq3EcVerifyPoint = Curves<FiniteField>::VerifyPoint;
inline constexpr auto& Fq3EcNegPoint = Curves<FiniteField>::NegPoint;
inline constexpr auto& Fq3EcAddPoint = Curves<FiniteField>::AddPoint;
inline constexpr auto& Fq3EcMulPoint = Curves<FiniteField>::MulPoint;

// From here on come the inner steps that the group above calls. Some names differ in word order
// alone: `Fq3EcNegPoint` answers a `Status`, while `Fq3EcPointNeg` is the step beneath it.
inline constexpr auto& Fq3EcPointSetup = Points<FiniteField>::Setup;
inline constexpr auto& Fq3EcPointCopy = Points<FiniteField>::Copy;
inline constexpr auto& Fq3EcPointZeroZ = Points<FiniteField>::ZeroZ;
inline constexpr auto& Fq3EcPointSetAffine = Points<FiniteField>::SetAffine;
inline constexpr auto& Fq3EcPointGetAffine = Points<FiniteField>::GetAffine;
inline constexpr auto& Fq3EcPointCompare = Points<FiniteField>::Compare;
inline constexpr auto& Fq3EcPointIsOnCurve = Points<FiniteField>::IsOnCurve;
inline constexpr auto& Fq3EcPointNeg = Points<FiniteField>::Neg;
inline constexpr auto& Fq3EcPointDouble = Points<FiniteField>::Double;
inline constexpr auto& Fq3EcPointAdd = Points<FiniteField>::Add;
inline constexpr auto& Fq3EcPointMul = Points<FiniteField>::Mul;
inline constexpr auto& Fq3EcIsInfinity = Points<FiniteField>::IsInfinity;
// These slots belong to the curve, not to its field, and each has room for a whole point of three
// coordinates.
inline constexpr auto& Fq3EcPointPoolGet = PoolGet<ECFField>;
inline constexpr auto& Fq3EcPointPoolRelease = PoolRelease<ECFField>;

} // namespace kiv::epid
