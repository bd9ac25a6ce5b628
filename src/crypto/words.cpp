// Comparing, shifting and converting word arrays.
#include "crypto/words.h"

#include "crypto/byte_strings.h"

namespace kiv::crypto {

int32_t BnuCmpVarLen(const Word* a, int32_t na, const Word* b, int32_t nb)
{
    // Lengths are taken as given, so {5, 0} counts as greater than {7}. Trim both first to compare
    // by value.
    if (na != nb)
        return na > nb ? 1 : -1;
    return BnuCmp(a, b, na);
}

int32_t BnuCmpTrimmed(const Word* a, int32_t na, const Word* b, int32_t nb)
{
    na = BnuTrimLength(a, na);
    nb = BnuTrimLength(b, nb);
    // Only the sign is meaningful: trimmed lengths of 3 and 1 answer 2.
    return na != nb ? na - nb : BnuCmp(a, b, na);
}

int32_t BnuLowestSetBit(const Word* a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] != 0)
            return i * kWordBits + WordNtz(a[i]);
    }
    return n * kWordBits;
}

int32_t BnuHighestSetBit(const Word* a, int32_t n)
{
    n = BnuTrimLengthZero(a, n);
    // For {0, 1} this is 2·32 - 1 - 31 = 32.
    return n == 0 ? -1 : n * kWordBits - 1 - WordNlz(a[n - 1]);
}

int32_t BnuShiftLeft(const Word* a, Word* r, int32_t n, int32_t bits)
{
    bits &= kWordBits - 1;
    Word above = 0;
    // Runs downward and keeps the unshifted word in `above`, because r[i] overwrites a[i] when
    // both arrays are the same. In the first round `above` is 0, so r[n] takes just the bits
    // pushed out.
    for (int32_t i = n; i > 0; --i) {
        r[i] = HighWord(JoinWords(above, a[i - 1]) << bits);
        above = a[i - 1];
    }
    r[0] = above << bits;
    return r[n] != 0 ? n + 1 : n;
}

int32_t BnuShiftRight(const Word* a, Word* r, int32_t n, int32_t bits)
{
    bits &= kWordBits - 1;
    // Runs upward, so that a[i + 1] is still unshifted when it is read, even in place.
    for (int32_t i = 0; i < n - 1; ++i)
        r[i] = LowWord(JoinWords(a[i + 1], a[i]) >> bits);
    r[n - 1] = a[n - 1] >> bits;
    return n > 1 && r[n - 1] == 0 ? n - 1 : n;
}

int32_t OctStrToWords(Word* words, const uint8_t* octets, int32_t length)
{
    int32_t count = 0;
    // Whole words are taken from the string's end: the octets 01 02 03 04 05 give 0x02030405
    // first, and the odd one left over becomes the top word 0x01.
    for (; length >= kWordBytes; length -= kWordBytes)
        words[count++] = LoadBigEndian32(octets + length - kWordBytes);
    if (length > 0 || count == 0) {
        Word top = 0;
        for (int32_t i = 0; i < length; ++i)
            top = top << 8 | octets[i];
        words[count++] = top;
    }
    return count;
}

bool WordsToOctStr(uint8_t* octets, int32_t length, const Word* words, int32_t n)
{
    // Bit 7 as the highest needs one byte, bit 8 two. Zero answers -1, which gives 0 bytes, so it
    // is written as padding alone and fits even a length of 0.
    const int32_t significant = (BnuHighestSetBit(words, n) + 8) / 8;
    if (significant > length)
        return false;
    FillBytes(0, octets, length - significant);
    for (int32_t i = 0; i < significant; ++i)
        octets[length - 1 - i] = static_cast<uint8_t>(words[i / kWordBytes] >> 8 * (i % kWordBytes));
    return true;
}

Status BnuFromOctStr(const uint8_t* octets, int32_t length, Word* words, int32_t* count)
{
    *count = OctStrToWords(words, octets, length);
    return kOk;
}

Status BnuToOctStrChecked(const Word* words, int32_t n, uint8_t* octets, int32_t length)
{
    return WordsToOctStr(octets, length, words, n) ? kOk : kErrSize;
}

uint8_t* BytesFill(uint8_t* destination, uint8_t value, int32_t n)
{
    FillBytes(value, destination, n);
    return destination;
}

uint8_t* BytesCopy(uint8_t* destination, const uint8_t* source, int32_t n)
{
    CopyBytes(source, destination, n);
    return destination;
}

Word* WordsFill(Word* destination, Word value, int32_t n)
{
    BnuFill(value, destination, n);
    return destination;
}

Word* WordsCopy(Word* destination, const Word* source, int32_t n)
{
    BnuCopy(source, destination, n);
    return destination;
}

void WordsByteSwap(Word* words, int32_t n)
{
    // The words keep their places; only the bytes inside each are turned round.
    for (int32_t i = 0; i < n; ++i)
        words[i] = __builtin_bswap32(words[i]);
}

} // namespace kiv::crypto
