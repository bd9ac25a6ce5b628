// The operations on element records that are the same in all three fields.
#include "epid/elements.h"

#include "epid/arithmetic.h"

namespace kiv::epid {

template <class Field>
Status Elements<Field>::GetSize(const Field* field, int* size)
{
    // Sizes for the quadratic extension are rounded up to a multiple of 16, so 100 becomes 112 and
    // 112 stays. A granule of 1 changes nothing.
    constexpr int kGranule = std::is_same_v<Field, QuadFieldExt> ? 16 : 1;
    *size = (SizeWithWords<Elem>(field->element_length) + kGranule - 1) / kGranule * kGranule;
    return kOk;
}

template <class Field>
void Elements<Field>::LayOut(Elem* element, const Field* field)
{
    *element = {Field::kElementId, WordsAfter(element)};
    // Writes through the value pointer, which therefore has to be set first.
    SetZero(element, field);
}

template <class Field>
Status Elements<Field>::SetZero(Elem* element, const Field* field)
{
    Arithmetic<Field>::SetZero(element->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::SetRandom(Elem* element, Field* field, RandomFunction random, void* parameter)
{
    Arithmetic<Field>::Random(element->value, field, random, parameter);
    return kOk;
}

template <class Field>
Status Elements<Field>::Copy(const Elem* source, Elem* destination, const Field* field)
{
    Arithmetic<Field>::Copy(source->value, destination->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::Get(const Elem* element, Word* words, int length, const Field* field)
{
    // Records hold plain values, so the words go out without decoding. Nothing reports that a
    // short `length` cut the value.
    BnuCopyPad(element->value, field->element_length, words, length);
    return kOk;
}

template <class Field>
Status Elements<Field>::Compare(const Elem* a, const Elem* b, Comparison* verdict, const Field* field)
{
    // Only a prime field gives the sign a meaning; in an extension it says no more than that the
    // values differ.
    const int order = Arithmetic<Field>::Compare(a->value, b->value, field);
    if (order == 0)
        *verdict = Comparison::Equal;
    else if constexpr (std::is_same_v<Field, PrimeField>)
        *verdict = order > 0 ? Comparison::Greater : Comparison::Less;
    else
        *verdict = Comparison::Different;
    return kOk;
}

template <class Field>
Status Elements<Field>::Add(const Elem* a, const Elem* b, Elem* r, Field* field)
{
    // Sums, differences and negations come out right in plain form, so they skip the encoding that
    // `Mul` needs.
    Arithmetic<Field>::Add(a->value, b->value, r->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::Sub(const Elem* a, const Elem* b, Elem* r, Field* field)
{
    Arithmetic<Field>::Sub(a->value, b->value, r->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::Neg(const Elem* a, Elem* r, Field* field)
{
    Arithmetic<Field>::Neg(a->value, r->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::Mul(const Elem* a, const Elem* b, Elem* r, Field* field)
{
    const Scratch encoded(field, 1);
    // A Montgomery product divides by R, so encoding one factor gives a plain result. With q = 13
    // and R = 16, 3 is encoded as 9, and 9·5/16 is 2 mod 13, the same as 3·5. The scratch copy
    // leaves `a` as it was.
    Arithmetic<Field>::Encode(a->value, encoded[0], field);
    Arithmetic<Field>::Mul(encoded[0], b->value, r->value, field);
    return kOk;
}

template <class Field>
Status Elements<Field>::Inv(const Elem* a, Elem* r, Field* field)
{
    // All three steps work in r, so r may be `a`. The answer is `kOk` for zero as well; in the
    // cubic field `Fq3Inv` is the call that reports it.
    Arithmetic<Field>::Encode(a->value, r->value, field);
    Arithmetic<Field>::Inv(r->value, r->value, field);
    Arithmetic<Field>::Decode(r->value, r->value, field);
    return kOk;
}

// These lines make the definitions above available to other sources; a further field would need
// its own.
template struct Elements<PrimeField>;
template struct Elements<FiniteField>;
template struct Elements<QuadFieldExt>;

} // namespace kiv::epid
