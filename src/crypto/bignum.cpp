// Laying out, setting, reading and comparing big numbers.
#include "crypto/bignum.h"

#include "support/wipe.h"

namespace kiv::crypto {
namespace {

// The second word is the spare one above the room, since a number has room + 1 value words. The
// scratch pointer below is null, so a constant must not go where an operation borrows its
// operand's scratch.
template <Word Value>
constexpr Word kConstantWords[2] = {Value, 0};

// Only ever handed out as const, and no operation writes through a const operand.
template <Word Value>
constexpr BigNum kConstant = {BigNum::kId, Sign::Positive, 1, 1, const_cast<Word*>(kConstantWords<Value>), nullptr};

Ordering OrderingOf(int32_t comparison)
{
    if (comparison == 0)
        return Ordering::Equal;
    return comparison > 0 ? Ordering::Greater : Ordering::Less;
}

} // namespace

Status BnGetSize(int32_t room, int32_t* size)
{
    *size = BnSize(room);
    return kOk;
}

Status BnInit(int32_t room, void* buffer)
{
    auto* number = Locate<BigNum>(buffer);
    // The record is followed by room + 1 value words and as many scratch words. None of them is
    // cleared; the length of 0 marks the number as unset, and `BnIsZero` is false for it.
    auto* words = reinterpret_cast<Word*>(number + 1);
    *number = {BigNum::kId, Sign::Positive, 0, room, words, words + room + 1};
    return kOk;
}

BigNum* BnPlace(int32_t room, SubAreas& areas)
{
    auto* number = areas.Take<BigNum>(BnSize(room));
    BnInit(room, number);
    return number;
}

Status BnSet(Sign sign, int32_t count, const Word* words, void* number)
{
    auto* r = Locate<BigNum>(number);
    r->length = BnuTrimLength(words, count);
    // Only the trimmed words are written, so a reader of the whole room needs `BnPad` afterwards.
    BnuCopy(words, r->value, r->length);
    // This comes last because `BnIsZero` reads the length and words just stored.
    r->sign = BnIsZero(r) ? Sign::Positive : sign;
    return kOk;
}

Status BnSetOneWord(void* buffer, Sign sign, Word value)
{
    BnInit(1, buffer);
    return BnSet(sign, 1, &value, buffer);
}

Status BnGet(Sign* sign, int32_t* length, Word* words, const void* number)
{
    *length = Locate<BigNum>(number)->length;
    return BnExtGet(sign, nullptr, words, number);
}

Status BnGetRoom(const void* number, int32_t* room)
{
    *room = Locate<BigNum>(number)->room;
    return kOk;
}

Status BnRef(Sign* sign, int32_t* bits, const Word** words, const void* number)
{
    const auto* a = Locate<BigNum>(number);
    if (sign)
        *sign = a->sign;
    if (bits)
        *bits = BnuHighestSetBit(a->value, a->length) + 1;
    if (words)
        *words = a->value;
    return kOk;
}

Status BnExtGet(Sign* sign, int32_t* bits, Word* words, const void* number)
{
    const auto* a = Locate<BigNum>(number);
    if (words)
        BnuCopy(a->value, words, a->length);
    return BnRef(sign, bits, nullptr, a);
}

Status BnSetOctStr(const uint8_t* octets, int32_t length, void* number)
{
    // Dropping the zeros first lets a padded string fit: 00 00 01 02 shrinks to two bytes, the
    // value 0x102. The length is tested before the byte, so an all-zero string is not read past
    // its end.
    for (; length > 0 && *octets == 0; --length)
        ++octets;
    auto* r = Locate<BigNum>(number);
    BnAdoptWords(r, OctStrToWords(r->value, octets, length));
    return kOk;
}

Status BnGetOctStr(uint8_t* octets, int32_t length, const void* number)
{
    const auto* a = Locate<BigNum>(number);
    return WordsToOctStr(octets, length, a->value, a->length) ? kOk : kErrBufferTooShort;
}

Status BnCmpZero(const void* number, Ordering* result)
{
    *result = OrderingOf(BnSignum(number));
    return kOk;
}

Status BnCmp(const void* a, const void* b, Ordering* result)
{
    *result = OrderingOf(BnCmpSigned(Locate<BigNum>(a), Locate<BigNum>(b)));
    return kOk;
}

int32_t BnSignum(const void* number)
{
    const auto* a = Locate<BigNum>(number);
    if (BnIsZero(a))
        return 0;
    return a->sign == Sign::Positive ? 1 : -1;
}

int32_t BnCmpSigned(const BigNum* a, const BigNum* b)
{
    const int32_t magnitude = a->sign != b->sign ? 1 : BnuCmpTrimmed(a->value, a->length, b->value, b->length);
    return a->sign == Sign::Positive ? magnitude : -magnitude;
}

BigNum* BnSetZero(BigNum* number)
{
    return BnSetWord(number, 0);
}

BigNum* BnSetWord(BigNum* number, Word value)
{
    BnSet(Sign::Positive, 1, &value, number);
    BnPad(number, number->room);
    return number;
}

BigNum* BnSetPow2(BigNum* number, int32_t k)
{
    // For k = 40 and 32-bit words the length is 2, and bit 8 of the second word gets set.
    const int32_t length = k / kWordBits + 1;
    if (length > number->room)
        return nullptr;
    BnSetZero(number);
    number->value[length - 1] = Word{1} << k % kWordBits;
    number->length = length;
    return number;
}

void BnCopy(const BigNum* source, BigNum* destination)
{
    destination->sign = source->sign;
    destination->length = source->length;
    BnuCopy(source->value, destination->value, source->length);
    BnPad(destination, destination->room);
}

void BnWipe(BigNum* number)
{
    // The count of room + 1 reaches the spare word and whatever longer, earlier values left above
    // the length.
    for (Word* words : {number->value, number->scratch})
        SecureWipe(words, static_cast<size_t>(number->room + 1) * sizeof(Word));
    BnAdoptWords(number, 1);
}

const BigNum* BnOne()
{
    return &kConstant<1>;
}

const BigNum* BnTwo()
{
    return &kConstant<2>;
}

BnList* BnListInit(int32_t bits, int32_t count, void* buffer)
{
    const int32_t room = WordsForBits(bits);
    const int32_t node_size = kSizeOf<BnList> + BnSize(room);
    BnList* head = nullptr;
    // Going from last to first lets each node link to the one after it. For 256 bits and 3 nodes
    // on the 32-bit target, they start 240, 120 and 0 bytes from the head. A count of 0 gives
    // null, an empty pool.
    for (int32_t i = count - 1; i >= 0; --i) {
        auto* node = Locate<BnList>(static_cast<uint8_t*>(buffer) + i * node_size);
        SubAreas areas(node);
        *node = {head, BnPlace(room, areas)};
        head = node;
    }
    return head;
}

} // namespace kiv::crypto
