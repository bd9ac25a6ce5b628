// Carry chains, products and long division on word arrays.
#include "crypto/word_arithmetic.h"

#include "crypto/fixed_words.h"

#include <utility>

namespace kiv::crypto {
namespace {

/// The high word of (high, low) shifted left.
Word ShiftedWord(Word high, Word low, int32_t bits)
{
    // For `bits` from 0 to 31, the bits that leave `low` enter the result. Working on 64 bits also
    // spares a special case for 0, where `high` comes back unchanged.
    return HighWord(JoinWords(high, low) << bits);
}

/// Knuth's estimate of a quotient word from the top words of the normalised dividend and divisor: right, or one too
/// large.
Word EstimateQuotient(Word a2, Word a1, Word a0, Word m1, Word m0)
{
    // When a2 is not below m1 the quotient would not fit a word, so the guess is the largest word.
    // The remainder of the step before keeps a2 at most m1, and for a2 = m1 what is left over,
    // a2·2^32 + a1 - (2^32 - 1)·m1, comes to a1 + m1.
    Word quotient = ~Word{0};
    DoubleWord rest = DoubleWord{a1} + m1;
    if (a2 < m1) {
        const DoubleWord division = BnuDiv64By32Core(a1, a2, m1);
        quotient = HighWord(division);
        rest = LowWord(division);
    }
    // The second divisor word lowers a guess that is too large. Once `rest` passes 32 bits, the
    // right side would exceed any product of two words, so the loop must stop there; JoinWords
    // could not hold it either.
    while (HighWord(rest) == 0 && DoubleWord{quotient} * m0 > JoinWords(LowWord(rest), a0)) {
        --quotient;
        rest += m1;
    }
    return quotient;
}

/// The remainder replaces a[0]; the higher words of `a` are left as they were, and only its length says that they are
/// no part of it.
void DivideByWord(Word* a, int32_t na, Word m, Word* q)
{
    // Each remainder is below `m`, as BnuDiv64By32Core demands of its high word. For {0, 1}
    // divided by 3, the upper step gives quotient 0 and remainder 1, the lower one 2^32 / 3 =
    // 1431655765 and remainder 1.
    Word remainder = 0;
    for (int32_t i = na - 1; i >= 0; --i) {
        const DoubleWord division = BnuDiv64By32Core(a[i], remainder, m);
        remainder = LowWord(division);
        if (q)
            q[i] = HighWord(division);
    }
    a[0] = remainder;
}

/// Knuth's Algorithm D for na ≥ nm ≥ 2. Only the estimate needs normalised operands, so only the words that it reads
/// are shifted.
void DivideLong(Word* a, int32_t na, const Word* m, int32_t nm, Word* q)
{
    const int32_t shift = WordNlz(m[nm - 1]);
    const Word m1 = ShiftedWord(m[nm - 1], m[nm - 2], shift);
    const Word m0 = ShiftedWord(m[nm - 2], nm > 2 ? m[nm - 3] : 0, shift);

    for (int32_t j = na - nm; j >= 0; --j) {
        const int32_t top = j + nm;
        // The word above the window is taken out and cleared, because the remainder of this step
        // fits the nm words below it. In the first step `top` equals `na`, and there is no such
        // word.
        const Word above = top < na ? std::exchange(a[top], 0) : 0;
        Word quotient =
            EstimateQuotient(ShiftedWord(above, a[top - 1], shift), ShiftedWord(a[top - 1], a[top - 2], shift),
                             ShiftedWord(a[top - 2], top > 2 ? a[top - 3] : 0, shift), m1, m0);
        Word borrow;
        BnuMulSubWord(m, a + j, nm, quotient, &borrow);
        // The subtraction left `above` out, so a borrow larger than it means that the estimate was
        // one too large. Adding `m` back once repairs the window, and the carry of that addition
        // only cancels the borrow, so it is dropped.
        if (borrow > above) {
            Word carry;
            BnuAddWordsCore(a + j, m, a + j, nm, &carry);
            --quotient;
        }
        if (q)
            q[j] = quotient;
    }
}

} // namespace

void BnuAddWordsCore(const Word* a, const Word* b, Word* r, int32_t n, Word* carry)
{
    DoubleWord sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The largest sum, 2·(2^32 - 1) + 1, fits 64 bits. Both words are read before r[i] is
        // written, which lets `r` be an operand.
        sum = DoubleWord{a[i]} + b[i] + HighWord(sum);
        r[i] = LowWord(sum);
    }
    *carry = HighWord(sum);
}

