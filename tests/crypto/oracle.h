// GMP's integers as the oracle of the differential tests, and a seeded source of awkward operands.
#pragma once

#include "fixtures.h"

#include <gmpxx.h>

#include <random>

namespace kiv::test {

using Integer = mpz_class;

inline std::string Hex(const Integer& value)
{
    return value.get_str(16);
}

/// At least 1.
inline int32_t WordCount(const Integer& value)
{
    return WordsForBits(static_cast<int32_t>(mpz_sizeinbase(value.get_mpz_t(), 2)));
}

inline Integer FromWords(std::span<const Word> words)
{
    Integer value;
    mpz_import(value.get_mpz_t(), words.size(), -1, sizeof(Word), 0, 0, words.data());
    return value;
}

/// From 0 to m - 1.
inline Integer Mod(const Integer& a, const Integer& m)
{
    return (a % m + m) % m;
}

/// 0 when there is none.
inline Integer Inverse(const Integer& a, const Integer& m)
{
    Integer inverse;
    return mpz_invert(inverse.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) ? inverse : 0;
}

/// Half of the words are those at which carries, borrows and quotient estimates go wrong.
class Operands {
public:
    int32_t Between(int32_t low, int32_t high) { return low + static_cast<int32_t>(random_() % (high - low + 1)); }

    std::vector<Word> Words(int32_t count)
    {
        static constexpr Word kAwkward[] = {0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x7FFFFFFF};
        std::vector<Word> words(count);
        const int32_t awkward_quarters = Between(0, 4);
        for (Word& word : words)
            word = Between(1, 4) <= awkward_quarters ? kAwkward[Between(0, 7)] : static_cast<Word>(random_());
        return words;
    }

    Integer Natural(int32_t most_words) { return FromWords(Words(Between(1, most_words))); }
    Integer Signed(int32_t most_words) { return Natural(most_words) * (Between(0, 1) ? 1 : -1); }

    /// From 0 to m - 1, and often near either end.
    Integer Below(const Integer& m)
    {
        const Integer value = Between(0, 3) ? FromWords(Words(WordCount(m))) : Signed(1) % 4;
        return Mod(value, m);
    }

private:
    std::mt19937 random_{20};
};

} // namespace kiv::test
