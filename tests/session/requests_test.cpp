// The bytes of every request, written out by hand, and the requests that must not be sent.
#include "session/fake_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace kiv::test {
namespace {

using Operation = std::function<KivResultType(Conversation&)>;

struct Expected {
    const char* name;
    Operation send;
    std::string header; ///< behind the version and the type: length, context, data type, response and payload lengths
    std::string payload;
    uint32_t answerRoom; ///< without the trailer
    int32_t command = static_cast<int32_t>(0xFFFF0001);
};

void ExpectInBothModes(const Expected& expected)
{
    for (const uint32_t mode : {kFramed, kDirect}) {
        SCOPED_TRACE(std::string(expected.name) + (mode == kDirect ? ", direct" : ", framed"));
        Conversation talk(mode);
        talk.Answer(ByteVector(expected.answerRoom));
        EXPECT_EQ(expected.send(talk), KIV_S_SUCCESS);

        ASSERT_EQ(talk.host.calls.size(), 1U);
        const FakeHost::Call& call = talk.host.calls[0];
        const std::string whole =
            talk.direct ? expected.payload : "00010000 0064" + expected.header + expected.payload + "00";
        EXPECT_EQ(ToHex(call.request), ToHex(FromHex(whole)));
        EXPECT_EQ(call.command, expected.command);
        EXPECT_EQ(call.capacity, expected.answerRoom + (talk.direct ? 0 : 14));
        EXPECT_EQ(call.receive == nullptr, call.capacity == 0);
    }
}

std::string Zeros(size_t bytes)
{
    return std::string(2 * bytes, '0');
}

Operation Standard(uint8_t type, uint16_t logoWidth, uint16_t logoHeight, const ByteVector& logo)
{
    const KivStdImage image = {0xEE,       type,       0x01020304, 0x80000005, 0x0607,    0x0809,     0x0A,
                               0x0B0C,     0x0D0E,     0x0F,       0x10,       0x11,      0x00131211, 0x00232221,
                               0x00333231, 0x00434241, 0x00535251, 0x64636261, logoWidth, logoHeight};
    ByteVector record(sizeof image);
    std::memcpy(record.data(), &image, sizeof image);
    record.insert(record.end(), logo.begin(), logo.end());
    return [record](Conversation& talk) {
        WindowResponse response;
        return talk.session.SendKivStdWindowRequest(reinterpret_cast<const KivStdImage*>(record.data()), response);
    };
}

constexpr KivStdImageEx kPlain = {0x80000005, 0x0607,     0x0809,     0x0A0B,  0x0C0D,  0x00131211, 0x00232221,
                                  0x00333231, 0x00434241, 0x51525354, 0x6162,  0x6364,  0x00737271, 0x84838281,
                                  0x91929394, nullptr,    nullptr,    nullptr, nullptr, nullptr};

KivStdImageEx WithAuxData(const KivDataBlock* block)
{
    KivStdImageEx image = kPlain;
    image.AuxData = block;
    return image;
}

Operation Extended(uint32_t type, uint32_t flags, const KivStdImageEx& image, uint32_t length, uint32_t context = 0)
{
    return [=](Conversation& talk) {
        WindowResponse response;
        return talk.session.SendKivStdWindowRequestEx(type, flags, &image, length, response, 0x01020304, context);
    };
}

template <class Click>
Operation Clicks(std::vector<Click> clicks, SubCommand subCommand = SubCommand::Submit, uint32_t room = 0)
{
    return [=](Conversation& talk) {
        ByteVector answer(room);
        uint32_t length = room;
        return talk.session.SubmitClickInput(KIV_IMAGE_PINPAD, std::span<const Click>(clicks), subCommand,
                                             room ? &length : nullptr, answer.data());
    };
}

// Exactly these units are there to be read.
Operation Captcha(std::vector<wchar_t> text, uint32_t length)
{
    return [=](Conversation& talk) { return talk.session.SubmitCaptchaString(length, text.data()); };
}

Operation PassThrough(ByteVector in, uint32_t room)
{
    return [=](Conversation& talk) {
        ByteVector out(room);
        uint32_t length = room;
        return KesKivSession::SendRecv(&talk.applet, 0x0A0B0C0D, 0x1234, in.size(), in.data(), room ? &length : nullptr,
                                       out.data(), nullptr, 77);
    };
}

TEST(RequestBytes, OfStandardWindows)
{
    const std::string fields = "01020304 80000005 0607 0809 0a 0b0c 0d0e 0f 10 11"
                               "00111213 00212223 00313233 00414243 00515253 64616263";
    const std::string logo = "a0a1a2 b0b1b2 c0c1c2 d0d1d2";
    ExpectInBothModes({"a PIN pad with a logo", Standard(1, 1, 4, FromHex(logo)), "0049 00000000 00c8 0142 003e",
                       "01 01" + fields + "0001 0004" + logo, 308});
    ExpectInBothModes(
        {"a CAPTCHA", Standard(3, 0, 9, {}), "003d 00000000 00c8 00f2 0032", "01 03" + fields + "0000 0009", 228});
}

TEST(RequestBytes, OfExtendedWindows)
{
    const uint32_t colors[] = {0x030201, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x0D0C0B0A};
    const KivImagePosition positions[] = {{0x0102, 0x0304}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                          {5, 0},           {6, 0}, {7, 0}, {8, 0}, {9, 0x0A00}};
    const uint8_t data[] = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6};
    const KivDataBlock blocks[] = {{2, data}, {3, data + 2}, {0, nullptr}, {1, data + 5}};
    KivStdImageEx full = WithAuxData(&blocks[3]);
    full.DistinctButtonColors = colors;
    full.ButtonPositions = positions;
    full.PadFrameData = &blocks[0];
    full.AuxDataPair = &blocks[1];
    EXPECT_EQ(DescriptionLength(kPlain), 68U);
    EXPECT_EQ(DescriptionLength(full), 180U);

