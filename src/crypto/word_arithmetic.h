// Unsigned arithmetic on word arrays.
//
// Lengths are at least 1. A result may be an operand only where that is said. The routines of fixed result length
// take a time that depends on the lengths alone; those that answer a length, and division, are not constant-time.
#pragma once

#include "crypto/words.h"

namespace kiv::crypto {

/// r = a + b and r = a - b over n words, with a carry or borrow of 0 or 1. `r` may be an operand.
void BnuAddWordsCore(const Word* a, const Word* b, Word* r, int32_t n, Word* carry);
void BnuSubWordsCore(const Word* a, const Word* b, Word* r, int32_t n, Word* borrow);

/// r = a + word and r = a - word over n words, which may be none; they answer what is carried or borrowed above
/// them. `r` may be `a`.
Word BnuIncrease(const Word* a, Word* r, int32_t n, Word word);
Word BnuDecrease(const Word* a, Word* r, int32_t n, Word word);

/// r = a·w, r += a·w and r -= a·w over n words, with the word that is carried or borrowed above them.
void BnuMulWordCore(const Word* a, Word* r, int32_t n, Word w, Word* carry);
void BnuMacWordCore(const Word* a, Word* r, int32_t n, Word w, Word* carry);
void BnuMulSubWord(const Word* a, Word* r, int32_t n, Word w, Word* borrow);

/// Products and squares of 4 and 8 words, into 8 and 16.
void BnuMul4Core(const Word* a, const Word* b, Word* r);
void BnuMul8Core(const Word* a, const Word* b, Word* r);
void BnuSqr4Core(const Word* a, Word* r);
void BnuSqr8Core(const Word* a, Word* r);

/// r (na + nb words) = a·b.
void BnuMulSchool(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r);

/// r = a·b. `length` brings r's room and takes the trimmed length. False when the room is below na + nb - 1 or the
/// product does not fit it.
bool BnuMulPlain(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length);

/// r += a·b for trimmed operands. `length` brings and takes r's. False, with the sum incomplete, when it needs more
/// than `limit` words.
bool BnuMacBounded(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t limit);

/// r = a + b; false when the longer operand or the sum does not fit `room`. `r` may be an operand.
bool BnuAddMagnitude(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t room);

/// r = |a - b| for trimmed operands, over the longer one's words; `sign` is 1 when a ≥ b, else 0. `r` may be an
/// operand.
void BnuSubMagnitude(const Word* a, int32_t na, const Word* b, int32_t nb, Word* r, int32_t* length, int32_t* sign);

/// Long division by a nonzero `m`. The remainder is left in the first `remainder_length` words of `a`; by a divisor of
/// one word, a's higher words keep what they held, so read the remainder by its length. The quotient
/// goes to `q` (na - nm + 1 words of the trimmed lengths, at least 1) unless that is null, in which case `q_length`
/// may be null too. The three arrays lie apart.
void BnuDivRem(Word* a, int32_t na, const Word* m, int32_t nm, Word* q, int32_t* q_length, int32_t* remainder_length);

/// (high·2^32 + low) / d for high < d: the quotient in the high half, the remainder in the low half.
DoubleWord BnuDiv64By32Core(Word low, Word high, Word d);

// The same kernels for callers that want a status.
Status BnuAddWords(const Word* a, const Word* b, Word* r, int32_t n, Word* carry);
Status BnuSubWords(const Word* a, const Word* b, Word* r, int32_t n, Word* borrow);
Status BnuMulWord(const Word* a, Word* r, int32_t n, Word w, Word* carry);
Status BnuMacWord(const Word* a, Word* r, int32_t n, Word w, Word* carry);
Status BnuMul4(const Word* a, const Word* b, Word* r);
Status BnuMul8(const Word* a, const Word* b, Word* r);
Status BnuSqr4(const Word* a, Word* r);
Status BnuSqr8(const Word* a, Word* r);

/// `kErrOutOfRange` when the quotient does not fit a word.
Status BnuDiv64By32(Word low, Word high, Word d, Word* quotient, Word* remainder);

/// r (2n words) = the square of each single word of `a`, low word first.
Status BnuSqrEachWord(const Word* a, int32_t n, Word* r);

} // namespace kiv::crypto
