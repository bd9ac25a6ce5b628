// The operations on element records that are the same in all three fields. Each answers `kOk`.
#pragma once

#include "epid/fields.h"

namespace kiv::epid {

template <class Field>
struct Elements {
    using Elem = Element<Field>;

    static Status GetSize(const Field* field, int* size);

    /// Lays out an element of the value zero.
    static void LayOut(Elem* element, const Field* field);

    static Status SetZero(Elem* element, const Field* field);
    /// Every prime-field value in the element is drawn by `FqRandomCore`.
    static Status SetRandom(Elem* element, Field* field, RandomFunction random, void* parameter);
    static Status Copy(const Elem* source, Elem* destination, const Field* field);

    /// Writes the element as `length` words, cut or filled with zeros.
    static Status Get(const Elem* element, Word* words, int length, const Field* field);

    /// `Equal`; else `Greater` or `Less` in a prime field, and `Different` in an extension.
    static Status Compare(const Elem* a, const Elem* b, Comparison* verdict, const Field* field);

    static Status Add(const Elem* a, const Elem* b, Elem* r, Field* field);
    static Status Sub(const Elem* a, const Elem* b, Elem* r, Field* field);
    static Status Neg(const Elem* a, Elem* r, Field* field);
    static Status Mul(const Elem* a, const Elem* b, Elem* r, Field* field);

    /// The inverse of zero is zero.
    static Status Inv(const Elem* a, Elem* r, Field* field);
};

} // namespace kiv::epid