    const std::string ids = "01020304 80000005";
    const std::string looks =
        "0a0b 0c0d 00111213 00212223 00313233 00414243 51525354 6162 6364 00717273 84818283 91929394";
    const std::string allBlocks =
        "00010203 00100000 00200000 00300000 00400000 00500000 00600000 00700000 00800000 0d0a0b0c"
        "02010403 01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000 0900000a"
        "00000002 d1d2  00000003 d3d4d5 00000000  00000001 d6" +
        Zeros(17 + 4 + 8 + 4);
    const Expected cases[] = {
        {"no flags and no blocks", Extended(1, 0, kPlain, 68), "0053 00000000 00c8 0142 0000",
         "01 00 01" + ids + "0607 0809" + looks + Zeros(17), 308},
        {"flags beyond their byte", Extended(4, 0x100, WithAuxData(&blocks[3]), 76), "005c 00000000 00c8 0142 0000",
         "06 00 04" + ids + "0607 0809" + looks + "00000001 d6" + Zeros(17 + 4), 308},
        {"a flag that has no name", Extended(1, 1, kPlain, 68), "0053 00000000 00c8 0142 0000",
         "06 01 01" + ids + "0607 0809" + looks + Zeros(17), 308},
        {"a button", Extended(1, 4, full, 180, 10), "00c9 0000000a 00ca 0142 0000",
         "06 04 01" + ids + "6162 6364" + looks + allBlocks, 308},
        {"the frame strip", Extended(1, 0x0C, full, 180, 11), "00c9 0000000b 00ca 00f2 0000",
         "06 0c 01" + ids + "0607 003e" + looks + allBlocks, 228},
    };
    for (const Expected& expected : cases)
        ExpectInBothModes(expected);
}

TEST(RequestBytes, OfChunksInputAndPassThrough)
{
    const Operation chunk = [](Conversation& talk) {
        ByteVector image(0x104 + 14);
        return talk.session.GetImageFromFw(0xA1A2A3A4, 0x104, image);
    };
    const Expected cases[] = {
        {"a chunk", chunk, "0014 00000000 00c8 0112 0009", "03 a1a2a3a4 00000104", 0x104},
        {"points", Clicks<KivImagePosition>({{0x0102, 0x0304}, {5, 6}}), "0015 00000000 00c9 000e 000a",
         "04 02 01020304 00050006", 0},
        {"keys, with an answer", Clicks<uint8_t>({9, 0, 3}, SubCommand::AlternativeSubmit, 32),
         "0010 00000000 00c9 002e 0005", "07 03 090003", 32},
        {"no clicks", Clicks<uint8_t>({}), "000d 00000000 00c9 000e 0002", "04 00", 0},
        {"unterminated text", Captcha({L'a', L'b', L'c'}, 3), "0010 00000000 00c9 000e 0005", "04 03 616263", 0},
        {"longer text", Captcha({L'a', L'b', L'c', 0}, 2), "000f 00000000 00c9 000e 0004", "04 02 6162", 0},
        {"shorter text", Captcha({L'a', 0}, 3), "0010 00000000 00c9 000e 0005", "04 03 610000", 0},
        {"text without a narrow form", Captcha({L'a', 0x4E16, L'c'}, 3), "0010 00000000 00c9 000e 0005", "04 03 610000",
         0},
        {"no text", Captcha({}, 0), "000d 00000000 00c9 000e 0002", "04 00", 0},
        {"cancel", [](Conversation& talk) { return talk.session.KivCancel(0x80000001); },
         "000c 00000000 00c9 000e 0001", "05", 0},
        {"pass-through", PassThrough({0xDE, 0xAD}, 16), "000d 0a0b0c0d 1234 001e 0002", "dead", 16, 77},
        {"empty pass-through", PassThrough({}, 0), "000b 0a0b0c0d 1234 000e 0000", "", 0, 77},
    };
    for (const Expected& expected : cases)
        ExpectInBothModes(expected);
}

