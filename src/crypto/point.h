// The points of a curve, and the operations on them. None is constant-time.
//
// Coordinates go in and out as plain affine pairs, in numbers with room for the prime's words. The point at infinity
// is the pair (0, 0). Where b is zero, and (0, 0) thus lies on the curve, it is (0, 1), or on input any (0, y ≠ 0).
// A point must be set before it is read, and belongs to the curve that set it.
#pragma once

#include "crypto/curve.h"

namespace kiv::crypto {

/// Jacobian coordinates (x/z², y/z³) in the representation of the curve's methods; at infinity when z is zero.
struct EcpPoint {
    /// The bytes "PCEP".
    static constexpr uint32_t kId = 0x50454350;
    static constexpr int32_t kNeverSet = -1;

    uint32_t id;
    BigNum* x;
    BigNum* y;
    BigNum* z;
    /// 1 when z is known to be one, else 0.
    int32_t affine;
};

/// What `EcpPointGetSize` reports.
constexpr int32_t EcpPointSize(int32_t bits)
{
    return kSizeWithSlack<EcpPoint> + 3 * BnSize(WordsForBits(bits));
}
static_assert(!kTargetLayout || EcpPointSize(256) == 3 * BnSize(8) + 23);

/// A point for the curves of a state of up to `bits` bits.
Status EcpPointGetSize(int32_t bits, int32_t* size);
Status EcpPointInit(int32_t bits, void* buffer);

/// Takes the magnitudes of two numbers no longer than the prime's words. A point from outside is fit for use only
/// once `EcpCheckPoint` has passed it: the generic methods reduce a coordinate of p or more, and the others keep it
/// and fail the check.
Status EcpSetPoint(const void* x, const void* y, void* point, void* state);
Status EcpSetPointAtInfinity(void* point, const void* state);

/// Either output may be null.
Status EcpGetPoint(void* x, void* y, const void* point, void* state);

/// `Valid`, `AtInfinity` or `NotOnCurve`. The point's order is not checked.
Status EcpCheckPoint(const void* point, CheckResult* result, void* state);

/// `PointsEqual` or `PointsDiffer`.
Status EcpComparePoint(const void* p, const void* q, CheckResult* result, void* state);

/// r = -p, p + q and k·p; `r` may be an operand. The scalar has either sign, and at most ⌈(bits + 33)/32⌉ words.
Status EcpNegatePoint(const void* p, void* r, void* state);
Status EcpAddPoint(const void* p, const void* q, void* r, void* state);
Status EcpMulPointScalar(const void* p, const void* k, void* r, void* state);

// What the methods, the context and the signatures share.

inline bool EcpPointIsInfinity(const EcpPoint* point)
{
    return BnIsZero(point->z);
}

/// Makes it the point at infinity.
void EcpPointZeroZ(EcpPoint* point);

void EcpPointCopy(const EcpPoint* source, EcpPoint* destination);

/// The point at infinity, on three temporaries.
EcpPoint EcpTakePoint(BnList** pool);

/// r = p in affine form, unless it is the point at infinity. `r` may be `p`.
void EcpMakeAffine(const EcpPoint* p, EcpPoint* r, EcpState* curve, BnList* pool);

/// Erases the private key, and makes the public one the point at infinity.
void EcpClearKeyPair(const EcpKeyPair& pair);

} // namespace kiv::crypto
