// The Jacobian point formulas (IEEE Std 1363-2000, Annex A), once for every representation of the field.
#pragma once

#include "crypto/gcd.h"
#include "crypto/point.h"
#include "crypto/word_arithmetic.h"

#include <algorithm>

namespace kiv::crypto {

/// A `Field` is made from an `EcpState*`. It computes on elements, which are numbers with zero words from their
/// length up to the prime's, with `Add`, `Sub`, `Mul`, `Sqr` and `Halve`, whose result comes last and may be an
/// operand. `Encode` and `Decode` convert from and to plain numbers; `Mul` of a plain residue and an element is plain.
/// `A` and `B` are the curve's coefficients as elements.
template <class Field>
class PointFormulas {
public:
    static void SetPointProjective(const BigNum* x, const BigNum* y, const BigNum* z, EcpPoint* p, EcpState* curve)
    {
        const Field f(curve);
        p->affine = BnCmpSigned(z, BnOne()) == 0;
        f.Encode(x, p->x);
        f.Encode(y, p->y);
        f.Encode(z, p->z);
    }

    static void SetPointAffine(const BigNum* x, const BigNum* y, EcpPoint* p, EcpState* curve)
    {
        SetPointProjective(x, y, BnOne(), p, curve);
    }

    static void GetPointProjective(BigNum* x, BigNum* y, BigNum* z, const EcpPoint* p, EcpState* curve)
    {
        const Field f(curve);
        f.Decode(p->x, x);
        f.Decode(p->y, y);
        f.Decode(p->z, z);
    }

    static void GetPointAffine(BigNum* x, BigNum* y, const EcpPoint* p, EcpState* curve, BnList* pool)
    {
        const Field f(curve);
        if (p->affine) {
            if (x)
                f.Decode(p->x, x);
            if (y)
                f.Decode(p->y, y);
            return;
        }
        // `power` is a plain power of 1/z, so its products with the coordinates come out plain.
        BigNum* power = BnSetZero(BnListGet(&pool));
        BigNum* inverse = BnListGet(&pool);
        f.Decode(p->z, inverse);
        BnModInv(inverse, curve->field_engine->modulus, power);
        BnPad(power, power->room);
        f.Encode(power, inverse);
        f.Mul(inverse, power, power);
        if (x)
            f.Mul(power, p->x, x);
        if (y) {
            f.Mul(inverse, power, power);
            f.Mul(power, p->y, y);
        }
    }

    /// y² = x³ + a·x·z⁴ + b·z⁶
    static int32_t IsOnCurve(const EcpPoint* p, EcpState* curve, BnList* pool)
    {
        if (EcpPointIsInfinity(p))
            return 1;
        // A field of plain residues takes coordinates as they come, and its arithmetic goes wrong from p on.
        if (BnCmpSigned(p->x, curve->p) >= 0 || BnCmpSigned(p->y, curve->p) >= 0)
            return 0;
        const Field f(curve);
        BigNum* right = BnListGet(&pool);
        BigNum* t = BnListGet(&pool);
        const BigNum* xz4 = p->x;
        const BigNum* bz6 = f.B();
        if (!p->affine) {
            BigNum* z2 = BnListGet(&pool);
            BigNum* z4 = BnListGet(&pool);
            f.Sqr(p->z, z2);
            f.Sqr(z2, z4);
            f.Mul(z4, z2, z2);
            f.Mul(z2, f.B(), z2);
            f.Mul(z4, p->x, z4);
            xz4 = z4;
            bz6 = z2;
        }
        f.Sqr(p->x, right);
        f.Mul(right, p->x, right);
        if (curve->a_is_minus_three) {
            Triple(f, xz4, t);
            f.Sub(right, t, right);
        } else {
            f.Mul(xz4, f.A(), t);
            f.Add(right, t, right);
        }
        f.Add(right, bz6, right);
        f.Sqr(p->y, t);
        return BnCmpSigned(right, t) == 0;
    }

    static int32_t ComparePoint(const EcpPoint* p, const EcpPoint* q, EcpState* curve, BnList* pool)
    {
        if (EcpPointIsInfinity(p) || EcpPointIsInfinity(q))
            return EcpPointIsInfinity(p) != EcpPointIsInfinity(q);
        const Field f(curve);
        const Scaled first = ScaleBy(f, p, q, &pool);
        const Scaled second = ScaleBy(f, q, p, &pool);
        return BnCmpSigned(first.x, second.x) != 0 || BnCmpSigned(first.y, second.y) != 0;
    }

