// What the exports refuse, and in which order they look.
#include "e2e/heap_watch.h"
#include "e2e/rig.h"

namespace kiv::test {
namespace {

using sim::applet::Entry;
using sim::applet::kAppletName;

// Feeds the exported functions bad handles, pointers, lengths and descriptions, and checks both
// the status and which of several faults is found first. `Rig` opens a session against a simulated
// applet, whose recorded requests show that refused calls never got that far. Many inputs end at
// an inaccessible page, so reading beyond the stated length would crash the test instead of
// passing unseen. The value below serves as a handle that belongs to no session or applet. Status
// numbers can be looked up in the table of texts at the end, where the index is the status.
constexpr uint32_t kStale = 0x5EED;

// Builds one `Refusal` from a status and a call, keeping the call's source text for the failure
// message. The lambda captures by reference and names `rig`, so the macro works only where such a
// local exists and outlives the table. The call runs when the loop reaches it, not when the table
// is built.
#define REFUSAL(status, call)                                                                                          \
    {                                                                                                                  \
#call, status, [&] { return rig.kiv.call; }                                                                    \
    }

// One refused call: its text, the status expected from it, and the call itself.
struct Refusal {
    const char* call;
    KivResultType status;
    std::function<KivResultType()> run;
};

// A good session with an image on show is set up first, so that each refusal answers the one bad
// argument, or the first of several. The end of the test then shows that none of them disturbed
// that session.
TEST(Arguments, EachExportRefusesWithItsStatusAndLeavesTheLockFree)
{
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    rig.applet->ClearRecords();
    // Taken before the refusals, to be compared with the window after them.
    const Picture shown = rig.window.Capture();

    const uint32_t session = rig.session;
    const uint32_t applet = rig.appletId;
    const uint32_t unknownId = kImageId + 1;
    // Doubles as the place for results and as a valid length of 4. It must still be 4 at the end,
    // which shows that no refused call wrote to it.
    uint32_t word = 4;
    uint32_t zero = 0;
    // A copy, because `KIVInit` takes the id by address and the table still needs the real one.
    uint32_t ownApplet = applet;
    uint8_t bytes[16] = {};
    // One byte short of a key and followed by an inaccessible page, so a call that read 16 bytes
    // before checking the length would crash.
    const GuardedBytes shortKey(15);
    const KivImagePosition point = {100, 100};
    // Far beyond the monitor, yet within the 16 bits of a coordinate.
    const KivImagePosition offMonitor = {60000, 100};
    const KivProps noWindow = {nullptr, 0, applet};
    const KivProps noApplet = {rig.window.Handle(), 0, 0};
    // The temporary window is destroyed at the end of this statement, so the handle names a window
    // that no longer exists. The applet is stale as well: the expected 43 rather than 23 shows
    // that the window is looked at first.
    const KivProps deadWindow = {TestWindow(8, 8).Handle(), 0, kStale};
    const KivProps staleApplet = {rig.window.Handle(), 0, kStale};
    const KivProps good = {rig.window.Handle(), 0, applet};
    // A picture one pixel wider than the window, in an otherwise well-formed frame, so that only
    // its size can be refused.
    const ByteVector wideFrame = Frame(Picture::Pattern(Rig::kWidth + 1, 1));
    // With no readable byte at all, its address points straight at the inaccessible page. It is a
    // pointer that is not null and still cannot be read.
    const GuardedBytes unreadable(0);
    KivStdImageEx colorsNowhere = ButtonPad();
    colorsNowhere.ButtonPositions = nullptr;
    colorsNowhere.PadFrameData = nullptr;
    colorsNowhere.DistinctButtonColors = unreadable.As<uint32_t>();
    // A framed message has 16-bit lengths: 19 bytes of framing leave 65,516 for the request, of which an extended
    // window request takes 4 and its description 76.
    const ByteVector longest(65517);
    // One byte too many again: 65,516 - 4 - 76 leaves 65,436 for the data. The block borrows the
    // bytes of `longest`, which is long enough and lives as long as the table.
    const KivDataBlock overlongBlock = {65437, longest.data()};
    KivStdImageEx overlong = ButtonPad(kImageId + 100);
    overlong.ButtonPositions = nullptr;
    overlong.PadFrameData = nullptr;
    overlong.AuxData = &overlongBlock;

    // Rows with several faults fix the order of the checks. `KIVMouseDown` looks at the session
    // (4), then for a null point (33), then at the position (6) and only then at the image id
    // (18). `KIVSubmitInputAndGetResponse` does it the other way round for its size: a null or
    // zero size gives 33 even with a stale session. Changing the order of checks in an export
    // therefore breaks rows here though each check still works.
    const Refusal refusals[] = {
        REFUSAL(33, KIVGetVersion(nullptr)),
        REFUSAL(35, KIVGetCapabilities(0, nullptr)),
        REFUSAL(10, KIVInit(0, nullptr, nullptr)),
        REFUSAL(33, KIVInit(0, "x", nullptr)),
        REFUSAL(10, KIVInit(0, "no such applet", &zero)),
        REFUSAL(10, KIVInitEx(0, "no such applet", &zero, 8)),
        REFUSAL(1, KIVInit(0, nullptr, &ownApplet)),
        REFUSAL(23, KIVDeInit(kStale)),
        REFUSAL(33, KIVEstablishSession(nullptr, &word)),
        REFUSAL(33, KIVEstablishSession(&deadWindow, nullptr)),
        REFUSAL(33, KIVEstablishSession(&noWindow, &word)),
        REFUSAL(33, KIVEstablishSession(&noApplet, &word)),
        REFUSAL(43, KIVEstablishSession(&deadWindow, &word)),
        REFUSAL(23, KIVEstablishSession(&staleApplet, &word)),
        REFUSAL(41, KIVEstablishSession(&good, &word)),
        REFUSAL(4, KIVCloseSession(kStale)),
        REFUSAL(4, KIVWindowMove(kStale)),
        REFUSAL(4, KIVRegisterEvents(kStale, nullptr, nullptr, nullptr)),
        REFUSAL(33, KIVRegisterEvents(session, nullptr, nullptr, nullptr)),
        REFUSAL(37, KIVRegisterEvents(session, &word, nullptr, nullptr)),
        REFUSAL(4, KIVCreateStdImage(kStale, nullptr, nullptr, 0, 0, 0)),
        REFUSAL(33, KIVCreateStdImage(session, &point, nullptr, 50, 0, 0)),
        REFUSAL(38, KIVCreateStdImageEx(kStale, 1, 0, nullptr, 68)),
        REFUSAL(33, KIVCreateStdImageEx(session, 1, 0, nullptr, 68)),
        REFUSAL(38, KIVCreateStdImageEx(kStale, 1, 0, &colorsNowhere, 68)),
        REFUSAL(33, KIVCreateStdImageEx(session, 1, 0, &colorsNowhere, 68)),
        REFUSAL(33, KIVCreateStdImageEx(session, 1, 0, &overlong, 76)),
        REFUSAL(4, KIVMouseDown(kStale, kImageId, nullptr)),
        REFUSAL(33, KIVMouseDown(session, unknownId, nullptr)),
        REFUSAL(6, KIVMouseDown(session, unknownId, &offMonitor)),
        REFUSAL(18, KIVMouseDown(session, unknownId, &point)),
        REFUSAL(4, KIVMouseUp(kStale, kImageId, nullptr)),
        REFUSAL(33, KIVMouseUpEx(session, kImageId, nullptr)),
        REFUSAL(18, KIVMouseUpEx(session, unknownId, &point)),
        REFUSAL(6, KIVMouseUp(session, kImageId, &point)),
        REFUSAL(4, KIVSubmitInput(kStale, kImageId, 0, nullptr)),
        REFUSAL(18, KIVSubmitInput(session, KIV_ALL_IMAGES, 0, nullptr)),
        REFUSAL(33, KIVSubmitInputAndGetResponse(kStale, kImageId, nullptr, bytes)),
        REFUSAL(4, KIVSubmitInputAndGetResponse(kStale, kImageId, &word, nullptr)),
        REFUSAL(33, KIVSubmitInputAndGetResponse(kStale, kImageId, &zero, bytes)),
        REFUSAL(18, KIVSubmitInputAndGetResponse(session, unknownId, &word, bytes)),
        REFUSAL(4, KIVClearInput(kStale, kImageId)),
        REFUSAL(18, KIVClearInput(session, unknownId)),
        REFUSAL(4, KIVSetStreamKey(kStale, 0, nullptr)),
        REFUSAL(33, KIVSetStreamKey(session, 16, nullptr)),
        REFUSAL(33, KIVSetStreamKey(session, 15, shortKey.As())),
        REFUSAL(4, KIVSubmitFrame(kStale, 1, nullptr, 0, nullptr)),
        REFUSAL(33, KIVSubmitFrame(session, 1, nullptr, 0, bytes)),
        REFUSAL(2, KIVSubmitFrame(session, 1, nullptr, 16, bytes)),
        REFUSAL(14, KIVSubmitFrame(session, 1, nullptr, 7, bytes)),
        REFUSAL(18, KIVSubmitFrame(session, KIV_ALL_IMAGES, nullptr, 16, bytes)),
        REFUSAL(29, KIVSubmitFrame(session, 1, nullptr, wideFrame.size(), wideFrame.data())),
        REFUSAL(33, KIVSendRecv(0, 0, 0, 0, nullptr, nullptr, nullptr, 1)),
        REFUSAL(33, KIVSendRecv(kStale, 0, 0, 4, nullptr, nullptr, nullptr, 1)),
        REFUSAL(33, KIVSendRecv(applet, 0, 0, 0, bytes, nullptr, nullptr, 1)),
        REFUSAL(33, KIVSendRecv(applet, 0, 0, 4, bytes, nullptr, bytes, 1)),
        REFUSAL(33, KIVSendRecv(applet, 0, 0, 4, bytes, &zero, bytes, 1)),
        REFUSAL(33, KIVSendRecv(applet, 0, 0, 65517, longest.data(), nullptr, nullptr, 1)),
        REFUSAL(23, KIVSendRecv(kStale, 0, 0, 0, nullptr, nullptr, nullptr, 1)),
        REFUSAL(4, KIVRepaintImage(kStale, kImageId)),
        REFUSAL(18, KIVRepaintImage(session, unknownId)),
        REFUSAL(4, KIVReleaseImage(kStale, kImageId)),
        REFUSAL(18, KIVReleaseImageEx(session, unknownId, KIV_REFRESH_GDI)),
        REFUSAL(33, KIVGetImageElementIDs(kStale, kImageId, nullptr, nullptr, 0)),
        REFUSAL(4, KIVGetImageElementIDs(kStale, kImageId, nullptr, &word, 8)),
        REFUSAL(13, KIVGetImageElementIDs(session, unknownId, nullptr, &word, 8)),
        REFUSAL(18, KIVGetImageElementIDs(session, KIV_ALL_IMAGES, nullptr, &word, 0)),
    };
    for (const auto& [call, status, run] : refusals) {
        EXPECT_EQ(run(), status) << call;
        // Stops at the first call that keeps the lock, because the results of the calls after it
        // would mean nothing.
        ASSERT_TRUE(rig.kiv.LockIsFree()) << call;
    }

    // The host interface's refusals of a new or an attached applet session reach the caller as their statuses.
    const struct {
        Entry entry;
        uint32_t code;
        uint32_t id;
        KivResultType status;
    } answers[] = {
        {Entry::CreateSession, sim::zeb::kSessionAborted, 0, KIV_E_APP_SESSION_ABORTED},
        {Entry::CreateSession, sim::zeb::kBufferTooSmall, 0, KIV_E_INSUFFICIENT_BUFFER_SIZE},
        {Entry::CreateSession, sim::zeb::kBadCall, 0, KIV_E_INTERNAL_SERVICE_ERROR},
        {Entry::GetSessionInfo, sim::zeb::kSessionAborted, kStale, KIV_E_APP_SESSION_ABORTED},
        {Entry::GetSessionInfo, sim::zeb::kBadCall, kStale, KIV_E_INVALID_APP_INSTANCE_ID},
    };
    const size_t openSessions = rig.applet->OpenSessions().size();
    for (const auto& [entry, code, id, status] : answers) {
        rig.applet->FailNext(entry, code);
        // A fresh copy for each case, since the call could write to it; after a refusal it must
        // still hold what was asked.
        uint32_t asked = id;
        EXPECT_EQ(rig.kiv.KIVInit(0, kAppletName, &asked), status) << code;
        EXPECT_EQ(asked, id) << code;
    }
    // A failed start must leave no applet session behind.
    EXPECT_EQ(rig.applet->OpenSessions().size(), openSessions);

    // Nothing reached the applet during the whole table, including the calls whose lengths are
    // just over the limit.
    EXPECT_TRUE(rig.applet->Requests().empty());
    EXPECT_EQ(word, 4u);
    EXPECT_EQ(rig.window.Capture(), shown);
    // The image shown at the start still takes clicks and gives the right digits, so the refusals
    // left the session's input state alone.
    EXPECT_EQ(rig.ClickDigits("2580"), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(), "2580");
}

// One altered description. `length` is used twice, as the number of readable bytes and as the
// length told to the export, so the two agree even where the length is wrong for the content.
template <class Description>
struct DescriptionCase {
    const char* name;
    KivResultType status;
    uint32_t length;
    // Changes a copy of a description that is otherwise valid, so a case names only what differs.
    std::function<void(Description&)> change;
    // Used only for extended descriptions, whose type is an argument of the call; a standard
    // description holds the type in itself.
    uint32_t imageType = KIV_IMAGE_PINPAD;
};

/// The description's first `length` bytes, followed by an inaccessible page.
template <class Description>
GuardedBytes Guard(Description image, const DescriptionCase<Description>& test)
{
    // The change comes before the cut, so it applies to the whole structure even when the length
    // then drops part of it.
    test.change(image);
    ByteVector bytes(reinterpret_cast<uint8_t*>(&image), reinterpret_cast<uint8_t*>(&image + 1));
    // Cuts the structure short or, for a length beyond its size, adds zero bytes, which is how the
    // cases with large logos get their data. Pointers inside are copied as they are, so what they
    // point to must outlive the call.
    bytes.resize(test.length);
    return GuardedBytes(bytes);
}

// A description that passes every check of its own is still too large for this rig's window.
constexpr KivResultType kPasses = KIV_E_IMAGE_WINDOW_BOUNDS;

TEST(Arguments, AStandardDescriptionIsCheckedInOrder)
{
    // The window is only 40 by 40, smaller than any image that passes the earlier checks, so a
    // good description still ends in a status of its own and nothing is shown.
    Rig rig(Path::Direct3D11, 0, 40, 40);
    rig.Open();
    using I = KivStdImage;
    // The length must be 50 plus three bytes for each logo pixel: 2 * 1 * 3 + 50 = 56, and 50 *
    // 433 * 3 + 50 = 65,000, the longest allowed. The product must not be taken in 32 bits: 34179
    // * 41887 * 3 is 2^32 + 23, so a length of 73 would seem right. The checks run from the length
    // and its limit to the id, the type and last the image's size.
    const DescriptionCase<I> cases[] = {
        {"shorter than its fixed part", 33, 49, [](I&) {}},
        {"a wrong length before a wrong type", 33, 51, [](I& i) { i.KivImageType = 9; }},
        {"a logo whose size wraps to 23 bytes", 33, 73, [](I& i) { i.LogoWidth = 34179, i.LogoHeight = 41887; }},
        {"too long before a wrong id", 27, 65003, [](I& i) { i.LogoWidth = 21651, i.LogoHeight = 1, i.AppParam = 0; }},
        {"a length that no logo gives, before the limit", 33, 65001,
         [](I& i) { i.LogoWidth = 50, i.LogoHeight = 433; }},
        {"the longest", kPasses, 65000,
         [](I& i) { i.LogoWidth = 50, i.LogoHeight = 433, i.ImageWidth = i.ImageHeight = 600; }},
        {"a low id before a wrong type", 18, 50, [](I& i) { i.AppParam = 0x80000000, i.KivImageType = 4; }},
        {"the id of all images", 18, 50, [](I& i) { i.AppParam = 0xFFFFFFFF; }},
        {"the first id", kPasses, 50, [](I& i) { i.AppParam = 0x80000001; }},
        {"the last id", kPasses, 50, [](I& i) { i.AppParam = 0xFFFFFFFE; }},
        {"a custom image", 9, 50, [](I& i) { i.KivImageType = 4, i.ImageWidth = 0; }},
        {"a pad that just fits", kPasses, 56,
         [](I& i) { i.LogoWidth = 2, i.LogoHeight = 1, i.ImageWidth = 144, i.ImageHeight = 141; }},
        {"a pad too narrow", 13, 56, [](I& i) { i.LogoWidth = 2, i.LogoHeight = 1, i.ImageWidth = 143; }},
        {"a pad too low", 13, 56, [](I& i) { i.LogoWidth = 2, i.LogoHeight = 1, i.ImageHeight = 140; }},
        {"an OK box that just fits", kPasses, 50, [](I& i) { i.KivImageType = 2, i.ImageWidth = 50; }},
        {"an OK box too narrow", 13, 50, [](I& i) { i.KivImageType = 2, i.ImageWidth = 49; }},
        {"an OK box that is just high enough", kPasses, 50, [](I& i) { i.KivImageType = 2, i.ImageHeight = 38; }},
        {"an OK box too low", 13, 50, [](I& i) { i.KivImageType = 2, i.ImageHeight = 37; }},
        {"a CAPTCHA that just fits", kPasses, 50, [](I& i) { i.KivImageType = 3, i.ImageHeight = 4; }},
        {"a CAPTCHA too low", 13, 50, [](I& i) { i.KivImageType = 3, i.ImageHeight = 3; }},
        {"a CAPTCHA that is just wide enough", kPasses, 50, [](I& i) { i.KivImageType = 3, i.ImageWidth = 4; }},
        {"a CAPTCHA too narrow", 13, 50, [](I& i) { i.KivImageType = 3, i.ImageWidth = 3; }},
    };
    for (const auto& test : cases) {
        const GuardedBytes image = Guard(StandardImage(), test);
        EXPECT_EQ(rig.kiv.KIVCreateStdImage(rig.session, &kUnscaled, image.As<I>(), test.length, 0, 0), test.status)
            << test.name;
    }
    // A description that fails must be refused before the applet is asked for a window.
    EXPECT_TRUE(rig.applet->Requests().empty());
}

TEST(Arguments, AnExtendedDescriptionIsCheckedInOrder)
{
    Rig rig(Path::Direct3D11, 0, 40, 40);
    rig.Open();
    using I = KivStdImageEx;
    static const uint32_t colors[10] = {};
    static const KivDataBlock blocks[2] = {};
    const GuardedBytes unreadable(0);
    // Reading a single colour through this pointer would crash, so the case passes only if the
    // length is found wrong before the colours are touched.
    const uint32_t* const nowhere = unreadable.As<uint32_t>();
    // The length is 68, plus 40 each for the ten positions and the ten colours, plus 8 for a data
    // block and 16 for a pair. The usual pad has positions and a frame: 68 + 40 + 8 = 116; with
    // everything it is 180. Ids count on from the first: ten buttons from 0xFFFFFFF5 end at
    // 0xFFFFFFFE, the last valid id, and a strip takes one more, so its pad must start one lower.
    // A border of 0x80000000 taken twice is 0 in 32 bits and must still be refused.
    const DescriptionCase<I> cases[] = {
        {"colours behind an unreadable page that the length leaves out", 33, 116,
         [&](I& i) { i.DistinctButtonColors = nowhere; }},
        {"shorter than its fixed part", 33, 67, [](I&) {}},
        {"a block that is not counted", 33, 108, [](I& i) { i.AppParam = 0; }},
        {"every block", kPasses, 180,
         [](I& i) { i.DistinctButtonColors = colors, i.AuxDataPair = i.AuxData = blocks; }},
        {"a low id before a wrong type", 18, 116, [](I& i) { i.AppParam = 0x80000000; }, 2},
        {"a strip with the last id", kPasses, 116, [](I& i) { i.AppParam = 0xFFFFFFF4; }},
        {"a strip beyond the last id", 18, 116, [](I& i) { i.AppParam = 0xFFFFFFF5; }},
        {"a button with the last id", kPasses, 108, [](I& i) { i.AppParam = 0xFFFFFFF5, i.PadFrameData = nullptr; }},
        {"a button beyond the last id", 18, 108, [](I& i) { i.AppParam = 0xFFFFFFF6, i.PadFrameData = nullptr; }},
        {"an OK box", 9, 116, [](I& i) { i.ImageWidth = 0; }, 2},
        {"a custom image that just fits", kPasses, 116, [](I& i) { i.ImageWidth = 142, i.ImageHeight = 140; }, 4},
        {"too narrow", 13, 116, [](I& i) { i.ImageWidth = 141; }},
        {"too low", 13, 116, [](I& i) { i.ImageHeight = 139; }},
        {"a frame border that wraps", 13, 116, [](I& i) { i.FrameBorderWidth = 0x80000000; }},
        {"a button border that wraps", 13, 116, [](I& i) { i.ButtonBorderWidth = 0x80000000; }},
        {"a button width that is no multiple of 4", 13, 116, [](I& i) { i.ButtonWidth = 30; }},
        {"any button width without positions", kPasses, 76,
         [](I& i) { i.ButtonWidth = 30, i.ButtonPositions = nullptr; }},
    };
    for (const auto& test : cases) {
        const GuardedBytes image = Guard(ButtonPad(), test);
        EXPECT_EQ(rig.kiv.KIVCreateStdImageEx(rig.session, test.imageType, 0, image.As<I>(), test.length), test.status)
            << test.name;
    }
    EXPECT_TRUE(rig.applet->Requests().empty());
}

// A pad takes a run of ids, its buttons first and then the strip, and a clash anywhere in the run
// refuses it.
TEST(Arguments, APadNeedsItsIdsFreeAndItsButtonsInsideTheWindow)
{
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
    // The strip follows the ten buttons, so a pad that starts ten lower puts its strip on
    // `kImageId`, the first button of the pad on show.
    EXPECT_EQ(rig.ShowButtonPad(kImageId - 10), KIV_E_IMAGE_ID_IN_USE) << "the strip's id";
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    // A pad that is refused part-way keeps the buttons that it made, so each starts afresh.
    const auto showWithoutStrip = [&](uint32_t id) {
        KivStdImageEx pad = ButtonPad(id);
        pad.PadFrameData = nullptr;
        return rig.Show(pad, KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength - sizeof(KivDataBlock));
    };
    // A start one lower puts the second button on the taken `kImageId`, a start nine lower puts
    // the tenth there.
    for (const auto& [id, which] : {std::pair(kImageId - 1, "the second button's id"), {kImageId - 9, "the last"}}) {
        ASSERT_EQ(rig.ShowButtonPad(), KIV_S_SUCCESS);
        EXPECT_EQ(showWithoutStrip(id), KIV_E_IMAGE_ID_IN_USE) << which;
        EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    }

    // Declared outside the lambda because the pad only points to it, and because the overlap test
    // below reads the corner back from it.
    KivImagePosition positions[KIV_PAD_BUTTONS];
    const auto showWithButtonAt = [&](size_t button, KivImagePosition corner, uint32_t id) {
        KivStdImageEx pad = ButtonPad(id);
        // Starts from the standard layout each time, so only the one button is out of place.
        std::copy_n(pad.ButtonPositions, KIV_PAD_BUTTONS, positions);
        positions[button] = corner;
        pad.ButtonPositions = positions;
        return rig.Show(pad, KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength);
    };
    // At this corner the button's right edge meets the window's exactly; the line below does the
    // same for the bottom. One pixel further must be refused.
    constexpr uint16_t kRightmost = Rig::kWidth - kButtonWidth;
    constexpr uint16_t kLowest = Rig::kHeight - kButtonHeight;
    ASSERT_EQ(showWithButtonAt(9, {kRightmost, kLowest}, kImageId), KIV_S_SUCCESS);
    const Picture shown = rig.window.Capture();
    // This and the next two pads start 20 ids apart, clear of the eleven ids of the pad on show,
    // so the bounds are the only reason for a refusal.
    EXPECT_EQ(showWithButtonAt(9, {kRightmost + 1, 0}, kImageId + 20), KIV_E_IMAGE_WINDOW_BOUNDS);
    EXPECT_EQ(showWithButtonAt(9, {0, kLowest + 1}, kImageId + 40), KIV_E_IMAGE_WINDOW_BOUNDS);
    EXPECT_EQ(showWithButtonAt(0, {kRightmost + 1, 0}, kImageId + 60), KIV_E_IMAGE_WINDOW_BOUNDS) << "any button";
    // The click lands on the very first pixel of the last button, at the place where only the
    // accepted layout has it.
    EXPECT_EQ(rig.Click({kRightmost, kLowest}), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.window.Capture(), shown) << "the pad on show keeps its layout";
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);

