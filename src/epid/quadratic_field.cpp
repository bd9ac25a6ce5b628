// Multiplication and inversion in the quadratic extension.
#include "epid/quadratic_field.h"

namespace kiv::epid {
namespace {

constexpr int kDegree = 2;

} // namespace

Status Fq6GetSize(const FiniteField* ground, int* size)
{
    return Extension<QuadFieldExt>::GetSize(ground, kDegree, size);
}

Status Fq6Init(QuadFieldExt* field, FiniteField* ground, const Word* modulus)
{
    return Extension<QuadFieldExt>::Init(field, ground, kDegree, modulus);
}

bool Fq6IsValidModulus(const Word* modulus, FiniteField* ground)
{
    return Extension<QuadFieldExt>::IsValidModulus(modulus, kDegree, ground);
}

// With y² = −g1·y − g0, the product is (a0·b0 − a1·b1·g0) + (a0·b1 + a1·b0 − a1·b1·g1)·y. For g1 =
// 0 and g0 = 1, (1 + 2y)(3 + 4y) has 8 in `top` and 10 in `cross`, and gives −5 + 10y.
void Fq6MulCore(const Word* a, const Word* b, Word* r, QuadFieldExt* field)
{
    const Calculator k(field->ground);
    const int half = field->ground->element_length;
    const Word* const g0 = field->modulus;
    const Word* const g1 = field->modulus + half;
    const Scratch scratch(field->ground, 3);
    Word* const top = scratch[0];
    Word* const cross = scratch[1];
    Word* const term = scratch[2];

    k.Mul(a + half, b + half, top);
    k.Mul(a, b + half, cross);
    // In a square both cross products are equal, so a doubling replaces a multiplication.
    if (a == b) {
        k.Twice(cross, cross);
    } else {
        k.Mul(a + half, b, term);
        k.Add(cross, term, cross);
    }
    k.Mul(top, g1, term);
    // The upper half of `r` is written only when neither upper half is needed again, and the lower
    // half after it, so `r` may be `a` or `b`.
    k.Sub(cross, term, r + half);

    k.Mul(a, b, r);
    k.Mul(top, g0, term);
    k.Sub(r, term, r);
}

void Fq6InvCore(const Word* a, Word* r, QuadFieldExt* field)
{
    const Calculator k(field->ground);
    const int half = field->ground->element_length;
    const Word* const g0 = field->modulus;
    const Word* const g1 = field->modulus + half;
    const Scratch scratch(field->ground, 3);
    Word* const low = scratch[0];
    Word* const norm = scratch[1];
    Word* const term = scratch[2];

    // The conjugate over the norm, both negated: (g1·a1 − a0 + a1·y) / (a0·(g1·a1 − a0) − g0·a1²).
    k.Mul(a + half, g1, low);
    k.Sub(low, a, low);
    k.Mul(a, low, norm);
    k.Square(a + half, term);
    k.Mul(term, g0, term);
    k.Sub(norm, term, norm);
    // Without an inverse, as for zero, the norm itself stays, so that zero gives zero.
    Fq3InvCore(norm, norm, field->ground);
    // This is the last read of `a`; `low` and `norm` are scratch, so `r` may be `a`.
    k.Mul(a + half, norm, r + half);
    k.Mul(low, norm, r);
}

} // namespace kiv::epid
