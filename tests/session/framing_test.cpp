// The check of a response's trailer, and the copy of its payload.
#include "session/framing.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(Framing, JudgesAResponseByItsTrailer)
{
    const struct {
        const char* name;
        const char* response;
        KivResultType status;
        int32_t lastError;
        const char* payload = nullptr;
    } cases[] = {
        {"a payload", "aabbcc 00010000 0065 0009 00000000 0003", 0, 0, "aabbcc"},
        {"none", "00010000 0065 0006 00000000 0000", 0, 0, ""},
        {"the length field is not checked", "aabb 00010000 0065 ffff 00000000 0002", 0, 0, "aabb"},
        {"a filler behind the payload", "aa00 00010000 0065 0008 00000000 0001", 0, 0, "aa"},
        {"one byte of overlap", "112233445566 00010000 0065 000c 00000000 0007", 0, 0, "11223344556600"},
        {"two bytes of overlap", "112233445566 00010000 0065 000c 00000000 0008", 11, 0},
        {"the longest payload length", "00010000 0065 0006 00000000 ffff", 11, 0},
        {"15 bytes: the spare byte is no length", "00010000 0065 0007 00000000 0000 ff", 0, 0, ""},
        {"15 bytes: the trailer is not last", "aa 00010000 0065 0007 00000000 0001", 11, -4},
        {"13 bytes", "00010000 0065 0006 00000000 00", 11, -2},
        {"another version", "00020000 0065 0006 00000000 0000", 11, -4},
        {"the applet's version error comes first", "00020000 0065 0006 0000012d 0000", 11, 0},
        {"a request", "00010000 0064 0006 00000000 0000", 11, -3},
        {"out of memory", "00010000 0065 0006 0000000c 0000", 12, 12},
        {"invalid input", "00010000 0065 0006 0000000d ffff", 38, 13},
        {"not implemented", "00010000 0065 0006 0000000e 0000", 7, 14},
        {"any other status", "00010000 0065 0006 01000000 0000", 11, 0x01000000},
    };
    KivOQA framing(0);
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        ByteVector response = FromHex(expected.response);
        ByteVector destination(300, 0xEE);
        uint32_t length = 300;
        EXPECT_EQ(framing.ProcessResponse(response, destination.data(), &length), expected.status);
        EXPECT_EQ(framing.GetLastError(), expected.lastError);

        ByteVector copied = FromHex(expected.payload ? expected.payload : "");
        EXPECT_EQ(length, expected.payload ? copied.size() : 300U);
        copied.resize(300, 0xEE);
        EXPECT_EQ(destination, copied);
    }
}

TEST(Framing, CopiesAPayloadThatFitsAndTellsTheLengthOfOneThatDoesNot)
{
    for (const auto& [mode, hex] : {std::pair(0U, "0102030405 00010000 0065 000b 00000000 0005"),
                                    std::pair(KIV_COMMSMODE_DIRECT, "0102030405")}) {
        for (const uint32_t room : {4U, 5U}) {
            ByteVector response = FromHex(hex);
            ByteVector destination(room, 0xEE);
            uint32_t length = room;
            EXPECT_EQ(KivOQA(mode).ProcessResponse(response, destination.data(), &length), KIV_S_SUCCESS);
            EXPECT_EQ(length, 5U);
            EXPECT_EQ(destination, room == 5 ? FromHex("0102030405") : ByteVector(4, 0xEE)) << mode;
        }
    }
}

TEST(Framing, CopiesAGivenPayloadBehindTheHeaderOnlyWhereItFits)
{
    const KivOQA framing(0);
    ByteVector request(21);
    EXPECT_FALSE(framing.BuildRequest(request, 0x0102, 0x03040506, 3, FromHex("aabbcc")));
    EXPECT_EQ(request, ByteVector(21));
    EXPECT_TRUE(framing.BuildRequest(request, 0x0102, 0x03040506, 2, FromHex("aabb")));
    EXPECT_EQ(request, FromHex("00010000 0064 000d 03040506 0102 0000 0002 aabb 00"));
}

TEST(Framing, PresetsATrailerButNotItsStatus)
{
    ByteVector response(16, 0xEE);
    KivOQA(0).BuildResponseTrailer(response, 2);
    EXPECT_EQ(response, FromHex("eeee 00010000 0065 0008 eeeeeeee 0002"));
}

} // namespace
} // namespace kiv::test
