// The prime field GF(q): its context, and arithmetic on bare word arrays.
#include "epid/prime_field.h"

#include "crypto/gcd.h"

namespace kiv::epid {
namespace {

/// The modulus, its half, 1 in both forms and the non-residue.
constexpr int kConstants = 5;

/// Only by design would all of the 172 primes up to here be residues of a prime.
constexpr int kLastCandidate = 1024;

/// The search goes on to here in any case, since a composite that has passed so far still fails half the candidates.
constexpr int kLastWitness = 20;

// With 80 bits more than q has, the range drawn from holds q at least 2^80 times, so the
// remainders come out almost evenly.
constexpr int kExtraRandomBits = 80;

// For encoded values only: a plain 1 is compared with R mod q and does not match.
bool IsOne(const Word* a, const PrimeField* field)
{
    return BnuCmp(a, field->mont_one, field->element_length) == 0;
}

// Zero looks the same plain and encoded, but the value must be fully reduced: q itself would not
// count as zero.
bool IsZero(const Word* a, const PrimeField* field)
{
    return BnuEqualsWord(a, field->element_length, 0);
}

/// By Euler's criterion c^((q−1)/2) is 1 for a residue and −1 for a non-residue; anything else shows q composite.
bool FindNonResidue(PrimeField* field)
{
    const int n = field->element_length;
    const Scratch scratch(field, 2);
    Word* const candidate = scratch[0];
    Word* const symbol = scratch[1];

    bool found = false;
    // Adding the encoded 1 in each round keeps `candidate` equal to c in encoded form, without an
    // encoding per candidate.
    BnuCopy(field->mont_one, candidate, n);
    for (int c = 2; c <= (found ? kLastWitness : kLastCandidate); ++c) {
        FqAddCore(candidate, field->mont_one, candidate, field);
        // For a tiny prime c reaches q itself. With q = 3, c = 2 is found as the non-residue,
        // since 2^1 = −1, and c = 3 gives zero and ends the search.
        if (IsZero(candidate, field))
            break;
        FqMontExp(candidate, field->half_modulus, n, symbol, field);
        if (IsOne(symbol, field))
            continue;
        // Negating lets the test for 1 serve for −1 too.
        FqNegCore(symbol, symbol, field);
        if (!IsOne(symbol, field))
            return false;
        // The first non-residue is kept. Later ones only test the modulus further, so that the
        // root `FqSqrtMont` picks does not depend on how far the search goes.
        if (!found)
            BnuCopy(candidate, field->non_residue, n);
        found = true;
    }
    return found;
}

/// The least i with t^(2^i) = 1, or `limit` when there is none below that.
int OrderExponent(const Word* t, int limit, PrimeField* field)
{
    // The squaring works on a copy, because the caller goes on using t.
    const Scratch power(field, 1);
    BnuCopy(t, power[0], field->element_length);
    int i = 0;
    for (; i < limit && !IsOne(power[0], field); ++i)
        FqMontMul(power[0], power[0], power[0], field);
    return i;
}

} // namespace

Status FqGetSize(int bits, int* size)
{
    // The sum must match what `FqInit` lays out behind the record: five constants of n words, the
    // engine and the pool.
    const int n = WordsForBits(bits);
    *size = SizeWithWords<PrimeField>(kConstants * n + PrimeField::kPoolSlots * (n + 1)) + MontSize(n);
    return kOk;
}

Status FqInit(PrimeField* field, const Word* modulus, int bits)
{
    const int n = WordsForBits(bits);
    // The engine takes R from the modulus's trimmed length, which must therefore be the elements' length.
    if (n < 1 || modulus[n - 1] == 0 || modulus[0] % 2 == 0 || BnuEqualsWord(modulus, n, 1))
        return kErrBadArgument;

    *field = {};
    field->id = PrimeField::kId;
    field->element_length = n;
    field->modulus_length = n;
    // The constants lie one after another behind the record, n words each, followed by the engine
    // and then the pool. All are pointers into the caller's block, so the field cannot be moved by
    // copying its bytes.
    field->modulus = WordsAfter(field);
    field->half_modulus = field->modulus + n;
    field->one = field->half_modulus + n;
    field->mont_one = field->one + n;
    field->non_residue = field->mont_one + n;
    Word* const engine = field->non_residue + n;
    field->pool_top = engine + MontSize(n) / kWordBytes;
    MontInit(0, n, engine);
    MontSetModulus(modulus, n, engine);
    field->engine = Locate<MontEngine>(engine);

    BnuCopy(modulus, field->modulus, n);
    // q is odd, so the shift drops its lowest bit and gives (q − 1)/2: 13 becomes 6.
    BnuShiftRight(modulus, field->half_modulus, n, 1);
    BnuSetWord(1, field->one, n);
    // Encoding already multiplies, so the modulus, the engine and the pool must be in place by
    // now. The search for a non-residue comes last, as it needs `mont_one` and `half_modulus`.
    FqEncodeCore(field->one, field->mont_one, field);
    return FindNonResidue(field) ? kOk : kErrBadArgument;
}

Status FqGetModulus(const PrimeField* field, const Word** modulus, int* element_length)
{
    // The caller gets a pointer to the field's own array, which lives no longer than the field.
    Report(modulus, field->modulus);
    Report(element_length, field->element_length);
    return kOk;
}

// Two values below q add up to less than 2q, so one subtraction is enough. A carry means that the
// sum outgrew n words; the subtraction's borrow then cancels it. With one word and q = 2^32 − 5,
// (q − 1) + (q − 1) leaves 2^32 − 12 and a carry, and taking off q wraps to q − 2.
void FqAddCore(const Word* a, const Word* b, Word* r, const PrimeField* field)
{
    const int n = field->element_length;
    Word carry = 0;
    BnuAddWordsCore(a, b, r, n, &carry);
    if (carry != 0 || BnuCmp(r, field->modulus, n) >= 0)
        BnuSubWordsCore(r, field->modulus, r, n, &carry);
}

// After a borrow r holds a − b + 2^(32n), and adding q wraps it back into range: for q = 13, 3 − 5
// gives 11.
void FqSubCore(const Word* a, const Word* b, Word* r, const PrimeField* field)
{
    const int n = field->element_length;
    Word borrow = 0;
    BnuSubWordsCore(a, b, r, n, &borrow);
    if (borrow != 0)
        BnuAddWordsCore(r, field->modulus, r, n, &borrow);
}

// Zero is handled apart, since q − 0 would give q, which is not a reduced value.
void FqNegCore(const Word* a, Word* r, const PrimeField* field)
{
    Word borrow = 0;
    if (IsZero(a, field))
        BnuFill(0, r, field->element_length);
    else
        BnuSubWordsCore(field->modulus, a, r, field->element_length, &borrow);
}

// An odd a becomes (a + q)/2, worked out as (a − 1)/2 + 1 + (q − 1)/2 so that no sum outgrows n
// words. For q = 13 and a = 5 that is 2 + 1 + 6 = 9, and 2·9 = 18 is 5 again.
void FqHalve(const Word* a, Word* r, const PrimeField* field)
{
    const int n = field->element_length;
    // Read before the shift, because r may be the same array as a.
    const bool odd = a[0] % 2 != 0;
    BnuShiftRight(a, r, n, 1);
    if (odd) {
        Word carry = 0;
        BnuIncrease(r, r, n, 1);
        BnuAddWordsCore(r, field->half_modulus, r, n, &carry);
    }
}

// The product uses the space above `pool_top` without taking a slot, so some of the pool must
// still be free at the deepest loan. Two threads cannot share a field for the same reason.
void FqMontMul(const Word* a, const Word* b, Word* r, PrimeField* field)
{
    // The moduli of the extensions and the pairing's lines are full of zero coefficients.
    if (IsZero(a, field) || IsZero(b, field))
        BnuFill(0, r, field->element_length);
    else
        MontMulPadded(a, b, field->modulus, field->element_length, r, field->engine->n0, field->pool_top);
}

// Multiplying by R² costs one factor R⁻¹ and so leaves a·R.
void FqEncodeCore(const Word* a, Word* r, PrimeField* field)
{
    FqMontMul(a, field->engine->r_squared->value, r, field);
}

void FqDecodeCore(const Word* a, Word* r, PrimeField* field)
{
    FqMontMul(a, field->one, r, field);
}

// One encoded factor is enough: (a·R)·b·R⁻¹ is the plain product, with nothing to decode.
void FqMulCore(const Word* a, const Word* b, Word* r, PrimeField* field)
{
    const Scratch encoded(field, 1);
    FqEncodeCore(a, encoded[0], field);
    FqMontMul(encoded[0], b, r, field);
}

void FqMontExp(const Word* a, const Word* exponent, int exponent_length, Word* r, PrimeField* field)
{
    const int n = field->element_length;
    // An exponent without words counts as zero, and the result is the encoded 1.
    if (exponent_length < 1) {
        BnuCopy(field->mont_one, r, n);
        return;
    }
    const Scratch scratch(field, 2);
    BigNum base_number{};
    BigNum exponent_number{};
    BigNum power{};
    BnInitHeader(&base_number, a, n);
    BnInitHeader(&exponent_number, exponent, exponent_length);
    BnInitWithSize(&power, scratch[0], 0, n, scratch[1]);
    MontExpBinary(&power, &base_number, &exponent_number, field->engine);
    // The power may come back with fewer than n words, while elements have a fixed length. As r is
    // written last, it may be the same array as the base.
    BnuCopyPad(power.value, power.length, r, n);
}

void FqExpCore(const Word* a, const Word* exponent, int exponent_length, Word* r, PrimeField* field)
{
    const Scratch power(field, 1);
    FqEncodeCore(a, power[0], field);
    FqMontExp(power[0], exponent, exponent_length, power[0], field);
    FqDecodeCore(power[0], r, field);
}

void FqMontSqrN(const Word* a, int count, Word* r, PrimeField* field)
{
    BnuCopy(a, r, field->element_length);
    for (int i = 0; i < count; ++i)
        FqMontMul(r, r, r, field);
}

void FqSqrN(const Word* a, int count, Word* r, PrimeField* field)
{
    FqEncodeCore(a, r, field);
    FqMontSqrN(r, count, r, field);
    FqDecodeCore(r, r, field);
}

bool FqInvCore(const Word* a, Word* r, PrimeField* field)
{
    const int n = field->element_length;
    const Scratch scratch(field, 5);
    Word* const modulus = scratch[0];
    Word* const inverse = scratch[1];

    BnuCopy(field->modulus, modulus, n);
    int length = 0;
    const bool exists = BnuModInv(a, n, modulus, n, inverse, &length, scratch[2], scratch[3], scratch[4]) == kOk;
    // Without an inverse the length 0 fills r with zeros, so the caller does not see leftovers of
    // the attempt.
    BnuCopyPad(inverse, exists ? length : 0, r, n);
    return exists;
}

bool FqInvMont(const Word* a, Word* r, PrimeField* field)
{
    const bool exists = FqInvCore(a, r, field);
    // The input is a·R, so the plain inverse is a⁻¹·R⁻¹. Multiplying by R³ costs another R⁻¹ and
    // leaves a⁻¹·R, the encoded inverse.
    FqMontMul(r, field->engine->r_cubed->value, r, field);
    return exists;
}

// Tonelli and Shanks. Which of the two roots comes out matters: hashing to a curve depends on it.
bool FqSqrtMont(const Word* a, Word* r, PrimeField* field)
{
    const int n = field->element_length;
    if (IsZero(a, field)) {
        BnuFill(0, r, n);
        return true;
    }
    const Scratch scratch(field, 4);
    Word* const odd = scratch[0];
    Word* const c = scratch[1];
    Word* const t = scratch[2];
    Word* const root = scratch[3];

    // With q − 1 = Q·2^m: c = z^Q, root = a^((Q+1)/2), t = a^Q.
    BnuCopy(field->half_modulus, odd, n);
    // `half_modulus` is Q·2^(m−1), hence the added 1. For q = 13 it is 6 = 3·2, which gives Q = 3
    // and m = 2.
    int m = BnuShiftOutZeros(odd, n) + 1;
    FqMontExp(field->non_residue, odd, n, c, field);
    // One power serves for both values: with t = a^((Q−1)/2), a·t is the root's first guess and
    // that guess times t is a^Q.
    BnuShiftRight(odd, odd, n, 1);
    FqMontExp(a, odd, n, t, field);
    FqMontMul(a, t, root, field);
    FqMontMul(root, t, t, field);

    // Throughout, root² = a·t, so the root is right once t is 1. With q = 13, a = 10 and z = 2 the
    // start is c = 8, root = 9, t = 12; one round gives root = 7 and t = 1, and 7² = 49 is 10.
    while (!IsOne(t, field)) {
        const int i = OrderExponent(t, m, field);
        // For a residue t^(2^(m−1)) is 1, so i stays below m. Reaching m shows a non-residue.
        // Otherwise m falls in each round, which ends the loop.
        if (i == m)
            return false;
        FqMontSqrN(c, m - i - 1, c, field);
        FqMontMul(root, c, root, field);
        FqMontMul(c, c, c, field);
        FqMontMul(t, c, t, field);
        m = i;
    }
    // r is written only on success, so it may be the array of a and stays untouched for a
    // non-residue.
    BnuCopy(root, r, n);
    return true;
}

bool FqSqrtCore(const Word* a, Word* r, PrimeField* field)
{
    const Scratch root(field, 1);
    FqEncodeCore(a, root[0], field);
    if (!FqSqrtMont(root[0], root[0], field))
        return false;
    FqDecodeCore(root[0], r, field);
    return true;
}

void FqReduceBnu(const Word* words, int length, Word* r, PrimeField* field)
{
    const int n = field->element_length;
    const Scratch scratch(field, 2);
    Word* const window = scratch[0];

    // The remainder so far takes in n more words at a time, so that no length is too much for the pool.
    BnuFill(0, window, n);
    // The words are taken from the top down. For 20 words and n = 8 the rounds take words 12 to
    // 19, then 4 to 11, then 0 to 3. A length of zero gives zero.
    for (int rest = length; rest > 0; rest -= n) {
        const int taken = std::min(rest, n);
        // Moving the remainder up by `taken` words multiplies it by 2^(32·taken). The copy runs
        // backward because source and target overlap when `taken` is below n.
        std::copy_backward(window, window + n, window + n + taken);
        BnuCopy(words + rest - taken, window, taken);
        int remainder_length = 0;
        BnuDivRem(window, n + taken, field->modulus, n, nullptr, nullptr, &remainder_length);
        BnuCopyPad(window, remainder_length, window, n);
    }
    BnuCopy(window, r, n);
}

void FqRandomCore(Word* r, PrimeField* field, RandomFunction random, void* parameter)
{
    const int bits = Epid11BnuBitLength(field->modulus, field->modulus_length) + kExtraRandomBits;
    const int length = WordsForBits(bits);
    const auto drawn = Scratch<PrimeField>::OfWords(field, length);
    // Slots come uninitialised, and the bits asked for need not fill the last word: a 256-bit
    // modulus asks for 336 bits in 11 words.
    BnuFill(0, drawn[0], length);
    random(drawn[0], bits, parameter);
    FqReduceBnu(drawn[0], length, r, field);
}

bool FqIsValidChunks(const Word* words, int length, const PrimeField* field)
{
    const int n = field->element_length;
    // A length below n leaves nothing to compare. A shorter last chunk is below q because the top
    // word of q is not zero.
    for (int at = 0; at <= length - n; at += n) {
        if (BnuCmp(words + at, field->modulus, n) >= 0)
            return false;
    }
    return true;
}

// The words are copied, not reduced: the first n become coefficient 0, the next n coefficient 1.
// Whether each is below q is for `FqIsValidChunks` to tell.
void FqSplitBnu(const Word* words, int length, Word* coefficients, int degree, const PrimeField* field)
{
    BnuCopyPad(words, length, coefficients, (degree + 1) * field->element_length);
}

void FqJoinBnu(const Word* coefficients, int degree, Word* words, int length, const PrimeField* field)
{
    BnuCopyPad(coefficients, (degree + 1) * field->element_length, words, length);
}

} // namespace kiv::epid
