// AES by tables: the key schedule and the block functions.
#include "crypto/aes.h"

#include "crypto/byte_strings.h"
#include "crypto/unroll.h"

#include <array>
#include <bit>

namespace kiv::crypto {
namespace {

static_assert(std::endian::native == std::endian::little, "a column is read as a little-endian word");

using ByteTable = std::array<uint8_t, 256>;
/// For each row, what a byte there contributes to its column.
using ColumnTables = std::array<std::array<uint32_t, 256>, 4>;
using Block = std::array<uint32_t, kAesBlockWords>;

/// Doubling and multiplication modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Double(uint8_t a)
{
    return static_cast<uint8_t>(a << 1 ^ (a >> 7) * 0x1B);
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Double(a))
        product ^= (b & 1) * a;
    return product;
}

constexpr ByteTable kSbox = [] {
    // The powers of 3 are all nonzero bytes, and those of its inverse are their inverses.
    constexpr uint8_t kInverseOfThree = 0xF6;
    constexpr uint8_t kAffineConstant = 0x63;
    ByteTable box{kAffineConstant};
    uint8_t x = 1;
    uint8_t y = 1;
    do {
        box[x] = y ^ std::rotl(y, 1) ^ std::rotl(y, 2) ^ std::rotl(y, 3) ^ std::rotl(y, 4) ^ kAffineConstant;
        x = Multiply(x, 3);
        y = Multiply(y, kInverseOfThree);
    } while (x != 1);
    return box;
}();

constexpr ByteTable kInverseSbox = [] {
    ByteTable box{};
    for (size_t x = 0; x < box.size(); ++x)
        box[kSbox[x]] = static_cast<uint8_t>(x);
    return box;
}();

/// Substitutes a byte, then multiplies it by the mixing matrix whose first column is `factors`.
constexpr ColumnTables MakeColumnTables(const ByteTable& box, const std::array<uint8_t, 4>& factors)
{
    ColumnTables tables{};
    for (size_t x = 0; x < box.size(); ++x) {
        uint32_t column = 0;
        for (int row = 0; row < 4; ++row)
            column |= uint32_t{Multiply(box[x], factors[row])} << 8 * row;
        for (int row = 0; row < 4; ++row)
            tables[row][x] = std::rotl(column, 8 * row);
    }
    return tables;
}

constexpr ColumnTables kEncryptionTables = MakeColumnTables(kSbox, {2, 1, 1, 3});
constexpr ColumnTables kDecryptionTables = MakeColumnTables(kInverseSbox, {14, 9, 13, 11});

struct KeySize {
    uint32_t rounds;
    /// Whole steps of the key's length, so more than the cipher reads for the longer keys.
    int32_t expanded_words;
};

constexpr KeySize kKeySizes[] = {{10, 44}, {12, 54}, {14, 64}};

constexpr uint8_t Row(uint32_t column, int32_t row)
{
    return static_cast<uint8_t>(column >> 8 * row);
}

uint32_t SubWord(uint32_t column)
{
    uint32_t result = 0;
    for (int32_t row = 0; row < 4; ++row)
        result |= uint32_t{kSbox[Row(column, row)]} << 8 * row;
    return result;
}

uint32_t InvMixColumn(uint32_t column)
{
    // The decryption tables begin with the inverse S-box, which the S-box undoes.
    uint32_t result = 0;
    for (int32_t row = 0; row < 4; ++row)
        result ^= kDecryptionTables[row][kSbox[Row(column, row)]];
    return result;
}

/// The cipher for a `Step` of 1 and the equivalent inverse cipher for -1: the step is both the way in which the
/// rows shift and the way through the round keys.
template <int32_t Step, const ColumnTables& Tables, const ByteTable& Box>
struct Cipher {
    template <bool Last>
    [[gnu::always_inline]] static void Round(Block& state, const uint32_t* key)
    {
        Block next = {key[0], key[1], key[2], key[3]};
        Unroll<0, 4 * kAesBlockWords>([&](auto i) KIV_INLINE {
            constexpr int32_t column = decltype(i)::value / 4;
            constexpr int32_t row = decltype(i)::value % 4;
            const uint8_t byte = Row(state[column], row);
            next[(column - Step * row) & 3] ^= Last ? uint32_t{Box[byte]} << 8 * row : Tables[row][byte];
        });
        state = next;
    }

    [[gnu::always_inline]] static void Run(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
    {
        const uint32_t* first_key = Step > 0 ? keys : keys + kAesBlockWords * rounds;
        const uint32_t* last_key = Step > 0 ? keys + kAesBlockWords * rounds : keys;
        Block state;
        Unroll<0, kAesBlockWords>([&](auto i) KIV_INLINE { state[i] = LoadHost32(in + 4 * i) ^ first_key[i]; });

        const auto round = [&](auto to_go)
                               KIV_INLINE { Round<false>(state, last_key + to_go * Step * kAesBlockWords); };
        if (rounds > 12)
            Unroll<-13, -11>(round);
        if (rounds > 10)
            Unroll<-11, -9>(round);
        Unroll<-9, 0>(round);
        Round<true>(state, last_key);

        Unroll<0, kAesBlockWords>([&](auto i) KIV_INLINE { StoreHost32(state[i], out + 4 * i); });
    }
};

} // namespace

Status AesGetSize(int32_t* size)
{
    *size = kSizeWithSlack<AesState>;
    return kOk;
}

Status AesInit(const uint8_t* key, int32_t key_bits, void* buffer)
{
    if (key_bits != 128 && key_bits != 192 && key_bits != 256)
        return kErrBadArgument;
    const int32_t key_words = key_bits / 32;
    const KeySize& size = kKeySizes[AesKeySizeIndex(key_words)];

    auto* state = Locate<AesState>(buffer);
    *state = {AesState::kId, key_words, kAesBlockWords, size.rounds, {}, {}, AesEncryptBlock, AesDecryptBlock};
    AesExpandKey(key, key_words, kAesBlockWords, size.rounds, size.expanded_words, state->encryption_keys,
                 state->decryption_keys);
    return kOk;
}

void AesExpandKey(const uint8_t* key, int32_t key_words, int32_t block_words, uint32_t rounds, int32_t words,
                  uint32_t* encryption_keys, uint32_t* decryption_keys)
{
    CopyBytes(key, encryption_keys, 4 * key_words);
    uint8_t round_constant = 1;
    for (int32_t i = key_words; i < words; ++i) {
        uint32_t word = encryption_keys[i - 1];
        if (i % key_words == 0) {
            word = SubWord(std::rotr(word, 8)) ^ round_constant;
            round_constant = Double(round_constant);
        } else if (key_words > 6 && i % key_words == 4) {
            word = SubWord(word);
        }
        encryption_keys[i] = encryption_keys[i - key_words] ^ word;
    }

    std::copy_n(encryption_keys, words, decryption_keys);
    std::transform(encryption_keys + block_words, encryption_keys + block_words * rounds, decryption_keys + block_words,
                   InvMixColumn);
}

void AesEncryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
{
    Cipher<1, kEncryptionTables, kSbox>::Run(in, out, rounds, keys);
}

void AesDecryptBlock(const uint8_t* in, uint8_t* out, uint32_t rounds, const uint32_t* keys)
{
    Cipher<-1, kDecryptionTables, kInverseSbox>::Run(in, out, rounds, keys);
}

} // namespace kiv::crypto
