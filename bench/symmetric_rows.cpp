// AES in counter mode and SHA-256, each over 64 KiB.
#include "bench.h"

#include "crypto/aes_modes.h"
#include "crypto/sha256.h"

#include <bearssl.h>
#include <mbedtls/aes.h>
#include <mbedtls/sha256.h>

#include <algorithm>
#include <array>
#include <random>

namespace kiv::bench {
namespace {

// Two rows compare AES-128 in counter mode and SHA-256 with BearSSL and Mbed TLS, over the same
// pseudo-random bytes. Each describing function first runs all three libraries and requires equal
// output, and only then hands the operations over for timing. Message buffers and key states are
// static because the operations run after that function has returned.
constexpr int32_t kMessageBytes = 64 * 1024;
constexpr int32_t kKeyBits = 128;

using Block = std::array<uint8_t, crypto::kAesBlockBytes>;
using Digest = std::array<uint8_t, crypto::kSha256DigestBytes>;
using Message = std::vector<uint8_t>;

Message RandomMessage()
{
    Message message(kMessageBytes);
    // A default-constructed generator has a fixed seed, so every call returns the same message.
    // The comparison of ciphertexts depends on this.
    std::generate(message.begin(), message.end(), std::mt19937());
    return message;
}

void DescribeAesCtr(Row& row)
{
    static Message data;
    static uint8_t our_state[crypto::kSizeWithSlack<crypto::AesState>];
    static br_aes_big_ctr_keys bear_state;
    static mbedtls_aes_context mbed_state;
    // Only the first 16 bytes serve as the key.
    const Message key = RandomMessage();
    crypto::AesInit(key.data(), kKeyBits, our_state);
    br_aes_big_ctr_init(&bear_state, key.data(), kKeyBits / 8);
    mbedtls_aes_init(&mbed_state);
    mbedtls_aes_setkey_enc(&mbed_state, key.data(), kKeyBits);

    const Operation ours = [] {
        Block counter{};
        crypto::AesEncryptCtr(data.data(), data.data(), kMessageBytes, our_state, counter.data(), 128);
    };
    // BearSSL takes a 12-byte IV and a 32-bit block counter separately; zeros in both match the
    // zero block of the others. The message has 4096 blocks, so the counter stays well within its
    // 32 bits.
    const Operation bear = [] { br_aes_big_ctr_run(&bear_state, Block{}.data(), 0, data.data(), kMessageBytes); };
    const Operation mbed = [] {
        // Mbed TLS updates the counter, the offset and the stream block as it runs, so each run
        // needs new ones to begin at the same place as the other libraries.
        Block counter{};
        Block stream{};
        size_t offset = 0;
        mbedtls_aes_crypt_ctr(&mbed_state, kMessageBytes, &offset, counter.data(), stream.data(), data.data(),
                              data.data());
    };
    const auto ciphertext = [](const Operation& encrypt) {
        // Encryption is in place, so the plaintext has to be restored before each library's turn.
        data = RandomMessage();
        encrypt();
        return data;
    };
    Require(ciphertext(ours) == ciphertext(bear) && ciphertext(ours) == ciphertext(mbed), "the ciphertexts agree");

    row.Target(1.0);
    row.Ours(ours);
    row.Peer("BearSSL aes_big", bear);
    row.Peer("Mbed TLS", mbed);
}

void DescribeSha256(Row& row)
{
    static const Message data = RandomMessage();
    const auto ours = [] {
        Digest digest;
        crypto::Sha256Digest(data.data(), kMessageBytes, digest.data());
        return digest;
    };
    const auto bear = [] {
        Digest digest;
        br_sha256_context context;
        br_sha256_init(&context);
        br_sha256_update(&context, data.data(), kMessageBytes);
        br_sha256_out(&context, digest.data());
        return digest;
    };
    const auto mbed = [] {
        Digest digest;
        // The final 0 selects SHA-256; a 1 would select SHA-224.
        mbedtls_sha256_ret(data.data(), kMessageBytes, digest.data(), 0);
        return digest;
    };
    Require(ours() == bear() && ours() == mbed(), "the digests agree");

    row.Target(1.0);
    // An Operation returns nothing, so the digest that the lambda returns is dropped.
    row.Ours(ours);
    row.Peer("BearSSL", bear);
    row.Peer("Mbed TLS", mbed);
}

const Registration kAesCtr("aes_ctr", DescribeAesCtr);
const Registration kSha256("sha256", DescribeSha256);

} // namespace
} // namespace kiv::bench
