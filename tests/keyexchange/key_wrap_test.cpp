// Wrapping a stream key.
#include "keyexchange/key_wrap.h"

#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// FIPS 197, C.1, with four bytes more of each.
const ByteVector kKey = FromHex("000102030405060708090a0b0c0d0e0f ffffffff");
const ByteVector kSource = FromHex("00112233445566778899aabbccddeeff 01020304");

TEST(KeyWrap, EncryptsWholeBlocksUnderTheFirstSixteenKeyBytes)
{
    ByteVector out(22, 0xEE);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 20, out.data(), 22, kKey.data(), 20), 0U);
    EXPECT_EQ(ToHex(out), "69c4e0d86a7b0430d8cdb78070b4c55aeeeeeeeeeeee");

    // A destination just as long as the source is long enough.
    ByteVector exact(16);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 16, exact.data(), 16, kKey.data(), 16), 0U);
    EXPECT_EQ(ToHex(exact), "69c4e0d86a7b0430d8cdb78070b4c55a");

    // Room to spare is not filled: the source's whole blocks are all that is encrypted.
    ByteVector wide(32, 0xEE);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 20, wide.data(), 32, kKey.data(), 16), 0U);
    EXPECT_EQ(ToHex(wide), "69c4e0d86a7b0430d8cdb78070b4c55a" + std::string(32, 'e'));
}

TEST(KeyWrap, RefusesNullPointersBeforeBadLengthsAndWritesNothing)
{
    ByteVector out(16);
    EXPECT_EQ(AesEcbEncryptBuffer(nullptr, 16, out.data(), 15, kKey.data(), 16), 2U);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 16, nullptr, 16, kKey.data(), 16), 2U);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 16, out.data(), 16, nullptr, 0), 2U);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 16, out.data(), 15, kKey.data(), 16), 4U);
    EXPECT_EQ(AesEcbEncryptBuffer(kSource.data(), 16, out.data(), 16, kKey.data(), 15), 4U);
    EXPECT_EQ(out, ByteVector(16));
}

} // namespace
} // namespace kiv::test
