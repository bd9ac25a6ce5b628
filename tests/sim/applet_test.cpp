// The simulated applet does its job in both modes, refuses what breaks the protocol, and obeys its controls.
#include "applet_client.h"
#include "support/digit_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kiv::test {
namespace {

using sim::applet::Box;
using sim::applet::Entry;

constexpr bool kModes[] = {true, false};
constexpr bool kFramed = true;
const ByteVector kCancel{5};

ByteVector Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

Picture Show(AppletClient& client, const WindowShape& shape)
{
    return client.Fetch(client.Send(StandardPayload(shape), 200, 308), shape.width);
}

ByteVector ClicksOn(const DigitButtons& buttons, std::string_view pin)
{
    ByteVector clicks{4, static_cast<uint8_t>(pin.size())};
    for (char digit : pin) {
        const Rect& button = buttons[digit - '0'];
        clicks =
            clicks + BigEndian((button.left + button.right) / 2, 2) + BigEndian((button.top + button.bottom) / 2, 2);
    }
    return clicks;
}

/// Ten buttons in a row, 100 pixels apart, below the strip.
ByteVector Positions()
{
    ByteVector positions;
    for (int x = 0; x < 1000; x += 100)
        positions = positions + ByteVector{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), 70, 0};
    return positions;
}

TEST(Applet, ReadsThePinThatSomeoneClicksOnItsPicture)
{
    for (bool framed : kModes) {
        // An extended window comes with the flagged sub-command also when only flags above the low byte are set.
        ByteVector flagged = ExtendedPayload({}, 0);
        flagged[0] = 6;
        for (const ByteVector& payload : {StandardPayload({}), ExtendedPayload({}, 0), flagged}) {
            SCOPED_TRACE(testing::Message() << "framed " << framed << ", sub-command " << int{payload[0]}
                                            << ", second byte " << int{payload[1]});
            AppletClient client(framed);
            const AppletAnswer window = client.Send(payload, 200, 308);
            const sim::applet::Arrival asked = client.applet->Arrivals().back();
            ASSERT_TRUE(asked.window);
            EXPECT_EQ(std::tuple(asked.sub_command, asked.window->extended, asked.window->session_handle,
                                 asked.window->app_param, asked.window->width, asked.window->height, asked.room),
                      std::tuple(payload[0], payload[1] == 0, 1u, 0x80000001u, 360, 480, 308u));
            EXPECT_EQ(asked.data_type, framed ? 200 : 0);
            const Picture picture = client.Fetch(window, 360);
            EXPECT_TRUE(picture.pixels == client.applet->LastWindow().images.at(0).pixels);
            const DigitButtons buttons = FindDigits(picture, kButtonColor, kFontColor).value();
            for (size_t at = 42; at < 122; at += 8) {
                const Rect element = Rect::At(window.Field(at, 2), window.Field(at + 2, 2), window.Field(at + 4, 2),
                                              window.Field(at + 6, 2));
                EXPECT_EQ(std::ranges::count(buttons, element), 1);
            }

            const AppletAnswer too_small = client.Send(ClicksOn(buttons, "90210"), 201, 4);
            EXPECT_EQ(too_small.code, 0x200u);
            EXPECT_EQ(too_small.length, framed ? 19u : 5u);
            EXPECT_EQ(client.applet->LastPin(), "");
            EXPECT_EQ(client.Send(ClicksOn(buttons, "90210"), 201, 5).payload, Text("90210"));
            const sim::applet::Arrival clicked = client.applet->Arrivals().back();
            EXPECT_EQ(std::tuple(clicked.sub_command, clicked.count, clicked.room), std::tuple(4, 5u, 5u));
            const ByteVector clicks = ClicksOn(buttons, "90210");
            EXPECT_EQ(clicked.input, ByteVector(clicks.begin() + 2, clicks.end()));
            // Never 15 bytes, which the library would take for a trailer and a spare byte.
            const AppletAnswer one_digit = client.Send(ClicksOn(buttons, "7"), 201, 8);
            EXPECT_EQ(one_digit.payload, Text("7"));
            EXPECT_EQ(one_digit.length, framed ? 16u : 1u);
            EXPECT_TRUE(client.Send(ClicksOn(buttons, "3456"), 201, 0).Ok());
            EXPECT_EQ(client.applet->LastPin(), "3456");

            EXPECT_FALSE(client.Send(FromHex("04 01 0000 0000"), 201, 0).Ok()) << "beside the buttons";
            EXPECT_TRUE(client.Send(kCancel, 201, 0).Ok());
            EXPECT_FALSE(client.Send(ClicksOn(buttons, "1"), 201, 0).Ok()) << "after the cancel";
        }
    }
}

