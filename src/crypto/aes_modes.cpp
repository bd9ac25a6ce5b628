// The AES modes of operation.
#include "crypto/aes_modes.h"

#include "crypto/byte_strings.h"
#include "support/wipe.h"

namespace kiv::crypto {
namespace {

/// A state's block function together with its round keys.
struct KeyedFunction {
    AesBlockFunction function;
    uint32_t rounds;
    const uint32_t* keys;

    void operator()(const uint8_t* in, uint8_t* out) const { function(in, out, rounds, keys); }
};

KeyedFunction Encryptor(const void* state)
{
    const auto* aes = Locate<AesState>(state);
    return {aes->encrypt ? aes->encrypt : AesEncryptBlock, aes->rounds, aes->encryption_keys};
}

KeyedFunction Decryptor(const void* state)
{
    const auto* aes = Locate<AesState>(state);
    return {aes->decrypt ? aes->decrypt : AesDecryptBlock, aes->rounds, aes->decryption_keys};
}

/// Calls `step` with each whole block's source and destination.
template <class Step>
Status ForEachBlock(const uint8_t* source, uint8_t* destination, int32_t length, const Step& step)
{
    for (int32_t offset = 0; length - offset >= kAesBlockBytes; offset += kAesBlockBytes)
        step(source + offset, destination + offset);
    return kOk;
}

} // namespace

Status AesEncryptEcb(const uint8_t* source, uint8_t* destination, int32_t length, const void* state,
                     int32_t /*reserved*/)
{
    return ForEachBlock(source, destination, length, Encryptor(state));
}

Status AesDecryptEcb(const uint8_t* source, uint8_t* destination, int32_t length, const void* state,
                     int32_t /*reserved*/)
{
    return ForEachBlock(source, destination, length, Decryptor(state));
}

Status AesEncryptCbc(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, const uint8_t* iv,
                     int32_t /*reserved*/)
{
    const KeyedFunction encrypt = Encryptor(state);
    const uint8_t* chain = iv;
    return ForEachBlock(source, destination, length, [&](const uint8_t* in, uint8_t* out) {
        XorBlock16(in, chain, out);
        encrypt(out, out);
        chain = out;
    });
}

Status AesDecryptCbc(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, const uint8_t* iv,
                     int32_t /*reserved*/)
{
    const KeyedFunction decrypt = Decryptor(state);
    uint8_t chain[kAesBlockBytes];
    CopyBlock16(iv, chain);
    return ForEachBlock(source, destination, length, [&](const uint8_t* in, uint8_t* out) {
        uint8_t ciphertext[kAesBlockBytes];
        CopyBlock16(in, ciphertext);
        decrypt(ciphertext, out);
        XorBlock16(out, chain, out);
        CopyBlock16(ciphertext, chain);
    });
}

Status AesCtrProcess(const uint8_t* source, uint8_t* destination, int32_t length, const void* state, uint8_t* counter,
                     int32_t counter_bits)
{
    const KeyedFunction encrypt = Encryptor(state);
    uint8_t block[kAesBlockBytes];
    CopyBlock16(counter, block);
    SecretBytes<kAesBlockBytes> stream;
    const auto next_stream = [&] {
        encrypt(block, stream.data());
        CtrBlockIncrement(block, 8 * kAesBlockBytes, counter_bits);
        return stream.data();
    };

    ForEachBlock(source, destination, length,
                 [&](const uint8_t* in, uint8_t* out) { XorBlock16(in, next_stream(), out); });
    if (const int32_t tail = length % kAesBlockBytes; tail > 0)
        XorBytes(source + length - tail, next_stream(), destination + length - tail, tail);
    CopyBlock16(block, counter);
    return kOk;
}

void CtrBlockIncrement(uint8_t* block, int32_t block_bits, int32_t counter_bits)
{
    for (int32_t i = block_bits / 8 - 1; i >= 0 && counter_bits > 0; --i, counter_bits -= 8) {
        const uint32_t mask = counter_bits < 8 ? (1U << counter_bits) - 1 : 0xFF;
        const uint32_t incremented = (block[i] + 1U) & mask;
        block[i] = static_cast<uint8_t>((block[i] & ~mask) | incremented);
        if (incremented != 0)
            return;
    }
}

} // namespace kiv::crypto
