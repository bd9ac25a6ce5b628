// What the scheme derives with SHA-256: the challenges, and points of G3.
#include "epid/hashes.h"

#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/prime_element.h"

#include <array>
#include <initializer_list>

namespace kiv::epid {
namespace {

// Builds byte strings of a fixed layout and hashes them. A Transcript writes values one after
// another into a room sized in advance, remembers a failed write and reports it when the digest is
// asked for. The signature challenge runs two transcripts, the second of which starts with the
// digest of the first; the non-revoked proof runs one. Epid11HashToG3 works without a transcript:
// DeriveX turns two digests into a candidate x and a sign, and candidates are tried until one lies
// on the curve. The order of the writes decides the result, so it must not change.
constexpr int kCountBytes = 4;
constexpr int kXBytes = 42;
// 336 bits fill ten and a half words, so this is 11.
constexpr int kXWords = WordsForBits(8 * kXBytes);

/// The octets that go into a hash. One write that fails spoils it, so that a run of them needs one check.
class Transcript {
public:
    // `writer_` is built from `room_`, which must therefore stay declared before it. `size` has to
    // be the exact sum of what will be put.
    Transcript(uint8_t* room, uint64_t size) : room_(room, static_cast<size_t>(size)), writer_(room_) {}

    Transcript& Number(const Word* words)
    {
        return Encode<kFieldBytes>([=](uint8_t* out, int count) { return Epid11BnuToOctStr(words, out, count); });
    }

    Transcript& Put(std::initializer_list<const PFECPoint*> points, ECPField* curve)
    {
        for (const PFECPoint* point : points)
            Encode<kPointBytes>([=](uint8_t* out, int count) { return Epid11WriteG1Point(point, out, count, curve); });
        return *this;
    }

    Transcript& Put(PFXECPoint* point, ECFField* curve)
    {
        return Encode<kG2PointBytes>(
            [=](uint8_t* out, int count) { return WriteCertifiedG2Point(point, out, count, curve); });
    }

    Transcript& Put(const PFXQElement* element, QuadFieldExt* field)
    {
        return Encode<kGtBytes>([=](uint8_t* out, int count) { return Epid11WriteGtElem(element, out, count, field); });
    }

    Transcript& Put(Bytes bytes)
    {
        writer_.Put(bytes);
        return *this;
    }

    /// The message with its length before it.
    Transcript& Message(const uint8_t* message, uint32_t length)
    {
        writer_.U32(length);
        return Put({message, length});
    }

    Status Digest(uint8_t* digest) const
    {
        // A value put without enlarging the room, or a room enlarged without a value, ends here as
        // an error and not as a digest over missing or zero bytes.
        if (!encoded_ || !writer_.Ok() || writer_.Remaining() != 0)
            return kErrUnspecified;
        // The cast cannot overflow: a room is either the 1312-byte array or a block from NewBytes,
        // which gives at most INT32_MAX bytes.
        return Sha256Digest(room_.data(), static_cast<int32_t>(room_.size()), digest);
    }

private:
    template <int Size, class Write>
    Transcript& Encode(Write write)
    {
        std::array<uint8_t, Size> octets{};
        // After a failure the later encoders are not called, but their zero octets are still put.
        // The position stays as planned, and `encoded_` carries the error to Digest.
        encoded_ = encoded_ && write(octets.data(), Size) == kOk;
        return Put(octets);
    }

