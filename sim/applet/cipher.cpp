// Key streams from libgcrypt.
#include "cipher.h"

#include <windows.h>
#include <bcrypt.h>
#include <gcrypt.h>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace sim::applet {
namespace {

void Check(gcry_error_t error)
{
    if (error)
        throw std::runtime_error("libgcrypt failed");
}

gcry_cipher_hd_t OpenCipher()
{
    [[maybe_unused]] static const char* const initialized = gcry_check_version(nullptr);
    gcry_cipher_hd_t cipher = nullptr;
    Check(gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CTR, 0));
    return cipher;
}

Block SystemSeed()
{
    Block seed;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, seed.data(), seed.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw std::runtime_error("the system has no random numbers");
    return seed;
}

} // namespace

KeyStream::KeyStream(const Block& key, const Block& iv) : cipher_(OpenCipher(), gcry_cipher_close)
{
    Check(gcry_cipher_setkey(cipher_.get(), key.data(), key.size()));
    Check(gcry_cipher_setctr(cipher_.get(), iv.data(), iv.size()));
}

Bytes KeyStream::Encrypt(std::span<const uint8_t> plain)
{
    Bytes encrypted(plain.size());
    Check(gcry_cipher_encrypt(cipher_.get(), encrypted.data(), encrypted.size(), plain.data(), plain.size()));
    return encrypted;
}

Random::Random() : stream_(SystemSeed(), {}) {}

Random::Random(uint32_t seed) : stream_(std::bit_cast<Block>(std::array<uint32_t, 4>{seed}), {}) {}

Random::result_type Random::operator()()
{
    return std::bit_cast<std::array<uint32_t, 4>>(NextBlock())[0];
}

Block Random::NextBlock()
{
    Block block{};
    std::memcpy(block.data(), stream_.Encrypt(block).data(), block.size());
    return block;
}

} // namespace sim::applet
