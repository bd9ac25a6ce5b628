// What each call sends the applet, as the applet reads it, and what the library makes of the applet's trailers.
#include "e2e/rig.h"

#include <sstream>

namespace kiv::test {
namespace {

using sim::applet::Arrival;

// Drives the library through its public calls and compares the requests that reach the simulated
// applet with exact text and bytes. The helpers turn an arrival into one line, and work out from
// the window that the applet issued which input bytes a click should give. Both request tests run
// once framed and once direct, where the header's fields are absent or zero. The steps of the
// first test build on one another: each takes the arrivals since the last look, so one left unread
// would upset the next count. The last test works the other way and feeds the library made-up
// answers.
void AppendBigEndian(ByteVector& bytes, uint32_t value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The width is in bytes and leading zeros are kept, so a session of 1 at width 4 takes eight
// digits, as it does inside the expected payload.
std::string Hex(uint32_t value, int width)
{
    ByteVector bytes;
    AppendBigEndian(bytes, value, width);
    return ToHex(bytes);
}

/// The sub-command, the header's data type and context handle (a direct request has none), and the room offered
/// for the answer's payload.
std::string Envelope(const Arrival& arrival)
{
    std::ostringstream out;
    // Widened to int, because a byte-sized field would be streamed as a character.
    out << int{arrival.sub_command};
    if (arrival.framed)
        out << " data " << arrival.data_type << " context " << arrival.context;
    out << " room " << arrival.room;
    return out.str();
}

std::string Window(const Arrival& arrival)
{
    // A request without a window then fails as a plain mismatch of text, and the empty optional is
    // not dereferenced.
    if (!arrival.window)
        return "none";
    const Arrival::Window& window = *arrival.window;
    std::ostringstream out;
    out << (window.extended ? "extended " : "standard ") << int{window.type} << " flags " << int{window.flags} << ", "
        << window.width << "x" << window.height << " at " << window.x << "," << window.y << ", session "
        << Hex(window.session_handle, 4) << ", id " << Hex(window.app_param, 4);
    return out.str();
}

/// The arrivals since the last look, without the image chunks, which the applet checks itself.
class Arrivals {
public:
    explicit Arrivals(Rig& rig) : rig_(rig) {}

    // Each call uses up what it returns. Tests also call it for that effect alone, to drop the
    // cancels of a release before the next step counts.
    std::vector<Arrival> New()
    {
        std::vector<Arrival> all = rig_.applet->Arrivals();
        std::vector<Arrival> fresh;
        for (size_t i = seen_; i < all.size(); ++i) {
            // Both halves are needed: a pass-through request may carry any command, and one whose
            // first byte happens to be 3 must still be listed.
            if (all[i].sub_command != 3 || all[i].command != sim::applet::kLibraryCommand)
                fresh.push_back(all[i]);
        }
        // Counts the unfiltered list. After one window request and five image chunks this is 6
        // although one arrival is returned; counting the returned ones would bring old arrivals up
        // again.
        seen_ = all.size();
        return fresh;
    }

    std::vector<std::string> NewEnvelopes()
    {
        std::vector<std::string> lines;
        for (const Arrival& arrival : New())
            lines.push_back(Envelope(arrival));
        return lines;
    }

private:
    Rig& rig_;
    size_t seen_ = 0;
};

/// Where the library submits a click on each digit: the middle of the button that the applet drew it on.
ByteVector PointsOn(const sim::applet::IssuedWindow& window, std::string_view digits)
{
    ByteVector points;
    for (char digit : digits) {
        // The position of a digit in the window's digit string is also the index of its button. A
        // digit that is not there gives npos, which at() turns into an exception.
        const sim::applet::Box& box = window.buttons.at(window.digits.find(digit));
        AppendBigEndian(points, box.x + box.width / 2, 2);
        AppendBigEndian(points, box.y + box.height / 2, 2);
    }
    return points;
}

// The independent-button counterpart of PointsOn: one key byte for each click, looked up by the
// same index, so "31" gives two bytes and not eight.
ByteVector KeysOf(const sim::applet::IssuedWindow& window, std::string_view digits)
{
    ByteVector keys;
    for (char digit : digits)
        keys.push_back(window.button_keys.at(window.digits.find(digit)));
    return keys;
}

TEST(AppletRequests, CarryWhatEachCallAskedFor)
{
    for (uint32_t comms : {0u, KIV_COMMSMODE_DIRECT}) {
        SCOPED_TRACE(comms ? "direct" : "framed");
        const bool framed = comms == 0;
        Rig rig(Path::Direct3D11, comms);
        rig.Open();
        // Starts from the very first arrival, after the session is open. The count of one at the
        // first pad therefore also shows that opening sent the applet nothing.
        Arrivals arrivals(rig);
        const std::string session = Hex(rig.session, 4);
        const auto submit = [&](uint32_t id) { return rig.kiv.KIVSubmitInput(rig.session, id, 0, nullptr); };
        // The header's data type tells the kinds of request apart: 200 for a window, 201 for input
        // and cancels, 202 for the parts of an independent-button pad.
        const std::string submitted = framed ? "4 data 201 context 0 room 0" : "4 room 0";
        // A submit sends the clicks alone, under the usual sub-command and with no room for an answer.
        const auto expectSubmitOf = [&](size_t count, const ByteVector& input) {
            ASSERT_EQ(submit(kImageId), KIV_S_SUCCESS);
            const std::vector<Arrival> clicks = arrivals.New();
            ASSERT_EQ(clicks.size(), 1u);
            EXPECT_EQ(Envelope(clicks[0]), submitted);
            EXPECT_EQ(clicks[0].count, count);
            EXPECT_EQ(ToHex(clicks[0].input), ToHex(input));
        };

        // A standard pad, byte for byte; its clicks by position; its release with a cancel.
        ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
        std::vector<Arrival> sent = arrivals.New();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Envelope(sent[0]), framed ? "1 data 200 context 0 room 308" : "1 room 308");
        // The bytes add up to 50: 2 at the start, 4 of session, 4 of id, 2 each for width 00a8
        // (168) and height 00b4 (180), 8 up to the colours, six colours of 4, and 4 at the end.
        EXPECT_EQ(ToHex(sent[0].payload),
                  ToHex(FromHex("0101" + session +
                                "80000010 00a8 00b4 02 002c 0020 01 00 00"
                                "00183060 00284880 003060a0 00e0f0f8 00e06020 00081830 0000 0000")));
        // The length comes from the header, so a direct request shows 0 even though its payload is
        // the same 50 bytes.
        EXPECT_EQ(sent[0].payload_length, framed ? 50 : 0);
        EXPECT_EQ(rig.ClickDigits("250"), KIV_S_SUCCESS);
        expectSubmitOf(3, PointsOn(rig.applet->LastWindow(), "250"));
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, kImageId), KIV_S_SUCCESS);
        sent = arrivals.New();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Envelope(sent[0]), framed ? "5 data 201 context 0 room 0" : "5 room 0");
        // The whole cancel is its sub-command byte; it names neither the session nor the image.
        EXPECT_EQ(ToHex(sent[0].payload), "05");

