// Verifying a signature, and that its signer is not revoked.
#include "epid/verifier.h"

#include "epid/hashes.h"
#include "epid/multi_exp.h"
#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/quadratic_field.h"
#include "epid/revocation_lists.h"

#include <array>
#include <initializer_list>

namespace kiv::epid {
namespace {

/// The one response that is no residue: it hides f as an integer.
constexpr int kSfBytes = 75;
// 75 octets are 600 bits, which do not fill the last word, so the count is rounded up; with 32-bit
// words that makes 19.
constexpr int kSfWords = WordsForBits(8 * kSfBytes);
// This is 74 octets: of the 75 that are read, the highest must be zero.
constexpr int kSfMostBits = 592;

using Scalar = std::array<Word, kFieldWords>;

// Carries the base name as well, where null `bytes` means that there is none.
struct Message {
    const uint8_t* bytes;
    uint32_t length;
};

// The value is not reduced: a challenge is a bare SHA-256 digest and may exceed a group's order.
// `octets` must have at least `kFieldBytes`.
Scalar ToScalar(Bytes octets)
{
    Scalar scalar;
    Epid11OctStrToBnu(octets.data(), kFieldBytes, scalar.data());
    return scalar;
}

Scalar ReadScalar(FieldReader& reader)
{
    return ToScalar(reader.Take(kFieldBytes));
}

bool AreReduced(std::initializer_list<Scalar> scalars, const PrimeField* field)
{
    return std::all_of(scalars.begin(), scalars.end(),
                       [field](const Scalar& scalar) { return FqIsValidChunks(scalar.data(), kFieldWords, field); });
}

// Turns a subtraction into one more factor of a multi-exponentiation. The reduction comes first
// because a challenge may be above the prime: with 13, the scalar 15 becomes 2, and then 11.
Scalar Negated(Scalar scalar, PrimeField* field)
{
    FqReduceBnu(scalar.data(), kFieldWords, scalar.data(), field);
    FqNegCore(scalar.data(), scalar.data(), field);
    return scalar;
}

// The exponent is passed on by address, so its array must live until the result is computed.
// `Length` lets the longer `sf` go through unreduced, next to ordinary scalars.
template <class Base, size_t Length>
Factor<Base> Power(const Base* base, const std::array<Word, Length>& exponent)
{
    return {base, exponent.data(), Length};
}

/// An unchecked point; null when memory runs out.
Owned<PFECPoint> ReadPoint(FieldReader& reader, ECPField* curve)
{
    const Bytes octets = reader.Take(kPointBytes);
    Owned<PFECPoint> point(NewFqEcPoint(curve));
    if (point && ReadUncheckedPoint(octets.data(), kPointBytes, point.get(), curve) != kOk)
        point.reset();
    return point;
}

/// Null when memory runs out.
Owned<PFECPoint> SumOf(const Factors<PFECPoint>& factors, ECPField* curve)
{
    Owned<PFECPoint> sum(NewFqEcPoint(curve));
    if (sum && Epid11MultiExpEc(curve, factors, sum.get()) != kOk)
        sum.reset();
    return sum;
}

bool IsChallenge(const uint8_t* digest, Bytes challenge)
{
    return std::equal(challenge.begin(), challenge.end(), digest);
}

/// The fields of a signature before its non-revoked proofs, as they stand.
struct BasicSignature {
    // The reads follow the order of the octets and cannot be rearranged. Nothing is checked here:
    // a point may be null, and `Epid11Verify` tests for that before it uses one.
    BasicSignature(const uint8_t* signature, const Epid11Params& params)
    {
        FieldReader reader(signature, kBasicSignatureBytes);
        reader.Take(kBlobHeaderBytes);
        b = ReadPoint(reader, params.g3_curve);
        k = ReadPoint(reader, params.g3_curve);
        t1 = ReadPoint(reader, params.g1_curve);
        t2 = ReadPoint(reader, params.g1_curve);
        // `challenge` and `nonce` are views into the signature, which has to outlive this record.
        challenge = reader.Take(kSha256DigestBytes);
        nonce = reader.Take(kNonceBytes);
        sx = ReadScalar(reader);
        sy = ReadScalar(reader);
        Epid11OctStrToBnu(reader.Take(kSfBytes).data(), kSfBytes, sf.data());
        sa = ReadScalar(reader);
        sb = ReadScalar(reader);
        salpha = ReadScalar(reader);
        sbeta = ReadScalar(reader);
    }

