// Greatest common divisors and modular inverses. Both follow Euclid and are not constant-time.
#pragma once

#include "crypto/bignum.h"

namespace kiv::crypto {

/// gcd(0, y) is y.
Word WordGcd(Word x, Word y);

/// g = gcd(|a|, |b|); `kErrBadArgument` when both are zero. `g` is a third number with room for the longer of them.
Status BnGcd(void* a, void* b, void* g);

/// r = a⁻¹ mod m, from 1 to m - 1, for a positive `m`; `kErrNotInvertible` when there is none, as for a = 0. `r` is
/// a third number with room for m's words. The value of `m` is work space during the call and is restored in either
/// case, so it must be writable and not in use by another thread.
Status BnModInv(void* a, void* m, void* r);

/// The same on word arrays, which need not be trimmed and all lie apart. `a_work` holds na words; `inverse`, `x_work`
/// and `q_work` hold nm words. The words of `inverse` above `inverse_length` are unspecified.
Status BnuModInv(const Word* a, int32_t na, Word* m, int32_t nm, Word* inverse, int32_t* inverse_length, Word* a_work,
                 Word* x_work, Word* q_work);

} // namespace kiv::crypto