        // An OK box and a CAPTCHA have no buttons to answer with; the CAPTCHA's text goes as it was typed.
        ASSERT_EQ(rig.Show(StandardImage(KIV_IMAGE_OK_BOX)), KIV_S_SUCCESS);
        // Takes the next id because the OK box is still open under kImageId. That is why its
        // window carries 80000011 where the pad's carried 80000010.
        KivStdImage captcha = StandardImage(KIV_IMAGE_CAPTCHA, kImageId + 1);
        captcha.ButtonWidth = captcha.ButtonHeight = 0;
        ASSERT_EQ(rig.Show(captcha), KIV_S_SUCCESS);
        const std::string text = rig.applet->CaptchaText();
        // The text is widened for the call and must reach the applet as one byte per character,
        // with a count of characters and not of clicks.
        ASSERT_EQ(rig.kiv.KIVSubmitInput(rig.session, kImageId + 1, text.size(),
                                         std::wstring(text.begin(), text.end()).c_str()),
                  KIV_S_SUCCESS);
        sent = arrivals.New();
        // The box's window, the CAPTCHA's window and the typed text, in the order of the calls.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(Envelope(sent[0]), framed ? "1 data 200 context 0 room 228" : "1 room 228");
        EXPECT_EQ(Window(sent[1]), "standard 3 flags 0, 168x180 at 0,0, session " + session + ", id 80000011");
        EXPECT_EQ(Envelope(sent[1]), framed ? "1 data 200 context 0 room 228" : "1 room 228");
        EXPECT_EQ(Envelope(sent[2]), submitted);
        EXPECT_EQ(sent[2].count, text.size());
        EXPECT_EQ(std::string(sent[2].input.begin(), sent[2].input.end()), text);
        // Releasing them all cancels each.
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        // Two cancels, for the box and the CAPTCHA; the pad was released earlier and must not be
        // cancelled again.
        EXPECT_EQ(arrivals.NewEnvelopes(),
                  std::vector<std::string>(2, framed ? "5 data 201 context 0 room 0" : "5 room 0"));