void BnuSubWordsCore(const Word* a, const Word* b, Word* r, int32_t n, Word* borrow)
{
    DoubleWord difference = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A negative difference wraps, which sets every bit of its high word; the mask turns that
        // into a borrow of 1. So 0 - 1 gives the word 0xFFFFFFFF and borrow 1.
        difference = DoubleWord{a[i]} - b[i] - (HighWord(difference) & 1);
        r[i] = LowWord(difference);
    }
    *borrow = HighWord(difference) & 1;
}

Word BnuIncrease(const Word* a, Word* r, int32_t n, Word word)
{
    for (int32_t i = 0; i < n; ++i) {
        r[i] = a[i] + word;
        // A sum that wrapped is smaller than what was added, so this comparison is the carry. The
        // loop does not stop at a carry of 0, because the rest of `a` still has to reach `r`.
        word = r[i] < word;
    }
    return word;
}

Word BnuDecrease(const Word* a, Word* r, int32_t n, Word word)
{
    for (int32_t i = 0; i < n; ++i) {
        // Kept aside because `r` may be `a`, and the borrow test needs the value from before the
        // write.
        const Word minuend = a[i];
        r[i] = minuend - word;
        word = minuend < word;
    }
    return word;
}

void BnuMulWordCore(const Word* a, Word* r, int32_t n, Word w, Word* carry)
{
    Word high = 0;
    for (int32_t i = 0; i < n; ++i) {
        const DoubleWord product = DoubleWord{a[i]} * w + high;
        r[i] = LowWord(product);
        high = HighWord(product);
    }
    *carry = high;
}

void BnuMacWordCore(const Word* a, Word* r, int32_t n, Word w, Word* carry)
{
    Word high = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The largest value, (2^32 - 1)^2 + 2·(2^32 - 1), is exactly 2^64 - 1, so one product
        // takes both additions without overflow.
        const DoubleWord sum = DoubleWord{a[i]} * w + r[i] + high;
        r[i] = LowWord(sum);
        high = HighWord(sum);
    }
    *carry = high;
}

void BnuMulSubWord(const Word* a, Word* r, int32_t n, Word w, Word* borrow)
{
    Word high = 0;
    for (int32_t i = 0; i < n; ++i) {
        const DoubleWord product = DoubleWord{a[i]} * w + high;
        // The comparison needs r[i] from before the subtraction. Adding its 1 cannot overflow:
        // when the product's high word is 2^32 - 1, its low word is 0 and nothing is borrowed.
        high = HighWord(product) + (r[i] < LowWord(product));
        r[i] -= LowWord(product);
    }
    *borrow = high;
}

void BnuMul4Core(const Word* a, const Word* b, Word* r)
{
    MulFixed<4>(a, b, r);
}

void BnuMul8Core(const Word* a, const Word* b, Word* r)
{
    MulFixed<8>(a, b, r);
}

void BnuSqr4Core(const Word* a, Word* r)
{
    SqrFixed<4>(a, r);
}

void BnuSqr8Core(const Word* a, Word* r)
{
    SqrFixed<8>(a, r);
}

void BnuMulSchool(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r)
{
    // The first row writes r[0] to r[na], so `r` need not be cleared. Row j then adds at offset j
    // and puts its carry into r[na + j], which no earlier row has written.
    BnuMulWordCore(a, r, na, b[0], &r[na]);
    for (int32_t j = 1; j < nb; ++j)
        BnuMacWordCore(a, r + j, na, b[j], &r[na + j]);
}

bool BnuMulPlain(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length)
{
    const int32_t room = *length;
    // The product may be one word longer than this, which shows only after the last row. With one
    // word of room 2·3 fits, but 2^16·2^16 does not.
    int32_t used = na + nb - 1;
    if (room < used)
        return false;

    Word carry;
    BnuMulWordCore(a, r, na, b[0], &carry);
    for (int32_t j = 1; j < nb; ++j) {
        // The carry of the row before is the top word of the window that this row adds to, so it
        // has to be stored first.
        r[na + j - 1] = carry;
        BnuMacWordCore(a, r + j, na, b[j], &carry);
    }
    if (carry != 0) {
        if (room == used)
            return false;
        r[used++] = carry;
    }
    *length = BnuTrimLength(r, used);
    return true;
}

bool BnuMacBounded(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t limit)
{
    int32_t used = *length;
    // A trimmed operand has a zero top word only when it is zero. The product then adds nothing,
    // and `limit` is not looked at.
    if (a[na - 1] != 0 && b[nb - 1] != 0) {
        if (na + nb - 1 > limit)
            return false;
        // The rows below add to these words, so they must hold 0 first.
        while (used < na + nb - 1)
            r[used++] = 0;
        for (int32_t j = 0; j < nb; ++j) {
            Word carry;
            BnuMacWordCore(a, r + j, na, b[j], &carry);
            // `used` is at least na + nb - 1, so the count is never negative. A carry that is
            // still left belongs just above the sum, at r[used].
            carry = BnuIncrease(r + na + j, r + na + j, used - na - j, carry);
            if (carry == 0)
                continue;
            if (used >= limit)
                return false;
            r[used++] = carry;
        }
    }
    *length = BnuTrimLength(r, used);
    return true;
}

