// Small routines on word arrays that the fields, the curves and the verifier share.
#pragma once

#include "crypto/bignum.h"
#include "crypto/word_arithmetic.h"

#include <algorithm>

namespace kiv::epid {

// The two folders are one library, with one set of word routines, statuses and check results.
using namespace crypto;

/// Copies `length` words into `room` words, cut or filled with zeros. The destination may be the source.
inline void BnuCopyPad(const Word* source, int length, Word* destination, int room)
{
    const int copied = std::clamp(length, 0, std::max(room, 0));
    BnuCopy(source, destination, copied);
    BnuFill(0, destination + copied, room - copied);
}

inline void BnuSetWord(Word value, Word* destination, int length)
{
    BnuCopyPad(&value, 1, destination, length);
}

inline bool BnuEqualsWord(const Word* a, int length, Word value)
{
    return a[0] == value && BnuTrimLength(a, length) == 1;
}

/// False at and beyond `bit_count`.
inline bool BnuTestBit(const Word* a, int bit, int bit_count)
{
    return bit < bit_count && (a[bit / kWordBits] >> bit % kWordBits & 1) != 0;
}

/// 0 for zero.
inline int Epid11BnuBitLength(const Word* a, int length)
{
    return length > 0 ? BnuHighestSetBit(a, length) + 1 : 0;
}

/// Divides a number that is not zero by 2 until it is odd, and answers how often.
inline int BnuShiftOutZeros(Word* a, int length)
{
    const int zeros = BnuLowestSetBit(a, length);
    const int whole_words = zeros / kWordBits;
    BnuCopyPad(a + whole_words, length - whole_words, a, length);
    BnuShiftRight(a, a, length, zeros % kWordBits);
    return zeros;
}

/// Makes a positive number of words that the caller holds, of which `length` are in use.
inline void BnInitWithSize(BigNum* number, Word* value, int length, int room, Word* scratch)
{
    *number = {BigNum::kId, Sign::Positive, length, room, value, scratch};
}

/// The same for an operand that is only read, and so needs no scratch words.
inline void BnInitHeader(BigNum* number, const Word* value, int room)
{
    BnInitWithSize(number, const_cast<Word*>(value), BnuTrimLength(value, room), room, nullptr);
}

/// The bytes of a record that `length` words follow.
template <class Record>
constexpr int SizeWithWords(int length)
{
    return kSizeOf<Record> + length * kWordBytes;
}

template <class Record>
Word* WordsAfter(Record* record)
{
    return reinterpret_cast<Word*>(record + 1);
}

/// Writes an output that the caller may have left out.
template <class Output, class Value>
void Report(Output* output, Value value)
{
    if (output)
        *output = value;
}

} // namespace kiv::epid
