// The operations on curve contexts and point records, once for GF(q) and GF(q³). Each answers `kOk` unless it says
// more.
#pragma once

#include "epid/points.h"

namespace kiv::epid {

template <class Field>
struct Curves {
    using Ec = Curve<Field>;
    using Pt = Point<Field>;
    using Elem = Element<Field>;

    static Status GetSize(const Field* field, int* size);

    /// Lays out a curve whose values are all zero, then does `Set`. The field must outlive the curve.
    static Status Init(Ec* curve, const Elem* a, const Elem* b, const Elem* gx, const Elem* gy, const Word* order,
                       int order_length, uint32_t cofactor, Field* field);

    /// Sets what is given: null pointers, a length of 0 and a cofactor of 0 leave their values alone, and the base
    /// point needs both coordinates. `kErrBadArgument`, with nothing set, for an order of zero or one too long for the
    /// field.
    static Status Set(const Elem* a, const Elem* b, const Elem* gx, const Elem* gy, const Word* order, int order_length,
                      uint32_t cofactor, Ec* curve);

    /// Any output may be null. `order` is pointed at the curve's own words.
    static Status Get(const Ec* curve, Field** field, int* element_length, Elem* a, Elem* b, Elem* gx, Elem* gy,
                      const Word** order, int* order_length, uint32_t* cofactor);

    /// The verdict is the first that applies of `ZeroDiscriminant`, then for the base point `AtInfinity`, `NotOnCurve`
    /// and `WrongOrder`, and `Valid`.
    static Status Verify(Ec* curve, CheckResult* verdict);

    static Status PointGetSize(const Ec* curve, int* size);

    /// Lays out the point (x, y); without both coordinates, the point at infinity.
    static Status PointInit(Pt* point, const Elem* x, const Elem* y, Ec* curve);

    static Status SetPointInfinity(Pt* point, Ec* curve);
    /// The point is not checked; see `VerifyPoint`.
    static Status SetPoint(const Elem* x, const Elem* y, Pt* point, Ec* curve);

    /// A point of the base point's group. Over GF(q) it is the cofactor times a point whose x is drawn until it fits,
    /// so `random` must not repeat itself; over GF(q³) it is the base point times a number below q.
    static Status SetPointRandom(Pt* point, Ec* curve, RandomFunction random, void* parameter);

    /// Either coordinate may be null. The point at infinity writes nothing.
    static Status GetPoint(const Pt* point, Elem* x, Elem* y, Ec* curve);

    static Status CpyPoint(const Pt* source, Pt* destination, Ec* curve);

    /// The verdict is `Equal` or `Different`.
    static Status CmpPoint(const Pt* p, const Pt* q, Comparison* verdict, Ec* curve);

    /// The verdict is the first that applies of `AtInfinity`, `NotOnCurve`, `NotInSubgroup` and `Valid`.
    static Status VerifyPoint(const Pt* point, CheckResult* verdict, Ec* curve);

    static Status NegPoint(const Pt* p, Pt* r, Ec* curve);
    static Status AddPoint(const Pt* p, const Pt* q, Pt* r, Ec* curve);
    /// The scalar may be up to four times as long as an element of the field.
    static Status MulPoint(const Pt* p, const Word* scalar, int length, Pt* r, Ec* curve);
};

} // namespace kiv::epid
