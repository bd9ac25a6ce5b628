// Point records, and the entries that dispatch through a curve's methods.
#include "crypto/point.h"

namespace kiv::crypto {
namespace {

// Connects callers' untyped buffers to the point operations of a curve. Each entry locates the
// records in its buffers and calls through the curve's method table, lending it the curve's pool
// of temporaries where the operation needs some. The point at infinity is settled here when points
// are set, read out or checked, since it has no affine coordinates. The curve state must be set up
// first, and its pool is shared by the calls made on it.
bool BnBothZero(const BigNum* u, const BigNum* v)
{
    return BnIsZero(u) && BnIsZero(v);
}

bool BnZeroAndNonZero(const BigNum* u, const BigNum* v)
{
    return BnIsZero(u) && !BnIsZero(v);
}

void EcpAffineSetZeroZero(BigNum* x, BigNum* y)
{
    if (x)
        BnSetZero(x);
    if (y)
        BnSetZero(y);
}

void EcpAffineSetZeroOne(BigNum* x, BigNum* y)
{
    EcpAffineSetZeroZero(x, nullptr);
    if (y)
        BnSetWord(y, 1);
}

} // namespace

Status EcpPointGetSize(int32_t bits, int32_t* size)
{
    *size = EcpPointSize(bits);
    return kOk;
}

Status EcpPointInit(int32_t bits, void* buffer)
{
    auto* point = Locate<EcpPoint>(buffer);
    const int32_t room = WordsForBits(bits);
    SubAreas areas(point);
    *point = {EcpPoint::kId, BnPlace(room, areas), BnPlace(room, areas), BnPlace(room, areas), EcpPoint::kNeverSet};
    return kOk;
}

Status EcpSetPoint(const void* x, const void* y, void* point, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const auto* u = Locate<BigNum>(x);
    const auto* v = Locate<BigNum>(y);
    // With b ≠ 0 the pair (0, 0) fails the curve equation, so it is free to stand for infinity.
    // With b = 0 it is a real point, but x = 0 then forces y = 0, so (0, 5) is free instead.
    if (BnIsZero(curve->b_encoded) ? BnZeroAndNonZero(u, v) : BnBothZero(u, v))
        return EcpSetPointAtInfinity(point, curve);
    curve->methods->SetPointProjective(u, v, BnOne(), Locate<EcpPoint>(point), curve);
    return kOk;
}

Status EcpSetPointAtInfinity(void* point, const void* /*state*/)
{
    EcpPointZeroZ(Locate<EcpPoint>(point));
    return kOk;
}

Status EcpGetPoint(void* x, void* y, const void* point, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const auto* p = Locate<EcpPoint>(point);
    BigNum* u = x ? Locate<BigNum>(x) : nullptr;
    BigNum* v = y ? Locate<BigNum>(y) : nullptr;
    // Infinity is tested first, because the affine form divides by powers of z. The pairs written
    // for it are ones that `EcpSetPoint` reads back as infinity.
    if (!EcpPointIsInfinity(p))
        curve->methods->GetPointAffine(u, v, p, curve, curve->pool);
    else if (BnIsZero(curve->b_encoded))
        EcpAffineSetZeroOne(u, v);
    else
        EcpAffineSetZeroZero(u, v);
    return kOk;
}

Status EcpCheckPoint(const void* point, CheckResult* result, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const auto* p = Locate<EcpPoint>(point);
    if (EcpPointIsInfinity(p))
        *result = CheckResult::AtInfinity;
    else
        *result = curve->methods->IsOnCurve(p, curve, curve->pool) ? CheckResult::Valid : CheckResult::NotOnCurve;
    return kOk;
}

Status EcpComparePoint(const void* p, const void* q, CheckResult* result, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const int32_t differ = curve->methods->ComparePoint(Locate<EcpPoint>(p), Locate<EcpPoint>(q), curve, curve->pool);
    *result = differ ? CheckResult::PointsDiffer : CheckResult::PointsEqual;
    return kOk;
}

Status EcpNegatePoint(const void* p, void* r, void* state)
{
    auto* curve = Locate<EcpState>(state);
    curve->methods->NegPoint(Locate<EcpPoint>(p), Locate<EcpPoint>(r), curve);
    return kOk;
}

Status EcpAddPoint(const void* p, const void* q, void* r, void* state)
{
    auto* curve = Locate<EcpState>(state);
    curve->methods->AddPoint(Locate<EcpPoint>(p), Locate<EcpPoint>(q), Locate<EcpPoint>(r), curve, curve->pool);
    return kOk;
}

Status EcpMulPointScalar(const void* p, const void* k, void* r, void* state)
{
    auto* curve = Locate<EcpState>(state);
    curve->methods->MulPoint(Locate<EcpPoint>(p), Locate<BigNum>(k), Locate<EcpPoint>(r), curve, curve->pool);
    return kOk;
}

void EcpPointZeroZ(EcpPoint* point)
{
    // A zero z alone marks infinity, so x and y keep their old words. The flag is cleared because
    // z is no longer one.
    BnSetZero(point->z);
    point->affine = 0;
}

void EcpPointCopy(const EcpPoint* source, EcpPoint* destination)
{
    // The numbers are copied and not the pointers, so both points keep their own storage.
    BnCopy(source->x, destination->x);
    BnCopy(source->y, destination->y);
    BnCopy(source->z, destination->z);
    destination->affine = source->affine;
}

EcpPoint EcpTakePoint(BnList** pool)
{
    // The record is returned by value, but its numbers still belong to the pool and are valid only
    // as long as the temporaries are.
    return {EcpPoint::kId, BnSetZero(BnListGet(pool)), BnSetZero(BnListGet(pool)), BnSetZero(BnListGet(pool)), 0};
}

void EcpMakeAffine(const EcpPoint* p, EcpPoint* r, EcpState* curve, BnList* pool)
{
    if (EcpPointIsInfinity(p)) {
        EcpPointZeroZ(r);
        return;
    }
    // The plain coordinates pass through `r` itself, and the next call puts them back into the
    // representation of the methods.
    curve->methods->GetPointAffine(r->x, r->y, p, curve, pool);
    curve->methods->SetPointAffine(r->x, r->y, r, curve);
}

// The pair is constant, but the numbers its pointers lead to are not.
void EcpClearKeyPair(const EcpKeyPair& pair)
{
    BnWipe(pair.private_key);
    EcpPointZeroZ(pair.public_key);
}

} // namespace kiv::crypto