TEST(Applet, ShufflesEvenlyUnderFreshKeysAndRepeatsOnlyWhenSeeded)
{
    AppletClient client(kFramed);
    const auto next_window = [&] {
        client.Send(StandardPayload({1, 30, 40, 10, 10, 0}), 200, 308);
        return client.applet->LastWindow();
    };
    client.applet->Seed(7);
    const std::string first = next_window().digits;
    int times_at[10][10] = {};
    std::set<sim::applet::Block> secrets;
    for (int round = 0; round < 500; ++round) {
        const sim::applet::IssuedWindow window = next_window();
        secrets.insert({window.images[0].key, window.images[0].iv});
        for (int position = 0; position < 10; ++position)
            ++times_at[window.digits[position] - '0'][position];
    }
    EXPECT_EQ(secrets.size(), 1000u);
    for (const auto& digit : times_at) {
        for (int times : digit)
            EXPECT_NEAR(times, 50, 27); // four standard deviations
    }

    client.applet->Seed(7);
    EXPECT_EQ(next_window().digits, first);
    EXPECT_NE(Show(client, {}), Show(client, {}));
}

TEST(Applet, BuildsAnIndependentButtonPadUnderOneKey)
{
    std::vector<uint32_t> colors;
    ByteVector blocks;
    for (uint32_t i = 0; i < 10; ++i)
        blocks = blocks + BigEndian(colors.emplace_back(0x204060 + i * 0x0A0000), 4);
    // Colours, positions, frame data and a pair of other data.
    blocks = blocks + Positions() + FromHex("00000003 50494E  00000001 AA 00000000") + ByteVector(4 + 8);

    for (bool framed : kModes) {
        SCOPED_TRACE(framed);
        AppletClient client(framed);
        client.applet->Seed(1);
        const auto ask_for_button = [&](int i) {
            return client.Send(ExtendedPayload({1, 88, 64}, 4, blocks), 202, 308, i + 1);
        };
        ask_for_button(0); // a pad that the library gave up at once

        Picture screen = Picture::Filled(1000, 140, 0);
        std::set<ByteVector> keys, ivs;
        const auto paste = [&](const AppletAnswer& answer, int width, int x, int y) {
            screen.Paste(client.Fetch(answer, width), x, y);
            keys.emplace(&answer.payload[6], &answer.payload[22]);
            ivs.emplace(&answer.payload[22], &answer.payload[38]);
        };
        AppletAnswer button;
        for (int i = 0; i < 10; ++i) {
            paste(button = ask_for_button(i), 88, 100 * i, 70);
            EXPECT_EQ(screen.At(100 * i + 10, 100), colors[i]);
        }
        paste(client.Send(ExtendedPayload({1, 1000, 62}, 4, blocks), 202, 228, 11), 1000, 0, 0);
        EXPECT_EQ(keys.size(), 1u);
        EXPECT_EQ(ivs.size(), 11u);

        ByteVector pressed;
        const DigitButtons buttons = FindDigits(screen, colors, kFontColor).value();
        for (const Rect& face : buttons)
            pressed.push_back(button.payload.at(218 + face.left / 100));
        EXPECT_FALSE(std::ranges::is_sorted(pressed)) << "the keys are the digits";
        EXPECT_EQ(client.Send(ByteVector{7, 10} + pressed, 201, 10).payload, Text("0123456789"));
    }
}

