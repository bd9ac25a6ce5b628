// The byte reader and writer, and the owner of heap bytes.
#include "support/buffer.h"
#include "support/bytes.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ByteReader, AReadThatDoesNotFitConsumesNothing)
{
    const auto bytes = test::FromHex("0102 00000002 aabb ffffffff cc");
    ByteReader reader(bytes);
    uint16_t word = 0;
    ByteReader value;
    ASSERT_TRUE(reader.Read(word) && reader.ReadPrefixed32(value));
    EXPECT_EQ(word, 0x0102);
    EXPECT_EQ(test::ToHex(value.Rest()), "aabb");

    uint64_t tooWide = 0;
    EXPECT_FALSE(reader.ReadPrefixed32(value));
    EXPECT_FALSE(reader.Read(tooWide));
    EXPECT_FALSE(reader.Skip(0x100000001));
    EXPECT_EQ(test::ToHex(reader.Rest()), "ffffffffcc");
}

TEST(ByteWriter, StopsAtTheFirstWriteThatDoesNotFit)
{
    test::ByteVector room(4, 0xEE);
    ByteWriter writer(room);
    EXPECT_TRUE(writer.U16(0x0102).Ok());
    EXPECT_FALSE(writer.U32(0x03040506).U8(7).Ok());
    EXPECT_EQ(test::ToHex(room), "0102eeee");
}

TEST(Buffer, HonoursAnyAlignmentAndRefusesSizesThatWrap)
{
    for (uint32_t alignment : {0u, 1u, 16u, 24u, 4096u}) {
        const Buffer buffer = Buffer::Aligned(100, alignment);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % std::max(alignment, 1u), 0u);
        std::fill_n(buffer.data(), 100, 1);
    }
    EXPECT_TRUE(Buffer::Zeroed(0));
    EXPECT_FALSE(Buffer::Aligned(UINT64_MAX - 3, 16));
    EXPECT_FALSE(Buffer::Aligned(PTRDIFF_MAX, 16));
}

} // namespace
} // namespace kiv
