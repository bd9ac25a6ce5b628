// Random values with a lower bound.
#include "epid/random_values.h"

#include "epid/hashes.h"
#include "epid/objects.h"
#include "epid/prime_element.h"

namespace kiv::epid {
namespace {

/// Keeps the result of a random function, which the field operations drop.
struct WatchedRandom {
    // Static, so that it fits a plain `RandomFunction`; the record itself travels as the
    // parameter. `result` keeps what the latest draw returned.
    static int Draw(Word* words, int bits, void* self)
    {
        auto* const watched = static_cast<WatchedRandom*>(self);
        watched->result = watched->random(words, bits, watched->parameter);
        return watched->result;
    }

    RandomFunction random;
    void* parameter;
    int result = 0;
};

} // namespace

Status FqRandomAtLeast(PFElement* element, const Word* bound, int bound_length, PrimeField* field,
                       RandomFunction random, void* parameter)
{
    if (!element || !field || !random)
        return kErrNullPointer;
    const auto least = WorkingElement(bound, bound_length, field);
    if (!least)
        return kErrNoMemory;

    WatchedRandom watched{random, parameter};
    for (int tried = 0; tried < kMostTries; ++tried) {
        FqSetElemRandom(element, field, WatchedRandom::Draw, &watched);
        // The element is worth comparing only if its draw succeeded.
        if (watched.result != 0)
            return kErrUnspecified;
        Comparison verdict{};
        FqCmpElem(element, least.get(), &verdict, field);
        // A low value is drawn anew instead of being moved up, which would favour some values.
        // After the last try `element` still holds a rejected one.
        if (verdict != Comparison::Less)
            return kOk;
    }
    return kErrTooManyTries;
}

Status BnRandomModAtLeast(void* number, const void* modulus, const void* bound, RandomFunction random, void* parameter)
{
    if (!number || !modulus || !random)
        return kErrNullPointer;
    BigNum* const record = Locate<BigNum>(number);
    // The random words go straight into `value`, so the room must be there before the first draw.
    if (record->room < kFieldWords || BnSignum(modulus) == 0)
        return kErrUnspecified;

    for (int tried = 0; tried < kMostTries; ++tried) {
        if (random(record->value, kFieldBits, parameter) != 0)
            return kErrUnspecified;
        BnAdoptWords(record, kFieldWords);
        // With modulus 7 and bound 3, a draw of 23 leaves 2 and is rejected, while 25 leaves 4 and
        // is taken. A bound of 7 or more would use up every try.
        BnMod(number, modulus, number);
        if (!bound || BnCmpSigned(record, Locate<BigNum>(bound)) >= 0)
            return kOk;
    }
    return kErrTooManyTries;
}

} // namespace kiv::epid