bool BnuAddMagnitude(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t room)
{
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (na > room)
        return false;

    Word carry;
    BnuAddWordsCore(a, b, r, nb, &carry);
    // This also copies the upper words of the longer operand. A missing word for the last carry is
    // noticed only now, so false can leave `r` already overwritten.
    if (BnuIncrease(a + nb, r + nb, na - nb, carry) != 0) {
        if (na == room)
            return false;
        r[na++] = 1;
    }
    *length = BnuTrimLength(r, na);
    return true;
}

void BnuSubMagnitude(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t* sign)
{
    *sign = BnuCmpVarLen(a, na, b, nb) >= 0;
    // With trimmed operands the longer is the larger. After the swap `a` is not below `b`, so no
    // borrow can remain and the answer of BnuDecrease is ignored.
    if (*sign == 0) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    Word borrow;
    BnuSubWordsCore(a, b, r, nb, &borrow);
    BnuDecrease(a + nb, r + nb, na - nb, borrow);
    *length = BnuTrimLength(r, na);
}

void BnuDivRem(Word* a, int32_t na, const Word* m, int32_t nm, Word* q, int32_t* q_length, int32_t* remainder_length)
{
    // DivideLong normalises by the divisor's top word and needs it nonzero, which trimming ensures
    // for any nonzero `m`.
    na = BnuTrimLength(a, na);
    nm = BnuTrimLength(m, nm);
    if (na < nm) {
        if (q)
            q[0] = 0;
    } else if (nm == 1) {
        DivideByWord(a, na, m[0], q);
    } else {
        DivideLong(a, na, m, nm, q);
    }
    if (q)
        *q_length = BnuTrimLength(q, std::max(na - nm + 1, 1));
    *remainder_length = BnuTrimLength(a, std::min(na, nm));
}

DoubleWord BnuDiv64By32Core(Word low, Word high, Word d)
{
    // With high < d the quotient fits a word, so LowWord drops nothing. The remainder is below
    // `d`, so computing it modulo 2^32 is exact.
    const Word quotient = LowWord(JoinWords(high, low) / d);
    return JoinWords(quotient, low - quotient * d);
}

Status BnuAddWords(const Word* a, const Word* b, Word* r, int32_t n, Word* carry)
{
    BnuAddWordsCore(a, b, r, n, carry);
    return kOk;
}

Status BnuSubWords(const Word* a, const Word* b, Word* r, int32_t n, Word* borrow)
{
    BnuSubWordsCore(a, b, r, n, borrow);
    return kOk;
}

Status BnuMulWord(const Word* a, Word* r, int32_t n, Word w, Word* carry)
{
    BnuMulWordCore(a, r, n, w, carry);
    return kOk;
}

Status BnuMacWord(const Word* a, Word* r, int32_t n, Word w, Word* carry)
{
    BnuMacWordCore(a, r, n, w, carry);
    return kOk;
}

Status BnuMul4(const Word* a, const Word* b, Word* r)
{
    BnuMul4Core(a, b, r);
    return kOk;
}

Status BnuMul8(const Word* a, const Word* b, Word* r)
{
    BnuMul8Core(a, b, r);
    return kOk;
}

Status BnuSqr4(const Word* a, Word* r)
{
    BnuSqr4Core(a, r);
    return kOk;
}

Status BnuSqr8(const Word* a, Word* r)
{
    BnuSqr8Core(a, r);
    return kOk;
}

Status BnuDiv64By32(Word low, Word high, Word d, Word* quotient, Word* remainder)
{
    // This also turns away d = 0, since every word is at least 0.
    if (high >= d)
        return kErrOutOfRange;
    const DoubleWord division = BnuDiv64By32Core(low, high, d);
    *quotient = HighWord(division);
    *remainder = LowWord(division);
    return kOk;
}

Status BnuSqrEachWord(const Word* a, int32_t n, Word* r)
{
    for (int32_t i = 0; i < n; ++i) {
        // `r` must not be `a`: the first round already writes r[1], before a[1] is read.
        const DoubleWord square = DoubleWord{a[i]} * a[i];
        r[2 * i] = LowWord(square);
        r[2 * i + 1] = HighWord(square);
    }
    return kOk;
}

} // namespace kiv::crypto
