// An AES-128 session key held by CryptoAPI, and the peer's RSA public key under which it travels.
#pragma once

#include "support/buffer.h"
#include "support/bytes.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <array>

namespace kiv {

/// Every failure of a platform call writes a debug line. No operation throws, and no two may overlap: the session key
/// carries the CBC state from one block to the next.
class CryptoHelper {
public:
    static constexpr uint32_t kBlockBytes = 16;
    static constexpr uint32_t kSessionKeyBytes = 16;
    using Block = std::array<uint8_t, kBlockBytes>;

    /// Where the RSA key lives, and so how its numbers are given.
    enum class Mode : uint32_t {
        /// The modulus least significant byte first; the exponent's value in place of its length, and no bytes of it.
        /// `RsaOaepEncrypt` fails in this mode.
        CryptoApi = 0,
        /// Both numbers most significant byte first.
        Cng = 1,
    };

    /// Imports the RSA key and generates the session key. `result`, which may be null, tells how that went.
    CryptoHelper(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent, uint32_t exponentLength,
                 HRESULT* result, Mode mode);
    CryptoHelper(const CryptoHelper&) = delete;
    CryptoHelper& operator=(const CryptoHelper&) = delete;
    ~CryptoHelper() { Release(); }

    /// The plain session key, in a buffer that wipes itself. A failure leaves `key` without a block.
    HRESULT ExportSessionKey(Buffer& key) const;

    /// RSAES-OAEP with SHA-512 and no label; `cipher` gets the length of the modulus.
    HRESULT RsaOaepEncrypt(Bytes data, Buffer& cipher) const;

    /// AES-CMAC (NIST SP 800-38B) under the session key. `length` may be 0, but `data` may not be null.
    HRESULT ComputeCmac(const uint8_t* data, uint32_t length, Block& tag);

    /// Destroys the keys and closes the providers. Fails when the CryptoAPI provider cannot be released.
    HRESULT Release();

private:
    HRESULT Init(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent, uint32_t exponentLength);
    HRESULT AcquireProvider();
    HRESULT ImportRsaPublicKey(Bytes modulus, const uint8_t* exponent, uint32_t exponentLength);
    HRESULT ImportCngKey(Bytes modulus, Bytes exponent);
    HRESULT ImportCryptoApiKey(Bytes modulus, uint32_t exponent);

    /// Encrypts `block` in place as the last of the running CBC chain, and so starts a new chain at the zero IV.
    HRESULT CBCProcessData(Block& block);
    HRESULT CmacProcess(Bytes data, const Block& k1, const Block& k2, Block& tag);

    void DestroySessionKey();
    void DestroyRsaKey();

    Mode mode_;
    BCRYPT_ALG_HANDLE cngProvider_ = nullptr;
    BCRYPT_KEY_HANDLE cngRsaKey_ = nullptr;
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY rsaKey_ = 0;
    HCRYPTKEY sessionKey_ = 0;
    bool chainOpen_ = false;  ///< the session key may stand at another IV than zero
    DWORD lastBlockRoom_ = 0; ///< the provider's output for a chain's last block; 0 until it has been asked
};

} // namespace kiv
