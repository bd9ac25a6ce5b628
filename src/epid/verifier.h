// The verifier of EPID 1.1 group signatures.
//
// The certificates, the revocation lists and the precomputation must come from a trusted source, and be as long as
// their layouts and counts say: they are passed without lengths, and the issuer's signature on them is not checked.
// Messages, base names and signatures may be hostile. A verifier serves one thread at a time.
#pragma once

#include "epid/params.h"

#include <memory>

namespace kiv::epid {

/// A header and the three pairings.
inline constexpr int kPrecomputationBytes = kBlobHeaderBytes + 3 * kGtBytes;
/// A signature without non-revoked proofs.
inline constexpr int kBasicSignatureBytes = 569;
/// With a signature list, the list's version and count come before the proofs.
inline constexpr int kProofsOffset = kBasicSignatureBytes + 8;
inline constexpr int kProofBytes = kPointBytes + 3 * kFieldBytes;

/// It owns all that it points to.
struct Epid11Verifier {
    Epid11Params params;
    Epid11GroupPubKey key;
    PFXQElement* h1_g2;      ///< e(h1, g2).
    PFXQElement* h2_g2;      ///< e(h2, g2).
    PFXQElement* h2_w;       ///< e(h2, w).
    uint8_t* key_list;       ///< A copy, or null.
    uint8_t* signature_list; ///< A copy, or null.
};
static_assert(!kTargetLayout || sizeof(Epid11Verifier) == 1272);

/// Makes a verifier for one group. Any of the three lists may be null; nothing that is passed need outlive the call.
/// With `compute` the three pairings are computed, and written to `precomputation` unless that is null; without, they
/// are read from it. `*verifier` is written on success only. The failures, in the order in which they are found:
///
///   `kErrNullPointer`   a certificate or `verifier` is null
///   `kErrMalformed`     a certificate's version or type is wrong
///   `kErrUnspecified`   a list's version is above 1
///   `kErrMalformed`     the precomputation is needed and missing, or its version or type is wrong
///   `kErrUnspecified`   a list's type is wrong, or it is another group's
///   `kErrGroupRevoked`  the group is on the group list
///   `kErrNoMemory`      also for a list whose count cannot be true, and for numbers that params.h refuses
///   `kErrUnspecified`   the pairings cannot be allocated, or a value in the precomputation is out of range
Status Epid11VerifierCreate(const uint8_t* parameters, const uint8_t* group, const uint8_t* key_list,
                            const uint8_t* signature_list, const uint8_t* group_list, bool compute,
                            uint8_t* precomputation, Epid11Verifier** verifier);

/// Frees `*verifier`, which may be null, and clears it. `kErrNullPointer` when `verifier` itself is null.
Status Epid11VerifierDelete(Epid11Verifier** verifier);

struct DeleteVerifier {
    void operator()(Epid11Verifier* verifier) const { Epid11VerifierDelete(&verifier); }
};
using OwnedVerifier = std::unique_ptr<Epid11Verifier, DeleteVerifier>;

/// `kOk`, and nothing else, says that a member of the group who is on neither list signed the message, and did so under
/// `base_name` unless that is null. A verifier's first call also checks that g2 and w lie in G2, and so takes longer.
///
///   `kErrNullPointer`        the verifier, the message or the signature is null, or the message is empty
///   `kErrSignatureRevoked`   there is not one proof for each entry of the signature list, or a proof fails
///   `kErrChallengeMismatch`  the signature is not valid
///   `kErrPrivateKeyRevoked`  it is valid, but its key is on the key list
///   `kErrUnspecified`        it is malformed, or made for another base name or another version of the signature
///                            list; or memory ran out in mid-computation
///   `kErrNoMemory`           the signature's points or a buffer for hashing cannot be allocated
///   `kErrTooManyTries`       the base name hashes to no point
Status Epid11Verify(const Epid11Verifier* verifier, const uint8_t* message, uint32_t message_length,
                    const uint8_t* base_name, uint32_t base_name_length, const uint8_t* signature,
                    uint32_t signature_length);

/// `kOk` when the `kProofBytes` of `proof` show that the signer of (B, K) did not make the signature (Bi, Ki).
/// `kErrSignatureRevoked` when they do not, `kErrUnspecified` for a response that is not below p3, `kErrNullPointer`,
/// and `kErrNoMemory` or `kErrUnspecified` when memory runs out.
Status Epid11VerifyNrProof(const Epid11Verifier* verifier, const PFECPoint* b, const PFECPoint* k, const PFECPoint* bi,
                           const PFECPoint* ki, const uint8_t* proof, const uint8_t* message, uint32_t message_length);

} // namespace kiv::epid