    MutableBytes room_;
    ByteWriter writer_;
    bool encoded_ = true;
};

template <class... Pointers>
bool AllGiven(Pointers... pointers)
{
    return (... && (pointers != nullptr));
}

/// Hashes the two halves of `buffer`, the message after `counter` and the message after `counter` + 1, to x and a sign.
uint32_t DeriveX(Bytes message, uint32_t counter, MutableBytes buffer, PFElement* x, PrimeField* field)
{
    // The buffer must hold exactly two counters and two copies of the message, because the halves
    // are found by dividing its size by two.
    ByteWriter(buffer).U32(counter).Put(message).U32(counter + 1).Put(message);
    const auto half = static_cast<int32_t>(buffer.size() / 2);
    uint8_t hash[2 * kSha256DigestBytes];
    Sha256Digest(buffer.data(), half, hash);
    Sha256Digest(buffer.data() + half, half, hash + kSha256DigestBytes);

    uint32_t sign = 0;
    Word words[kXWords];
    // Only 43 of the 64 octets count: the whole first digest and the first 11 octets of the
    // second.
    Epid11HashBytesToX(hash, sizeof hash, &sign, words, kXWords);
    // Eleven words go in for a field of eight, so the value has to be reduced modulo q here.
    FqSetElem(words, kXWords, x, field);
    return sign;
}

} // namespace

Status Epid11SigChallenge(const Epid11Params* params, const Epid11GroupPubKey* key, const PFECPoint* b,
                          const PFECPoint* k, const PFECPoint* t1, const PFECPoint* t2, const PFECPoint* r1,
                          const PFECPoint* r2, const PFECPoint* r3, const PFXQElement* r4, const uint8_t* nonce,
                          const uint8_t* message, uint32_t message_length, uint8_t* digest, int digest_length)
{
    if (!AllGiven(params, key, b, k, t1, t2, r1, r2, r3, r4, nonce, message, digest))
        return kErrNullPointer;
    if (digest_length != kSha256DigestBytes)
        return kErrMalformed;
    ECPField* const g1 = params->g1_curve;
    ECFField* const g2 = params->g2_curve;
    ECPField* const g3 = params->g3_curve;
    // Eleven points of G1 and G3 go in: g1, g3, h1, h2, B, K, T1, T2 and R1 to R3. A new value
    // needs its bytes added here, or Digest fails.
    uint8_t values[kFieldBytes + 11 * kPointBytes + 2 * kG2PointBytes + kGtBytes];
    static_assert(sizeof values == 1312);
    Transcript commitment(values, sizeof values);
    commitment.Number(params->p12).Put({params->g1}, g1).Put(params->g2, g2).Put({params->g3}, g3);
    commitment.Put({key->h1, key->h2}, g1).Put(key->w, g2);
    commitment.Put({b, k}, g3).Put({t1, t2, r1, r2}, g1).Put({r3}, g3).Put(r4, params->gt_field);
    uint8_t inner[kSha256DigestBytes];
    if (const Status status = commitment.Digest(inner); status != kOk)
        return status;

    // Summed in 64 bits, since the longest message would wrap a 32-bit sum to a tiny buffer.
    // NewBytes refuses the true size.
    const uint64_t size = uint64_t{kSha256DigestBytes + kNonceBytes + kCountBytes} + message_length;
    const auto buffer = NewBytes(size);
    if (!buffer)
        return kErrNoMemory;
    Transcript challenge(buffer.get(), size);
    return challenge.Put(inner).Put({nonce, kNonceBytes}).Message(message, message_length).Digest(digest);
}

Status Epid11NrProofChallenge(const Epid11Params* params, const PFECPoint* b, const PFECPoint* k, const PFECPoint* bi,
                              const PFECPoint* ki, const PFECPoint* t, const PFECPoint* r1, const PFECPoint* r2,
                              const uint8_t* message, uint32_t message_length, uint8_t* digest, int digest_length)
{
    if (!AllGiven(params, b, k, bi, ki, t, r1, r2, message, digest))
        return kErrNullPointer;
    if (digest_length != kSha256DigestBytes)
        return kErrMalformed;
    const uint64_t size = uint64_t{kFieldBytes + 8 * kPointBytes + kCountBytes} + message_length;
    const auto buffer = NewBytes(size);
    if (!buffer)
        return kErrNoMemory;

    Transcript challenge(buffer.get(), size);
    challenge.Number(params->p3).Put({params->g3, b, k, bi, ki, t, r1, r2}, params->g3_curve);
    return challenge.Message(message, message_length).Digest(digest);
}

Status Epid11HashBytesToX(const uint8_t* hash, int count, uint32_t* sign, Word* words, int length)
{
    // The loop fills 42 octets but reads one further, up to `hash[42]`.
    if (count <= kXBytes || length < kXWords)
        return kErrSize;
    uint8_t shifted[kXBytes];
    // Moves everything up by one bit to drop the sign. Octets 81 80 in hex give the sign 1 and a
    // first shifted octet of 03: 81 loses its top bit and takes in that of 80.
    for (int i = 0; i < kXBytes; ++i)
        shifted[i] = static_cast<uint8_t>(hash[i] << 1 | hash[i + 1] >> 7);
    *sign = hash[0] >> 7;
    // The conversion is not told how many words there are, so the ones beyond the value must be
    // cleared first.
    BnuFill(0, words, length);
    return Epid11OctStrToBnu(shifted, kXBytes, words);
}

Status Epid11HashToG3(const uint8_t* message, uint32_t length, PFECPoint* point, ECPField* curve)
{
    if (!AllGiven(message, point, curve))
        return kErrNullPointer;
    PrimeField* const field = curve->field;
    if (field->element_length != kFieldWords)
        return kErrMalformed;

    const uint64_t size = 2 * (uint64_t{kCountBytes} + length);
    const auto buffer = NewBytes(size);
    const auto a = WorkingElement(nullptr, 0, field);
    const auto b = WorkingElement(nullptr, 0, field);
    const auto x = WorkingElement(nullptr, 0, field);
    const auto y = WorkingElement(nullptr, 0, field);
    if (!buffer || !a || !b || !x || !y)
        return kErrNoMemory;
    uint32_t cofactor = 0;
    FqEcGet(curve, nullptr, nullptr, a.get(), b.get(), nullptr, nullptr, nullptr, nullptr, &cofactor);

    // About half of all x belong to a point, so running out of tries is practically impossible.
    // Try 0 hashes with counters 0 and 1, try 1 with 2 and 3, so no hash input repeats.
    for (uint32_t tried = 0; tried < kMostTries; ++tried) {
        const uint32_t sign =
            DeriveX({message, length}, 2 * tried, {buffer.get(), static_cast<size_t>(size)}, x.get(), field);
        // y² = (x² + a)·x + b
        FqMul(x.get(), x.get(), y.get(), field);
        FqAdd(y.get(), a.get(), y.get(), field);
        FqMul(y.get(), x.get(), y.get(), field);
        FqAdd(y.get(), b.get(), y.get(), field);
        if (FqSqrt(y.get(), y.get(), field) == kNonResidue)
            continue;
        // The sign chooses between the two roots. The point thus depends on which root FqSqrt
        // returns, and a change there would change the points derived.
        if (sign == 0)
            FqNeg(y.get(), y.get(), field);
        FqEcSetPoint(x.get(), y.get(), point, curve);
        // A point found by its x lies on the curve but perhaps outside the group of prime order;
        // multiplying by the cofactor brings it inside.
        return FqEcMulPoint(point, &cofactor, 1, point, curve);
    }
    return kErrTooManyTries;
}

} // namespace kiv::epid
