// The pseudo-random generator.
#include "crypto/prng.h"

#include "crypto/byte_strings.h"
#include "crypto/word_arithmetic.h"
#include "support/wipe.h"

namespace kiv::crypto {
namespace {

/// Fills `count` words with the number's lowest.
Status LoadWords(const void* number, Word* words, int32_t count)
{
    const auto* source = Locate<BigNum>(number);
    BnuCopy(source->value, WordsFill(words, 0, count), std::min(source->length, count));
    return kOk;
}

/// Reduces a seed-sized value modulo 2^seed_bits.
void MaskSeed(const PrngState* state, Word* words)
{
    words[WordsForBits(state->seed_bits) - 1] &= TopWordMask(state->seed_bits);
}

Status LoadSeed(const void* number, const PrngState* state, Word* words)
{
    LoadWords(number, words, WordsForBits(state->seed_bits));
    MaskSeed(state, words);
    return kOk;
}

/// Writes the next block of 5 words and advances the key.
void Step(PrngState* state, Word* x)
{
    const int32_t words = WordsForBits(state->seed_bits);
    const int32_t bytes = (state->seed_bits + 7) / 8;
    Secret<std::array<Word, kPrngMaxSeedWords>> value;
    SecretBytes<kSha1BlockBytes> block;
    Word carry;
    BnuAddWordsCore(state->key, state->augment, value.data(), words, &carry);
    MaskSeed(state, value.data());
    WordsToOctStr(block.data(), bytes, value.data(), words);
    PrngG(x, state->h0, block.data(), bytes);

    if (BnuCmpTrimmed(x, kSha1HashWords, state->q, kSha1HashWords) >= 0) {
        int32_t length;
        BnuDivRem(x, kSha1HashWords, state->q, kSha1HashWords, nullptr, nullptr, &length);
        BnuFill(0, x + length, kSha1HashWords - length);
    }

    Word* upper = state->key + kSha1HashWords;
    BnuIncrease(state->key, state->key, words, 1);
    BnuAddWordsCore(state->key, x, state->key, kSha1HashWords, &carry);
    BnuIncrease(upper, upper, words - kSha1HashWords, carry);
    MaskSeed(state, state->key);
}

} // namespace

Status PrngGetSize(int32_t* size)
{
    *size = kSizeWithSlack<PrngState>;
    return kOk;
}

Status PrngInit(int32_t seed_bits, void* buffer)
{
    auto* state = Locate<PrngState>(buffer);
    *state = {PrngState::kId, seed_bits, {}, {}, {}, {}};
    BnuFill(~Word{0}, state->q, kSha1HashWords);
    BnuCopy(kSha1InitialHash, state->h0, kSha1HashWords);
    return kOk;
}

Status PrngSetModulus(const void* number, void* state)
{
    return LoadWords(number, Locate<PrngState>(state)->q, kSha1HashWords);
}

Status PrngSetH0(const void* number, void* state)
{
    return LoadWords(number, Locate<PrngState>(state)->h0, kSha1HashWords);
}

Status PrngSetAugment(const void* number, void* state)
{
    auto* prng = Locate<PrngState>(state);
    return LoadSeed(number, prng, prng->augment);
}

Status PrngSetSeed(const void* number, void* state)
{
    auto* prng = Locate<PrngState>(state);
    return LoadSeed(number, prng, prng->key);
}

Status PrngGetSeed(const void* state, void* number)
{
    const auto* prng = Locate<PrngState>(state);
    return BnSet(Sign::Positive, WordsForBits(prng->seed_bits), prng->key, number);
}

Status PrngGenerate(Word* out, int32_t bits, void* state)
{
    if (PrngGenerateCore(out, bits, Locate<PrngState>(state)) > 0)
        out[WordsForBits(bits) - 1] &= TopWordMask(bits);
    return kOk;
}

Status PrngGenerateBn(void* number, int32_t bits, void* state)
{
    BigNum* random = BnSetZero(Locate<BigNum>(number));
    PrngGenerate(random->value, bits, state);
    BnAdoptWords(random, random->room);
    return kOk;
}

int32_t PrngGenerateCore(Word* out, int32_t bits, PrngState* state)
{
    Secret<std::array<Word, kSha1HashWords>> x;
    const int32_t words = WordsForBits(bits);
    for (int32_t done = 0; done < words; done += kSha1HashWords) {
        Step(state, x.data());
        BnuCopy(x.data(), out + done, std::min(kSha1HashWords, words - done));
    }
    return bits;
}

void PrngG(Word* x, const Word* t, uint8_t* block, int32_t length)
{
    FillBytes(0, block + length, kSha1BlockBytes - length);
    Sha1CompressBlock(block, WordsCopy(x, t, kSha1HashWords));
    std::reverse(x, x + kSha1HashWords);
}

} // namespace kiv::crypto
