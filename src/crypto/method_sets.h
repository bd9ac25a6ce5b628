// The seven sets of point methods, for a caller that knows which set its curve has and so needs no dispatch.
//
// Each set is a constant table; beside it are the names of its operations, in the order of `EcpMethods`, which has
// their contracts. `EcpP256DblPoint(p, r, curve, pool)` is `EcpP256GetMethods()->DblPoint(p, r, curve, pool)`.
#pragma once

#include "crypto/curve.h"

namespace kiv::crypto {

// Gives direct access to the point operations of each prime, as whole tables and as single names
// bound to the members of those tables. A call through a name skips the lookup in the curve state,
// so the caller must choose the set that the curve was set up with. Points are not interchangeable
// between the generic set and the others, because the generic one keeps coordinates as Montgomery
// residues and the others keep them plain.
extern const EcpMethods kEcpGenMethods;
// The names bind by position, not by spelling, so a change in the order of the members of
// `EcpMethods` must be made in all seven lists. A member added or removed stops them from
// compiling.
[[maybe_unused]] static const auto& [EcpGenSetPointProjective, EcpGenSetPointAffine, EcpGenGetPointProjective,
                                     EcpGenGetPointAffine, EcpGenIsOnCurve, EcpGenComparePoint, EcpGenNegPoint,
                                     EcpGenDblPoint, EcpGenAddPoint, EcpGenMulPoint, EcpGenProdPoint] = kEcpGenMethods;

extern const EcpMethods kEcpP128Methods;
// Each source that includes this gets its own static reference, but all of them refer to the one
// table. The attribute keeps unused names from raising warnings.
[[maybe_unused]] static const auto& [EcpP128SetPointProjective, EcpP128SetPointAffine, EcpP128GetPointProjective,
                                     EcpP128GetPointAffine, EcpP128IsOnCurve, EcpP128ComparePoint, EcpP128NegPoint,
                                     EcpP128DblPoint, EcpP128AddPoint, EcpP128MulPoint, EcpP128ProdPoint] =
    kEcpP128Methods;

extern const EcpMethods kEcpP192Methods;
[[maybe_unused]] static const auto& [EcpP192SetPointProjective, EcpP192SetPointAffine, EcpP192GetPointProjective,
                                     EcpP192GetPointAffine, EcpP192IsOnCurve, EcpP192ComparePoint, EcpP192NegPoint,
                                     EcpP192DblPoint, EcpP192AddPoint, EcpP192MulPoint, EcpP192ProdPoint] =
    kEcpP192Methods;

extern const EcpMethods kEcpP224Methods;
[[maybe_unused]] static const auto& [EcpP224SetPointProjective, EcpP224SetPointAffine, EcpP224GetPointProjective,
                                     EcpP224GetPointAffine, EcpP224IsOnCurve, EcpP224ComparePoint, EcpP224NegPoint,
                                     EcpP224DblPoint, EcpP224AddPoint, EcpP224MulPoint, EcpP224ProdPoint] =
    kEcpP224Methods;

extern const EcpMethods kEcpP256Methods;
[[maybe_unused]] static const auto& [EcpP256SetPointProjective, EcpP256SetPointAffine, EcpP256GetPointProjective,
                                     EcpP256GetPointAffine, EcpP256IsOnCurve, EcpP256ComparePoint, EcpP256NegPoint,
                                     EcpP256DblPoint, EcpP256AddPoint, EcpP256MulPoint, EcpP256ProdPoint] =
    kEcpP256Methods;

extern const EcpMethods kEcpP384Methods;
[[maybe_unused]] static const auto& [EcpP384SetPointProjective, EcpP384SetPointAffine, EcpP384GetPointProjective,
                                     EcpP384GetPointAffine, EcpP384IsOnCurve, EcpP384ComparePoint, EcpP384NegPoint,
                                     EcpP384DblPoint, EcpP384AddPoint, EcpP384MulPoint, EcpP384ProdPoint] =
    kEcpP384Methods;

// The prime is 2^521 - 1, whose 521 bits take 17 words, with 9 bits in the top one.
extern const EcpMethods kEcpP521Methods;
[[maybe_unused]] static const auto& [EcpP521SetPointProjective, EcpP521SetPointAffine, EcpP521GetPointProjective,
                                     EcpP521GetPointAffine, EcpP521IsOnCurve, EcpP521ComparePoint, EcpP521NegPoint,
                                     EcpP521DblPoint, EcpP521AddPoint, EcpP521MulPoint, EcpP521ProdPoint] =
    kEcpP521Methods;

} // namespace kiv::crypto