    static void NegPoint(const EcpPoint* p, EcpPoint* r, EcpState* curve)
    {
        if (EcpPointIsInfinity(p)) {
            EcpPointZeroZ(r);
            return;
        }
        EcpPointCopy(p, r);
        // p - y is no residue when y is zero.
        if (!BnIsZero(r->y))
            Field(curve).Sub(curve->p, r->y, r->y);
    }

    /// Each coordinate of `p` is read for the last time before that of `r` is written.
    static void DblPoint(const EcpPoint* p, EcpPoint* r, EcpState* curve, BnList* pool)
    {
        if (EcpPointIsInfinity(p)) {
            EcpPointZeroZ(r);
            return;
        }
        const Field f(curve);
        BigNum* m = BnListGet(&pool);
        BigNum* s = BnListGet(&pool);
        BigNum* t = BnListGet(&pool);
        TangentSlope(f, p, curve, m, s, t);

        f.Add(p->y, p->y, t);
        if (p->affine)
            BnCopy(t, r->z);
        else
            f.Mul(t, p->z, r->z);

        // s = 4xy², x' = m² - 2s
        f.Sqr(t, t);
        f.Mul(t, p->x, s);
        f.Sqr(m, r->x);
        f.Sub(r->x, s, r->x);
        f.Sub(r->x, s, r->x);

        // y' = (s - x')·m - 8y⁴
        f.Sqr(t, t);
        f.Halve(t, t);
        f.Sub(s, r->x, s);
        f.Mul(s, m, s);
        f.Sub(s, t, r->y);
        r->affine = 0;
    }

    static void AddPoint(const EcpPoint* p, const EcpPoint* q, EcpPoint* r, EcpState* curve, BnList* pool)
    {
        if (p == q)
            DblPoint(p, r, curve, pool);
        else if (EcpPointIsInfinity(p))
            EcpPointCopy(q, r);
        else if (EcpPointIsInfinity(q))
            EcpPointCopy(p, r);
        else
            AddFinite(p, q, r, curve, pool);
    }

    /// The signed-binary method: where the bits of 3k and k differ, their difference is a digit of 2k.
    static void MulPoint(const EcpPoint* p, const BigNum* k, EcpPoint* r, EcpState* curve, BnList* pool)
    {
        if (BnIsZero(k) || EcpPointIsInfinity(p)) {
            EcpPointZeroZ(r);
            return;
        }
        BigNum* holder = BnListGet(&pool);
        Word* triple = holder->value;
        const int32_t length = k->length + 1;
        BnuMulWordCore(k->value, triple, k->length, 3, &triple[k->length]);

        // In affine form, so that every addition in the loop saves the products by z.
        EcpPoint plus = WithSignOf(k, p, curve, &pool);
        EcpPoint minus = EcpTakePoint(&pool);
        EcpMakeAffine(&plus, &plus, curve, pool);
        NegPoint(&plus, &minus, curve);

        EcpPointCopy(&plus, r);
        for (int32_t i = BnuHighestSetBit(triple, length) - 1; i > 0; --i) {
            DblPoint(r, r, curve, pool);
            const Word bit = BnuBit(triple, length, i);
            if (bit != BnuBit(k->value, k->length, i))
                AddPoint(r, bit ? &plus : &minus, r, curve, pool);
        }
        BnWipe(holder);
    }

    /// Shamir's method: one run of doublings serves both scalars.
    static void ProdPoint(const EcpPoint* p, const BigNum* k1, const EcpPoint* q, const BigNum* k2, EcpPoint* r,
                          EcpState* curve, BnList* pool)
    {
        if (BnIsZero(k1)) {
            MulPoint(q, k2, r, curve, pool);
            return;
        }
        if (BnIsZero(k2)) {
            MulPoint(p, k1, r, curve, pool);
            return;
        }
        EcpPoint addends[] = {WithSignOf(k1, p, curve, &pool), WithSignOf(k2, q, curve, &pool), EcpTakePoint(&pool)};
        auto& [first, second, both] = addends;
        AddPoint(&first, &second, &both, curve, pool);
        EcpMakeAffine(&both, &both, curve, pool);

        EcpPointZeroZ(r);
        for (int32_t i = std::max(k1->length, k2->length) * kWordBits - 1; i >= 0; --i) {
            DblPoint(r, r, curve, pool);
            const Word bits = BnuBit(k1->value, k1->length, i) + 2 * BnuBit(k2->value, k2->length, i);
            if (bits != 0)
                AddPoint(r, &addends[bits - 1], r, curve, pool);
        }
    }

