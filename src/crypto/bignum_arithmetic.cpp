// Signed arithmetic on big numbers.
#include "crypto/bignum.h"

#include "crypto/word_arithmetic.h"

#include <algorithm>

namespace kiv::crypto {
namespace {

Sign Opposite(Sign sign)
{
    return sign == Sign::Positive ? Sign::Negative : Sign::Positive;
}

Sign SignOfProduct(const BigNum* a, const BigNum* b)
{
    return a->sign == b->sign ? Sign::Positive : Sign::Negative;
}

Status Finish(BigNum* r, int32_t length, Sign sign)
{
    r->length = length;
    // Zero may arrive with either sign, as from 5 - 5, and `BnCmpSigned` relies on it being
    // positive.
    r->sign = BnIsZero(r) ? Sign::Positive : sign;
    return kOk;
}

/// r = a + b, with `b_sign` for b's own.
Status AddSigned(const BigNum* a, const BigNum* b, Sign b_sign, BigNum* r)
{
    int32_t length;
    // Equal signs add the magnitudes; otherwise they are subtracted and the larger one's sign
    // wins. For 3 - 5, `b_sign` is negative, the magnitude is 2 and `a_is_larger` is 0, which
    // gives -2.
    if (a->sign == b_sign) {
        const bool fits = BnuAddMagnitude(a->value, a->length, b->value, b->length, r->value, &length, r->room);
        return fits ? Finish(r, length, b_sign) : kErrOutOfRange;
    }
    // A difference may use the spare word above the room on its way.
    if (std::max(a->length, b->length) > r->room + 1)
        return kErrOutOfRange;
    int32_t a_is_larger;
    BnuSubMagnitude(a->value, a->length, b->value, b->length, r->value, &length, &a_is_larger);
    return length <= r->room ? Finish(r, length, a_is_larger ? a->sign : b_sign) : kErrOutOfRange;
}

/// A factor's words in a place that writing `r` leaves alone.
const Word* FactorWords(const BigNum* factor, BigNum* r)
{
    // When both factors are `r`, the same words go to the same scratch twice, which changes
    // nothing.
    return factor->value == r->value ? WordsCopy(r->scratch, factor->value, factor->length) : factor->value;
}

/// r = |r - a·b| over r's room, for a product of at most one word more.
Status SubtractProduct(const Word* a, int32_t na, const Word* b, int32_t nb, BigNum* r)
{
    BnPad(r, r->room);
    // Counts the borrows that leave the room: the true value is the words minus `deficit` times 2
    // to the number of bits in the room.
    DoubleWord deficit = 0;
    for (int32_t j = 0; j < nb; ++j) {
        Word borrow;
        BnuMulSubWord(a, r->value + j, na, b[j], &borrow);
        // The row's borrow belongs to the word just above the row and ripples from there to the
        // top of the room.
        deficit += BnuDecrease(r->value + na + j, r->value + na + j, r->room - na - j, borrow);
    }
    if (deficit == 0)
        return Finish(r, BnuTrimLength(r->value, r->room), r->sign);

    // The words are the two's complement of a negative result.
    std::transform(r->value, r->value + r->room, r->value, [](Word word) { return ~word; });
    // Adding 1 to the inverted words completes the negation. It fits only if a single borrow was
    // left and this step carries nothing out. With 32-bit words, 3 - 10 leaves FFFFFFF9 below
    // words of all ones; inverted that is 6, plus 1 is 7, and the sign flips to give -7.
    if (deficit + BnuIncrease(r->value, r->value, r->room, 1) != 1)
        return kErrOutOfRange;
    return Finish(r, BnuTrimLength(r->value, r->room), Opposite(r->sign));
}

/// Leaves |a| mod |m| in a's scratch and answers its length.
int32_t DivideInScratch(BigNum* a, const BigNum* m, Word* q, int32_t* q_length)
{
    int32_t length;
    // The division works on the copy, so a's value survives unless `q` is its storage.
    BnuDivRem(WordsCopy(a->scratch, a->value, a->length), a->length, m->value, m->length, q, q_length, &length);
    return length;
}

} // namespace

Status BnAdd(const void* a, const void* b, void* r)
{
    const auto* addend = Locate<BigNum>(b);
    return AddSigned(Locate<BigNum>(a), addend, addend->sign, Locate<BigNum>(r));
}

Status BnSub(const void* a, const void* b, void* r)
{
    const auto* subtrahend = Locate<BigNum>(b);
    // b is const, so its opposite sign travels as an argument.
    return AddSigned(Locate<BigNum>(a), subtrahend, Opposite(subtrahend->sign), Locate<BigNum>(r));
}

Status BnMul(const void* a, const void* b, void* r)
{
    const auto* x = Locate<BigNum>(a);
    const auto* y = Locate<BigNum>(b);
    auto* product = Locate<BigNum>(r);
    if (BnIsZero(x) || BnIsZero(y)) {
        BnSetZero(product);
        return kOk;
    }
    int32_t length = product->room;
    if (!BnuMulPlain(FactorWords(x, product), x->length, FactorWords(y, product), y->length, product->value, &length))
        return kErrOutOfRange;
    return Finish(product, length, SignOfProduct(x, y));
}

Status BnMac(const void* a, const void* b, void* r)
{
    const auto* x = Locate<BigNum>(a);
    const auto* y = Locate<BigNum>(b);
    auto* sum = Locate<BigNum>(r);
    if (BnIsZero(x) || BnIsZero(y))
        return kOk;
    // Factors of 2 and 3 words have a product of at least 4, so that much room is required even
    // where the sum would cancel to less.
    if (x->length + y->length - 1 > sum->room)
        return kErrOutOfRange;

    const Word* x_words = FactorWords(x, sum);
    const Word* y_words = FactorWords(y, sum);
    // A zero sum counts as positive, so 0 + (-2)·5 is a subtraction too and ends as -10.
    if (SignOfProduct(x, y) != sum->sign)
        return SubtractProduct(x_words, x->length, y_words, y->length, sum);
    const bool fits = BnuMacBounded(x_words, x->length, y_words, y->length, sum->value, &sum->length, sum->room);
    return fits ? kOk : kErrOutOfRange;
}

Status BnDiv(void* a, const void* m, void* q, void* r)
{
    auto* dividend = Locate<BigNum>(a);
    const auto* divisor = Locate<BigNum>(m);
    auto* quotient = Locate<BigNum>(q);
    // Saved first because `q` may be `a`, and storing the quotient replaces the sign.
    const Sign remainder_sign = dividend->sign;

    int32_t quotient_length;
    const int32_t length = DivideInScratch(dividend, divisor, quotient->value, &quotient_length);
    Finish(quotient, quotient_length, SignOfProduct(dividend, divisor));
    // The remainder takes the dividend's sign: -7 by 2 gives -3 and -1. It is stored last because
    // `r` may be `m`, whose words and sign are needed above.
    return BnSet(remainder_sign, length, dividend->scratch, r);
}

Status BnMod(void* a, const void* m, void* r)
{
    auto* dividend = Locate<BigNum>(a);
    const auto* modulus = Locate<BigNum>(m);
    auto* remainder = Locate<BigNum>(r);

    int32_t length = DivideInScratch(dividend, modulus, nullptr, nullptr);
    if (dividend->sign == Sign::Positive || BnuTrimLengthZero(dividend->scratch, length) == 0)
        return BnSet(Sign::Positive, length, dividend->scratch, remainder);
    int32_t sign;
    // Lifts the remainder of a negative dividend into range: -7 mod 5 leaves 2 in scratch, and 5 -
    // 2 = 3. The remainder is below the modulus, so the reported sign needs no look.
    BnuSubMagnitude(modulus->value, modulus->length, dividend->scratch, length, remainder->value, &length, &sign);
    return Finish(remainder, length, Sign::Positive);
}

} // namespace kiv::crypto
