// The copy of a certificate from which an RSA public key is taken.
#pragma once

#include "support/buffer.h"

#include <cstdint>

namespace kiv {

class CertBuffer {
public:
    enum Result { kOk = 0, kFailed = 1 };

    /// Replaces the copy. Fails, holding nothing, for null data, a length of 0 or want of memory.
    Result Set(const uint8_t* data, uint32_t length);

    /// Parses the copy and gives the two numbers of its RSA key, most significant byte first and without a leading
    /// zero byte, in buffers that wipe themselves. The copy is gone afterwards, whatever the result. A failure (no
    /// copy, a certificate that does not parse, another kind of key, no memory) leaves both outputs without a block.
    Result GetRsaPublicKey(Buffer& modulus, Buffer& exponent);

    void Free() { certificate_ = Buffer(); }

private:
    Buffer certificate_;
};

} // namespace kiv
