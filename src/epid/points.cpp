// The group law in Jacobian coordinates, once for GF(q) and GF(q³).
#include "epid/points.h"

#include "epid/arithmetic.h"

namespace kiv::epid {
namespace {

/// X·Z² and Y·Z³ with the Z of `other`: two points scaled so by each other share a denominator.
template <class Field>
void ScaleBy(const Point<Field>* point, const Point<Field>* other, Word* x, Word* y, const Calculator<Field>& f)
{
    // An affine point has Z = 1, so copying gives the same result and spares a squaring and three
    // multiplications.
    if (other->IsAffine()) {
        f.Copy(point->X(), x);
        f.Copy(point->Y(), y);
        return;
    }
    // y holds Z² first and Z³ afterwards, so x must be formed in between.
    f.Square(other->Z(), y);
    f.Mul(point->X(), y, x);
    f.Mul(y, other->Z(), y);
    f.Mul(y, point->Y(), y);
}

/// value ·= Z.
template <class Field>
void MulByZ(const Point<Field>* point, Word* value, const Calculator<Field>& f)
{
    if (!point->IsAffine())
        f.Mul(value, point->Z(), value);
}

} // namespace

// The point keeps the pointer to its coordinates and does not copy them, so that storage must last
// as long as the point. The flags have to describe what it holds.
template <class Field>
void Points<Field>::Setup(Pt* point, Word* coordinates, uint32_t flags, const Ec* curve)
{
    *point = {Ec::kPointId, flags, curve->field->element_length, coordinates};
}

template <class Field>
void Points<Field>::Copy(const Pt* source, Pt* destination, const Ec* curve)
{
    // The flags describe these very coordinates, so the two travel together.
    BnuCopy(source->coordinates, destination->coordinates, curve->point_length);
    destination->flags = source->flags;
}

template <class Field>
void Points<Field>::ZeroZ(Pt* point, const Ec* curve)
{
    // X and Y keep their old content, which means nothing once Z is zero. Clearing the flags keeps
    // IsFinite in step with Z.
    Arithmetic<Field>::SetZero(point->Z(), curve->field);
    point->flags = 0;
}

template <class Field>
bool Points<Field>::IsInfinity(const Pt* point, const Ec* curve)
{
    // This looks at Z, while most of the group law goes by the flags, so every change of a point
    // must keep the two in agreement.
    return Arithmetic<Field>::IsZero(point->Z(), curve->field);
}

template <class Field>
void Points<Field>::SetAffine(const Word* x, const Word* y, Pt* point, Ec* curve)
{
    Arithmetic<Field>::Encode(x, point->X(), curve->field);
    Arithmetic<Field>::Encode(y, point->Y(), curve->field);
    Arithmetic<Field>::SetOne(point->Z(), curve->field);
    point->flags = kPointAffine | kPointFinite;
}

template <class Field>
bool Points<Field>::GetAffine(const Pt* point, Word* x, Word* y, Ec* curve)
{
    // At infinity x and y are left untouched.
    if (!point->IsFinite())
        return false;
    ScratchPoint affine(curve);
    Normalize(point, &affine, curve);
    if (x)
        Arithmetic<Field>::Decode(affine.X(), x, curve->field);
    if (y)
        Arithmetic<Field>::Decode(affine.Y(), y, curve->field);
    return true;
}

// The point must be finite: a Z of zero has no inverse, and the flags set at the end would call
// the result finite. The affine x is X/Z² and y is Y/Z³.
template <class Field>
void Points<Field>::Normalize(const Pt* point, Pt* r, Ec* curve)
{
    Copy(point, r, curve);
    if (r->IsAffine())
        return;
    const Calculator f(curve->field);
    const Scratch power(curve->field, 1);
    f.Inv(r->Z(), r->Z());
    f.Square(r->Z(), power[0]);
    f.Mul(r->X(), power[0], r->X());
    // r's Z still holds the inverse here, which turns Z⁻² into Z⁻³. It may be set to one only
    // after this.
    f.Mul(power[0], r->Z(), power[0]);
    f.Mul(r->Y(), power[0], r->Y());
    Arithmetic<Field>::SetOne(r->Z(), curve->field);
    r->flags = kPointAffine | kPointFinite;
}

template <class Field>
bool Points<Field>::Compare(const Pt* p, const Pt* q, Ec* curve)
{
    if (!p->IsFinite() || !q->IsFinite())
        return p->IsFinite() == q->IsFinite();
    // Identical coordinates settle it cheaply, but different ones prove nothing: (X, Y, 1) and
    // (4X, 8Y, 2) are the same point.
    if (BnuCmp(p->coordinates, q->coordinates, curve->point_length) == 0)
        return true;

    const Calculator f(curve->field);
    const ScratchValues scaled(curve, 4);
    // Scaling each point by the other's Z compares the affine coordinates without an inversion.
    ScaleBy(p, q, scaled[0], scaled[1], f);
    ScaleBy(q, p, scaled[2], scaled[3], f);
    return f.IsEqual(scaled[0], scaled[2]) && f.IsEqual(scaled[1], scaled[3]);
}

template <class Field>
bool Points<Field>::IsOnCurve(const Pt* point, Ec* curve)
{
    if (!point->IsFinite())
        return true;
    const Calculator f(curve->field);
    const ScratchValues scratch(curve, 3);
    Word* const a = scratch[0];
    Word* const b = scratch[1];
    Word* const t = scratch[2];

    f.Copy(curve->a, a);
    f.Copy(curve->b, b);
    if (!point->IsAffine()) {
        f.Square(point->Z(), t);
        // b is multiplied by Z² here and by Z⁴ below, which makes Z⁶. t has to be squared between
        // the two.
        f.Mul(t, b, b);
        f.Square(t, t);
        f.Mul(t, a, a);
        f.Mul(t, b, b);
    }
    // Y² = (X² + a·Z⁴)·X + b·Z⁶
    f.Square(point->X(), t);
    f.Add(t, a, t);
    f.Mul(t, point->X(), t);
    f.Add(t, b, b);
    f.Square(point->Y(), t);
    return f.IsEqual(t, b);
}

template <class Field>
void Points<Field>::Neg(const Pt* p, Pt* r, Ec* curve)
{
    Copy(p, r, curve);
    if (r->IsFinite())
        Arithmetic<Field>::Neg(r->Y(), r->Y(), curve->field);
}

template <class Field>
void Points<Field>::Double(const Pt* p, Pt* r, Ec* curve)
{
    const Calculator f(curve->field);
    // With Y = 0 the tangent is vertical and the point has order two, so its double is infinity.
    if (!p->IsFinite() || f.IsZero(p->Y())) {
        ZeroZ(r, curve);
        return;
    }
    const ScratchValues scratch(curve, 3);
    Word* const m = scratch[0];
    Word* const s = scratch[1];
    Word* const t = scratch[2];

    // M = 3X² + a·Z⁴
    f.Square(p->X(), t);
    f.Thrice(t, m);
    if (p->IsAffine()) {
        f.Add(m, curve->a, m);
    } else {
        f.Square(p->Z(), t);
        f.Square(t, t);
        f.Mul(t, curve->a, t);
        f.Add(m, t, m);
    }

    // Z' = 2Y·Z, S = 4X·Y², t = 8Y⁴
    f.Twice(p->Y(), s);
    // s starts as 2Y, so t is 4Y². That one square gives S after multiplying by X, and 8Y⁴ as half
    // of its own square. On y² = x³ + 1, (2, 3) gives M = 12, Z' = 6, S = 72, X' = 0 and Y' = 864
    // − 648 = 216, which is the affine point (0, 1).
    f.Square(s, t);
    MulByZ(p, s, f);
    // r may be p, as in Mul: p's Z and Y have been read by now, and its X is read before r's X is
    // written.
    f.Copy(s, r->Z());
    f.Mul(t, p->X(), s);
    f.Square(t, t);
    f.Halve(t, t);

    // X' = M² − 2S, Y' = M·(S − X') − 8Y⁴
    f.Square(m, r->X());
    f.Sub(r->X(), s, r->X());
    f.Sub(r->X(), s, r->X());
    f.Sub(s, r->X(), s);
    f.Mul(m, s, s);
    f.Sub(s, t, r->Y());
    r->flags = kPointFinite;
}

template <class Field>
void Points<Field>::Add(const Pt* p, const Pt* q, Pt* r, Ec* curve)
{
    // This catches the same object passed twice. Equal points in separate objects are found
    // further down, when H turns out zero.
    if (p == q)
        return Double(p, r, curve);
    if (!p->IsFinite() || !q->IsFinite())
        return Copy(p->IsFinite() ? p : q, r, curve);

    const Calculator f(curve->field);
    const ScratchValues scratch(curve, 6);
    Word* const t = scratch[0];
    Word* const n = scratch[1];
    Word* const u = scratch[2];
    Word* const s = scratch[3];
    Word* const h = scratch[4];
    Word* const rise = scratch[5];

    // Over one denominator: H and `rise` are the differences of the coordinates, T and N their sums.
    ScaleBy(p, q, t, n, f);
    ScaleBy(q, p, u, s, f);
    f.Sub(t, u, h);
    f.Sub(n, s, rise);
    // Equal x leaves two cases. If y agrees too, the points are equal and the chord formula would
    // give 0/0, so the tangent is used; otherwise they are opposite and the sum is infinity.
    if (f.IsZero(h))
        return f.IsZero(rise) ? Double(p, r, curve) : ZeroZ(r, curve);
    f.Add(t, u, t);
    f.Add(n, s, n);

    // Z3 = H·Z1·Z2
    f.Copy(h, u);
    MulByZ(p, u, f);
    MulByZ(q, u, f);
    // Both inputs have been read in full by now, so r may be either of them.
    f.Copy(u, r->Z());

    // X3 = rise² − T·H²
    f.Square(h, u);
    // On y² = x³ + 1, (2, 3) + (0, 1) has H = 2, rise = 2, T = 2 and N = 4. Then Z3 = 2, X3 = 4 −
    // 8 = −4 and Y3 = (16·2 − 4·8)/2 = 0, which is the affine point (−1, 0).
    f.Mul(t, u, t);
    f.Square(rise, s);
    f.Sub(s, t, r->X());

    // Y3 = ((T·H² − 2X3)·rise − N·H³)/2
    f.Sub(t, r->X(), t);
    f.Sub(t, r->X(), t);
    f.Mul(t, rise, t);
    f.Mul(u, h, u);
    f.Mul(n, u, n);
    f.Sub(t, n, t);
    f.Halve(t, r->Y());
    r->flags = kPointFinite;
}

template <class Field>
void Points<Field>::Mul(const Pt* p, const Word* scalar, int length, Pt* r, Ec* curve)
{
    const int bits = Epid11BnuBitLength(scalar, length);
    if (bits == 0 || !p->IsFinite())
        return ZeroZ(r, curve);
    // One times p needs no normalising, so the inversion below is spared.
    if (bits == 1)
        return Copy(p, r, curve);

    ScratchPoint base(curve);
    ScratchPoint negated(curve);
    // With Z = 1 in both addends, every Add in the loop takes the short paths of ScaleBy and
    // MulByZ. p is not read after these two lines, so r may be p.
    Normalize(p, &base, curve);
    Neg(&base, &negated, curve);

    // The bits of 3k less those of k are the signed digits of 2k, of which no two neighbours are both set.
    const int used = WordsForBits(bits);
    // 3k can be up to two bits longer than k, so the product gets one more word for its carry.
    const auto scratch = Scratch<Field>::OfWords(curve->field, used + 1);
    Word* const triple = scratch[0];
    BnuMulWordCore(scalar, triple, used, 3, &triple[used]);
    const int triple_bits = Epid11BnuBitLength(triple, used + 1);

    Copy(&base, r, curve);
    // The top digit is always 1 and is covered by the copy of the base. Stopping at bit 1 drops
    // the lowest digit, which is always 0, and so halves 2k to k. For k = 7, 3k is 10101 and k is
    // 00111: r goes P, 2P, 4P, then 8P − P = 7P.
    for (int bit = triple_bits - 2; bit >= 1; --bit) {
        Double(r, r, curve);
        const bool in_triple = BnuTestBit(triple, bit, triple_bits);
        // Equal bits make a zero digit. A bit in 3k alone adds the base, and one in k alone adds
        // its negative.
        if (in_triple != BnuTestBit(scalar, bit, bits))
            Add(in_triple ? &base : &negated, r, r, curve);
    }
}

// The member definitions are in this source file, so other sources can link against these two
// instantiations and no further field.
template struct Points<PrimeField>;
template struct Points<FiniteField>;

} // namespace kiv::epid