    // Where two buttons overlap, a press there is on the one whose key comes first.
    ASSERT_EQ(showWithButtonAt(9, ButtonPad().ButtonPositions[8], kImageId), KIV_S_SUCCESS);
    const sim::applet::IssuedWindow pad = rig.applet->LastWindow();
    // The keys are read from the window the applet issued, so the test works out which button wins
    // instead of assuming one.
    const size_t first = pad.button_keys.at(8) < pad.button_keys.at(9) ? 8 : 9;
    EXPECT_EQ(rig.Click(positions[8]), KIV_E_VALID_MOUSE_INPUT);
    // The digit submitted is the winner's: its index is also its place in the pad's string of
    // digits.
    EXPECT_EQ(rig.Submit(), pad.digits.substr(first, 1));
}

// The room counts characters with the closing null: 8 holds "Success" whole but cuts status 4 to
// "Invalid", and 1 leaves an empty text. A cut is no error, as the status itself is still
// returned. Values outside the table, such as -1, give 55 and its text.
TEST(Arguments, StatusTextsAreCutToFitAndOtherValuesShareOne)
{
    const LibraryModule kiv;
    const struct {
        int32_t status;
        uint32_t room;
        int32_t result;
        std::wstring text;
    } cases[] = {
        {0, 8, 0, L"Success"},
        {4, 8, 4, L"Invalid"},
        {4, 1, 4, L""},
        {54, 64, 54, L"Unsupported feature"},
        {55, 64, 55, L"Invalid status"},
        {-1, 64, 55, L"Invalid status"},
    };
    for (const auto& [status, room, result, text] : cases) {
        // Exactly as large as the room that is told, so a character written past it would hit the
        // inaccessible page.
        const GuardedBytes buffer(room * sizeof(wchar_t));
        EXPECT_EQ(kiv.KIVStatusToString(buffer.As<wchar_t>(), room, status), result);
        // The comparison reads up to the null, so it also proves that a cut text is terminated.
        EXPECT_EQ(buffer.As<wchar_t>(), text);
    }
    // With no room not even the closing null fits, so this is refused as an invalid parameter,
    // like a null buffer.
    EXPECT_EQ(kiv.KIVStatusToString(GuardedBytes(0).As<wchar_t>(), 0, 0), 33);
    EXPECT_EQ(kiv.KIVStatusToString(nullptr, 64, 0), 33);
}

// The texts are part of the interface: applications show them and match them, misspellings and all.
TEST(Arguments, EveryStatusHasItsOwnText)
{
    const LibraryModule kiv;
    // The position in the table is the status value, so an entry must not be moved or inserted
    // without changing the statuses too.
    static const wchar_t* const texts[] = {
        L"Success",
        L"Error",
        L"Invalid message unit header",
        L"Failed to find expected TLVs",
        L"Invalid Session Handle",
        L"Valid mouse input",
        L"Invalid mouse input",
        L"Applet function not implemented",
        L"Max allowed applet sessions reached",
        L"Invalid standard Kiv image type",
        L"Invalid applet name",
        L"An internal service call failed",
        L"Out of memory",
        L"Invalid param value to API",
        L"Insufficient buffer size",
        L"Invalid TLV type",
        L"Kiv Image Id is in use",
        L"Kiv Image cannot be displayed with current config",
        L"Kiv Image Id is invalid",
        L"Failed during initialization",
        L"Already Initialized with applet",
        L"Unregister current callback first",
        L"Kiv Image is invalid",
        L"Invalid applet instance id",
        L"Applet session closed abruptly",
        L"Non-shared session created",
        L"Shared sessions not supported",
        L"Logo image size too big",
        L"Captcha input length too long",
        L"Kiv image does not fit in window",
        L"Failed to register events",
        L"Valid unique mouse input",
        L"Applet session no longer alive",
        L"Invalid parameters to API",
        L"API is not supported",
        L"Kiv is unavailable with current config",
        L"Session status query failed",
        L"No events are registered",
        L"Invalid input to applet",
        L"Valid clicks exceed max limit",
        L"KIV session has become invalid",
        L"Max allowed KIV sessions reached",
        L"Kiv image spanning displays",
        L"No Window exists for the handle",
        L"No display is connected to vgpu",
        L"Kiv window is not in vgpu display",
        L"Kiv window not owned by this process",
        L"Invalid length TLV was encountered",
        L"A frame TLV is missing",
        L"A windows API call failed",
        L"Failed to read registry",
        L"An internal service API is unavailble",
        L"Already deinitialized",
        L"Element IDs comparison mismatch",
        L"Unsupported feature",
        L"Invalid status",
    };
    // Ties the table to the loop's bound below: a text added or dropped stops the build instead of
    // reading past the end or going untested.
    static_assert(std::size(texts) == 56);
    for (int32_t status = 0; status < 56; ++status) {
        // Longer than the longest text and its null, so nothing is cut and the comparison is with
        // the whole text.
        wchar_t buffer[64] = {};
        EXPECT_EQ(kiv.KIVStatusToString(buffer, 64, status), status);
        EXPECT_STREQ(buffer, texts[status]) << status;
    }
}

} // namespace
} // namespace kiv::test
