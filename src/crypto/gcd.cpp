// Lehmer's greatest common divisor and the extended Euclidean inverse.
#include "crypto/gcd.h"

#include "crypto/word_arithmetic.h"

#include <utility>

namespace kiv::crypto {
namespace {

/// A trimmed number in borrowed words.
struct Number {
    Word* words;
    int32_t length;

    bool Is(Word word) const { return length == 1 && words[0] == word; }
};

Number CopyInto(Word* place, const Word* words, int32_t length)
{
    length = BnuTrimLength(words, length);
    return {WordsCopy(place, words, length), length};
}

/// The steps (u, v) → (a·u + b·v, c·u + d·v). Within a row the signs differ, unless one factor is zero.
struct Cofactors {
    int64_t a = 1;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 1;
};

/// As many of Euclid's steps as the leading words alone decide (Knuth's Algorithm L).
Cofactors SimulateEuclid(int64_t x, int64_t y)
{
    Cofactors f;
    while (y + f.c != 0 && y + f.d != 0) {
        const int64_t q = (x + f.a) / (y + f.c);
        if (q != (x + f.b) / (y + f.d))
            break;
        f = {f.c, f.d, f.a - q * f.c, f.b - q * f.d};
        x = std::exchange(y, x - q * y);
    }
    return f;
}

/// r = fu·u + fv·v, which is known to be neither negative nor longer than n words.
void Combine(int64_t fu, const Word* u, int64_t fv, const Word* v, Word* r, int32_t n)
{
    if (fv > 0) {
        std::swap(fu, fv);
        std::swap(u, v);
    }
    Word cancelled;
    BnuMulWord(u, r, n, static_cast<Word>(fu), &cancelled);
    BnuMulSubWord(v, r, n, static_cast<Word>(-fv), &cancelled);
}

/// Shrinks u ≥ v > 0 to a smaller such pair with the same divisors. The temporaries hold u's length.
void LehmerStep(Number& u, Number& v, Word* t1, Word* t2)
{
    const int32_t n = u.length;
    const Cofactors f = SimulateEuclid(u.words[n - 1], v.length == n ? v.words[n - 1] : 0);
    if (f.b == 0) {
        BnuDivRem(u.words, n, v.words, v.length, nullptr, nullptr, &u.length);
        std::swap(u, v);
        return;
    }
    Combine(f.a, u.words, f.b, v.words, t1, n);
    Combine(f.c, u.words, f.d, v.words, t2, n);
    u = CopyInto(u.words, t1, n);
    v = CopyInto(v.words, t2, n);
}

/// One of the two rows of the extended algorithm. With the other row's members primed, the modulus always equals
/// remainder·cofactor' + remainder'·cofactor, which is how it is rebuilt.
struct Row {
    Number remainder;
    Number cofactor;
};

/// Takes as many times `other` from `row` as fit.
void EuclidStep(Row& row, const Row& other, Word* q, int32_t room)
{
    // Only the quotient of a number above the modulus can outgrow the room, and that one is multiplied by zero.
    if (other.cofactor.Is(0))
        q = nullptr;
    int32_t q_length = 0;
    BnuDivRem(row.remainder.words, row.remainder.length, other.remainder.words, other.remainder.length, q, &q_length,
              &row.remainder.length);
    if (q)
        BnuMacBounded(other.cofactor.words, other.cofactor.length, q, q_length, row.cofactor.words,
                      &row.cofactor.length, room);
}

void RebuildModulus(const Row& first, const Row& second, Word* work, Word* m, int32_t nm)
{
    int32_t length = 1;
    BnuFill(0, work, nm);
    for (const auto& [x, y] : {std::pair{first.remainder, second.cofactor}, {second.remainder, first.cofactor}})
        BnuMacBounded(x.words, x.length, y.words, y.length, work, &length, nm);
    BnuCopy(work, m, nm);
}

} // namespace

Word WordGcd(Word x, Word y)
{
    while (y != 0)
        x = std::exchange(y, x % y);
    return x;
}

Status BnGcd(void* a, void* b, void* g)
{
    auto* larger = Locate<BigNum>(a);
    auto* smaller = Locate<BigNum>(b);
    auto* divisor = Locate<BigNum>(g);
    const int32_t order = BnuCmpVarLen(larger->value, larger->length, smaller->value, smaller->length);
    if (order == 0)
        return BnIsZero(larger) ? kErrBadArgument : BnSet(Sign::Positive, larger->length, larger->value, divisor);
    if (order < 0)
        std::swap(larger, smaller);

    Number u = CopyInto(larger->scratch, larger->value, larger->length);
    Number v = CopyInto(smaller->scratch, smaller->value, smaller->length);
    while (u.length > 1 && !v.Is(0))
        LehmerStep(u, v, divisor->scratch, divisor->value);
    if (u.length == 1)
        u.words[0] = WordGcd(u.words[0], v.words[0]);
    return BnSet(Sign::Positive, u.length, u.words, divisor);
}

Status BnuModInv(const Word* a, int32_t na, Word* m, int32_t nm, Word* inverse, int32_t* inverse_length, Word* a_work,
                 Word* x_work, Word* q_work)
{
    nm = BnuTrimLength(m, nm);
    inverse[0] = 0;
    x_work[0] = 1;
    // Modulo m, the number's row has remainder = cofactor·a, and the modulus's row remainder = -cofactor·a.
    Row modulus{{m, nm}, {inverse, 1}};
    Row number{CopyInto(a_work, a, na), {x_work, 1}};

    Row* last = &number;
    Row* next = &modulus;
    while (!last->remainder.Is(0) && !last->remainder.Is(1)) {
        EuclidStep(*next, *last, q_work, nm);
        std::swap(last, next);
    }
    const bool coprime = last->remainder.Is(1);
    RebuildModulus(modulus, number, q_work, m, nm);
    if (!coprime)
        return kErrNotInvertible;

    if (last == &number) {
        *inverse_length = CopyInto(inverse, x_work, number.cofactor.length).length;
    } else {
        int32_t sign;
        BnuSubMagnitude(m, nm, inverse, modulus.cofactor.length, inverse, inverse_length, &sign);
    }
    return kOk;
}

Status BnModInv(void* a, void* m, void* r)
{
    auto* number = Locate<BigNum>(a);
    auto* modulus = Locate<BigNum>(m);
    auto* inverse = Locate<BigNum>(r);
    const Status status = BnuModInv(number->value, number->length, modulus->value, modulus->length, inverse->value,
                                    &inverse->length, number->scratch, modulus->scratch, inverse->scratch);
    if (status != kOk)
        return status;
    inverse->sign = Sign::Positive;
    return number->sign == Sign::Positive ? kOk : BnSub(modulus, inverse, inverse);
}

} // namespace kiv::crypto
