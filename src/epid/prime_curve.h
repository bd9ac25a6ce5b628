// The names of the operations on curves over GF(q), the groups G1 and G3. They are told in curves.h and points.h.
#pragma once

#include "epid/curves.h"

namespace kiv::epid {

// Binds flat names for the GF(q) case to the functions of two shared templates. Each name is a
// reference to a function, so a call through it runs the template's own code with no wrapper in
// between. `auto&` can be deduced here because each name stands for a single function; an overload
// added under the same name would no longer bind. The first group leads to `Curves`, the second to
// the bare group law in `Points` and to the curve's pool.
inline constexpr auto& FqEcGetSize = Curves<PrimeField>::GetSize;
inline constexpr auto& FqEcInit = Curves<PrimeField>::Init;
inline constexpr auto& FqEcSet = Curves<PrimeField>::Set;
inline constexpr auto& FqEcGet = Curves<PrimeField>::Get;
inline constexpr auto& FqEcVerify = Curves<PrimeField>::Verify;
inline constexpr auto& FqEcPointGetSize = Curves<PrimeField>::PointGetSize;
inline constexpr auto& FqEcPointInit = Curves<PrimeField>::PointInit;
inline constexpr auto& FqEcSetPointInfinity = Curves<PrimeField>::SetPointInfinity;
inline constexpr auto& FqEcSetPoint = Curves<PrimeField>::SetPoint;
inline constexpr auto& FqEcSetPointRandom = Curves<PrimeField>::SetPointRandom;
inline constexpr auto& FqEcGetPoint = Curves<PrimeField>::GetPoint;
inline constexpr auto& FqEcCpyPoint = Curves<PrimeField>::CpyPoint;
inline constexpr auto& FqEcCmpPoint = Curves<PrimeField>::CmpPoint;
inline constexpr auto& FqEcVerifyPoint = Curves<PrimeField>::VerifyPoint;
inline constexpr auto& FqEcNegPoint = Curves<PrimeField>::NegPoint;
inline constexpr auto& FqEcAddPoint = Curves<PrimeField>::AddPoint;
inline constexpr auto& FqEcMulPoint = Curves<PrimeField>::MulPoint;

inline constexpr auto& FqEcPointSetup = Points<PrimeField>::Setup;
inline constexpr auto& FqEcPointCopy = Points<PrimeField>::Copy;
inline constexpr auto& FqEcPointZeroZ = Points<PrimeField>::ZeroZ;
inline constexpr auto& FqEcPointSetAffine = Points<PrimeField>::SetAffine;
inline constexpr auto& FqEcPointGetAffine = Points<PrimeField>::GetAffine;
inline constexpr auto& FqEcPointCompare = Points<PrimeField>::Compare;
inline constexpr auto& FqEcPointIsOnCurve = Points<PrimeField>::IsOnCurve;
inline constexpr auto& FqEcPointNeg = Points<PrimeField>::Neg;
inline constexpr auto& FqEcPointDouble = Points<PrimeField>::Double;
inline constexpr auto& FqEcPointAdd = Points<PrimeField>::Add;
inline constexpr auto& FqEcPointMul = Points<PrimeField>::Mul;
inline constexpr auto& FqEcIsInfinity = Points<PrimeField>::IsInfinity;
// In a curve's pool a slot holds one whole point, `point_length` words. Unlike `Scratch`, this
// pair gives nothing back by itself, so loans must be released in reverse order and with the same
// counts.
inline constexpr auto& FqEcPointPoolGet = PoolGet<ECPField>;
inline constexpr auto& FqEcPointPoolRelease = PoolRelease<ECPField>;

} // namespace kiv::epid