TEST(RequestLimits, WhatCannotTravelIsRefusedUnsent)
{
    const ByteVector data(65536);
    const auto aux = [&](uint32_t length) { return KivDataBlock{length, data.data()}; };
    // With its 80 bytes of description a block may have 65436 bytes when framed, and 19 more when direct.
    const KivDataBlock blocks[] = {aux(65436), aux(65437), aux(65455), aux(65456), aux(0xFFFFFFF0), {1, nullptr}};
    const auto extended = [&](size_t index) { return Extended(1, 0, WithAuxData(&blocks[index]), 76); };
    const struct {
        const char* name;
        Operation send;
        KivResultType framed;
        KivResultType direct;
    } cases[] = {
        {"the longest framed request", extended(0), 0, 0},
        {"one byte more", extended(1), 33, 0},
        {"the longest direct request", extended(2), 33, 0},
        {"one byte more", extended(3), 33, 33},
        {"a length that wraps at 32 bits", extended(4), 33, 33},
        {"a block without its bytes", extended(5), 33, 33},
        {"a description length too small for the fields", Extended(1, 0, kPlain, 50), 33, 33},
        {"a logo whose size wraps at 16 bits", Standard(1, 256, 256, {}), 33, 33},
        {"a logo whose size wraps at 32 bits", Standard(1, 65535, 21846, {}), 33, 33},
        {"the longest framed pass-through", PassThrough(ByteVector(65516), 0), 0, 0},
        {"a longer one", PassThrough(ByteVector(65536), 0), 33, 0},
        {"255 points", Clicks(std::vector<KivImagePosition>(255)), 0, 0},
        {"256 points", Clicks(std::vector<KivImagePosition>(256)), 39, 39},
        {"256 keys", Clicks(ByteVector(256)), 39, 39},
        {"a length without text", Captcha({}, 1), 33, 33},
        {"256 characters", Captcha(std::vector<wchar_t>(256, L'a'), 256), 28, 28},
        {"a standard window without its description",
         [](Conversation& talk) {
             WindowResponse response;
             return talk.session.SendKivStdWindowRequest(nullptr, response);
         },
         33, 33},
        {"an extended window without its record",
         [](Conversation& talk) {
             WindowResponse response;
             return talk.session.SendKivStdWindowRequestEx(1, 0, nullptr, 68, response, 0, 0);
         },
         11, 11},
    };
    for (const auto& expected : cases) {
        for (const uint32_t mode : {kFramed, kDirect}) {
            SCOPED_TRACE(std::string(expected.name) + (mode == kDirect ? ", direct" : ", framed"));
            Conversation talk(mode);
            talk.Answer({});
            const KivResultType status = talk.direct ? expected.direct : expected.framed;
            EXPECT_EQ(expected.send(talk), status);
            EXPECT_EQ(talk.host.calls.size(), status == KIV_S_SUCCESS ? 1U : 0U);
        }
    }
}

TEST(RequestLimits, TooMuchRoomForTheAnswerIsOfferedAsTheLargestThatFits)
{
    for (const Operation& send : {Clicks<uint8_t>({1}, SubCommand::Submit, 65530), PassThrough({1}, 0x20000)}) {
        Conversation talk(kFramed);
        talk.Answer(ByteVector(65521));
        EXPECT_EQ(send(talk), KIV_S_SUCCESS);
        const FakeHost::Call& call = talk.host.calls.at(0);
        EXPECT_EQ(call.capacity, 0xFFFFU);
        EXPECT_EQ(ToHex(Bytes(call.request).subspan(14, 2)), "ffff");
    }
}

} // namespace
} // namespace kiv::test