        // An extended window whose only flag lies beyond the flags byte, placed off the corner.
        KivStdImageEx placed = ExtendedImage();
        // The two bytes differ, so a swapped order would show: 0x0102 is 258, while 0x0201 would
        // be 513.
        placed.ImagePositionX = 0x0102;
        placed.ImagePositionY = 3;
        // 0x100 has nothing in its low eight bits, so the window must arrive with flags 0. Calling
        // the library directly bypasses the rig's own repaint, hence the explicit one that
        // follows; ClickDigits needs the pad to be visible.
        ASSERT_EQ(rig.kiv.KIVCreateStdImageEx(rig.session, KIV_IMAGE_CUSTOM, 0x100, &placed, sizeof placed),
                  KIV_S_SUCCESS);
        ASSERT_EQ(rig.kiv.KIVRepaintImage(rig.session, kImageId), KIV_S_SUCCESS);
        EXPECT_EQ(rig.ClickDigits("7"), KIV_S_SUCCESS);
        ASSERT_EQ(submit(kImageId), KIV_S_SUCCESS);
        sent = arrivals.New();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(Envelope(sent[0]), framed ? "6 data 200 context 0 room 308" : "6 room 308");
        EXPECT_EQ(Window(sent[0]), "extended 4 flags 0, 168x180 at 258,3, session " + session + ", id 80000010");
        EXPECT_EQ(sent[0].payload_length, 0);
        EXPECT_EQ(Envelope(sent[1]), submitted);
        EXPECT_EQ(ToHex(sent[1].input), ToHex(PointsOn(rig.applet->LastWindow(), "7")));
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        arrivals.New();

        // The alternative submit, and the answer that is asked for, which always goes with the usual sub-command.
        ASSERT_EQ(rig.Show(ExtendedImage(), KIV_FLAG_ALTERNATIVE_SUBMIT), KIV_S_SUCCESS);
        EXPECT_EQ(rig.ClickDigits("16"), KIV_S_SUCCESS);
        ASSERT_EQ(submit(kImageId), KIV_S_SUCCESS);
        EXPECT_EQ(rig.ClickDigits("2"), KIV_S_SUCCESS);
        // The answer is "2" and not "162", which shows that the submit before it used up the first
        // two clicks. The room of 300 expected below is the size of the buffer in Rig::Submit.
        EXPECT_EQ(rig.Submit(), "2");
        const std::vector<std::string> alternative =
            framed ? std::vector<std::string>{"6 data 200 context 0 room 308", "7 data 201 context 0 room 0",
                                              "4 data 201 context 0 room 300"}
                   : std::vector<std::string>{"6 room 308", "7 room 0", "4 room 300"};
        EXPECT_EQ(arrivals.NewEnvelopes(), alternative);
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        arrivals.New();

