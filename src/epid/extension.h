// What the two extension fields share as rings of polynomials over their ground fields.
//
// A *word string* is a polynomial written as its plain coefficients, the constant one first, each as long as an element
// of the ground field. The last coefficient may be cut short.
#pragma once

#include "epid/fields.h"

namespace kiv::epid {

template <class Field>
struct Extension {
    using Ground = typename Field::Ground;
    using Elem = Element<Field>;

    static Status GetSize(const Ground* ground, int degree, int* size);

    /// `modulus` is a word string of `degree` coefficients, and one more word for the leading one.
    /// `kErrNotInvertible`, and no usable field, unless `IsValidModulus`.
    static Status Init(Field* field, Ground* ground, int degree, const Word* modulus);

    /// Whether the modulus is monic, has no value of q or more and has a constant term. Irreducibility is not tested.
    static bool IsValidModulus(const Word* modulus, int degree, Ground* ground);

    /// Any output may be null. `modulus` receives the degree + 1 plain coefficients; the lengths count words.
    static Status Get(const Field* field, Ground** ground, Word* modulus, int* degree, int* modulus_length,
                      int* element_length);

    /// Lays out an element and sets it as `SetElem` does; without words it is zero.
    static Status ElemInit(Elem* element, const Word* words, int length, Field* field);

    /// The remainder of a word string of any length. `kErrBadArgument`, with nothing set, when it has a value of q or
    /// more.
    static Status SetElem(const Word* words, int length, Elem* element, Field* field);

    /// x^power, where x is the root of the modulus that generates the field.
    static Status SetElemPowX(Word power, Elem* element, Field* field);

    static Status Exp(const Elem* a, const Word* exponent, int exponent_length, Elem* r, Field* field);

    /// a·g, for the prime-field value with which `g` begins.
    static Status MulByGround(const Elem* a, const Element<Ground>* g, Elem* r, Field* field);

    // On bare word arrays.

    /// The remainder of a word string whose values are below q.
    static void SetFromBnu(const Word* words, int length, Word* r, Field* field);

    /// Multiplies a plain or an encoded value by x.
    static void MulByX(Word* value, Field* field);

    /// The power of an encoded value.
    static void ExpCore(const Word* a, const Word* exponent, int exponent_length, Word* r, Field* field);
};

} // namespace kiv::epid