TEST(Applet, ChecksCaptchasConfirmsOkBoxesEchoesAndKeepsALog)
{
    wchar_t log[MAX_PATH];
    ASSERT_TRUE(GetTempFileNameW(FolderBesideProgram(L"zeb").c_str(), L"log", 0, log));
    SetEnvironmentVariableW(L"KIV_APPLET_LOG", log);
    std::string expected_log;
    for (bool framed : kModes) {
        AppletClient client(framed);
        const Picture captcha = Show(client, {3, 300, 200, 0, 0, 2, 40, 30});
        EXPECT_EQ(std::ranges::count(captcha.pixels, 0x010203u), 40 * 30) << "the logo";
        const AppletAnswer wrong = client.Send(ByteVector{4, 5} + Text("OOOOO"), 201, 0);
        EXPECT_EQ(framed ? wrong.status : wrong.code, framed ? 13 : sim::zeb::kAppletRefused);
        EXPECT_TRUE(client.Send(ByteVector{4, 5} + Text(client.applet->CaptchaText()), 201, 0).Ok());
        expected_log += "CAPTCHA " + client.applet->CaptchaText() + "\nOK\nPIN 42\n";

        Show(client, {2});
        EXPECT_FALSE(client.Send({4, 0}, 201, 2).Ok()) << "not clicked";
        EXPECT_EQ(client.Send(FromHex("04 01 00B4 00F0"), 201, 2).payload, Text("OK"));
        client.Send(ClicksOn(FindDigits(Show(client, {}), kButtonColor, kFontColor).value(), "42"), 201, 0);

        const ByteVector message = FromHex("00 05 FF");
        EXPECT_EQ(client.SendRaw(framed ? Framed(message, 9, 50, 77) : message, 64, 1234).payload, message);
        const sim::applet::Arrival echoed = client.applet->Arrivals().back();
        EXPECT_EQ(std::tuple(echoed.command, echoed.framed, echoed.context, echoed.data_type, echoed.room),
                  std::tuple(1234, framed, framed ? 77u : 0u, framed ? 9 : 0, framed ? 50u : 64u));
        EXPECT_EQ(echoed.payload, message);
    }
    EXPECT_EQ(ReadBytes(std::string(log, log + wcslen(log))), Text(expected_log));
    DeleteFileW(log);
}

TEST(Applet, RefusesAndRecordsWhatBreaksTheProtocol)
{
    const auto changed = [](ByteVector bytes, size_t offset, uint8_t value) {
        bytes.at(offset) = value;
        return bytes;
    };
    const auto chunk = [](const char* fields, uint16_t room) { return Framed(FromHex(fields), 200, room); };
    const ByteVector cancel = Framed(kCancel, 201, 0);
    const ByteVector button = ExtendedPayload({1, 88, 64}, 4, Positions());
    const struct {
        const char* name;
        ByteVector request;
        uint32_t room = 0;
        uint32_t status = 13;
    } cases[] = {
        {"version", changed(cancel, 1, 2), 0, 301},
        {"message type", changed(cancel, 5, 101)},
        {"length", changed(cancel, 7, 13)},
        {"context handle", changed(cancel, 11, 1)},
        {"data type", changed(cancel, 13, 200)},
        {"response length", cancel, 1},
        {"payload length", changed(cancel, 17, 2)},
        {"spare byte", changed(cancel, 19, 1)},
        {"sub-command", Framed({2}, 201, 0), 0, 14},
        {"long cancel", Framed({5, 0}, 201, 0)},
        {"click count", Framed(FromHex("04 02 0010 0010"), 201, 0)},
        {"chunk of another image", chunk("03 00000002 00002200", 8704), 8704},
        {"short chunk", chunk("03 00000001 00001000", 4096), 4096},
        {"room for a chunk", chunk("03 00000001 00002200", 8705), 8705},
        {"logo size", Framed(StandardPayload({}) + ByteVector(3), 200, 308), 308},
        {"extended payload length", changed(Framed(ExtendedPayload({}, 0), 200, 308), 17, 72), 308},
        {"extended padding", Framed(changed(ExtendedPayload({}, 0), 71, 1), 200, 308), 308},
        {"data type of a pad", Framed(button, 200, 308, 1), 308},
        {"button out of order", Framed(button, 202, 308, 2), 308},
        {"button without positions", Framed(ExtendedPayload({1, 88, 64}, 4), 202, 308, 1), 308},
        {"strip without buttons", Framed(ExtendedPayload({1, 360, 62}, 4, Positions()), 202, 228, 11), 228},
    };
    AppletClient client(kFramed);
    const AppletAnswer window = client.Send(StandardPayload({}), 200, 308);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.SendRaw(c.request, c.room + 14).status, c.status);
        EXPECT_EQ(client.applet->Violations().size(), 1u);
        client.applet->ClearRecords();
    }
    EXPECT_TRUE(FindDigits(client.Fetch(window, 360), kButtonColor, kFontColor)) << "the window is unharmed";
}

