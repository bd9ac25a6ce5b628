// The Montgomery engine and its word-array kernels.
#include "crypto/montgomery.h"

#include "crypto/fixed_words.h"
#include "crypto/gcd.h"
#include "crypto/word_arithmetic.h"

namespace kiv::crypto {
namespace {

/// The length of the 256-bit moduli, for which the loops are written out.
constexpr int32_t kCommonLength = 8;

/// r = `mask` ? a : b, for a mask of all ones or all zeros.
void Select(Word mask, const Word* a, const Word* b, Word* r, int32_t n)
{
    // Each word is read before it is written, so `r` may be `a` or `b`.
    for (int32_t i = 0; i < n; ++i)
        r[i] = (a[i] & mask) | (b[i] & ~mask);
}

// With the product on the stack the compiler has one more register, which on 32-bit x86 is just enough.
void MontMulCommon(const Word* a, const Word* b, const Word* m, Word* r, Word n0)
{
    Word product[2 * kCommonLength];
    // Equal pointers mean a square, which has its own kernel. Equal values at different addresses
    // take the general product.
    if (a == b)
        SqrFixed<kCommonLength>(a, product);
    else
        MulFixed<kCommonLength>(a, b, product);
    MontReduceFixed<kCommonLength>(r, product, m, n0);
}

Status InvertWord(Word word, Word* inverse)
{
    constexpr int32_t kLength = 2;
    // The number 2^32, low word first, which takes two words. An inverse modulo it fits in one, so
    // `result[0]` is all of it. An even word shares the factor 2 with it and has no inverse.
    Word radix[kLength] = {0, 1};
    Word result[kLength];
    Word a_work;
    Word x_work[kLength];
    Word q_work[kLength];
    int32_t length;
    const Status status = BnuModInv(&word, 1, radix, kLength, result, &length, &a_work, x_work, q_work);
    *inverse = result[0];
    return status;
}

} // namespace

Status MontGetSize(int32_t /*method*/, int32_t room, int32_t* size)
{
    *size = MontSize(room);
    return kOk;
}

Status MontInit(int32_t /*method*/, int32_t room, void* buffer)
{
    auto* engine = Locate<MontEngine>(buffer);
    // The numbers are cut from the buffer one after another behind the record, and their sizes
    // must add up to no more than `MontSize` allows.
    SubAreas areas(engine);
    *engine = {
        .id = MontEngine::kId,
        .method = 0,
        .length = room,
        .n0 = 0,
        .modulus = BnPlace(room, areas),
        .one = BnPlace(room, areas),
        .r_squared = BnPlace(room, areas),
        .r_cubed = BnPlace(room, areas),
        .work = BnPlace(2 * room, areas),
        .reserved = 0,
    };
    return kOk;
}

MontEngine* MontPlace(int32_t room, SubAreas& areas)
{
    auto* engine = areas.Take<MontEngine>(MontSize(room));
    MontInit(0, room, engine);
    return engine;
}

Status MontSetModulus(const Word* words, int32_t length, void* engine)
{
    auto* mont = Locate<MontEngine>(engine);
    BnSet(Sign::Positive, length, words, mont->modulus);
    // From here on the length is that of the modulus, and `MontForm` below depends on it.
    mont->length = mont->modulus->length;

    Word inverse;
    if (const Status status = InvertWord(words[0], &inverse); status != kOk)
        return status;
    // Only the lowest word of the modulus matters. For 3 the inverse is 0xAAAAAAAB and `n0` is
    // 0x55555555; their product 3·0x55555555 is 0xFFFFFFFF, or -1.
    mont->n0 = 0 - inverse;

    const BigNum* power = BnOne();
    // Each pass multiplies the previous power by R, giving R, R² and R³ from one. Clearing the
    // number first leaves zeros above its length.
    for (BigNum* next : {mont->one, mont->r_squared, mont->r_cubed}) {
        MontForm(power, mont, BnSetZero(next));
        power = next;
    }
    return kOk;
}

Status MontGetModulus(Word* words, int32_t* length, const void* engine)
{
    return BnGet(nullptr, length, words, Locate<MontEngine>(engine)->modulus);
}

Status MontForm(const void* a, void* engine, void* r)
{
    const auto* number = Locate<BigNum>(a);
    const auto* mont = Locate<MontEngine>(engine);
    const int32_t k = mont->length;
    // Putting k zero words below the number multiplies it by R. The division leaves the remainder
    // in the same words, and `r` is written last, so it may be `a`.
    Word* shifted = WordsFill(mont->work->value, 0, k);
    BnuCopy(number->value, shifted + k, number->length);

    int32_t length;
    BnuDivRem(shifted, k + number->length, mont->modulus->value, k, nullptr, nullptr, &length);
    return BnSet(Sign::Positive, length, shifted, r);
}

Status MontMul(const void* a, const void* b, void* engine, void* r)
{
    const auto* x = Locate<BigNum>(a);
    const auto* y = Locate<BigNum>(b);
    const auto* mont = Locate<MontEngine>(engine);
    auto* product = Locate<BigNum>(r);
    MontMulWords(x->value, x->length, y->value, y->length, mont->modulus->value, mont->length, product->value,
                 &product->length, &mont->n0, mont->work->value, mont->reserved);
    product->sign = Sign::Positive;
    return kOk;
}

Status MontExp(const void* a, const void* e, void* engine, void* r)
{
    MontExpBinary(Locate<BigNum>(r), Locate<BigNum>(a), Locate<BigNum>(e), Locate<MontEngine>(engine));
    return kOk;
}

void MontExpBinary(BigNum* r, const BigNum* a, const BigNum* e, MontEngine* engine)
{
    const int32_t k = engine->length;
    const int32_t top_bit = BnuHighestSetBit(e->value, e->length);
    // A zero exponent has no set bit and yields the residue of one. Otherwise the top bit is used
    // up by starting from `a`.
    const BigNum* start = top_bit < 0 ? engine->one : a;
    BnSet(Sign::Positive, start->length, start->value, r);
    BnPad(r, k);

    // The base is copied because `r`, which may be `a`, is overwritten by each step.
    const Word* base = WordsCopy(r->scratch, r->value, k);
    Word* factor = engine->work->value;
    // A squaring and a multiplication by the base look alike: the factor is chosen by mask.
    Word multiply = 0;
    // A set bit keeps the loop in place for one more pass, which multiplies by the base. For e = 5
    // (binary 101) it starts at x, squares to x² for the middle bit, squares to x⁴ for the last
    // and then multiplies to x⁵.
    for (int32_t bit = top_bit - 1; bit >= 0; bit -= static_cast<int32_t>(multiply ^ 1)) {
        Select(0 - multiply, base, r->value, factor, k);
        MontMulPadded(r->value, factor, engine->modulus->value, k, r->value, engine->n0, engine->work->scratch);
        multiply = BnuBit(e->value, e->length, bit) & ~multiply;
    }
    BnAdoptWords(r, k);
}

void MontMulWords(const Word* a, int32_t na, const Word* b, int32_t nb, const Word* m, int32_t n, Word* r,
                  int32_t* length, const Word* n0, Word* work, Word /*reserved*/)
{
    if (na == n && nb == n) {
        MontMulPadded(a, b, m, n, r, *n0, work);
    } else {
        BnuMulSchool(a, na, b, nb, work);
        // The reduction reads 2n words. For n = 8 and operands of 3 and 1 words the product fills
        // 4, and the other 12 must be cleared.
        BnuFill(0, work + na + nb, 2 * n - na - nb);
        MontReduceWords(r, work, m, n, *n0);
    }
    *length = BnuTrimLength(r, n);
}

void MontMulPadded(const Word* a, const Word* b, const Word* m, int32_t n, Word* r, Word n0, Word* work)
{
    // This path leaves `work` untouched.
    if (n == kCommonLength) {
        MontMulCommon(a, b, m, r, n0);
        return;
    }
    BnuMulSchool(a, n, b, n, work);
    MontReduceWords(r, work, m, n, n0);
}

void MontReduceWords(Word* r, Word* t, const Word* m, int32_t n, Word n0)
{
    Word overflow = 0;
    for (int32_t i = 0; i < n; ++i) {
        Word carry;
        // Adding this multiple of m turns word i into zero, so after n passes the upper half holds
        // the quotient by R, below 2m.
        BnuMacWordCore(m, t + i, n, t[i] * n0, &carry);
        const DoubleWord sum = DoubleWord{t[n + i]} + carry + overflow;
        t[n + i] = LowWord(sum);
        overflow = HighWord(sum);
    }
    Word borrow;
    BnuSubWordsCore(t + n, m, r, n, &borrow);
    // The difference is taken if it did not borrow or if the sum overflowed n words. With one
    // 4-bit word, m = 13, n0 = 11 and t = 100, the pass adds 12·13 to reach 256: the upper word is
    // 0 with an overflow, and 0 - 13 wraps to 3, the right residue.
    Select(0 - ((1 - borrow) | overflow), r, t + n, r, n);
}

Status PrimeGenGetSize(int32_t bits, int32_t* size)
{
    *size = PrimeGenSize(bits);
    return kOk;
}

Status PrimeGenInit(int32_t bits, void* buffer)
{
    auto* state = Locate<PrimeGenState>(buffer);
    const int32_t room = WordsForBits(bits);
    // The braces below are evaluated from left to right, so the areas are taken in member order.
    SubAreas areas(state);
    *state = {PrimeGenState::kId, BnPlace(room, areas), BnPlace(room, areas), MontPlace(room, areas)};
    return kOk;
}

} // namespace kiv::crypto
