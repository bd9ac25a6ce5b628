// AES in both of its forms against FIPS 197 and SP 800-38A.
#include "fixtures.h"

#include "crypto/aes_modes.h"
#include "crypto/aes_safe.h"

namespace kiv::test {
namespace {

// SP 800-38A, Appendix F.
const char* const kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const char* const kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const std::string kPlaintext = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* const kIv = "000102030405060708090a0b0c0d0e0f";
const char* const kCounter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

enum class Mode { Ecb, Cbc, Ctr };

class Aes : public testing::TestWithParam<decltype(&AesInit)> {
protected:
    void SetKey(const char* hex)
    {
        const ByteVector key = FromHex(hex);
        ASSERT_EQ(GetParam()(key.data(), 8 * Length(key), state_), kOk);
    }

    void Apply(Mode mode, bool encrypt, const uint8_t* in, uint8_t* out, int32_t length)
    {
        chain_ = FromHex(mode == Mode::Ctr ? kCounter : kIv);
        if (mode == Mode::Ecb)
            (encrypt ? AesEncryptEcb : AesDecryptEcb)(in, out, length, state_, 0);
        else if (mode == Mode::Cbc)
            (encrypt ? AesEncryptCbc : AesDecryptCbc)(in, out, length, state_, chain_.data(), 0);
        else
            (encrypt ? AesEncryptCtr : AesDecryptCtr)(in, out, length, state_, chain_.data(), 128);
    }

    /// From an odd address into a buffer of 0xEE bytes; in place it must give the same.
    std::string Run(Mode mode, bool encrypt, const std::string& hex)
    {
        ByteVector shifted = FromHex("00" + hex);
        const std::span in = std::span(shifted).subspan(1);
        ByteVector out(in.size(), 0xEE);
        Apply(mode, encrypt, in.data(), out.data(), Length(in));
        Apply(mode, encrypt, in.data(), in.data(), Length(in));
        const size_t whole = in.size() / kAesBlockBytes * kAesBlockBytes;
        EXPECT_EQ(ToHex(in.first(whole)), ToHex(std::span(out).first(whole)));
        return ToHex(out);
    }

    Context state_{AesGetSize};
    ByteVector chain_;
};

INSTANTIATE_TEST_SUITE_P(Forms, Aes, testing::Values(AesInit, AesSafeInit),
                         [](const auto& form) { return form.param == AesInit ? "Tables" : "CompositeField"; });

TEST_P(Aes, MatchesFips197)
{
    const std::string plaintext = "00112233445566778899aabbccddeeff";
    const struct {
        const char *key, *ciphertext;
        /// Past the words that the cipher reads, those of the schedule's last step that are each the sum of the word
        /// before and the word a key's length back.
        int32_t first_sum, last_sum;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 44, 43},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 52, 53},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089", 61,
         63},
    };
    for (const auto& c : cases) {
        SetKey(c.key);
        EXPECT_EQ(Run(Mode::Ecb, true, plaintext), c.ciphertext);
        EXPECT_EQ(Run(Mode::Ecb, false, c.ciphertext), plaintext);
        if (GetParam() != AesInit)
            continue;

        auto* aes = Locate<AesState>(static_cast<void*>(state_));
        const uint32_t* words = aes->encryption_keys;
        for (int32_t i = c.first_sum; i <= c.last_sum; ++i) {
            EXPECT_EQ(words[i], words[i - aes->key_words] ^ words[i - 1]) << i;
            EXPECT_EQ(aes->decryption_keys[i], words[i]) << i;
        }
        // A state without block functions takes the tables'.
        aes->encrypt = aes->decrypt = nullptr;
        EXPECT_EQ(Run(Mode::Ecb, true, plaintext), c.ciphertext);
        EXPECT_EQ(Run(Mode::Ecb, false, c.ciphertext), plaintext);
    }
}