TEST(Applet, KeepsSessionsApart)
{
    AppletClient client(kFramed);
    auto* close = FindExport<sim::zeb::CloseSession>(client.applet.Module(), "ZEB_CloseSession");
    const auto state = [&](uint32_t session) {
        sim::zeb::SessionInfo info{99, 0, {}};
        FindExport<sim::zeb::GetSessionInfo>(client.applet.Module(), "ZEB_GetSessionInfo")(client.handle, session,
                                                                                           &info);
        return info.state;
    };
    uint32_t second = 0, foreign = client.applet->AddForeignSession();
    client.applet->RefuseSharedSessions(true);
    EXPECT_EQ(client.Open("velor-secure-displa", 0, &second), 0x402u);
    EXPECT_EQ(client.Open("velor-secure-display", 1, &second), 0x100Du);
    EXPECT_EQ(client.Open("velor-secure-display", 0, &second), 0u);
    EXPECT_EQ(client.applet->OpenSessions().size(), 2u);

    client.applet->AbortSession(client.session);
    EXPECT_EQ(client.Send(kCancel, 201, 0).code, 0x400u);
    EXPECT_EQ(state(client.session), 1u);
    EXPECT_EQ(state(second), 0u);
    EXPECT_EQ(state(foreign), 0u);

    uint32_t stale = second;
    EXPECT_NE(close(&client, &second), 0u) << "a wrong handle";
    EXPECT_EQ(close(client.handle, &second), 0u);
    EXPECT_NE(close(client.handle, &stale), 0u);
    EXPECT_NE(close(client.handle, &foreign), 0u);
    EXPECT_EQ(client.applet->Violations().size(), 3u);
    client.applet->ClearRecords();

    // A session belongs to the handle that opened it, and ends with it.
    void* first = client.handle;
    uint32_t third = 0;
    ASSERT_EQ(client.Open("velor-secure-display", 0, &third), 0u);
    ASSERT_EQ(FindExport<sim::zeb::Initialize>(client.applet.Module(), "ZEB_Initialize")(&client.handle, nullptr, 0),
              0u);
    client.session = third;
    EXPECT_EQ(state(third), 1u);
    EXPECT_EQ(state(foreign), 0u);
    EXPECT_NE(client.Send(kCancel, 201, 0).code, 0u);
    EXPECT_EQ(client.applet->Violations(), std::vector<std::string>{"a message is sent to a session that is not open"});
    client.applet->ClearRecords();
    EXPECT_EQ(FindExport<sim::zeb::Deinit>(client.applet.Module(), "ZEB_Deinit")(first), 0u);
    EXPECT_EQ(client.applet->OpenSessions().size(), 0u);
    EXPECT_EQ(state(foreign), 0u) << "another process's session lives on";
}

