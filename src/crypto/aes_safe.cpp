// AES in the composite field.
#include "crypto/aes_safe.h"

#include "crypto/byte_strings.h"

#include <array>

namespace kiv::crypto {
namespace {

constexpr uint8_t kLambda = 9;

// Bit matrices, as the images of bits 0 to 7.
constexpr uint8_t kToComposite[] = {0x01, 0x2E, 0x49, 0x43, 0x35, 0xD0, 0x3D, 0xE9};
constexpr uint8_t kFromComposite[] = {0x01, 0x5C, 0xE0, 0x50, 0x1F, 0xEE, 0x55, 0x6A};
constexpr uint8_t kAffine[] = {0x10, 0x22, 0x55, 0x82, 0x41, 0x34, 0x40, 0x2A};
constexpr uint8_t kInverseAffine[] = {0x50, 0x36, 0x15, 0x82, 0x01, 0x34, 0x40, 0x3E};
constexpr uint8_t kAffineConstant = 0xC2;
constexpr uint8_t kInverseAffineConstant = 0x48;

constexpr uint8_t High(uint8_t byte)
{
    return byte >> 4;
}

constexpr uint8_t Low(uint8_t byte)
{
    return byte & 0x0F;
}

constexpr uint8_t JoinNibbles(uint8_t high, uint8_t low)
{
    return static_cast<uint8_t>(high << 4 | low);
}

constexpr uint8_t CompositeMul(uint8_t a, uint8_t b)
{
    const uint8_t highs = Gf16Mul(High(a), High(b));
    return JoinNibbles(highs ^ Gf16Mul(High(a), Low(b)) ^ Gf16Mul(Low(a), High(b)),
                       Gf16Mul(kLambda, highs) ^ Gf16Mul(Low(a), Low(b)));
}

struct alignas(16) NibbleTable : std::array<uint8_t, 16> {};

template <class Function>
constexpr NibbleTable Tabulate(Function function)
{
    NibbleTable table{};
    for (uint8_t nibble = 0; nibble < 16; ++nibble)
        table[nibble] = function(nibble);
    return table;
}

constexpr NibbleTable kSquare = Tabulate([](uint8_t n) { return Gf16Mul(n, n); });
constexpr NibbleTable kLambdaSquare = Tabulate([](uint8_t n) { return Gf16Mul(kLambda, kSquare[n]); });
// n⁻¹ = n^14 = n²·n⁴·n⁸
constexpr NibbleTable kInverse = Tabulate([](uint8_t n) {
    const uint8_t fourth = kSquare[kSquare[n]];
    return Gf16Mul(Gf16Mul(kSquare[n], fourth), kSquare[fourth]);
});

/// Multiplies by the image of a byte of the AES field.
template <uint8_t Factor>
uint8_t Times(uint8_t byte)
{
    static constexpr uint8_t kImage = BitMatrixMulByte(Factor, kToComposite);
    static constexpr NibbleTable kLow = Tabulate([](uint8_t n) { return CompositeMul(kImage, n); });
    static constexpr NibbleTable kHigh = Tabulate([](uint8_t n) { return CompositeMul(kImage, JoinNibbles(n, 0)); });
    return kLow[Low(byte)] ^ kHigh[High(byte)];
}

/// Replaces each byte by `mix` of itself and the three below it in its column.
template <class Mix>
void MixEachColumn(uint8_t* state, Mix mix)
{
    for (uint8_t* column = state; column != state + kAesBlockBytes; column += 4) {
        const uint8_t s[] = {column[0], column[1], column[2], column[3]};
        for (int row = 0; row < 4; ++row)
            column[row] = mix(s[row], s[(row + 1) % 4], s[(row + 2) % 4], s[(row + 3) % 4]);
    }
}

/// Moves row r to the left by r·`columns`.
void RotateRows(uint8_t* state, int columns)
{
    uint8_t before[kAesBlockBytes];
    CopyBlock16(state, before);
    for (int i = 0; i < kAesBlockBytes; ++i)
        state[i] = before[(i + 4 * columns * (i % 4)) % kAesBlockBytes];
}

void ApplyMatrix(const uint8_t* columns, uint8_t* out, const uint8_t* in, int32_t n)
{
    std::transform(in, in + n, out, [&](uint8_t byte) { return BitMatrixMulByte(byte, columns); });
}

/// What the cipher and the equivalent inverse cipher do differently.
struct Direction {
    void (*substitute)(uint8_t*);
    void (*shift)(uint8_t*);
    void (*mix)(uint8_t*);
    bool last_key_first;
};

void RunRounds(const Direction& direction, const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
{
    AesToCompositeBasis(out, in, kAesBlockBytes);
    for (uint32_t round = 0; round <= rounds; ++round) {
        if (round > 0) {
            direction.substitute(out);
            direction.shift(out);
            if (round < rounds)
                direction.mix(out);
        }
        const uint32_t* key = keys + kAesBlockWords * (direction.last_key_first ? rounds - round : round);
        AesAddRoundKey(out, out, reinterpret_cast<const uint8_t*>(key));
    }
    AesFromCompositeBasis(out, out, kAesBlockBytes);
}

} // namespace

Status AesSafeInit(const uint8_t* key, int32_t key_bits, void* buffer)
{
    if (const Status status = AesInit(key, key_bits, buffer); status != kOk)
        return status;
    auto* state = Locate<AesState>(buffer);
    state->encrypt = AesSafeEncryptBlock;
    state->decrypt = AesSafeDecryptBlock;
    for (uint32_t* keys : {state->encryption_keys, state->decryption_keys}) {
        auto* bytes = reinterpret_cast<uint8_t*>(keys);
        AesToCompositeBasis(bytes, bytes, kAesBlockBytes * static_cast<int32_t>(state->rounds + 1));
    }
    return kOk;
}

void AesSafeEncryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
{
    RunRounds({AesSafeSubBytes, AesSafeShiftRows, AesSafeMixColumns, false}, in, out, rounds, keys);
}

void AesSafeDecryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
{
    RunRounds({AesSafeInvSubBytes, AesSafeInvShiftRows, AesSafeInvMixColumns, true}, in, out, rounds, keys);
}

void AesToCompositeBasis(uint8_t* out, const uint8_t* in, int32_t n)
{
    ApplyMatrix(kToComposite, out, in, n);
}

void AesFromCompositeBasis(uint8_t* out, const uint8_t* in, int32_t n)
{
    ApplyMatrix(kFromComposite, out, in, n);
}

void AesSafeSubBytes(uint8_t* state)
{
    for (int i = 0; i < kAesBlockBytes; ++i)
        state[i] = BitMatrixMulByte(Gf256CompositeInverse(state[i]), kAffine) ^ kAffineConstant;
}

void AesSafeInvSubBytes(uint8_t* state)
{
    for (int i = 0; i < kAesBlockBytes; ++i)
        state[i] = Gf256CompositeInverse(BitMatrixMulByte(state[i], kInverseAffine) ^ kInverseAffineConstant);
}

void AesSafeShiftRows(uint8_t* state)
{
    RotateRows(state, 1);
}

void AesSafeInvShiftRows(uint8_t* state)
{
    RotateRows(state, 3);
}

void AesSafeMixColumns(uint8_t* state)
{
    MixEachColumn(state, [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return Times<2>(a ^ b) ^ b ^ c ^ d; });
}

void AesSafeInvMixColumns(uint8_t* state)
{
    MixEachColumn(state, [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return Times<14>(a) ^ Times<11>(b) ^ Times<13>(c) ^ Times<9>(d);
    });
}

void AesAddRoundKey(uint8_t* out, const uint8_t* a, const uint8_t* b)
{
    XorBlock16(a, b, out);
}

uint8_t Gf256CompositeInverse(uint8_t a)
{
    const uint8_t inverse_norm = kInverse[kLambdaSquare[High(a)] ^ Gf16Mul(High(a), Low(a)) ^ kSquare[Low(a)]];
    return JoinNibbles(Gf16Mul(High(a), inverse_norm), Gf16Mul(High(a) ^ Low(a), inverse_norm));
}

} // namespace kiv::crypto