    Owned<PFECPoint> b, k, t1, t2;
    Bytes challenge, nonce;
    Scalar sx{}, sy{}, sa{}, sb{}, salpha{}, sbeta{};
    std::array<Word, kSfWords> sf{};
};

// Comes before any field is read, since the readers rely on the length. Without a list a signature
// has exactly 569 octets; with a list of no entries it has 577, as the version and count are there
// all the same.
Status CheckLength(const Epid11Verifier& verifier, const uint8_t* signature, uint32_t length)
{
    if (!verifier.signature_list)
        return length == kBasicSignatureBytes ? kOk : kErrUnspecified;

    const SignatureList list(verifier.signature_list);
    // The sum is taken in 64 bits, so that a huge count cannot wrap round to the given length.
    if (length != kProofsOffset + uint64_t{list.Count()} * kProofBytes)
        return kErrSignatureRevoked;
    FieldReader reader(signature, length);
    reader.Take(kBasicSignatureBytes);
    const auto version = reader.Read<uint32_t>();
    const auto count = reader.Read<uint32_t>();
    // The proofs answer one edition of the list, entry by entry, and say nothing about another.
    return version == list.Version() && count == list.Count() ? kOk : kErrUnspecified;
}

Status CheckBase(const PFECPoint* b, Message base_name, ECPField* g3)
{
    // Every multiple of infinity is infinity, so K would no longer depend on the key.
    if (FqEcIsInfinity(b, g3))
        return kErrUnspecified;
    // The pointer decides, not the length: an empty name that is not null still goes to the hash.
    if (!base_name.bytes)
        return IsInGroup(b, g3) ? kOk : kErrUnspecified;

    const Owned<PFECPoint> named(NewFqEcPoint(g3));
    if (!named)
        return kErrUnspecified;
    if (const Status status = Epid11HashToG3(base_name.bytes, base_name.length, named.get(), g3); status != kOk)
        return status;
    return FqEcPointCompare(b, named.get(), g3) ? kOk : kErrUnspecified;
}

// B is left out because `CheckBase` has dealt with it. A response s and s + p would give the same
// powers, so only the reduced one is accepted. `sf` is reduced by no prime and is limited by its
// bits instead.
bool IsWellFormed(const BasicSignature& s, const Epid11Params& params)
{
    return IsInGroup(s.k.get(), params.g3_curve) && IsInGroup(s.t1.get(), params.g1_curve) &&
           IsInGroup(s.t2.get(), params.g1_curve) &&
           AreReduced({s.sx, s.sy, s.sa, s.sb, s.salpha, s.sbeta}, params.p12_field) &&
           Epid11BnuBitLength(s.sf.data(), kSfWords) <= kSfMostBits;
}

/// R4 = e(c·g1 − sx·T1, g2) · e(−c·T1, w) · e(h1, g2)^sf · e(h2, g2)^(sy + salpha) · e(h2, w)^sa.
/// Null when memory runs out.
Owned<PFXQElement> RecomputeR4(const Epid11Verifier& verifier, const BasicSignature& s, const Scalar& minus_c,
                               const Scalar& minus_sx)
{
    const Epid11Params& params = verifier.params;
    QuadFieldExt* const gt = params.gt_field;
    const Scalar c = ToScalar(s.challenge);
    Scalar sum;
    FqAddCore(s.sy.data(), s.salpha.data(), sum.data(), params.p12_field);

    // Adding the points first saves a pairing: e(g1, g2)^c · e(T1, g2)^(−sx) is e(c·g1 − sx·T1,
    // g2).
    const auto point = SumOf({Power(s.t1.get(), minus_sx), Power(params.g1, c)}, params.g1_curve);
    const Owned<PFXQElement> paired(NewFq6Elem(nullptr, 0, gt));
    Owned<PFXQElement> r4(NewFq6Elem(nullptr, 0, gt));
    if (!point || !paired || !r4 ||
        Epid11MultiExpGt(gt, {Power(verifier.h1_g2, s.sf), Power(verifier.h2_g2, sum), Power(verifier.h2_w, s.sa)},
                         r4.get()) != kOk)
        return nullptr;

    PairingCompute(point.get(), params.g2, paired.get(), params.pairing);
    Fq6Mul(r4.get(), paired.get(), r4.get(), gt);
    // `point` and `paired` are used a second time, so the first pairing has to be in `r4` before
    // this line.
    FqEcMulPoint(s.t1.get(), minus_c.data(), kFieldWords, point.get(), params.g1_curve);
    PairingCompute(point.get(), verifier.key.w, paired.get(), params.pairing);
    Fq6Mul(r4.get(), paired.get(), r4.get(), gt);
    return r4;
}

/// Recomputes the signer's commitments from the responses, and the challenge from those.
Status CheckChallenge(const Epid11Verifier& verifier, const BasicSignature& s, Message message)
{
    const Epid11Params& params = verifier.params;
    const Epid11GroupPubKey& key = verifier.key;
    // G1 and G3 have different orders, so −c is needed once for each: reduced by one prime, it is
    // not −c in the other group.
    const Scalar minus_c = Negated(ToScalar(s.challenge), params.p12_field);
    const Scalar minus_c3 = Negated(ToScalar(s.challenge), params.p3_field);
    const Scalar minus_sx = Negated(s.sx, params.p12_field);

    // The challenge part cancels out. If T2 holds h1 three times, c is 2 and the signer's random
    // value was 4, then sa is 4 + 2·3 = 10, and 10 − 2·3 gives 4 again.
    const auto r1 = SumOf({Power(key.h1, s.sa), Power(key.h2, s.sb), Power(s.t2.get(), minus_c)}, params.g1_curve);
    const auto r2 =
        SumOf({Power(key.h1, s.salpha), Power(key.h2, s.sbeta), Power(s.t2.get(), minus_sx)}, params.g1_curve);
    // The same `sf` serves here and in `RecomputeR4`, in groups of different order, which ties K
    // to the f of the membership proof.
    const auto r3 = SumOf({Power(s.b.get(), s.sf), Power(s.k.get(), minus_c3)}, params.g3_curve);
    if (!r1 || !r2 || !r3)
        return kErrUnspecified;
    const auto r4 = RecomputeR4(verifier, s, minus_c, minus_sx);
    if (!r4)
        return kErrUnspecified;

    uint8_t digest[kSha256DigestBytes];
    const Status status =
        Epid11SigChallenge(&params, &key, s.b.get(), s.k.get(), s.t1.get(), s.t2.get(), r1.get(), r2.get(), r3.get(),
                           r4.get(), s.nonce.data(), message.bytes, message.length, digest, sizeof digest);
    // A failure of the hashing goes out as it is; after a success, only an equal digest leaves
    // `kOk`.
    return status != kOk || IsChallenge(digest, s.challenge) ? status : kErrChallengeMismatch;
}

Status CheckKeyList(const Epid11Verifier& verifier, const BasicSignature& s)
{
    if (!verifier.key_list)
        return kOk;
    ECPField* const g3 = verifier.params.g3_curve;
    const KeyList list(verifier.key_list);
    FieldReader entries = list.Entries();
    ScratchPoint revoked(g3);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        // `CheckChallenge` has shown that K = f·B, so a listed f that gives K again is the
        // signer's. Each entry costs one multiplication, so the time grows with the list.
        FqEcMulPoint(s.b.get(), ReadScalar(entries).data(), kFieldWords, &revoked, g3);
        if (FqEcPointCompare(&revoked, s.k.get(), g3))
            return kErrPrivateKeyRevoked;
    }
    return kOk;
}

// The i-th proof belongs to the i-th entry. `CheckLength` has matched the length to the count, so
// no entry lacks its proof. The reader is a copy, and moving it leaves the caller's arguments
// alone.
Status CheckSignatureList(const Epid11Verifier& verifier, const BasicSignature& s, FieldReader signature,
                          Message message)
{
    if (!verifier.signature_list)
        return kOk;
    const SignatureList list(verifier.signature_list);
    FieldReader entries = list.Entries();
    signature.Take(kProofsOffset);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const auto bi = ReadPoint(entries, verifier.params.g3_curve);
        const auto ki = ReadPoint(entries, verifier.params.g3_curve);
        if (!bi || !ki)
            return kErrUnspecified;
        const Status status = Epid11VerifyNrProof(&verifier, s.b.get(), s.k.get(), bi.get(), ki.get(),
                                                  signature.Take(kProofBytes).data(), message.bytes, message.length);
        if (status != kOk)
            return status;
    }
    return kOk;
}

} // namespace

