// Word arrays: unsigned numbers as 32-bit words, least significant first, with their length beside them.
// Copying, comparing, shifting and conversion are here; word_arithmetic.h computes.
//
// Comparing, trimming, bit searches and conversion to octets are not constant-time.
#pragma once

#include "crypto/status.h"

#include <bit>
#include <cstdint>

namespace kiv::crypto {

using Word = uint32_t;
using DoubleWord = uint64_t;

inline constexpr int32_t kWordBits = 32;
inline constexpr int32_t kWordBytes = 4;

constexpr int32_t WordsForBits(int32_t bits)
{
    return (bits + kWordBits - 1) >> 5;
}

/// The bits that a number of `bits` bits may have in its top word.
constexpr Word TopWordMask(int32_t bits)
{
    return ~Word{0} >> (-bits & (kWordBits - 1));
}

constexpr Word LowWord(DoubleWord value)
{
    return static_cast<Word>(value);
}

constexpr Word HighWord(DoubleWord value)
{
    return static_cast<Word>(value >> kWordBits);
}

constexpr DoubleWord JoinWords(Word high, Word low)
{
    return DoubleWord{high} << kWordBits | low;
}

/// Leading and trailing zero bits; 32 for zero.
constexpr int32_t WordNlz(Word word)
{
    return std::countl_zero(word);
}

constexpr int32_t WordNtz(Word word)
{
    return std::countr_zero(word);
}

/// Source first. Copies forward, so the destination may be the source.
constexpr void BnuCopy(const Word* source, Word* destination, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        destination[i] = source[i];
}

/// Writes nothing when `n` is not positive.
constexpr void BnuFill(Word value, Word* destination, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        destination[i] = value;
}

/// The length without leading zero words; 0 for zero.
constexpr int32_t BnuTrimLengthZero(const Word* a, int32_t n)
{
    while (n > 0 && a[n - 1] == 0)
        --n;
    return n;
}

/// The length without leading zero words; 1 for zero.
constexpr int32_t BnuTrimLength(const Word* a, int32_t n)
{
    while (n > 1 && a[n - 1] == 0)
        --n;
    return n;
}

/// 1, 0 or -1 as `a` is above, equal to or below `b`.
constexpr int32_t BnuCmp(const Word* a, const Word* b, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

/// Like `BnuCmp`, but the longer array counts as greater whatever it holds.
int32_t BnuCmpVarLen(const Word* a, int32_t na, const Word* b, int32_t nb);

/// The difference of the trimmed lengths or, where they agree, `BnuCmp`.
int32_t BnuCmpTrimmed(const Word* a, int32_t na, const Word* b, int32_t nb);

/// Bit `index` of an array of `n` words; the bits above them are 0.
constexpr Word BnuBit(const Word* a, int32_t n, int32_t index)
{
    return index / kWordBits < n ? a[index / kWordBits] >> index % kWordBits & 1 : 0;
}

/// 32·n for zero.
int32_t BnuLowestSetBit(const Word* a, int32_t n);

/// -1 for zero.
int32_t BnuHighestSetBit(const Word* a, int32_t n);

/// Shifts by `bits` mod 32 into n + 1 words of `r`, which may be `a`. Answers n + 1 when bits left the top word,
/// else n.
int32_t BnuShiftLeft(const Word* a, Word* r, int32_t n, int32_t bits);

/// Shifts by `bits` mod 32 into n words of `r`, which may be `a`. Answers n - 1 when that leaves the top one of
/// several words zero, else n.
int32_t BnuShiftRight(const Word* a, Word* r, int32_t n, int32_t bits);

/// Reads a big-endian string into ⌈length/4⌉ words, one for the empty string, and answers that count untrimmed.
int32_t OctStrToWords(Word* words, const uint8_t* octets, int32_t length);

/// Writes exactly `length` big-endian bytes; false, with nothing written, when the number needs more.
bool WordsToOctStr(uint8_t* octets, int32_t length, const Word* words, int32_t n);

Status BnuFromOctStr(const uint8_t* octets, int32_t length, Word* words, int32_t* count);

/// `kErrSize` when the number does not fit.
Status BnuToOctStrChecked(const Word* words, int32_t n, uint8_t* octets, int32_t length);

// These four take the destination first, and answer it.
uint8_t* BytesFill(uint8_t* destination, uint8_t value, int32_t n);
uint8_t* BytesCopy(uint8_t* destination, const uint8_t* source, int32_t n);
Word* WordsFill(Word* destination, Word value, int32_t n);
Word* WordsCopy(Word* destination, const Word* source, int32_t n);

/// Reverses the bytes of each word.
void WordsByteSwap(Word* words, int32_t n);

} // namespace kiv::crypto
