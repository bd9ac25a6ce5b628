// Random values with a lower bound. Both operations draw up to 100 times, and then answer `kErrTooManyTries`.
#pragma once

#include "epid/fields.h"

namespace kiv::epid {

/// An element that is not below the bound, which is reduced first and may be null. `kErrNullPointer`, `kErrNoMemory`,
/// and `kErrUnspecified` when `random` fails.
Status FqRandomAtLeast(PFElement* element, const Word* bound, int bound_length, PrimeField* field,
                       RandomFunction random, void* parameter);

/// The remainder of 256 random bits by `modulus`, not below `bound`, which may be null; all three are big numbers.
/// `kErrNullPointer`; `kErrUnspecified` when `random` fails, the modulus is zero or `number` cannot hold 256 bits.
Status BnRandomModAtLeast(void* number, const void* modulus, const void* bound, RandomFunction random, void* parameter);

} // namespace kiv::epid
