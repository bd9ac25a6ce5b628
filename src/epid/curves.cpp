// The operations on curve contexts and point records, once for GF(q) and GF(q³).
#include "epid/curves.h"

#include "epid/arithmetic.h"

#include <algorithm>

namespace kiv::epid {
namespace {

// A point is stored as X, Y and Z in a row, each one element long.
constexpr int kCoordinates = 3;

/// The bits that a curve keeps for its order: a curve can have more points than its field has elements.
int OrderRoomBits(const PrimeField* field)
{
    // The count of points can pass q slightly, but stays below 2q for the large q in use. A
    // modulus of 256 bits thus gets 257 bits, which takes one word more than the modulus.
    return Epid11BnuBitLength(field->modulus, field->modulus_length) + 1;
}

int OrderRoomBits(const FiniteField* field)
{
    return field->element_length * kWordBits;
}

template <class Field>
Point<Field> BasePointOf(const Curve<Field>* curve)
{
    Point<Field> base{};
    // The record points at the curve's own words, so writing through it changes the curve; `Set`
    // stores the base point this way. The curve keeps no flags for it, so they are worked out
    // afresh on each call.
    Points<Field>::Setup(&base, curve->base_point, kPointAffine | kPointFinite, curve);
    if (Points<Field>::IsInfinity(&base, curve))
        base.flags = 0;
    return base;
}

template <class Field>
bool IsSingular(Curve<Field>* curve)
{
    const Calculator f(curve->field);
    const ScratchValues scratch(curve, 3);
    Word* const sum = scratch[0];
    Word* const square = scratch[1];
    Word* const term = scratch[2];

    // 4a³ + 27b² = (2a)²·a + 3·(3b)²
    f.Twice(curve->a, sum);
    f.Square(sum, sum);
    f.Mul(sum, curve->a, sum);
    f.Thrice(curve->b, square);
    f.Square(square, square);
    f.Thrice(square, term);
    f.Add(sum, term, sum);
    // Zero means that x³ + ax + b has a repeated root, so the curve has a singular point and the
    // group law breaks down there.
    return f.IsZero(sum);
}

void DrawPoint(PFECPoint* point, ECPField* curve, RandomFunction random, void* parameter)
{
    const Calculator f(curve->field);
    Word* const x = point->X();
    Word* const y = point->Y();
    do {
        // A uniform value is as uniform when it is taken for an encoded one.
        FqRandomCore(x, curve->field, random, parameter);
        // Computes x³ + ax + b as (x² + a)·x + b, all in y. About half of all x give a square; for
        // the others the loop draws again.
        f.Square(x, y);
        f.Add(y, curve->a, y);
        f.Mul(y, x, y);
        f.Add(y, curve->b, y);
    } while (!FqSqrtMont(y, y, curve->field));
    f.Copy(curve->field->mont_one, point->Z());
    point->flags = kPointAffine | kPointFinite;
    // The drawn point may lie anywhere on the curve, and multiplying by the cofactor brings it
    // into the base point's group. The result can be the point at infinity.
    Points<PrimeField>::Mul(point, &curve->cofactor, 1, point, curve);
}

void DrawPoint(PFXECPoint* point, ECFField* curve, RandomFunction random, void* parameter)
{
    PrimeField* const prime = curve->field->ground;
    const Scratch scalar(prime, 1);
    FqRandomCore(scalar[0], prime, random, parameter);
    const PFXECPoint base = BasePointOf(curve);
    // Multiplying the base point stays in its group, so neither a square root nor a cofactor is
    // needed.
    Points<FiniteField>::Mul(&base, scalar[0], prime->element_length, point, curve);
}

} // namespace

template <class Field>
Status Curves<Field>::GetSize(const Field* field, int* size)
{
    // Two elements for a and b, then three for the base point and for each pool slot. The sum has
    // to match the layout in `Init`, order included.
    const int elements = 2 + (1 + Ec::kPoolSlots) * kCoordinates;
    *size = SizeWithWords<Ec>(elements * field->element_length + WordsForBits(OrderRoomBits(field)));
    return kOk;
}

template <class Field>
Status Curves<Field>::Init(Ec* curve, const Elem* a, const Elem* b, const Elem* gx, const Elem* gy, const Word* order,
                           int order_length, uint32_t cofactor, Field* field)
{
    *curve = {};
    curve->id = Ec::kId;
    curve->field = field;
    // Set to the most the order may take before the layout, because `OrderLength()` places the
    // pool behind the order. A shorter order set later leaves the pool where it is.
    curve->order_bits = OrderRoomBits(field);
    curve->point_length = kCoordinates * field->element_length;
    curve->a = WordsAfter(curve);
    curve->b = curve->a + field->element_length;
    curve->base_point = curve->b + field->element_length;
    curve->order = curve->base_point + curve->point_length;
    curve->pool_top = curve->order + curve->OrderLength();
    // `Set` skips whatever it is not given, so those values have to be zero already.
    std::fill(curve->a, curve->pool_top + Ec::kPoolSlots * curve->point_length, Word{0});
    return Set(a, b, gx, gy, order, order_length, cofactor, curve);
}

template <class Field>
Status Curves<Field>::Set(const Elem* a, const Elem* b, const Elem* gx, const Elem* gy, const Word* order,
                          int order_length, uint32_t cofactor, Ec* curve)
{
    if (order && order_length > 0) {
        const int bits = Epid11BnuBitLength(order, order_length);
        // Tested before anything is written, so a refused call leaves the curve as it was. Words
        // are compared, not bits, since the room consists of whole words.
        if (bits == 0 || WordsForBits(bits) > WordsForBits(OrderRoomBits(curve->field)))
            return kErrBadArgument;
        // Has to come before the copy, whose length follows from it. Leading zero words are
        // dropped: an order given in six words with the top two zero is kept in four.
        curve->order_bits = bits;
        BnuCopy(order, curve->order, curve->OrderLength());
    }
    if (a)
        Arithmetic<Field>::Encode(a->value, curve->a, curve->field);
    if (b)
        Arithmetic<Field>::Encode(b->value, curve->b, curve->field);
    if (gx && gy) {
        // `base` is a local record, but its coordinates are the curve's, so `SetPoint` writes them
        // into the curve.
        Pt base = BasePointOf(curve);
        SetPoint(gx, gy, &base, curve);
    }
    if (cofactor != 0)
        curve->cofactor = cofactor;
    return kOk;
}

template <class Field>
Status Curves<Field>::Get(const Ec* curve, Field** field, int* element_length, Elem* a, Elem* b, Elem* gx, Elem* gy,
                          const Word** order, int* order_length, uint32_t* cofactor)
{
    const auto decode = [curve](const Word* value, Elem* element) {
        if (element)
            Arithmetic<Field>::Decode(value, element->value, curve->field);
    };
    const Pt base = BasePointOf(curve);
    decode(curve->a, a);
    decode(curve->b, b);
    // The base point is kept affine, so X and Y need decoding but no division by Z.
    decode(base.X(), gx);
    decode(base.Y(), gy);
    Report(field, curve->field);
    Report(element_length, curve->field->element_length);
    Report(order, curve->order);
    Report(order_length, curve->OrderLength());
    Report(cofactor, curve->cofactor);
    return kOk;
}

template <class Field>
Status Curves<Field>::Verify(Ec* curve, CheckResult* verdict)
{
    // Comes first because the test of the base point uses the group law, which a singular curve
    // does not uphold.
    if (IsSingular(curve)) {
        *verdict = CheckResult::ZeroDiscriminant;
        return kOk;
    }
    const Pt base = BasePointOf(curve);
    VerifyPoint(&base, verdict, curve);
    // The base point is on the curve, yet the order does not take it to infinity, so the fault is
    // put down to the order.
    if (*verdict == CheckResult::NotInSubgroup)
        *verdict = CheckResult::WrongOrder;
    return kOk;
}

template <class Field>
Status Curves<Field>::PointGetSize(const Ec* curve, int* size)
{
    *size = SizeWithWords<Pt>(curve->point_length);
    return kOk;
}

template <class Field>
Status Curves<Field>::PointInit(Pt* point, const Elem* x, const Elem* y, Ec* curve)
{
    // Flags of 0 mark the point at infinity, so the record is complete even if no coordinates
    // follow. The words lie right behind the record, in memory of the size that `PointGetSize`
    // reports.
    Points<Field>::Setup(point, WordsAfter(point), 0, curve);
    BnuSetWord(0, point->coordinates, curve->point_length);
    return x && y ? SetPoint(x, y, point, curve) : kOk;
}

template <class Field>
Status Curves<Field>::SetPointInfinity(Pt* point, Ec* curve)
{
    Points<Field>::ZeroZ(point, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::SetPoint(const Elem* x, const Elem* y, Pt* point, Ec* curve)
{
    Points<Field>::SetAffine(x->value, y->value, point, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::SetPointRandom(Pt* point, Ec* curve, RandomFunction random, void* parameter)
{
    DrawPoint(point, curve, random, parameter);
    return kOk;
}

template <class Field>
Status Curves<Field>::GetPoint(const Pt* point, Elem* x, Elem* y, Ec* curve)
{
    // The answer is `kOk` for the point at infinity too, so a caller who must tell it apart has to
    // test for it, for instance with `VerifyPoint`.
    Points<Field>::GetAffine(point, x ? x->value : nullptr, y ? y->value : nullptr, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::CpyPoint(const Pt* source, Pt* destination, Ec* curve)
{
    Points<Field>::Copy(source, destination, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::CmpPoint(const Pt* p, const Pt* q, Comparison* verdict, Ec* curve)
{
    *verdict = Points<Field>::Compare(p, q, curve) ? Comparison::Equal : Comparison::Different;
    return kOk;
}

template <class Field>
Status Curves<Field>::VerifyPoint(const Pt* point, CheckResult* verdict, Ec* curve)
{
    // The cheap tests come first, and the multiplication runs only for a finite point of the
    // curve, where the group law applies.
    if (Points<Field>::IsInfinity(point, curve)) {
        *verdict = CheckResult::AtInfinity;
    } else if (!Points<Field>::IsOnCurve(point, curve)) {
        *verdict = CheckResult::NotOnCurve;
    } else {
        ScratchPoint multiple(curve);
        // A point is in the subgroup when order·P is the point at infinity. The multiple takes a
        // slot of the curve's pool, so the curve cannot be const here.
        Points<Field>::Mul(point, curve->order, curve->OrderLength(), &multiple, curve);
        *verdict = multiple.IsFinite() ? CheckResult::NotInSubgroup : CheckResult::Valid;
    }
    return kOk;
}

template <class Field>
Status Curves<Field>::NegPoint(const Pt* p, Pt* r, Ec* curve)
{
    Points<Field>::Neg(p, r, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::AddPoint(const Pt* p, const Pt* q, Pt* r, Ec* curve)
{
    Points<Field>::Add(p, q, r, curve);
    return kOk;
}

template <class Field>
Status Curves<Field>::MulPoint(const Pt* p, const Word* scalar, int length, Pt* r, Ec* curve)
{
    Points<Field>::Mul(p, scalar, length, r, curve);
    return kOk;
}

// The member definitions are in this source file, so other sources can link only against the
// fields instantiated here.
template struct Curves<PrimeField>;
template struct Curves<FiniteField>;

} // namespace kiv::epid