        // An independent-button pad: each button in turn under its context handle, then the strip; the keys of
        // the buttons pressed, under the usual sub-command. A frame before it, which the applet has no part in,
        // does not keep the pad from being cancelled.
        ASSERT_EQ(rig.ShowFrame(Frame(Picture::Pattern(8, 8)), 7), KIV_S_SUCCESS);
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, 7), KIV_S_SUCCESS);
        ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
        sent = arrivals.New();
        ASSERT_EQ(sent.size(), 11u);
        for (uint32_t i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            // Contexts count from 1, so the button at index 0 travels under context 1 and the
            // strip, which comes last, under 11. A direct request has no header to carry them.
            EXPECT_EQ(Envelope(sent[i]),
                      framed ? "6 data 202 context " + std::to_string(i + 1) + " room 308" : "6 room 308");
            EXPECT_EQ(Window(sent[i]), "extended 1 flags 4, 44x32 at 0,0, session " + session + ", id 80000010");
        }
        EXPECT_EQ(Envelope(sent[10]), framed ? "6 data 202 context 11 room 228" : "6 room 228");
        EXPECT_EQ(Window(sent[10]), "extended 1 flags 4, 168x62 at 0,0, session " + session + ", id 80000010");
        EXPECT_EQ(rig.ClickDigits("31"), KIV_S_SUCCESS);
        expectSubmitOf(2, KeysOf(rig.applet->LastWindow(), "31"));
        ASSERT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        // Ten cancels answer the eleven window requests, and all go with data type 201 and context
        // 0, not with the 202 and numbered contexts that created the parts.
        EXPECT_EQ(arrivals.NewEnvelopes(),
                  std::vector<std::string>(10, framed ? "5 data 201 context 0 room 0" : "5 room 0"));
    }
}

TEST(AppletRequests, OfThePassThroughCarryTheCallersFields)
{
    for (uint32_t comms : {0u, KIV_COMMSMODE_DIRECT}) {
        SCOPED_TRACE(comms ? "direct" : "framed");
        Rig rig(Path::Direct3D11, comms);
        ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
        const ByteVector message = FromHex("00 01 fe ff 42");
        ByteVector answer(9);
        uint32_t size = answer.size();
        // The context, data type and command all differ, so a mix-up of arguments would show. The
        // command has its top bit set and must survive the change to a signed type.
        ASSERT_EQ(rig.kiv.KIVSendRecv(rig.appletId, 0x0A0B0C0D, 0xBEEF, message.size(), message.data(), &size,
                                      answer.data(), 0x80000007),
                  KIV_S_SUCCESS);
        // Reads the applet's list unfiltered. Initialising alone is enough for a pass-through, and
        // no session is established here.
        const std::vector<Arrival> sent = rig.applet->Arrivals();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].command, static_cast<int32_t>(0x80000007));
        EXPECT_EQ(sent[0].framed, comms == 0);
        EXPECT_EQ(sent[0].context, comms == 0 ? 0x0A0B0C0Du : 0u);
        EXPECT_EQ(sent[0].data_type, comms == 0 ? 0xBEEF : 0);
        EXPECT_EQ(sent[0].payload_length, comms == 0 ? 5 : 0);
        EXPECT_EQ(sent[0].payload, message);
        // The room is the size the caller passed in, 9, and not the message's length of 5.
        EXPECT_EQ(sent[0].room, 9u);
    }
}

