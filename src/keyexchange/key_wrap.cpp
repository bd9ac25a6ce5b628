// Wrapping a new stream key under the current one.
#include "keyexchange/key_wrap.h"

#include "crypto/aes_modes.h"
#include "support/buffer.h"

namespace kiv {

uint32_t AesEcbEncryptBuffer(const uint8_t* source, int32_t source_length, uint8_t* destination,
                             int32_t destination_length, const uint8_t* key, int32_t key_length) noexcept
{
    constexpr int32_t kKeyBytes = 16;
    if (!source || !destination || !key)
        return kKeyWrapNullPointer;
    if (destination_length < source_length || key_length < kKeyBytes)
        return kKeyWrapBadLength;

    int32_t size = 0;
    if (crypto::AesGetSize(&size) != crypto::kOk)
        return kKeyWrapKeyingFailed;
    const Buffer state = Buffer::ForSecret(size);
    if (!state)
        return kKeyWrapFailed;
    if (crypto::AesInit(key, 8 * kKeyBytes, state.data()) != crypto::kOk)
        return kKeyWrapKeyingFailed;
    if (crypto::AesEncryptEcb(source, destination, source_length, state.data(), 0) != crypto::kOk)
        return kKeyWrapFailed;
    return kKeyWrapSuccess;
}

} // namespace kiv