Status Epid11Verify(const Epid11Verifier* verifier, const uint8_t* message, uint32_t message_length,
                    const uint8_t* base_name, uint32_t base_name_length, const uint8_t* signature,
                    uint32_t signature_length)
{
    if (!verifier || !message || message_length == 0 || !signature)
        return kErrNullPointer;
    if (const Status status = CheckLength(*verifier, signature, signature_length); status != kOk)
        return status;

    const Epid11Params& params = verifier->params;
    const BasicSignature s(signature, params);
    if (!s.b || !s.k || !s.t1 || !s.t2)
        return kErrNoMemory;
    if (const Status status = CheckBase(s.b.get(), {base_name, base_name_length}, params.g3_curve); status != kOk)
        return status;
    if (!IsWellFormed(s, params))
        return kErrUnspecified;
    // The key list comes after this, so `kErrPrivateKeyRevoked` is said only of a valid signature.
    if (const Status status = CheckChallenge(*verifier, s, {message, message_length}); status != kOk)
        return status;
    if (const Status status = CheckKeyList(*verifier, s); status != kOk)
        return status;
    return CheckSignatureList(*verifier, s, {signature, signature_length}, {message, message_length});
}

// The signer shows that he knows mu and nu with mu·K + nu·B = 0 and T = mu·Ki + nu·Bi. For f = 3
// they could be 2 and −6: an entry made with key 5 gives T = 10·Bi − 6·Bi = 4·Bi, but one made
// with key 3 gives infinity.
Status Epid11VerifyNrProof(const Epid11Verifier* verifier, const PFECPoint* b, const PFECPoint* k, const PFECPoint* bi,
                           const PFECPoint* ki, const uint8_t* proof, const uint8_t* message, uint32_t message_length)
{
    if (!verifier || !b || !k || !bi || !ki || !proof || !message)
        return kErrNullPointer;
    const Epid11Params& params = verifier->params;
    ECPField* const g3 = params.g3_curve;
    FieldReader reader(proof, kProofBytes);
    const auto t = ReadPoint(reader, g3);
    const Bytes challenge = reader.Take(kSha256DigestBytes);
    const Scalar smu = ReadScalar(reader);
    const Scalar snu = ReadScalar(reader);
    if (!t)
        return kErrNoMemory;

    // The revoked signer's true T is at infinity, and a T of small order could be made to pass for it.
    if (!IsInGroup(t.get(), g3))
        return kErrSignatureRevoked;
    if (!AreReduced({smu, snu}, params.p3_field))
        return kErrUnspecified;

    const Scalar minus_c = Negated(ToScalar(challenge), params.p3_field);
    // The sum over K and B must be zero, so R1 has no challenge term, while R2 takes off c·T.
    const auto r1 = SumOf({Power(k, smu), Power(b, snu)}, g3);
    const auto r2 = SumOf({Power(ki, smu), Power(bi, snu), Power(t.get(), minus_c)}, g3);
    if (!r1 || !r2)
        return kErrUnspecified;

    uint8_t digest[kSha256DigestBytes];
    // The digest covers both pairs of points and the message, so a proof cannot be moved to
    // another entry or message.
    const Status status = Epid11NrProofChallenge(&params, b, k, bi, ki, t.get(), r1.get(), r2.get(), message,
                                                 message_length, digest, sizeof digest);
    return status != kOk || IsChallenge(digest, challenge) ? status : kErrSignatureRevoked;
}

} // namespace kiv::epid
