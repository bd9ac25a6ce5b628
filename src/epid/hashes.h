// What the scheme derives with SHA-256: the challenges of a signature and of a non-revoked proof, and points of G3.
#pragma once

#include "crypto/sha256.h"
#include "epid/params.h"

namespace kiv::epid {

inline constexpr int kNonceBytes = 10;

/// The tries after which a search for a value gives up with `kErrTooManyTries`.
inline constexpr int kMostTries = 100;

// Both challenges answer `kErrNullPointer` for any null pointer, `kErrMalformed` unless `digest_length` is 32,
// `kErrNoMemory` when the message cannot be buffered, and `kErrUnspecified` when a point cannot be written, as when g2
// or w is outside G2.

/// B, K and R3 lie in G3; T1, T2, R1 and R2 in G1. The nonce has `kNonceBytes`.
Status Epid11SigChallenge(const Epid11Params* params, const Epid11GroupPubKey* key, const PFECPoint* b,
                          const PFECPoint* k, const PFECPoint* t1, const PFECPoint* t2, const PFECPoint* r1,
                          const PFECPoint* r2, const PFECPoint* r3, const PFXQElement* r4, const uint8_t* nonce,
                          const uint8_t* message, uint32_t message_length, uint8_t* digest, int digest_length);

/// All points lie in G3.
Status Epid11NrProofChallenge(const Epid11Params* params, const PFECPoint* b, const PFECPoint* k, const PFECPoint* bi,
                              const PFECPoint* ki, const PFECPoint* t, const PFECPoint* r1, const PFECPoint* r2,
                              const uint8_t* message, uint32_t message_length, uint8_t* digest, int digest_length);

/// The point of the curve's group that belongs to a message, which may be empty. `kErrNullPointer`, `kErrMalformed`
/// unless the field has 8 words, `kErrNoMemory`, `kErrTooManyTries`.
Status Epid11HashToG3(const uint8_t* message, uint32_t length, PFECPoint* point, ECPField* curve);

/// Splits a hash into its first bit, the sign, and the 336 bits after that. `kErrSize` for fewer than 43 octets or
/// fewer than 11 words; further words become zero.
Status Epid11HashBytesToX(const uint8_t* hash, int count, uint32_t* sign, Word* words, int length);

} // namespace kiv::epid