TEST(AppletAnswers, AreJudgedByTheirTrailers)
{
    // An answer is its payload followed by a 14-byte trailer: version in 4 bytes, type in 2
    // (0065), 2 more, status in 4 and the payload's length in the last 2. In the first case 0002
    // thus claims "aabb".
    const struct {
        const char* name;
        const char* answer;
        KivResultType status;
        // Nine bytes of ee, the filler set before each call. A case that leaves this out also
        // asserts that a refused answer writes nothing to the caller's buffer.
        const char* payload = "eeeeeeeeeeeeeeeeee"; ///< what the caller's buffer then holds
    } cases[] = {
        {"well formed", "aabb 00010000 0065 000a 00000000 0002", KIV_S_SUCCESS, "aabb"},
        {"another version", "aabb 00020000 0065 000a 00000000 0002", KIV_E_INTERNAL_SERVICE_ERROR},
        {"a version just above", "aabb 00010001 0065 000a 00000000 0002", KIV_E_INTERNAL_SERVICE_ERROR},
        {"an earlier version", "aabb 00000001 0065 000a 00000000 0002", KIV_E_INTERNAL_SERVICE_ERROR},
        {"a request's type", "aabb 00010000 0064 000a 00000000 0002", KIV_E_INTERNAL_SERVICE_ERROR},
        {"the type after", "aabb 00010000 0066 000a 00000000 0002", KIV_E_INTERNAL_SERVICE_ERROR},
        {"the applet's version error, in its version", "00020000 0065 0006 0000012d 0000",
         KIV_E_INTERNAL_SERVICE_ERROR},
        {"out of memory", "00010000 0065 0006 0000000c 0000", KIV_E_MEMORY},
        {"invalid input", "00010000 0065 0006 0000000d 0000", KIV_E_INVALID_APP_INPUT},
        {"not implemented", "00010000 0065 0006 0000000e 0000", KIV_E_APP_API_NOT_IMPLEMENTED},
        {"another status", "00010000 0065 0006 0000000f 0000", KIV_E_INTERNAL_SERVICE_ERROR},
        // The length check lets the payload's last byte be the trailer's first.
        {"a payload one byte too long", "aabb 00010000 0065 000a 00000000 0003", KIV_S_SUCCESS, "aabb00"},
        {"two bytes too long", "aabb 00010000 0065 000a 00000000 0004", KIV_E_INTERNAL_SERVICE_ERROR},
        {"too short for a trailer", "00010000 0065 0006 00000000 00", KIV_E_INTERNAL_SERVICE_ERROR},
        {"15 bytes, whose trailer comes first", "00010000 0065 0007 00000000 0000 ff", KIV_S_SUCCESS, ""},
    };
    Rig rig;
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        rig.applet->AnswerNext(FromHex(expected.answer));
        const ByteVector message = FromHex("01");
        ByteVector answer(9, 0xEE);
        uint32_t size = answer.size();
        EXPECT_EQ(rig.kiv.KIVSendRecv(rig.appletId, 0, 1, message.size(), message.data(), &size, answer.data(), 1),
                  expected.status);
        // Cut to the reported size on success alone; after a failure all nine bytes are compared.
        if (expected.status == KIV_S_SUCCESS)
            answer.resize(size);
        EXPECT_EQ(ToHex(answer), expected.payload);
    }

    // The library's own requests are judged alike, and a refused one changes nothing.
    rig.Establish();
    // The status is 0, so it is the version alone that gets this answer refused.
    rig.applet->AnswerNext(FromHex("00020000 0065 0006 00000000 0000"));
    EXPECT_EQ(rig.Show(StandardImage()), KIV_E_INTERNAL_SERVICE_ERROR);
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS) << "the id was left free";
    EXPECT_EQ(rig.ClickDigits("4"), KIV_S_SUCCESS);
    // 13 is the 0000000d of the table's "invalid input" case, so the submit must give the same
    // status as the pass-through did.
    rig.applet->RefuseNext(13);
    EXPECT_EQ(rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr), KIV_E_INVALID_APP_INPUT);
    EXPECT_EQ(rig.Submit(), "4") << "the clicks are kept";
}

} // namespace
} // namespace kiv::test
