// The driver's cryptography, on libgcrypt.
#pragma once

#include "call.h"

struct gcry_cipher_handle;

namespace kiv::driver {

inline constexpr size_t kBlockBytes = 16;
inline constexpr size_t kModulusBytes = 256;

using Block = std::array<uint8_t, kBlockBytes>;

/// A key that is wiped when it goes, so that a search for keys in freed memory finds none of the driver's.
struct SecretKey {
    Key bytes{};

    ~SecretKey() { SecureZeroMemory(bytes.data(), bytes.size()); }
};

Block Cmac(const Key& key, Bytes message);

/// AES-128-CTR with a 128-bit big-endian counter and one running key stream.
class CounterMode {
public:
    CounterMode(const Key& key, const void* first_counter);
    CounterMode(const CounterMode&) = delete;
    ~CounterMode();

    void Decrypt(const uint8_t* in, uint8_t* out, size_t size);

private:
    gcry_cipher_handle* cipher_ = nullptr;
};

/// Decrypts RSA-OAEP (SHA-512, no label) with the driver's private key. False unless that gives 16 bytes.
bool UnwrapKey(Bytes wrapped, Key& key);

struct OaepKey {
    Bytes modulus;
    Bytes exponent;
    std::string hash_name;
    Bytes label;
};

/// Encrypts into `out`, which is as long as the modulus. False for an unknown hash or a message that is too long.
bool OaepEncrypt(const OaepKey& key, Bytes message, MutableBytes out);

} // namespace kiv::driver