    static constexpr EcpMethods kMethods = {SetPointProjective, SetPointAffine, GetPointProjective, GetPointAffine,
                                            IsOnCurve,          ComparePoint,   NegPoint,           DblPoint,
                                            AddPoint,           MulPoint,       ProdPoint};

private:
    /// A point's x and y, brought to a denominator that it shares with another point.
    struct Scaled {
        const BigNum* x;
        const BigNum* y;
    };

    /// `r` is not `a`.
    static void Triple(const Field& f, const BigNum* a, BigNum* r)
    {
        f.Add(a, a, r);
        f.Add(r, a, r);
    }

    /// (x·z², y·z³), with x and y of `p` and z of `other`.
    static Scaled ScaleBy(const Field& f, const EcpPoint* p, const EcpPoint* other, BnList** pool)
    {
        if (other->affine)
            return {p->x, p->y};
        BigNum* x = BnListGet(pool);
        BigNum* y = BnListGet(pool);
        f.Sqr(other->z, y);
        f.Mul(p->x, y, x);
        f.Mul(y, other->z, y);
        f.Mul(p->y, y, y);
        return {x, y};
    }

    /// m = 3x² + a·z⁴, with two temporaries.
    static void TangentSlope(const Field& f, const EcpPoint* p, const EcpState* curve, BigNum* m, BigNum* s, BigNum* t)
    {
        if (!p->affine && curve->a_is_minus_three) {
            f.Sqr(p->z, t);
            f.Add(p->x, t, s);
            f.Sub(p->x, t, t);
            f.Mul(s, t, t);
            Triple(f, t, m);
            return;
        }
        f.Sqr(p->x, t);
        Triple(f, t, m);
        if (p->affine) {
            f.Add(m, f.A(), m);
            return;
        }
        f.Sqr(p->z, t);
        f.Sqr(t, t);
        f.Mul(t, f.A(), t);
        f.Add(m, t, m);
    }

    /// Nothing of `r` is written before the operands' x and y have been read for the last time.
    static void AddFinite(const EcpPoint* p, const EcpPoint* q, EcpPoint* r, EcpState* curve, BnList* pool)
    {
        const Field f(curve);
        const Scaled first = ScaleBy(f, p, q, &pool);
        const Scaled second = ScaleBy(f, q, p, &pool);
        BigNum* run = BnListGet(&pool);
        BigNum* rise = BnListGet(&pool);
        f.Sub(first.x, second.x, run);
        f.Sub(first.y, second.y, rise);
        if (BnIsZero(run)) {
            if (BnIsZero(rise))
                DblPoint(p, r, curve, pool);
            else
                EcpPointZeroZ(r);
            return;
        }
        BigNum* sum_x = BnListGet(&pool);
        BigNum* sum_y = BnListGet(&pool);
        BigNum* t = BnListGet(&pool);
        f.Add(first.x, second.x, sum_x);
        f.Add(first.y, second.y, sum_y);

        // z' = z1·z2·run
        BnCopy(run, t);
        if (!p->affine)
            f.Mul(t, p->z, t);
        if (!q->affine)
            f.Mul(t, q->z, t);
        BnCopy(t, r->z);

        // x' = rise² - sum_x·run²
        f.Sqr(run, t);
        f.Mul(sum_x, t, sum_x);
        f.Sqr(rise, r->x);
        f.Sub(r->x, sum_x, r->x);

        // 2y' = (sum_x·run² - 2x')·rise - sum_y·run³
        f.Sub(sum_x, r->x, sum_x);
        f.Sub(sum_x, r->x, sum_x);
        f.Mul(sum_x, rise, sum_x);
        f.Mul(t, run, t);
        f.Mul(t, sum_y, t);
        f.Sub(sum_x, t, t);
        f.Halve(t, r->y);
        r->affine = 0;
    }

    /// A copy of `p` on temporaries, negated when `k` is negative.
    static EcpPoint WithSignOf(const BigNum* k, const EcpPoint* p, EcpState* curve, BnList** pool)
    {
        EcpPoint copy = EcpTakePoint(pool);
        if (k->sign == Sign::Positive)
            EcpPointCopy(p, &copy);
        else
            NegPoint(p, &copy, curve);
        return copy;
    }
};

} // namespace kiv::crypto
