// The texts of the protected-path device's statuses.
#include "keyexchange/lumo_status.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

std::string TextOf(uint32_t status, size_t capacity = 256)
{
    std::vector<char> text(capacity, '#');
    LumoStatusToString(text.data(), &capacity, status);
    return text.data();
}

TEST(LumoStatus, TextsFitTheirBufferAndUnknownCodesHaveOne)
{
    EXPECT_EQ(TextOf(0), "Success");
    EXPECT_EQ(TextOf(0x1001), "Unknown error");
    EXPECT_EQ(TextOf(0x7013), "Unknown Error");
    EXPECT_EQ(TextOf(0x3006), "Invalid Velor signature");
    EXPECT_EQ(TextOf(0x3006, 8), "Invalid");

    char untouched = '#';
    const size_t noRoom = 0;
    LumoStatusToString(&untouched, &noRoom, 0);
    EXPECT_EQ(untouched, '#');

    EXPECT_STREQ(CdgStatusToString(0), "CdgStsOk");
    EXPECT_STREQ(CdgStatusToString(13), "CdgStsVerifErr");
    EXPECT_STREQ(CdgStatusToString(14), "CdgStsUndefined");
    EXPECT_STREQ(CdgStatusToString(-1), "CdgStsUndefined");
}

} // namespace
} // namespace kiv::test
