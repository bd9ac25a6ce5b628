// Multiplication, division and inversion of polynomials over the prime field.
#include "epid/cubic_field.h"

#include <utility>

namespace kiv::epid {
namespace {

/// r −= factor·b, over the `count` lowest coefficients of b.
void SubtractMultiple(const Word* b, int count, const Word* factor, Word* r, PrimeField* ground)
{
    const int n = ground->element_length;
    const Scratch term(ground, 1);
    // Coefficients lie n words apart, the lowest first, so `at` runs through 0, n, 2n.
    for (int at = 0; at < count * n; at += n) {
        // With b encoded, the Montgomery product comes out in the form of `factor`, which has to
        // be the form of r as well.
        FqMontMul(b + at, factor, term[0], ground);
        FqSubCore(r + at, term[0], r + at, ground);
    }
}

/// r = a/g, for an encoded value g of the ground field.
void DivideByConstant(const Word* a, const Word* g, Word* r, FiniteField* field)
{
    const Scratch inverse(field->ground, 1);
    // One inversion serves all coefficients. Zero has no inverse, so `Fq3InvCore` makes sure that
    // g comes from a polynomial of degree 0.
    FqInvMont(g, inverse[0], field->ground);
    Fq3MulFqCore(a, inverse[0], r, field);
}

} // namespace

void Fq3SetWord(Word value, Word* coefficient, const FiniteField* field)
{
    BnuSetWord(value, coefficient, field->ground->element_length);
}

int Fq3Degree(const Word* a, const FiniteField* field)
{
    const int n = field->ground->element_length;
    int degree = field->degree_less_one;
    // For 5 + 2x in a cubic field the coefficient of x² is zero, so the loop steps from 2 to 1 and
    // stops there.
    while (degree >= 0 && BnuEqualsWord(a + degree * n, n, 0))
        --degree;
    return degree;
}

void Fq3MulCore(const Word* a, const Word* b, Word* r, FiniteField* field)
{
    const int n = field->ground->element_length;
    const int degree = Fq3Degree(b, field);
    // A degree of −1 would make `b + degree * n` point before the array.
    if (degree < 0 || Fq3Degree(a, field) < 0) {
        Fq3SetZeroCore(r, field);
        return;
    }

    // Horner's scheme over the coefficients of b.
    const Scratch scratch(field, 2);
    Word* const sum = scratch[0];
    Word* const term = scratch[1];
    // For b = b0 + b1·x + b2·x² the sum is b2·a, then b2·a·x + b1·a, then that times x plus b0·a.
    // Multiplying by x reduces by the modulus each time, so the sum never outgrows an element.
    Fq3MulFqCore(a, b + degree * n, sum, field);
    for (int j = degree - 1; j >= 0; --j) {
        Extension<FiniteField>::MulByX(sum, field);
        Fq3MulFqCore(a, b + j * n, term, field);
        Fq3AddCore(sum, term, sum, field);
    }
    // The result is written last, so r may be a or b; `Fq3InvCore` relies on this for its
    // quotient.
    Fq3CopyData(sum, r, field);
}

bool Fq3DivRemCore(const Word* a, const Word* b, Word* quotient, Word* remainder, FiniteField* field)
{
    PrimeField* const ground = field->ground;
    const int n = ground->element_length;
    const int degree = Fq3Degree(b, field);
    if (degree < 0)
        return false;

    const Scratch inverse(ground, 1);
    FqInvMont(b + degree * n, inverse[0], ground);
    // The copy comes before the quotient is cleared, so `a` may be either result.
    Fq3CopyData(a, remainder, field);
    Fq3SetZeroCore(quotient, field);
    // (x² + 3x + 5) / (x + 1): k = 2 gives the quotient term x and leaves 2x + 5, k = 1 gives 2
    // and leaves 3. When `a` has the lower degree, no round runs and the remainder is `a`.
    for (int k = Fq3Degree(remainder, field); k >= degree; --k) {
        const int shift = (k - degree) * n;
        FqMontMul(remainder + k * n, inverse[0], quotient + shift, ground);
        // The leading terms cancel by construction, so this one is cleared and only the `degree`
        // lower ones are subtracted.
        Fq3SetWord(0, remainder + k * n, field);
        SubtractMultiple(b, degree, quotient + shift, remainder + shift, ground);
    }
    return true;
}

void Fq3DivModulus(const Word* a, Word* quotient, Word* remainder, FiniteField* field)
{
    PrimeField* const ground = field->ground;
    const int n = ground->element_length;
    const int degree = Fq3Degree(a, field);
    // The quotient's top term is x^(Degree − degree). It fits into an element only if `a` has
    // degree 1 or more, which is why `Fq3InvCore` handles constants before it calls this.
    const int shift = (field->Degree() - degree) * n;

    // An element has no room for the modulus's leading term, so the step that cancels it is taken here.
    const Scratch leading(ground, 1);
    FqInvMont(a + degree * n, leading[0], ground);
    Fq3CopyData(field->modulus, remainder, field);
    SubtractMultiple(a, degree, leading[0], remainder + shift, ground);

    Fq3DivRemCore(remainder, a, quotient, remainder, field);
    // This has to follow the division, which clears the whole quotient first.
    BnuCopy(leading[0], quotient + shift, n);
}

bool Fq3InvCore(const Word* a, Word* r, FiniteField* field)
{
    const int degree = Fq3Degree(a, field);
    if (degree < 0)
        return false;

    const Scratch scratch(field, 5);
    Word* r0 = scratch[0];
    Word* s0 = scratch[1];
    Word* r1 = scratch[2];
    Word* s1 = scratch[3];
    Word* const quotient = scratch[4];

    // Euclid's algorithm against the modulus, which keeps r0 = s0·a and r1 = s1·a in the field.
    Fq3CopyData(a, r0, field);
    Arithmetic<FiniteField>::SetOne(s0, field);
    if (degree == 0) {
        DivideByConstant(s0, r0, r, field);
        return true;
    }
    Fq3DivModulus(a, s1, r1, field);
    // The modulus is zero in the field, so modulus = s1·a + r1 means r1 = −s1·a, and the sign
    // moves into s1.
    Fq3NegCore(s1, s1, field);
    while (Fq3Degree(r1, field) >= 1) {
        Fq3DivRemCore(r0, r1, quotient, r0, field);
        // r0 has just become r0 − quotient·r1, so s0 must become s0 − quotient·s1. After the swap
        // r1 is the smaller remainder again, and its degree falls each round until the loop ends.
        Fq3MulCore(s1, quotient, quotient, field);
        Fq3SubCore(s0, quotient, s0, field);
        std::swap(r0, r1);
        std::swap(s0, s1);
    }
    // A remainder of zero means that `a` shares a factor with the modulus. r has not been written
    // yet, so it keeps its value.
    if (Fq3Degree(r1, field) < 0)
        return false;
    // Here r1 = s1·a is a constant other than zero, so s1 / r1 is the inverse.
    DivideByConstant(s1, r1, r, field);
    return true;
}

Status Fq3AddFq(const PFXElement* a, const PFElement* g, PFXElement* r, FiniteField* field)
{
    Fq3AddFqCore(a->value, g->value, r->value, field);
    return kOk;
}

Status Fq3SubFq(const PFXElement* a, const PFElement* g, PFXElement* r, FiniteField* field)
{
    Fq3SubFqCore(a->value, g->value, r->value, field);
    return kOk;
}

Status Fq3Inv(const PFXElement* a, PFXElement* r, FiniteField* field)
{
    const Scratch inverse(field, 1);
    Fq3Encode(a->value, inverse[0], field);
    if (!Fq3InvCore(inverse[0], inverse[0], field))
        return kErrNotInvertible;
    Fq3Decode(inverse[0], r->value, field);
    return kOk;
}

Status Fq3DivRem(const PFXElement* a, const PFXElement* b, PFXElement* quotient, PFXElement* remainder,
                 FiniteField* field)
{
    // Only the divisor is encoded, so both results come out plain like `a`. The copy also lets `b`
    // be one of the results.
    const Scratch divisor(field, 1);
    Fq3Encode(b->value, divisor[0], field);
    return Fq3DivRemCore(a->value, divisor[0], quotient->value, remainder->value, field) ? kOk : kErrDivisionByZero;
}

} // namespace kiv::epid
