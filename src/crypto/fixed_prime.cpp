// Arithmetic modulo the special primes.
#include "crypto/fixed_prime.h"

#include "crypto/fixed_words.h"

#include <array>

namespace kiv::crypto {
namespace {

/// Entry [h][i] says how often word N + h of a product counts in word i of its residue.
template <size_t N>
using FoldTable = std::array<std::array<int32_t, N>, N>;

/// For the NIST primes these are the sums of FIPS 186-4, D.2.
template <const WordConstant& Prime>
constexpr auto kFolds = [] {
    constexpr size_t n = Prime.length;
    FoldTable<n> folds{};
    // Word N stands for 2^(32N) - p, whose signed digits are tiny: that is what makes the prime special.
    int64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t rest = carry - Prime.words[i];
        folds[0][i] = static_cast<int32_t>(rest);
        carry = (rest - folds[0][i]) >> kWordBits;
    }
    // Each further word is the one before, moved up by a word, with what leaves the top folded in again.
    for (size_t h = 1; h < n; ++h) {
        for (size_t i = 0; i < n; ++i)
            folds[h][i] = (i > 0 ? folds[h - 1][i - 1] : 0) + folds[h - 1][n - 1] * folds[0][i];
    }
    return folds;
}();

/// Adds what the low word `Column` and the high words of a product give to that word of the residue.
template <const WordConstant& Prime, int32_t Column>
[[gnu::always_inline]] inline void AddColumn(SignedSum& sum, const Word* product)
{
    sum.Add<1>(product[Column]);
    Unroll<0, Prime.length>(
        [&](auto h) KIV_INLINE { sum.Add<kFolds<Prime>[decltype(h)::value][Column]>(product[Prime.length + h]); });
}

/// r = the product with its high words folded in; answers the signed word above `r`, which may be the product.
template <const WordConstant& Prime>
[[gnu::always_inline]] inline int32_t Fold(const Word* product, Word* r)
{
    constexpr int32_t kTop = Prime.length - 1;
    // The top column tells all but exactly how many times p the sum will hold. Taking those off in the same pass
    // leaves a correction for about one random product in a hundred million.
    SignedSum top;
    AddColumn<Prime, kTop>(top, product);
    const Word top_word = top.Shift();
    const int32_t multiple = top.Carry();

    SignedSum sum;
    Unroll<0, Prime.length>([&](auto column) KIV_INLINE {
        constexpr int32_t i = decltype(column)::value;
        if constexpr (kFolds<Prime>[0][i] != 0)
            sum.AddSigned(kFolds<Prime>[0][i] * multiple);
        if constexpr (i == kTop)
            sum.Add<1>(top_word);
        else
            AddColumn<Prime, i>(sum, product);
        r[i] = sum.Shift();
    });
    return sum.Carry();
}

/// As 2^521 is 1, the bits from there on are added to those below; the sum fits the 17 words.
template <>
[[gnu::always_inline]] inline int32_t Fold<kP521>(const Word* product, Word* r)
{
    constexpr int32_t kBits = 521;
    constexpr int32_t kTop = kP521.length - 1;
    Word high[kP521.length];
    for (int32_t i = 0; i <= kTop; ++i)
        high[i] = LowWord(JoinWords(product[kTop + i + 1], product[kTop + i]) >> kBits % kWordBits);
    const Word top = (product[kTop] & TopWordMask(kBits)) + (high[kTop] & TopWordMask(kBits));
    r[kTop] = top + AddFixed<kTop>(product, high, r);
    return 0;
}

/// Brings a number of N words and a small signed word above them into the range from 0 to p - 1.
template <const WordConstant& Prime>
[[gnu::always_inline]] inline void Normalise(Word* r, int32_t above)
{
    while (above < 0)
        above += static_cast<int32_t>(AddFixed<Prime.length>(r, Prime.words, r));
    while (above > 0 || BnuCmp(r, Prime.words, Prime.length) >= 0)
        above -= static_cast<int32_t>(SubFixed<Prime.length>(r, Prime.words, r));
}

/// Shared by products and squares, to keep the code of a point operation small.
template <const WordConstant& Prime>
[[gnu::noinline]] void ReduceInto(const Word* product, Word* r)
{
    Normalise<Prime>(r, Fold<Prime>(product, r));
}

} // namespace

template <const WordConstant& Prime>
void FixedPrime<Prime>::Add(const BigNum* a, const BigNum* b, BigNum* r)
{
    Word* sum = r->value;
    if (AddFixed<kWords>(a->value, b->value, sum) != 0 || BnuCmp(sum, Prime.words, kWords) >= 0)
        SubFixed<kWords>(sum, Prime.words, sum);
    BnAdoptWords(r, kWords);
}

template <const WordConstant& Prime>
void FixedPrime<Prime>::Sub(const BigNum* a, const BigNum* b, BigNum* r)
{
    Word* difference = r->value;
    if (SubFixed<kWords>(a->value, b->value, difference) != 0)
        AddFixed<kWords>(difference, Prime.words, difference);
    BnAdoptWords(r, kWords);
}

template <const WordConstant& Prime>
void FixedPrime<Prime>::Mul(const BigNum* a, const BigNum* b, BigNum* r)
{
    Word product[2 * kWords];
    MulFixed<kWords>(a->value, b->value, product);
    ReduceInto<Prime>(product, r->value);
    BnAdoptWords(r, kWords);
}

template <const WordConstant& Prime>
void FixedPrime<Prime>::Sqr(const BigNum* a, BigNum* r)
{
    Word product[2 * kWords];
    SqrFixed<kWords>(a->value, product);
    ReduceInto<Prime>(product, r->value);
    BnAdoptWords(r, kWords);
}

template <const WordConstant& Prime>
void FixedPrime<Prime>::Halve(const BigNum* a, BigNum* r)
{
    static constexpr Word kZero[kWords] = {};
    Word even[kWords + 1] = {};
    even[kWords] = AddFixed<kWords>(a->value, BnIsOdd(a) ? Prime.words : kZero, even);
    Word* half = r->value;
    Unroll<0, kWords>([&](auto i) KIV_INLINE { half[i] = even[i] >> 1 | even[i + 1] << (kWordBits - 1); });
    BnAdoptWords(r, kWords);
}

template <const WordConstant& Prime>
void FixedPrime<Prime>::Reduce(Word* product)
{
    ReduceInto<Prime>(product, product);
    product[kWords] = 0;
}

template struct FixedPrime<kP128>;
template struct FixedPrime<kP192>;
template struct FixedPrime<kP224>;
template struct FixedPrime<kP256>;
template struct FixedPrime<kP384>;
template struct FixedPrime<kP521>;

} // namespace kiv::crypto
