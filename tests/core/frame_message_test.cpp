// The parser of frame messages.
#include "core/frame_message.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::FromHex;
using test::ToHex;

const std::string kPixels = "01 00000008 1122334455667788";
const std::string kSize = "08 00000008 00000002 00000001";
const std::string kIv = "09 00000010 000102030405060708090a0b0c0d0e0f";
const std::string kElement = "00000001 00000002 00000003 01020304 a1a2a3 eeeeee b1b2 eeee";

test::ByteVector Message(const std::string& fields)
{
    test::ByteVector message = FromHex("01 02 00000000 ffff" + fields);
    message[5] = static_cast<uint8_t>(message.size() - 8);
    return message;
}

TEST(FrameMessage, ReadsItsFieldsInAnyOrderAndKeepsTheLastElements)
{
    const std::string twoElements = "07 00000039 00 00000002" + kElement + kElement;
    auto message = Message(twoElements + kIv + kSize + "07 0000001f 00 00000001" + kElement + kPixels);
    message.push_back(0x55); // beyond the stated length, so no field

    FrameMessage frame;
    ASSERT_EQ(ParseFrameMessage(message, frame), KIV_S_SUCCESS);
    EXPECT_EQ(ToHex(frame.pixels), "1122334455667788");
    EXPECT_EQ(frame.width, 2u);
    EXPECT_EQ(frame.height, 1u);
    EXPECT_EQ(ToHex(frame.iv), "000102030405060708090a0b0c0d0e0f");
    ASSERT_EQ(frame.elements.size(), 1u);
    EXPECT_EQ(ToHex({reinterpret_cast<const uint8_t*>(frame.elements.data()), 26}),
              "01000000020000000300000004030201a1a2a3000000b1b20000");
}

TEST(FrameMessage, EachDefectHasItsStatus)
{
    const struct {
        const char* name;
        test::ByteVector message;
        KivResultType status;
    } cases[] = {
        {"shorter than a header", FromHex("01 02 00000000 00"), 14},
        {"another version", FromHex("02 02 00000000 0000"), 2},
        {"another type", FromHex("01 03 00000000 0000"), 2},
        {"one byte less than stated", FromHex("01 02 00000002 0000 00"), 14},
        {"a length that wraps with the header's", FromHex("01 02 fffffff9 0000 00"), 14},
        {"half a field head", Message(kPixels + "08 0000"), 47},
        {"a value past the end", Message("01 fffffffc 00"), 47},
        {"an unknown field", Message(kPixels + "05 00000000"), 15},
        {"elements without a count", Message("07 00000004 00000000"), 47},
        {"fewer elements than counted", Message("07 0000001f 00 00000002" + kElement), 47},
        {"a count whose size wraps", Message("07 0000001f 00 80000001" + kElement), 47},
        {"a size without a height", Message("08 00000007 00000001 000000"), 47},
        {"a short vector", Message("09 0000000f 000102030405060708090a0b0c0d0e"), 47},
        {"no pixels", Message(kSize + kIv), 48},
        {"no size", Message(kPixels + kIv), 3},
        {"no vector", Message(kPixels + kSize), 3},
        {"a negative height", Message(kPixels + kIv + "08 00000008 00000001 80000000"), 3},
        {"too few pixels", Message(kPixels + kIv + "08 00000008 00000003 00000001"), 47},
        {"a picture whose size wraps", Message(kPixels + kIv + "08 00000008 00008000 00008000"), 47},
    };
    for (const auto& [name, message, status] : cases) {
        FrameMessage frame;
        EXPECT_EQ(ParseFrameMessage(message, frame), status) << name;
    }
}

} // namespace
} // namespace kiv
