// The cryptography of an authenticated channel: its key exchange, and the tags of its commands and answers.
#pragma once

#include "keyexchange/cert_buffer.h"
#include "keyexchange/crypto_helper.h"

#include <memory>

namespace kiv {

/// Serves one channel, with one session key for life. No operation throws, and no two may overlap. All but
/// `InitPublicKey` give `E_FAIL` until that has succeeded.
class AuthHelper {
public:
    /// Takes the driver's RSA key from the first certificate of the channel's PKCS #7 blob, and makes the session key.
    /// The certificate is read and not verified. `E_INVALIDARG` for a blob that yields no RSA key.
    HRESULT InitPublicKey(const uint8_t* blob, uint32_t blobLength);

    /// Fills `out` with the session key under RSA-OAEP, followed by zeros. The plain key never enters `out`, and a
    /// failure leaves only zeros there. `E_INVALIDARG` for fewer than 16 bytes;
    /// `HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)` when the driver's modulus is longer than `outSize`.
    HRESULT PrepareKeyExchange(uint8_t* out, uint32_t outSize);

    /// Writes the first `tagLength` bytes, at most 16, of the AES-CMAC of `data`. `E_INVALIDARG` when either is empty.
    HRESULT Sign(const uint8_t* data, uint32_t length, uint8_t* tag, uint32_t tagLength);

    /// `S_OK` when `tag` is the AES-CMAC of `data` and `E_FAIL` when it is not, in a time that does not tell where
    /// they differ. `E_INVALIDARG` for empty data or a tag of other than 16 bytes.
    HRESULT VerifyOmac(const uint8_t* data, uint32_t length, const uint8_t* tag, uint32_t tagLength);

private:
    std::unique_ptr<CryptoHelper> crypto_;
    CertBuffer certificate_;
};

} // namespace kiv