TEST_P(Aes, MatchesSp80038A)
{
    const struct {
        const char* name;
        Mode mode;
        const char *key, *ciphertext;
    } cases[] = {
        {"ECB-AES128", Mode::Ecb, kKey128,
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
        {"ECB-AES192", Mode::Ecb, kKey192,
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
         "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
        {"ECB-AES256", Mode::Ecb, kKey256,
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
        {"CBC-AES128", Mode::Cbc, kKey128,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"CBC-AES192", Mode::Cbc, kKey192,
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {"CBC-AES256", Mode::Cbc, kKey256,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {"CTR-AES128", Mode::Ctr, kKey128,
         "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
         "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
        {"CTR-AES192", Mode::Ctr, kKey192,
         "1abc932417521ca24f2b0459fe7e6e0b090339ec0aa6faefd5ccc2c6f4ce8e94"
         "1e36b26bd1ebc670d1bd1d665620abf74f78a7f6d29809585a97daec58c6b050"},
        {"CTR-AES256", Mode::Ctr, kKey256,
         "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
         "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetKey(c.key);
        EXPECT_EQ(Run(c.mode, true, kPlaintext), c.ciphertext);
        EXPECT_EQ(Run(c.mode, false, c.ciphertext), kPlaintext);
    }
}

TEST_P(Aes, OnlyCtrTakesAPartialBlockAndOnlyCtrMovesItsChain)
{
    SetKey(kKey128);
    const std::string twenty_bytes = kPlaintext.substr(0, 40);
    EXPECT_EQ(Run(Mode::Ecb, true, twenty_bytes), "3ad77bb40d7a3660a89ecaf32466ef97eeeeeeee");
    EXPECT_EQ(Run(Mode::Cbc, true, twenty_bytes), "7649abac8119b246cee98e9b12e9197deeeeeeee");
    EXPECT_EQ(ToHex(chain_), kIv);
    EXPECT_EQ(Run(Mode::Cbc, false, "0011"), "eeee");
    EXPECT_EQ(Run(Mode::Ctr, true, twenty_bytes), "874d6191b620e3261bef6864990db6ce9806f66b");
    EXPECT_EQ(ToHex(chain_), "f0f1f2f3f4f5f6f7f8f9fafbfcfdff01");

    // The counter moves on once for each block begun.
    const struct {
        int32_t bytes;
        const char *ciphertext, *counter;
    } cases[] = {
        {16, "874d6191b620e3261bef6864990db6ce", "f0f1f2f3f4f5f6f7f8f9fafbfcfdff00"},
        {17, "874d6191b620e3261bef6864990db6ce98", "f0f1f2f3f4f5f6f7f8f9fafbfcfdff01"},
        {32, "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff", "f0f1f2f3f4f5f6f7f8f9fafbfcfdff01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(Mode::Ctr, true, kPlaintext.substr(0, 2 * c.bytes)), c.ciphertext) << c.bytes;
        EXPECT_EQ(ToHex(chain_), c.counter) << c.bytes;
    }

    // A counter of 8 bits wraps within its byte, in both directions.
    ByteVector block(kAesBlockBytes);
    for (const auto ctr : {AesEncryptCtr, AesDecryptCtr}) {
        chain_ = FromHex(kCounter);
        ctr(block.data(), block.data(), kAesBlockBytes, state_, chain_.data(), 8);
        EXPECT_EQ(ToHex(chain_), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfe00");
    }
}

TEST_P(Aes, RefusesOtherKeySizes)
{
    const uint8_t key[64] = {};
    for (int32_t bits : {0, 64, 160, 512, -128})
        EXPECT_EQ(GetParam()(key, bits, state_), kErrBadArgument) << bits;
}

TEST(AesCounter, WrapsWithinItsField)
{
    const struct {
        int32_t bits;
        const char *before, *after;
    } cases[] = {
        {1, "abcdef", "abcdee"},  {8, "abcdff", "abcd00"},  {12, "abcdff", "abce00"},
        {12, "abcfff", "abc000"}, {17, "aaffff", "ab0000"}, {24, "ffffff", "000000"},
    };
    for (const auto& c : cases) {
        ByteVector block = FromHex(c.before);
        CtrBlockIncrement(block.data(), 24, c.bits);
        EXPECT_EQ(ToHex(block), c.after) << c.bits << " bits of " << c.before;
    }
}

} // namespace
} // namespace kiv::test
