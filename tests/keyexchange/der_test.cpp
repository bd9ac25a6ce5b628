// The DER primitives and the arena at their limits. The certificate tests cover their everyday use.
#include "keyexchange/arena.h"
#include "keyexchange/der.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(Der, HeadersGiveTheValueOrTheirErrorNumber)
{
    const struct {
        const char* name;
        const char* input;
        uint32_t error;
        const char* value = "";
        size_t left = 0;
    } cases[] = {
        {"short form", "04 02 aabb cc", 0, "aabb", 1},
        {"long form that is not minimal", "30 81 05 0102030405", 0, "0102030405"},
        {"four length bytes", "04 84 00000001 aa", 0, "aa"},
        {"no length bytes", "30 80 aa", 0, "", 1},
        {"nothing", "", 2},
        {"a tag alone", "30", 2},
        {"length cut short", "30 82 01", 2},
        {"value cut short", "30 81 05 01020304", 2},
        {"five length bytes", "30 85", 5},
        {"largest length that fits", "30 84 fffffff8", 2},
        {"first length that does not", "30 84 fffffff9", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVector input = FromHex(c.input);
        ByteReader cursor(input);
        DerElement element;
        EXPECT_EQ(static_cast<uint32_t>(DerReadTlvHeader(cursor, element)), c.error);
        if (c.error == 0) {
            EXPECT_EQ(ToHex(element.value), c.value);
            EXPECT_EQ(cursor.Remaining(), c.left);
        }
    }
}

TEST(Der, SmallIntegersLoseOneLeadingZero)
{
    const struct {
        const char* content;
        uint32_t error, value = 0, length = 0;
    } cases[] = {
        {"", 0, 0, 0}, {"00", 0, 0, 1}, {"0080", 0, 0x80, 1}, {"00fffefdfc", 0, 0xfffefdfc, 4},
        {"0000", 9},   {"000001", 9},   {"0102030405", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        uint32_t value = 0, length = 0;
        EXPECT_EQ(static_cast<uint32_t>(DerDecodeUint32(FromHex(c.content), value, length)), c.error);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(length, c.length);
    }
}

TEST(Der, ObjectIdentifiersBecomeDottedText)
{
    const struct {
        const char* content;
        uint32_t error;
        const char* text = "";
    } cases[] = {
        {"2a864886f70d010101", 0, "1.2.840.113549.1.1.1"},
        {"55 ffffffffffffffff7f", 0, "2.5.9223372036854775807"},
        {"88 37", 0, "3.16.55"},
        {"", 3},
        {"55", 3},
        {"551d83", 7},
        {"55 ffffffffffffffffffff", 7},
        {"55 ffffffffffffffffff7f", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::string text = "stale";
        EXPECT_EQ(static_cast<uint32_t>(DerOidToString(FromHex(c.content), text)), c.error);
        if (c.error == 0) {
            EXPECT_EQ(text, c.text);
        }
    }
}

using Arena = std::unique_ptr<X509Arena, decltype(&ArenaFree)>;

TEST(Arena, FillsItsLastBlockThenChainsAnother)
{
    const Arena arena(ArenaNewBlock(0, 32), ArenaFree);
    auto* const start = reinterpret_cast<uint8_t*>(arena.get());
    EXPECT_EQ(arena->capacity, 512u);
    EXPECT_EQ(ArenaAlloc(1, 1, arena.get()), start + sizeof(X509Arena));
    EXPECT_EQ(ArenaAlloc(480, 32, arena.get()), start + 32);
    EXPECT_EQ(arena->next, nullptr);

    auto* const big = static_cast<uint8_t*>(ArenaAlloc(600, 4, arena.get()));
    ASSERT_NE(arena->next, nullptr);
    EXPECT_EQ(arena->next->capacity, 604 + sizeof(X509Arena));
    EXPECT_EQ(big, reinterpret_cast<uint8_t*>(arena->next + 1));
    EXPECT_EQ(ByteVector(big, big + 600), ByteVector(600));
}

TEST(Arena, RefusesSizesThatWouldWrap)
{
    const Arena arena(ArenaNewBlock(0, 4), ArenaFree);
    for (uint64_t size : {uint64_t{0xFFFFFFF1}, uint64_t{0xFFFFFFFF}, uint64_t{0x100000001}, UINT64_MAX}) {
        EXPECT_EQ(ArenaNewBlock(size, 32), nullptr) << size;
        EXPECT_EQ(ArenaAlloc(size, 4, arena.get()), nullptr) << size;
    }
    EXPECT_EQ(ArenaNew<uint64_t>(arena.get(), 0x20000001), nullptr);
    EXPECT_NE(ArenaAlloc(8, 4, arena.get()), nullptr);
}

} // namespace
} // namespace kiv::test
