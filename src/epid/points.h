// The records of curves y² = x³ + ax + b and of their points, and the group law, once for GF(q) and GF(q³).
// The rules of fields.h hold here too.
#pragma once

#include "epid/fields.h"

namespace kiv::epid {

/// A curve with a base point. The coefficients, the base point, the order and the pool follow the record.
template <class Field>
struct Curve {
    static constexpr uint32_t kId = std::is_same_v<Field, PrimeField> ? 0x4B617384 : 0x4B617386;
    static constexpr uint32_t kPointId = kId + 1;
    static constexpr int kPoolSlots = 8;

    uint32_t id;
    Field* field; ///< Not owned.
    uint32_t cofactor;
    int order_bits;
    int point_length;
    Word* a;
    Word* b;
    Word* base_point; ///< X, Y and Z.
    Word* order;      ///< Plain.
    Word* pool_top;
    uint32_t reserved[2];

    int OrderLength() const { return WordsForBits(order_bits); }
    int PoolSlotLength() const { return point_length; }
};

/// Z is 1, so that X and Y are the affine coordinates.
inline constexpr uint32_t kPointAffine = 1;
inline constexpr uint32_t kPointFinite = 2;
/// The point was found to lie in its group. Only `WriteCertifiedG2Point` sets or heeds this; a new value clears it.
inline constexpr uint32_t kPointChecked = 4;

/// Jacobian coordinates, encoded: (X, Y, Z) stands for (X/Z², Y/Z³). At infinity Z is 0 and no flag is set.
template <class Field>
struct Point {
    uint32_t id;
    uint32_t flags;
    int element_length;
    Word* coordinates;

    Word* X() const { return coordinates; }
    Word* Y() const { return coordinates + element_length; }
    Word* Z() const { return coordinates + 2 * element_length; }
    bool IsAffine() const { return (flags & kPointAffine) != 0; }
    bool IsFinite() const { return (flags & kPointFinite) != 0; }
};

using ECPField = Curve<PrimeField>;
using ECFField = Curve<FiniteField>;
using PFECPoint = Point<PrimeField>;
using PFXECPoint = Point<FiniteField>;

static_assert(!kTargetLayout || (sizeof(ECPField) == 48 && sizeof(PFECPoint) == 16));

/// The group law. No operation checks that its points lie on the curve; on others it gives a meaningless point.
template <class Field>
struct Points {
    using Ec = Curve<Field>;
    using Pt = Point<Field>;

    /// Writes a point's header for coordinates that lie elsewhere.
    static void Setup(Pt* point, Word* coordinates, uint32_t flags, const Ec* curve);
    static void Copy(const Pt* source, Pt* destination, const Ec* curve);

    /// Makes a point infinite; X and Y stay.
    static void ZeroZ(Pt* point, const Ec* curve);
    static bool IsInfinity(const Pt* point, const Ec* curve);

    /// From plain coordinates.
    static void SetAffine(const Word* x, const Word* y, Pt* point, Ec* curve);
    /// The plain coordinates, of which either may be null. False, with nothing written, at infinity.
    static bool GetAffine(const Pt* point, Word* x, Word* y, Ec* curve);
    /// The same finite point with Z = 1.
    static void Normalize(const Pt* point, Pt* r, Ec* curve);

    /// Whether both stand for the same point.
    static bool Compare(const Pt* p, const Pt* q, Ec* curve);
    /// True at infinity too.
    static bool IsOnCurve(const Pt* point, Ec* curve);

    static void Neg(const Pt* p, Pt* r, Ec* curve);
    static void Double(const Pt* p, Pt* r, Ec* curve);
    static void Add(const Pt* p, const Pt* q, Pt* r, Ec* curve);

    /// The scalar may be up to four times as long as an element of the field.
    static void Mul(const Pt* p, const Word* scalar, int length, Pt* r, Ec* curve);
};

/// A point whose coordinates are borrowed from its curve's pool. It must be written before it is read.
template <class Field>
class ScratchPoint : public Point<Field> {
public:
    explicit ScratchPoint(Curve<Field>* curve) : Point<Field>{}, slot_(curve, 1)
    {
        Points<Field>::Setup(this, slot_[0], 0, curve);
    }

private:
    Scratch<Curve<Field>> slot_;
};

/// Field values borrowed from a curve's pool, three to a slot.
template <class Field>
class ScratchValues {
public:
    ScratchValues(Curve<Field>* curve, int count)
        : length_(curve->field->element_length), slots_(curve, (count + 2) / 3)
    {
    }

    Word* operator[](int index) const { return slots_[0] + index * length_; }

private:
    int length_;
    Scratch<Curve<Field>> slots_;
};

} // namespace kiv::epid
