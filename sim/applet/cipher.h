// The applet's encryption and its randomness, both on libgcrypt's AES.
#pragma once

#include "applet_control.h"

#include <memory>
#include <span>

struct gcry_cipher_handle;

namespace sim::applet {

/// AES-128 in counter mode: `iv` is the first counter block, one big-endian number of 128 bits.
class KeyStream {
public:
    KeyStream(const Block& key, const Block& iv);

    /// Goes on where the last call stopped.
    Bytes Encrypt(std::span<const uint8_t> plain);

private:
    std::unique_ptr<gcry_cipher_handle, void (*)(gcry_cipher_handle*)> cipher_;
};

/// A uniform random bit generator.
class Random {
public:
    using result_type = uint32_t;

    /// Seeded by the system.
    Random();
    explicit Random(uint32_t seed);

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()();

    Block NextBlock();

private:
    KeyStream stream_;
};

} // namespace sim::applet
