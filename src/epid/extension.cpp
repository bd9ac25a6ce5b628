// What the two extension fields share as rings of polynomials over their ground fields.
#include "epid/extension.h"

#include "epid/arithmetic.h"
#include "epid/elements.h"

#include <algorithm>

namespace kiv::epid {

// A modulus of degree d has d + 1 coefficients, and each pool slot holds an element of d. For
// degree 3 that is 4 + 3·`kPoolSlots` ground elements behind the record.
template <class Field>
Status Extension<Field>::GetSize(const Ground* ground, int degree, int* size)
{
    *size = SizeWithWords<Field>((degree + 1 + Field::kPoolSlots * degree) * ground->element_length);
    return kOk;
}

template <class Field>
bool Extension<Field>::IsValidModulus(const Word* modulus, int degree, Ground* ground)
{
    // The offset of the leading coefficient, so the caller has to supply at least one word more
    // than this.
    const int length = degree * ground->element_length;
    // The degree is tested first, before any word is read. A constant term of zero is refused
    // because x would divide the modulus. Passing does not prove the modulus irreducible, which is
    // why `Fq3InvCore` can meet a nonzero value without an inverse.
    return degree >= 1 && FqIsValidChunks(modulus, length, PrimeOf(ground)) &&
           !Arithmetic<Ground>::IsZero(modulus, ground) && modulus[length] == 1;
}

template <class Field>
Status Extension<Field>::Init(Field* field, Ground* ground, int degree, const Word* modulus)
{
    if (!IsValidModulus(modulus, degree, ground))
        return kErrNotInvertible;

    const int length = degree * ground->element_length;
    Word* const encoded = WordsAfter(field);
    *field = {Field::kId, degree - 1, length, encoded, ground, encoded + length + ground->element_length, {}};
    // Reads the new field's own lengths, so the record has to be filled in first. It covers only
    // the coefficients below the leading one, which the next line adds as an encoded one.
    Arithmetic<Field>::Encode(modulus, encoded, field);
    Arithmetic<Ground>::SetOne(encoded + length, ground);
    return kOk;
}

template <class Field>
Status Extension<Field>::Get(const Field* field, Ground** ground, Word* modulus, int* degree, int* modulus_length,
                             int* element_length)
{
    const int step = field->ground->element_length;
    const int length = field->element_length + step;
    // Runs over degree + 1 coefficients, the leading one included, so `modulus` needs room for one
    // ground element more than a field element takes.
    for (int at = 0; modulus && at < length; at += step)
        Arithmetic<Ground>::Decode(field->modulus + at, modulus + at, field->ground);
    Report(ground, field->ground);
    Report(degree, field->Degree());
    Report(modulus_length, length);
    Report(element_length, field->element_length);
    return kOk;
}

template <class Field>
Status Extension<Field>::ElemInit(Elem* element, const Word* words, int length, Field* field)
{
    // The element is zero before the words are checked, so it is still usable when `SetElem`
    // refuses them.
    Elements<Field>::LayOut(element, field);
    return words ? SetElem(words, length, element, field) : kOk;
}

template <class Field>
Status Extension<Field>::SetElem(const Word* words, int length, Elem* element, Field* field)
{
    // Each chunk has to be a value below q, and this is settled before the element is touched.
    // More chunks than the field's degree are allowed, because `SetFromBnu` reduces them.
    if (!FqIsValidChunks(words, length, PrimeOf(field)))
        return kErrBadArgument;
    SetFromBnu(words, length, element->value, field);
    return kOk;
}

template <class Field>
Status Extension<Field>::SetElemPowX(Word power, Elem* element, Field* field)
{
    BnuSetWord(1, element->value, field->element_length);
    // Makes x out of 1 by a reduced multiplication, which also works for degree 1, where an
    // element has no coefficient for x and x is the negated constant term of the modulus.
    MulByX(element->value, field);
    return Exp(element, &power, 1, element, field);
}

template <class Field>
Status Extension<Field>::Exp(const Elem* a, const Word* exponent, int exponent_length, Elem* r, Field* field)
{
    const Scratch power(field, 1);
    Arithmetic<Field>::Encode(a->value, power[0], field);
    ExpCore(power[0], exponent, exponent_length, power[0], field);
    Arithmetic<Field>::Decode(power[0], r->value, field);
    return kOk;
}

template <class Field>
Status Extension<Field>::MulByGround(const Elem* a, const Element<Ground>* g, Elem* r, Field* field)
{
    PrimeField* const prime = PrimeOf(field);
    const Scratch factor(prime, 1);
    // With the factor encoded and `a` plain, the product comes out plain.
    FqEncodeCore(g->value, factor[0], prime);
    Arithmetic<Field>::MulPrime(a->value, factor[0], r->value, field);
    return kOk;
}

template <class Field>
void Extension<Field>::SetFromBnu(const Word* words, int length, Word* r, Field* field)
{
    const int step = field->ground->element_length;
    const int chunks = (length + step - 1) / step;
    // The start of the highest chunks that fit into one element. With 5 chunks and degree 3 it is
    // chunk 2, so chunks 2 to 4 are loaded, then chunks 1 and 0 are worked in below.
    int at = std::max(chunks - field->Degree(), 0) * step;

    const Scratch remainder(field, 1);
    BnuCopyPad(words + at, length - at, remainder[0], field->element_length);
    while (at > 0) {
        // Horner's scheme: the value moves up by one power of x, reduced by the modulus, and the
        // next lower chunk joins the constant term.
        at -= step;
        MulByX(remainder[0], field);
        Arithmetic<Ground>::Add(remainder[0], words + at, remainder[0], field->ground);
    }
    // r is written last, so it may be the same memory as `words`.
    Arithmetic<Field>::Copy(remainder[0], r, field);
}

template <class Field>
void Extension<Field>::MulByX(Word* value, Field* field)
{
    const Calculator ground(field->ground);
    const int step = field->ground->element_length;
    const Scratch scratch(field->ground, 2);
    Word* const top = scratch[0];
    Word* const term = scratch[1];

    // The top coefficient moves up to x^degree, which is the negated rest of the modulus.
    ground.Copy(value + field->element_length - step, top);
    // Goes from the top down, so `value + at - step` still holds its old coefficient when it is
    // read. For the modulus x³ + 2, (c0, c1, c2) becomes (−2·c2, c0, c1).
    for (int at = field->element_length - step; at > 0; at -= step) {
        ground.Mul(top, field->modulus + at, term);
        ground.Sub(value + at - step, term, value + at);
    }
    // Nothing moves up into the constant term, so it is just the negated product. The modulus is
    // encoded, so the value keeps the form it came in, plain or encoded.
    ground.Mul(top, field->modulus, term);
    ground.Neg(term, value);
}

template <class Field>
void Extension<Field>::ExpCore(const Word* a, const Word* exponent, int exponent_length, Word* r, Field* field)
{
    const Calculator f(field);
    const Scratch scratch(field, 1);
    Word* const power = scratch[0];
    const int bits = Epid11BnuBitLength(exponent, exponent_length);

    // An exponent of zero has no bits, so the loop is skipped and the result is one, even for a =
    // 0.
    Arithmetic<Field>::SetOne(power, field);
    // Reads the exponent from its top bit. For 5, binary 101, the power goes from 1 to a, then a²,
    // then a⁴ and a⁵.
    for (int bit = bits - 1; bit >= 0; --bit) {
        f.Square(power, power);
        if (BnuTestBit(exponent, bit, bits))
            f.Mul(a, power, power);
    }
    // `a` is read in every round that multiplies, so r is written only at the end and may be `a`,
    // as in `Exp`.
    f.Copy(power, r);
}

template struct Extension<FiniteField>;
template struct Extension<QuadFieldExt>;

} // namespace kiv::epid
