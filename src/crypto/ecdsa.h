// Key pairs and ECDSA (FIPS 186-4) on a curve context. The caller hashes, and cuts the digest to the order's bits.
//
// NOT constant-time: key generation and signing leak their secrets to whoever can time them.
#pragma once

#include "crypto/point.h"

namespace kiv::crypto {

/// Fills ⌈bits/32⌉ words with random bits. Its result is not looked at.
using RandomBits = Status (*)(Word* words, int32_t bits, void* parameter);

/// Draws until it has a private key from 1 to n - 1, and computes its public point; neither is stored in the state.
/// `private_key` needs room for the order's words.
Status EcpGenKeyPair(void* private_key, void* public_key, void* state, RandomBits random, void* parameter);

/// Stores either part, unless it is null, in the regular pair or, when `regular` is 0, in the ephemeral one. Neither
/// is validated: a public key from outside goes through `EcpCheckPoint` first.
Status EcpSetKeyPair(const void* private_key, const void* public_key, int32_t regular, void* state);

/// Signs with the stored ephemeral pair (k, k·G) and erases that pair, so each signature needs a new one. `r` and `s`
/// need room for the order's words. `kErrEphemeralKey` when there is no pair or it makes r zero, in which cases it
/// stays as it was, or when it makes s zero.
Status EcpSignDsa(void* digest, const void* private_key, void* r, void* s, void* state);

/// Verifies against the regular public key: `Valid`, or `InvalidSignature` for all else, a missing key included.
Status EcpVerifyDsa(void* digest, const void* r, const void* s, CheckResult* result, void* state);

} // namespace kiv::crypto
