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

    // Every status that has a text of its own, and the neighbours in its group that have none.
    const std::pair<uint32_t, const char*> texts[] = {
        {0x1000, "Internal error"},
        {0x1002, "Wrong API version"},
        {0x1003, "Invalid function"},
        {0x1004, "Invalid buffer length"},
        {0x1005, "Invalid parameters"},
        {0x1006, "Unknown Error"},
        {0x3000, "Invalid EPID public key"},
        {0x3001, "Unknown Error"},
        {0x3002, "Session limit reached"},
        {0x3003, "Invalid session handle"},
        {0x3004, "Public key generation failed"},
        {0x3005, "Invalid HMAC on certificate"},
        {0x3007, "Invalid signature on certificate"},
        {0x3008, "Expired certificate"},
        {0x3009, "Invalid signature over public keys"},
        {0x4000, "Invalid path ID"},
        {0x4001, "Invalid stream ID"},
        {0x4002, "Stream slot already owned"},
        {0x4003, "Unknown Error"},
        {0x400A, "Unknown Error"},
        {0x5000, "Invalid pointer"},
        {0x5001, "LUMO not supported"},
        {0x5002, "Crypto library error"},
        {0x6000, "LUMO device not initialized"},
        {0x6001, "LUMO service not created"},
        {0x6002, "LUMO key has not been exchanged"},
        {0x7000, "Unsupported key exchange type"},
        {0x7001, "Error creating LUMO service"},
        {0x7002, "Failed to get public key"},
        {0x7003, "Could not derive session/MAC keys"},
        {0x7004, "Failed to exchange certificates"},
        {0x7005, "Invalid MCX HMAC"},
        {0x7006, "Invalid MCX certificate"},
        {0x7007, "Invalid EPID signature"},
        {0x7008, "Failed to get stream key"},
        {0x7009, "Failed to get connection state"},
        {0x700A, "Unknown Error"},
        {0x7010, "Failed to get LUMO caps"},
        {0x7011, "Failed to get freshness value from hardware"},
        {0x7012, "Failed to set new freshness value"},
        {0x7014, "Unknown Error"},
        {0x7015, "Failed to set plane enables"},
        {0x7016, "Failed to set window position"},
        {0x7017, "AES decrypt error"},
        {0x7018, "AES encrypt error"},
        {0x7019, "Fixed key exchange failed"},
        {0x701D, "Unknown Error"},
        {0x701E, "LUMO get handle failed"},
        {0x701F, "Unknown Error"},
        {0x10000, "Unknown Error"},
    };
    for (const auto& [status, text] : texts)
        EXPECT_EQ(TextOf(status), text) << std::hex << status;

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