TEST(Applet, FailsAndLiesOnOrder)
{
    AppletClient client(!kFramed);
    const auto echo = [&] { return client.SendRaw(Text("ping"), 4, 1); };
    client.applet->FailCall(2, 0x111);
    client.applet->FailNext(Entry::SendAndRecv, 0x222, 2);
    client.applet->FailNext(Entry::CloseSession, 0x333);
    for (uint32_t code : {0, 0x111, 0x222, 0})
        EXPECT_EQ(echo().code, code);
    EXPECT_EQ(client.applet->Calls(Entry::SendAndRecv), 4u);
    EXPECT_EQ(client.applet->Requests().back().bytes, Text("ping"));

    client.applet->AnswerNext(Text("no"), 1);
    client.applet->AnswerNext(Text("too long"));
    client.applet->RefuseNext(12);
    EXPECT_EQ(echo().payload, Text("ping"));
    EXPECT_EQ(echo().payload, Text("no"));
    EXPECT_EQ(echo().code, 0x200u);
    EXPECT_EQ(echo().code, sim::zeb::kAppletRefused);

    client.applet->SetAnswerHook([](const sim::applet::Request&, ByteVector& answer, uint32_t& length) {
        answer = Text("pong, and far more than fits");
        length = 5000;
    });
    const AppletAnswer damaged = echo();
    EXPECT_EQ(damaged.payload, Text("pong"));
    EXPECT_EQ(damaged.length, 5000u);
}

TEST(DigitFinder, ReadsPadsOfAnyShapeHoweverStretched)
{
    const WindowShape shapes[] = {
        {1, 360, 480, 88, 64, 2, 48, 48}, {1, 520, 480, 96, 72, 0, 200, 48}, {1, 136, 140, 40, 30, 2},
        {1, 200, 300, 30, 61, 1},         {1, 101, 99, 24, 18, 1},
    };
    const std::pair<double, double> stretches[] = {{1, 1}, {2, 1}, {1, 2}, {1.13, 1.87}, {1.61, 1.29}};
    AppletClient client(kFramed);
    client.applet->Seed(1);
    for (const WindowShape& shape : shapes) {
        const Picture pad = Show(client, shape);
        const sim::applet::IssuedWindow window = client.applet->LastWindow();
        for (const auto& [x, y] : stretches) {
            SCOPED_TRACE(testing::Message() << shape.width << " wide, by " << x << " and " << y);
            const auto buttons = FindDigits(pad.Scaled(shape.width * x, shape.height * y), kButtonColor, kFontColor);
            ASSERT_TRUE(buttons);
            for (size_t i = 0; i < 10; ++i) {
                const Box& face = window.buttons[i];
                const Rect& found = (*buttons)[window.digits[i] - '0'];
                EXPECT_NEAR(found.left, face.x * x, 2);
                EXPECT_NEAR(found.bottom, (face.y + face.height) * y, 2);
            }
        }
    }
}

TEST(DigitFinder, FindsNothingWhereNoWholePadIsShown)
{
    AppletClient client(kFramed);
    const Picture pad = Show(client, {});
    const std::vector<Box> faces = client.applet->LastWindow().buttons;
    const auto with_first_button = [&](const Picture& face) {
        return Picture(pad).Paste(face, faces[0].x, faces[0].y);
    };
    const std::pair<const char*, Picture> cases[] = {
        {"noise", Picture::Pattern(360, 480)},
        {"blank button", with_first_button(Picture::Filled(88, 64, kButtonColor))},
        {"a digit twice", with_first_button(pad.Crop(faces[1].x, faces[1].y, 88, 64))},
    };
    for (const auto& [name, picture] : cases)
        EXPECT_FALSE(FindDigits(picture, kButtonColor, kFontColor)) << name;
}

} // namespace
} // namespace kiv::test
