// Signed multi-precision integers, and pools of temporary ones.
//
// A `void*` is a number's buffer and a `BigNum*` its located record (context.h). An operand that is not const lends
// its scratch words to the operation and keeps its value. Nothing here is constant-time.
#pragma once

#include "crypto/context.h"
#include "crypto/words.h"

namespace kiv::crypto {

enum class Sign : int32_t { Negative = 0, Positive = 1 };

/// How a number compares with another, or with zero.
enum class Ordering : uint32_t { Equal = 0, Greater = 1, Less = 2 };

struct BigNum {
    static constexpr uint32_t kId = 0x4249474E;

    uint32_t id;
    /// Zero is positive.
    Sign sign;
    /// The words in use, without leading zero words: 1 for zero, 0 until a value is set.
    int32_t length;
    int32_t room;
    /// The magnitude and the scratch area, of room + 1 words each.
    Word* value;
    Word* scratch;
};

/// What `BnGetSize` reports.
constexpr int32_t BnSize(int32_t room)
{
    constexpr int32_t kGranule = 16;
    const int32_t bytes = 2 * (room + 1) * kWordBytes + kSizeOf<BigNum> + kAlignmentOf<BigNum>;
    return (bytes + kGranule - 1) / kGranule * kGranule;
}
static_assert(!kTargetLayout || (sizeof(BigNum) == 24 && BnSize(1) == 48 && BnSize(8) == 112));

Status BnGetSize(int32_t room, int32_t* size);

/// The number has no value yet and must be given one before it is read.
Status BnInit(int32_t room, void* buffer);

/// `BnInit` on the next sub-area of a larger context.
BigNum* BnPlace(int32_t room, SubAreas& areas);

/// The room must hold the words without their leading zero words.
Status BnSet(Sign sign, int32_t count, const Word* words, void* number);

/// `BnInit` with room 1, then `BnSet`.
Status BnSetOneWord(void* buffer, Sign sign, Word value);

Status BnGet(Sign* sign, int32_t* length, Word* words, const void* number);
Status BnGetRoom(const void* number, int32_t* room);

/// The sign, the bit length and the number's own words; each output may be null.
Status BnRef(Sign* sign, int32_t* bits, const Word** words, const void* number);

/// Like `BnRef`, but copies the words.
Status BnExtGet(Sign* sign, int32_t* bits, Word* words, const void* number);

/// Reads a big-endian string as a positive number. The room must hold it without its leading zero bytes.
Status BnSetOctStr(const uint8_t* octets, int32_t length, void* number);

/// Writes the magnitude as exactly `length` big-endian bytes; `kErrBufferTooShort` when it needs more.
Status BnGetOctStr(uint8_t* octets, int32_t length, const void* number);

Status BnCmpZero(const void* number, Ordering* result);
Status BnCmp(const void* a, const void* b, Ordering* result);

/// 1, 0 or -1.
int32_t BnSignum(const void* number);

/// r = a + b, a - b, a·b and r + a·b. `r` may be either operand or both. `kErrOutOfRange`, with r's value
/// unspecified, when the result or a step towards it does not fit r's room.
Status BnAdd(const void* a, const void* b, void* r);
Status BnSub(const void* a, const void* b, void* r);
Status BnMul(const void* a, const void* b, void* r);
Status BnMac(const void* a, const void* b, void* r);

/// a = q·m + r with the quotient rounded towards zero, for a nonzero `m`. `q` needs room for
/// length(a) - length(m) + 1 words and may be `a`; `r` needs room for length(m) words and may be `a` or `m`.
Status BnDiv(void* a, const void* m, void* q, void* r);

/// r = a mod |m|, from 0 to |m| - 1, for a nonzero `m`. `r` needs room for length(m) words and may be `a` or `m`.
Status BnMod(void* a, const void* m, void* r);

/// Negative, zero or positive as a < b, a = b or a > b.
int32_t BnCmpSigned(const BigNum* a, const BigNum* b);

inline bool BnIsZero(const BigNum* number)
{
    return number->length == 1 && number->value[0] == 0;
}

/// Also true for -1.
inline bool BnIsOne(const BigNum* number)
{
    return number->length == 1 && number->value[0] == 1;
}

inline bool BnIsOdd(const BigNum* number)
{
    return (number->value[0] & 1) != 0;
}

/// Makes the first `count` value words, which the caller has written, the number's positive value.
inline void BnAdoptWords(BigNum* number, int32_t count)
{
    number->sign = Sign::Positive;
    number->length = BnuTrimLength(number->value, count);
}

/// Zeroes the value words from the length up to `count`.
inline void BnPad(BigNum* number, int32_t count)
{
    BnuFill(0, number->value + number->length, count - number->length);
}

// These four zero the value words from the length up to the room.
BigNum* BnSetZero(BigNum* number);
BigNum* BnSetWord(BigNum* number, Word value);
/// 2^k; null, with the number unchanged, when that does not fit.
BigNum* BnSetPow2(BigNum* number, int32_t k);
void BnCopy(const BigNum* source, BigNum* destination);

/// Erases the value and the scratch words, and leaves zero.
void BnWipe(BigNum* number);

/// Constants in read-only memory.
const BigNum* BnOne();
const BigNum* BnTwo();

/// A node of a pool of temporaries; the pool is the address of its first free node. Nothing is given back: a function
/// takes from its own copy of that address, and all is free again when it returns.
struct BnList {
    BnList* next;
    BigNum* number;
};

constexpr int32_t BnListGetSize(int32_t bits, int32_t count)
{
    return (kSizeOf<BnList> + BnSize(WordsForBits(bits))) * count + kAlignmentOf<BnList> - 1;
}
static_assert(!kTargetLayout || BnListGetSize(256, 3) == 3 * 120 + 3);

/// Answers the head, which is the buffer's first aligned address.
BnList* BnListInit(int32_t bits, int32_t count, void* buffer);

/// Takes the next temporary; null when there is none.
inline BigNum* BnListGet(BnList** head)
{
    BnList* node = *head;
    if (!node)
        return nullptr;
    *head = node->next;
    return node->number;
}

} // namespace kiv::crypto
