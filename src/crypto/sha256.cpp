// SHA-256.
#include "crypto/sha256.h"

#include "crypto/byte_strings.h"
#include "crypto/unroll.h"
#include "support/wipe.h"

#include <bit>

namespace kiv::crypto {
namespace {

constexpr int32_t kHashWords = 8;
constexpr int32_t kBlockWords = 16;
constexpr int32_t kRounds = 64;
constexpr int32_t kLengthOffset = kSha256BlockBytes - 8;

constexpr uint32_t kInitialHash[kHashWords] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                               0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

constexpr uint32_t kRoundConstants[kRounds] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

// The rotations are nested so that each function needs one working register.
constexpr uint32_t BigSigma0(uint32_t x)
{
    return std::rotr(std::rotr(std::rotr(x, 9) ^ x, 11) ^ x, 2);
}

constexpr uint32_t BigSigma1(uint32_t x)
{
    return std::rotr(std::rotr(std::rotr(x, 14) ^ x, 5) ^ x, 6);
}

constexpr uint32_t SmallSigma0(uint32_t x)
{
    return std::rotr(std::rotr(x, 11) ^ x, 7) ^ x >> 3;
}

constexpr uint32_t SmallSigma1(uint32_t x)
{
    return std::rotr(std::rotr(x, 2) ^ x, 17) ^ x >> 10;
}

/// Makes the compiler keep `object` in memory at this point.
template <class Object>
[[gnu::always_inline]] inline void KeepInMemory(Object& object)
{
    asm("" : "+m"(object));
}

void Sha256CompressBlock(const uint8_t* block, uint32_t* hash)
{
    uint32_t window[kBlockWords];
    Unroll<0, kBlockWords>([&](auto t) KIV_INLINE { window[t] = LoadBigEndian32(block + 4 * t); });
    uint32_t v[kHashWords];
    std::copy_n(hash, kHashWords, v);

    // 32-bit x86 has registers for these three alone. Left to choose, the compiler shuffles all of the working
    // variables through them, which is slower.
    uint32_t a = v[0];
    uint32_t e = v[4];
    uint32_t b_xor_c = v[1] ^ v[2];

    Unroll<0, kRounds>([&](auto round) KIV_INLINE {
        constexpr int32_t t = decltype(round)::value;
        KeepInMemory(window);
        KeepInMemory(v);
        uint32_t& w = window[t % kBlockWords];
        if constexpr (t >= kBlockWords)
            w += SmallSigma1(window[(t - 2) % kBlockWords]) + window[(t - 7) % kBlockWords] +
                 SmallSigma0(window[(t - 15) % kBlockWords]);

        // The working variables stay in place, and their names move on by one each round.
        const auto named = [&](char name)
                               KIV_INLINE -> uint32_t& { return v[(name - 'a' + kRounds - t) % kHashWords]; };
        const uint32_t choice = named('g') ^ (e & (named('f') ^ named('g')));
        const uint32_t t1 = named('h') + kRoundConstants[t] + w + choice + BigSigma1(e);
        const uint32_t a_xor_b = a ^ named('b');
        const uint32_t majority = named('b') ^ (a_xor_b & std::exchange(b_xor_c, a_xor_b));
        e = named('d') += t1;
        a = named('h') = t1 + majority + BigSigma0(a);
    });

    Unroll<0, kHashWords>([&](auto i) KIV_INLINE { hash[i] += v[i]; });
}

/// Reads the caller's bytes where they lie, at any address.
void Sha256CompressBlocks(uint32_t* hash, const uint8_t* data, int32_t length)
{
    for (int32_t offset = 0; offset < length; offset += kSha256BlockBytes)
        Sha256CompressBlock(data + offset, hash);
}

void Sha256Reset(Sha256State* state)
{
    state->buffered = 0;
    state->message_bits = 0;
    FillBytes(0, state->block, kSha256BlockBytes);
    std::copy_n(kInitialHash, kHashWords, state->hash);
}

void Sha256Finish(uint8_t* digest, const Sha256State* state)
{
    Sha256State last = *state;
    last.block[last.buffered++] = 0x80;
    FillBytes(0, last.block + last.buffered, kSha256BlockBytes - last.buffered);
    if (last.buffered > kLengthOffset) {
        Sha256CompressBlock(last.block, last.hash);
        FillBytes(0, last.block, kLengthOffset);
    }
    StoreBigEndian32(static_cast<uint32_t>(last.message_bits >> 32), last.block + kLengthOffset);
    StoreBigEndian32(static_cast<uint32_t>(last.message_bits), last.block + kLengthOffset + 4);
    Sha256CompressBlock(last.block, last.hash);

    for (int32_t i = 0; i < kHashWords; ++i)
        StoreBigEndian32(last.hash[i], digest + 4 * i);
    SecureWipe(&last, sizeof last);
}

} // namespace

Status Sha256GetSize(int32_t* size)
{
    *size = kSizeWithSlack<Sha256State>;
    return kOk;
}

Status Sha256Init(void* buffer)
{
    auto* state = Locate<Sha256State>(buffer);
    state->id = Sha256State::kId;
    Sha256Reset(state);
    return kOk;
}

Status Sha256Duplicate(const void* source, void* destination)
{
    *Locate<Sha256State>(destination) = *Locate<Sha256State>(source);
    return kOk;
}

Status Sha256Update(const uint8_t* message, int32_t length, void* state)
{
    auto* sha = Locate<Sha256State>(state);
    sha->message_bits += 8 * static_cast<uint64_t>(length);

    if (sha->buffered > 0) {
        const int32_t taken = std::min(length, kSha256BlockBytes - sha->buffered);
        CopyBytes(message, sha->block + sha->buffered, taken);
        sha->buffered += taken;
        if (sha->buffered < kSha256BlockBytes)
            return kOk;
        Sha256CompressBlock(sha->block, sha->hash);
        message += taken;
        length -= taken;
    }
    sha->buffered = length % kSha256BlockBytes;
    const int32_t whole = length - sha->buffered;
    Sha256CompressBlocks(sha->hash, message, whole);
    CopyBytes(message + whole, sha->block, sha->buffered);
    return kOk;
}

Status Sha256GetTag(uint8_t* tag, int32_t tag_length, const void* state)
{
    SecretBytes<kSha256DigestBytes> digest;
    Sha256Finish(digest.data(), Locate<Sha256State>(state));
    CopyBytes(digest.data(), tag, std::min(tag_length, kSha256DigestBytes));
    return kOk;
}

Status Sha256Final(uint8_t* digest, void* state)
{
    auto* sha = Locate<Sha256State>(state);
    Sha256Finish(digest, sha);
    Sha256Reset(sha);
    return kOk;
}

Status Sha256Digest(const uint8_t* message, int32_t length, uint8_t* digest)
{
    uint8_t state[kSizeWithSlack<Sha256State>];
    Sha256Init(state);
    Sha256Update(message, length, state);
    return Sha256Final(digest, state);
}

} // namespace kiv::crypto
