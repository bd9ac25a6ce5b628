// Loading, initialising, applet sessions, and what the library tells of them.
#include "e2e/heap_watch.h"
#include "e2e/private_settings.h"
#include "e2e/rig.h"

#include <algorithm>
#include <array>
#include <functional>
#include <variant>

namespace kiv::test {
namespace {

using sim::applet::Entry;
using sim::applet::kAppletName;

/// The lines that the log level turns on, without their prefix.
std::vector<std::string> ApiLines(const Rig& rig)
{
    const std::string prefix = "[" + std::to_string(GetCurrentThreadId()) + "] [KIV] ";
    std::vector<std::string> lines;
    for (const std::string& line : rig.trace.Lines()) {
        if (line.starts_with(prefix))
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

TEST(LifeCycle, TheLibraryLoadsAnswersAndUnloads)
{
    Rig rig;
    KivVersion version = {9, 9, 9, 9};
    EXPECT_EQ(rig.kiv.KIVGetVersion(&version), KIV_S_SUCCESS);
    EXPECT_EQ(ToHex({&version.Major, sizeof version}), "02000000");
    EXPECT_EQ(rig.trace.Ids(), (std::vector<uint16_t>{41, 129, 42}));
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_E_ALREADY_DEINITIALIZED);
    EXPECT_EQ(rig.trace.Events(124).at(0)["KivResult"].text, "KIV_E_ALREADY_DEINITIALIZED") << "the unload step's";

    rig.trace.Clear();
    rig.trace.Abandon();
    rig.kiv.Unload();
    EXPECT_FALSE(rig.kiv.IsMapped());
    EXPECT_TRUE(rig.trace.Ids().empty()) << "the provider goes before the unload step";
}

TEST(LifeCycle, InitialisingSaysWhatTheMachineLacks)
{
    const auto initWith = [&](Rig& rig, const driver::Adapter& adapter) {
        driver::Settings settings;
        settings.adapters = {adapter};
        driver::Configure(settings);
        return rig.Init();
    };
    {
        // The display path lets go of the runtime when the machine cannot be used.
        Rig refused(Path::Direct3D9);
        EXPECT_EQ(initWith(refused, {.vendor_id = 0x1234}), KIV_E_UNAVAILABLE);
        EXPECT_EQ(driver::LiveObjects(), std::vector<std::string>());
        EXPECT_EQ(initWith(refused, {.outputs = {}}), KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU);
        EXPECT_EQ(driver::LiveObjects(), std::vector<std::string>());
    }
    Rig rig;
    EXPECT_EQ(initWith(rig, {.vendor_id = 0x1234}), KIV_E_UNAVAILABLE);
    EXPECT_EQ(initWith(rig, {.outputs = {driver::Monitor::Invalid}}), KIV_E_WINAPI_FAILURE);
    driver::Reset();

    uint32_t id = 0;
    EXPECT_EQ(rig.kiv.KIVInitEx(0, kAppletName, &id, 8), KIV_E_INVALID_STATUS);
    EXPECT_EQ(rig.kiv.KIVInitEx(0, kAppletName, &id, 7), KIV_S_SUCCESS) << "the highest flags";
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_S_SUCCESS);
    id = 0;
    rig.applet->FailNext(Entry::Initialize, 0x77);
    EXPECT_EQ(rig.Init(), KIV_E_INTERNAL_SERVICE_ERROR);
    PointLibraryAtZeb(FolderBesideProgram(L"nowhere"));
    EXPECT_EQ(rig.Init(), KIV_E_INTERNAL_SERVICE_ERROR);
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_E_ALREADY_DEINITIALIZED);

    PointLibraryAtZeb(FolderBesideProgram(L"zeb"));
    EXPECT_EQ(rig.Init(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVInitEx(0, kAppletName, &id, 8), KIV_S_SUCCESS) << "flags count for the first call only";
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_S_SUCCESS);

    // The load step tells that the display path could not start, and how loading the host interface went.
    const struct {
        const char* load;
        std::function<void()> arrange;
        KivResultType status;
        std::vector<uint16_t> notes;
    } loads[] = {
        {"no display path", [] { driver::FailCall("CreateDXGIFactory", E_FAIL, 1); }, KIV_E_WINAPI_FAILURE, {127}},
        {"no host interface",
         [] { PointLibraryAtZeb(FolderBesideProgram(L"nowhere")); },
         KIV_E_INTERNAL_SERVICE_ERROR,
         {126}},
        {"both", [] { PointLibraryAtZeb(FolderBesideProgram(L"zeb")); }, KIV_S_SUCCESS, {125}},
    };
    for (const auto& [load, arrange, status, notes] : loads) {
        arrange();
        rig.trace.Clear();
        EXPECT_EQ(rig.Init(), status) << load;
        driver::ClearTrouble();
        std::vector<uint16_t> seen;
        std::ranges::copy_if(rig.trace.Ids(), std::back_inserter(seen),
                             [](uint16_t event) { return event >= 125 && event <= 127; });
        EXPECT_EQ(seen, notes) << load;
        EXPECT_EQ(rig.trace.Events(120).at(0)["KivResult"].number, status) << load;
    }
}

TEST(LifeCycle, TheHostInterfaceStaysUntilTheLastAppletSessionGoes)
{
    Rig rig;
    rig.applet->RefuseSharedSessions(true);
    EXPECT_EQ(rig.Init(), KIV_E_SHARED_SESSION_NOT_SUPPORTED);
    uint32_t own = 0;
    EXPECT_EQ(rig.kiv.KIVInit(KIV_COMMSSESSION_SHARED_FAIL_FIX, kAppletName, &own), KIV_E_CREATED_NON_SHARED_SESSION);

    uint32_t attached = rig.applet->AddForeignSession();
    uint32_t dead = rig.applet->AddForeignSession();
    rig.applet->AbortSession(dead);
    EXPECT_EQ(rig.kiv.KIVInit(0, nullptr, &dead), KIV_E_INVALID_APP_INSTANCE_ID);
    rig.applet->FailNext(Entry::GetSessionInfo, 0x777);
    EXPECT_EQ(rig.kiv.KIVInit(0, nullptr, &attached), KIV_E_INVALID_APP_INSTANCE_ID);
    EXPECT_EQ(rig.kiv.KIVInit(0, nullptr, &attached), KIV_S_SUCCESS);

    // A name is read for 32 characters at most, also by the trace.
    uint32_t none = 0;
    const GuardedBytes longName(ByteVector(32, 'x'));
    EXPECT_EQ(rig.kiv.KIVInit(KIV_COMMSSESSION_NON_SHARED, longName.As<char>(), &none), KIV_E_INVALID_APP_NAME);

    rig.appletId = attached;
    ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.trace.Events(139).at(0)["LUMOSlot"].number, rig.session) << "the display path's handle";
    EXPECT_EQ(rig.kiv.KIVDeInit(own), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);
    const ByteVector cancel = rig.applet->Requests().back().bytes;
    EXPECT_EQ(std::pair(cancel.size(), cancel.at(18)), std::pair(size_t{20}, uint8_t{5})) << "the image is cancelled";
    EXPECT_EQ(rig.applet->OpenHandles(), 1u);

    EXPECT_EQ(rig.kiv.KIVDeInit(attached), KIV_S_SUCCESS);
    EXPECT_EQ(rig.applet->OpenHandles(), 0u);
    EXPECT_TRUE(rig.applet->OpenSessions().empty());
    EXPECT_EQ(rig.Establish(), KIV_E_INVALID_APP_INSTANCE_ID);

    // A session that the host interface fails to close takes the library down, with every other session.
    rig.applet->RefuseSharedSessions(false);
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    uint32_t second = 0;
    ASSERT_EQ(rig.kiv.KIVInit(0, kAppletName, &second), KIV_S_SUCCESS);
    rig.applet->FailNext(Entry::CloseSession, 0x77);
    EXPECT_EQ(rig.kiv.KIVDeInit(second), KIV_S_SUCCESS);
    EXPECT_TRUE(rig.applet->OpenSessions().empty());
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_E_ALREADY_DEINITIALIZED);
}

TEST(LifeCycle, TheCapabilityProbeUnloadsTheHostInterfaceOnlyIfItLoadedIt)
{
    Rig rig;
    EXPECT_EQ(rig.kiv.KIVGetCapabilities(0, kAppletName), KIV_S_SUCCESS);
    EXPECT_EQ(rig.trace.Events(125).at(0).function, "KIVGetCapabilities") << "the host interface loaded";
    EXPECT_EQ(rig.kiv.KIVGetCapabilities(0, "no such applet"), KIV_E_UNAVAILABLE);
    EXPECT_EQ(rig.applet->Calls(Entry::Deinit), 2u);
    EXPECT_EQ(rig.applet->OpenHandles(), 0u);

    rig.Open();
    driver::Settings settings;
    settings.decryption_blt = false;
    driver::Configure(settings);
    EXPECT_EQ(rig.kiv.KIVGetCapabilities(0, kAppletName), KIV_E_UNAVAILABLE);
    driver::Configure({});
    EXPECT_EQ(rig.applet->OpenSessions().size(), 1u);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
}

TEST(LifeCycle, DeinitialisingWithoutClosingKeepsTheMachinesSessionTaken)
{
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    rig.trace.Clear();
    EXPECT_EQ(rig.kiv.KIVDeInit(0), KIV_S_SUCCESS);
    EXPECT_EQ(rig.trace.Events(130).at(0)["Session"].number, rig.session) << "closed with every applet";
    EXPECT_TRUE(driver::LiveObjects().empty());
    EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_E_INVALID_SESSION_HANDLE);
    EXPECT_EQ(rig.Init(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Establish(), KIV_E_MAX_KIV_SESSIONS_REACHED);
}

ON_BOTH_PATHS(Session);

TEST_P(Session, AWindowAcrossTwoDisplaysGetsASessionThatShowsNothing)
{
    Rig rig(GetParam());
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    rig.window.MoveTo(GetSystemMetrics(SM_CXSCREEN) - Rig::kWidth + 10, 40);
    ASSERT_EQ(rig.Establish(), KIV_E_IMAGE_SPANNING_DISPLAYS);
    const uint32_t spanning = rig.session;
    rig.window.MoveTo(40, 40);
    rig.window.Fill(0x123456);

    EXPECT_EQ(rig.kiv.KIVWindowMove(spanning), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_E_FAILURE);
    EXPECT_EQ(rig.ShowButtonPad(), KIV_E_FAILURE);
    const uint8_t key[16] = {};
    EXPECT_EQ(rig.kiv.KIVSetStreamKey(spanning, sizeof key, key), KIV_E_FAILURE);
    EXPECT_EQ(rig.Click({20, 80}), KIV_E_INVALID_MOUSE_INPUT);
    const ByteVector frame = Frame(Picture::Pattern(8, 8));
    EXPECT_EQ(rig.kiv.KIVSubmitFrame(spanning, 1, nullptr, frame.size(), frame.data()), KIV_E_CANNOT_DISPLAY_IMAGE);
    EXPECT_EQ(rig.kiv.KIVRepaintImage(spanning, KIV_ALL_IMAGES), KIV_E_CANNOT_DISPLAY_IMAGE);
    EXPECT_EQ(rig.Establish(), KIV_E_MAX_KIV_SESSIONS_REACHED);
    EXPECT_EQ(rig.kiv.KIVCloseSession(spanning), KIV_S_SUCCESS);
    EXPECT_EQ(rig.window.Capture(), Picture::Filled(Rig::kWidth, Rig::kHeight, 0x123456));

    ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
}

TEST_P(Session, UnloadingTheLibraryClosesWhatWasLeftOpen)
{
    Rig rig(GetParam());
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    rig.trace.Abandon();
    rig.kiv.Unload();
    EXPECT_TRUE(rig.applet->OpenSessions().empty());
    EXPECT_EQ(rig.applet->OpenHandles(), 0u);
}

TEST(LifeCycle, ACallFromWithinAnotherIsRefused)
{
    Rig rig;
    rig.Open();
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);

    // As from a window procedure to which Direct3D sends a message.
    std::vector<KivResultType> nested;
    driver::SetHook("Present", [&] {
        KivVersion version;
        if (nested.empty()) {
            nested.push_back(rig.kiv.KIVGetVersion(&version));
            nested.push_back(rig.kiv.KIVGetCapabilities(0, kAppletName));
            nested.push_back(rig.kiv.KIVReleaseImage(rig.session, kImageId));
            nested.push_back(rig.kiv.KIVCloseSession(rig.session));
            nested.push_back(rig.kiv.KIVDeInit(0));
        }
    });
    EXPECT_EQ(rig.kiv.KIVRepaintImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    EXPECT_EQ(nested, (std::vector{KIV_S_SUCCESS, KIV_E_UNAVAILABLE, KIV_E_FAILURE, KIV_E_FAILURE, KIV_E_FAILURE}));
    EXPECT_EQ(rig.ClickDigits("27"), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(), "27");
    driver::ClearTrouble();
}

bool Contains(std::span<const uint8_t> bytes, std::span<const uint8_t> wanted)
{
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

TEST_P(Session, NoStreamKeyOutlivesItsUse)
{
    for (uint32_t comms : {0u, KIV_COMMSMODE_DIRECT}) {
        std::vector<ByteVector> seen;
        const auto keep = [&](std::span<const uint8_t> bytes) { seen.emplace_back(bytes.begin(), bytes.end()); };
        Rig rig(GetParam(), comms);
        HeapWatch heap(rig.kiv.Module());
        heap.OnFree(keep);
        const PrivateSettings settings(rig.kiv.Module());
        PrivateSettings::Set(L"KesKivLogLevel", 1);

        rig.Open();
        std::vector<StreamKey> keys = {kFrameKey};
        ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
        keys.push_back(rig.applet->LastWindow().images.at(0).key);
        const StreamKey iv = rig.applet->LastWindow().images.at(0).iv;
        ASSERT_EQ(rig.ShowButtonPad(kImageId + 1), KIV_S_SUCCESS);
        keys.push_back(rig.applet->LastWindow().images.at(0).key);
        driver::FailCall("SetStreamKey", E_FAIL, 1);
        ASSERT_EQ(rig.Show(ExtendedImage(kImageId + 20)), KIV_E_FAILURE);
        keys.push_back(rig.applet->LastWindow().images.at(0).key);
        const Picture picture = Picture::Pattern(16, 1);
        const ByteVector frame = Frame(picture);
        ASSERT_EQ(rig.ShowFrame(frame, 1), KIV_S_SUCCESS);
        EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
        EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);

        heap.ForEachLive(keep);
        for (const CapturedEvent& event : rig.trace.Events())
            keep(event.Payload());
        std::string lines;
        for (const std::string& line : rig.trace.Lines())
            lines += line;
        keep({reinterpret_cast<const uint8_t*>(lines.data()), lines.size()});
        std::transform(lines.begin(), lines.end(), lines.begin(), ::tolower);

        const auto anywhere = [&](std::span<const uint8_t> wanted) {
            return lines.find(ToHex(wanted)) != std::string::npos ||
                   std::any_of(seen.begin(), seen.end(), [&](const auto& bytes) { return Contains(bytes, wanted); });
        };
        EXPECT_TRUE(anywhere(std::span(frame).last(16))) << "the search finds what is freed unwiped, like ciphertext";
        EXPECT_FALSE(anywhere(iv)) << "the applet's whole answer is wiped";
        for (const StreamKey& key : keys) {
            EXPECT_FALSE(anywhere(std::span(key).first(8))) << ToHex(key);
            EXPECT_FALSE(anywhere(std::span(key).last(8))) << ToHex(key);
        }
    }
}

template <class Value>
std::span<const uint8_t> BytesOf(const std::vector<Value>& values)
{
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(Value)};
}

// Enough clicks that the records grow more than once, and where each lands tells the digit on a known pad.
TEST_P(Session, NoRecordOfTheClicksOutlivesItsUse)
{
    constexpr std::string_view kPin = "31415926";
    std::vector<ByteVector> seen;
    const auto keep = [&](std::span<const uint8_t> bytes) { seen.emplace_back(bytes.begin(), bytes.end()); };
    Rig rig(GetParam());
    HeapWatch heap(rig.kiv.Module());
    heap.OnFree(keep);
    rig.Open();

    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    const sim::applet::IssuedWindow pad = rig.applet->LastWindow();
    ASSERT_EQ(rig.ClickDigits(kPin), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(), kPin);
    ASSERT_EQ(rig.ShowButtonPad(kImageId + 1), KIV_S_SUCCESS);
    const sim::applet::IssuedWindow buttons = rig.applet->LastWindow();
    // Keys of one byte each, as small as the applet makes them, turn up by chance in other memory, such as zeros and
    // ones or a certificate. These do not, nor in the order of the applet's list, which has each key once.
    constexpr std::array<uint8_t, 8> kButtonKeys = {9, 9, 8, 8, 7, 7, 6, 6};
    std::string buttonPin;
    for (const uint8_t key : kButtonKeys)
        buttonPin += buttons.digits.at(std::ranges::find(buttons.button_keys, key) - buttons.button_keys.begin());
    ASSERT_EQ(rig.ClickDigits(buttonPin, kImageId + 1), KIV_S_SUCCESS);
    EXPECT_EQ(rig.Submit(kImageId + 1), buttonPin);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    // The same pad without the flag is not one of independent buttons, so its first button takes no key.
    ASSERT_EQ(rig.Show(ButtonPad(kImageId + 1), 0, kButtonPadLength), KIV_S_SUCCESS);
    EXPECT_NE(rig.Click({18, 78}, kImageId + 1), KIV_E_VALID_MOUSE_INPUT);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    // Clicks that are cleared rather than submitted.
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    const sim::applet::IssuedWindow cleared = rig.applet->LastWindow();
    ASSERT_EQ(rig.ClickDigits(kPin), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVClearInput(rig.session, kImageId), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    // Clicks that are neither submitted nor cleared.
    ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
    const sim::applet::IssuedWindow abandoned = rig.applet->LastWindow();
    ASSERT_EQ(rig.ClickDigits(kPin), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES), KIV_S_SUCCESS);
    EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);
    heap.ForEachLive(keep);

    const auto recorded = [&](const sim::applet::IssuedWindow& window) {
        std::vector<KivImagePosition> points;
        std::vector<uint32_t> elements;
        for (char digit : kPin.substr(0, 4)) {
            const size_t index = window.digits.find(digit);
            const sim::applet::Box& box = window.buttons.at(index);
            points.push_back(
                {static_cast<uint16_t>(box.x + box.width / 2), static_cast<uint16_t>(box.y + box.height / 2)});
            elements.push_back(static_cast<uint32_t>(index));
        }
        return std::pair(points, elements);
    };
    const auto anywhere = [&](std::span<const uint8_t> wanted) {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& bytes) { return Contains(bytes, wanted); });
    };
    for (const sim::applet::IssuedWindow* window : {&pad, &cleared, &abandoned}) {
        const auto [points, elements] = recorded(*window);
        EXPECT_FALSE(anywhere(BytesOf(points)));
        EXPECT_FALSE(anywhere(BytesOf(elements)));
    }
    // A pressed element as the library keeps it: its bounds as received and as shown, each followed by ten bytes
    // that only a frame fills, then how often it was pressed.
    for (const char digit : std::string_view("1345")) {
        const sim::applet::Box& box = abandoned.buttons.at(abandoned.digits.find(digit));
        ByteVector element;
        for (int copy = 0; copy < 2; ++copy) {
            for (const int value : {box.x, box.y, box.width, box.height})
                element.insert(element.end(), {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), 0});
            element.resize(element.size() + 10);
        }
        element.push_back(static_cast<uint8_t>(std::ranges::count(kPin, digit)));
        EXPECT_FALSE(anywhere(element)) << digit;
    }
    EXPECT_FALSE(anywhere(std::span(kButtonKeys).first(4)));
}

TEST(Settings, TheLogLevelTurnsOnTheExportsLinesAtTheNextInitialisation)
{
    Rig rig;
    const PrivateSettings settings(rig.kiv.Module());
    PrivateSettings::Set(L"KesKivLogLevel", 0x80000000);
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    EXPECT_EQ(rig.trace.Lines().at(0), "Log level not found in registry.\n");
    EXPECT_EQ(rig.trace.Lines().at(1), "Features setting not found in registry.\n");
    PrivateSettings::Set(L"KesKivLogLevel", 1);
    uint32_t other = 0;
    ASSERT_EQ(rig.kiv.KIVInit(0, kAppletName, &other), KIV_S_SUCCESS) << "on an initialised library";
    ASSERT_EQ(rig.kiv.KIVDeInit(other), KIV_S_SUCCESS);
    rig.Close();
    EXPECT_TRUE(ApiLines(rig).empty());

    rig.Open();
    rig.applet->RefuseNext(13);
    rig.Show(StandardImage());
    rig.applet->FailNext(Entry::SendAndRecv, 0x400);
    rig.kiv.KIVSendRecv(rig.appletId, 0, 0, 0, nullptr, nullptr, nullptr, 1);
    driver::FailCall("CreateTexture2D", E_OUTOFMEMORY, 1);
    rig.Show(StandardImage());
    rig.kiv.KIVClearInput(rig.session, kImageId);
    EXPECT_EQ(ApiLines(rig), (std::vector<std::string>{
                                 "KIVInit\n",
                                 "KIVInit:0x0:0x0:0x0:0x0:0\n",
                                 "KIVInit:0x0:0x0:0x0:0x0:0\n",
                                 "KIVEstablishSession\n",
                                 "KIVEstablishSession:0x0:0x0:0x0:0x0:0\n",
                                 "KIVCreateStdImage\n",
                                 "KIVCreateStdImage:0xD:0x0:0x0:0x0:38\n",
                                 "KIVSendRecv\n",
                                 "KIVSendRecv:0x0:0x400:0x0:0x0:24\n",
                                 "KIVCreateStdImage\n",
                                 "KIVCreateStdImage:0x0:0x0:0x8007000E:0x0:17\n",
                                 "KIVClearButton\n",
                                 "KIVClearButton:0x0:0x0:0x0:0x0:18\n",
                             }));
}

TEST(Settings, EachExportNamesItselfInItsLines)
{
    Rig rig;
    const PrivateSettings settings(rig.kiv.Module());
    PrivateSettings::Set(L"KesKivLogLevel", 1);
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);

    constexpr uint32_t kStale = 0x5EED;
    KivVersion version = {};
    wchar_t text[8] = {};
    uint32_t size = 4;
    const struct {
        const char* name;
        std::function<KivResultType()> call;
    } calls[] = {
        {"KIVDeInit", [&] { return rig.kiv.KIVDeInit(kStale); }},
        {"KIVGetCapabilities", [&] { return rig.kiv.KIVGetCapabilities(0, nullptr); }},
        {"KIVEstablishSession", [&] { return rig.kiv.KIVEstablishSession(nullptr, nullptr); }},
        {"KIVCloseSession", [&] { return rig.kiv.KIVCloseSession(kStale); }},
        {"KIVCreateStdImage", [&] { return rig.kiv.KIVCreateStdImage(kStale, nullptr, nullptr, 0, 0, 0); }},
        {"KIVCreateStdImageEx", [&] { return rig.kiv.KIVCreateStdImageEx(kStale, 1, 0, nullptr, 0); }},
        {"KIVWindowMove", [&] { return rig.kiv.KIVWindowMove(kStale); }},
        {"KIVMouseDown", [&] { return rig.kiv.KIVMouseDown(kStale, kImageId, nullptr); }},
        {"KIVMouseUp", [&] { return rig.kiv.KIVMouseUp(kStale, kImageId, nullptr); }},
        {"KIVMouseUpEx", [&] { return rig.kiv.KIVMouseUpEx(kStale, kImageId, nullptr); }},
        {"KIVSubmitButton", [&] { return rig.kiv.KIVSubmitInput(kStale, kImageId, 0, nullptr); }},
        {"KIVProcessSubmitAndGetResponse",
         [&] { return rig.kiv.KIVSubmitInputAndGetResponse(kStale, kImageId, &size, nullptr); }},
        {"KIVClearButton", [&] { return rig.kiv.KIVClearInput(kStale, kImageId); }},
        {"KIVSetStreamKey", [&] { return rig.kiv.KIVSetStreamKey(kStale, 0, nullptr); }},
        {"KIVSubmitFrame", [&] { return rig.kiv.KIVSubmitFrame(kStale, kImageId, nullptr, 0, nullptr); }},
        {"KIVSendRecv", [&] { return rig.kiv.KIVSendRecv(kStale, 0, 0, 0, nullptr, nullptr, nullptr, 1); }},
        {"KIVRepaintImage", [&] { return rig.kiv.KIVRepaintImage(kStale, kImageId); }},
        {"KIVReleaseImage", [&] { return rig.kiv.KIVReleaseImage(kStale, kImageId); }},
        {"KIVReleaseImageEx", [&] { return rig.kiv.KIVReleaseImageEx(kStale, kImageId, KIV_REFRESH_GDI); }},
        {"KIVRegisterEvents", [&] { return rig.kiv.KIVRegisterEvents(kStale, nullptr, nullptr, nullptr); }},
        {"KIVGetImageElementIDs", [&] { return rig.kiv.KIVGetImageElementIDs(kStale, kImageId, nullptr, &size, 0); }},
        {"KIVGetVersion", [&] { return rig.kiv.KIVGetVersion(&version); }},
        {"KIVStatusToString",
         [&] { return static_cast<KivResultType>(rig.kiv.KIVStatusToString(text, std::size(text), 4)); }},
    };
    for (const auto& [name, call] : calls) {
        rig.trace.Clear();
        const KivResultType status = call();
        EXPECT_EQ(ApiLines(rig),
                  (std::vector<std::string>{std::string(name) + "\n",
                                            std::string(name) + ":0x0:0x0:0x0:0x0:" + std::to_string(status) + "\n"}));
    }
}

// Each export shows the last statuses of its own layers, in the order framing, host interface, HRESULT, LUMO, and
// 0 for those that it does not report, whatever they hold.
TEST(Settings, EachExportShowsItsOwnLastStatuses)
{
    Rig rig;
    const PrivateSettings settings(rig.kiv.Module());
    PrivateSettings::Set(L"KesKivLogLevel", 1);
    const auto failExchange = [&] { rig.applet->FailNext(Entry::SendAndRecv, 0x400); };
    const auto refuse = [&] { rig.applet->RefuseNext(13); };
    const auto show = [&] { ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS); };
    uint32_t zero = 0;
    uint8_t bytes[64] = {};
    uint32_t size = sizeof(bytes);
    uint32_t recorded = 0;
    const ByteVector frame = Frame(Picture::Pattern(8, 8));
    KivImagePosition five = {};

    const struct {
        std::function<void()> before;
        std::function<void()> call;
        std::vector<std::string> exitLines;
    } cases[] = {
        // Initialising shows the host interface's status on the applet step's line, and none on its own.
        {[&] { rig.applet->FailNext(Entry::CreateSession, 0x77); },
         [&] { rig.kiv.KIVInit(0, kAppletName, &zero); },
         {"KIVInit:0x0:0x77:0x0:0x0:11\n", "KIVInit:0x0:0x0:0x0:0x0:11\n"}},
        {[] {},
         [&] { ASSERT_EQ(rig.Init(), KIV_S_SUCCESS); },
         {"KIVInit:0x0:0x0:0x0:0x0:0\n", "KIVInit:0x0:0x0:0x0:0x0:0\n"}},
        {[] { driver::FailCall("CreateAuthenticatedChannel", E_OUTOFMEMORY, 1); },
         [&] { rig.Establish(); },
         {"KIVEstablishSession:0x0:0x0:0x8007000E:0x0:11\n"}},
        {[&] { rig.applet->FailNext(Entry::GetSessionInfo, 0x77); },
         [&] { rig.Establish(); },
         {"KIVEstablishSession:0x0:0x77:0x0:0x0:11\n"}},
        {[] { driver::FailCall("GetHandle", E_OUTOFMEMORY, 1); },
         [&] { rig.Establish(); },
         {"KIVEstablishSession:0x0:0x0:0x80004005:0x701E:11\n"}},
        // The protected-path device refused a step, with a status of its own.
        {[] { driver::FailCall("HeavyMode", E_OUTOFMEMORY, 1); },
         [&] { rig.Establish(); },
         {"KIVEstablishSession:0x0:0x0:0x80004005:0x7010:11\n"}},
        {[] {}, [&] { ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS); }, {"KIVEstablishSession:0x0:0x0:0x0:0x0:0\n"}},
        {failExchange, [&] { rig.Show(StandardImage()); }, {"KIVCreateStdImage:0x0:0x400:0x0:0x0:24\n"}},
        {refuse,
         [&] { rig.Show(ButtonPad(), KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength); },
         {"KIVCreateStdImageEx:0xD:0x0:0x0:0x0:38\n"}},
        {[&] {
             show();
             refuse();
         },
         [&] { rig.kiv.KIVSubmitInputAndGetResponse(rig.session, kImageId, &size, bytes); },
         {"KIVProcessSubmitAndGetResponse:0x0:0x0:0x0:0x0:38\n"}},
        {refuse,
         [&] { rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr); },
         {"KIVSubmitButton:0xD:0x0:0x0:0x0:38\n"}},
        // The framing keeps the applet's last status until the applet answers again.
        {failExchange,
         [&] { rig.kiv.KIVSubmitInput(rig.session, kImageId, 0, nullptr); },
         {"KIVSubmitButton:0xD:0x400:0x0:0x0:24\n"}},
        // Those that report nothing show nothing of what the last exchange left.
        {[] {},
         [&] { rig.kiv.KIVRegisterEvents(rig.session, nullptr, nullptr, nullptr); },
         {"KIVRegisterEvents:0x0:0x0:0x0:0x0:33\n"}},
        {[] {},
         [&] { rig.kiv.KIVGetImageElementIDs(rig.session, kImageId, nullptr, &recorded, 0); },
         {"KIVGetImageElementIDs:0x0:0x0:0x0:0x0:0\n"}},
        {[] { driver::FailCall("Present", E_OUTOFMEMORY, 1); },
         [&] { rig.kiv.KIVRepaintImage(rig.session, kImageId); },
         {"KIVRepaintImage:0x0:0x0:0x8007000E:0x0:17\n"}},
        // The display path cannot describe the window's monitor.
        {[] { driver::FailCall("GetDesc", E_OUTOFMEMORY, 1); },
         [&] { rig.kiv.KIVWindowMove(rig.session); },
         {"KIVWindowMove:0x0:0x0:0x0:0x0:1\n"}},
        {failExchange,
         [&] { rig.kiv.KIVReleaseImageEx(rig.session, kImageId, KIV_REFRESH_GDI); },
         {"KIVReleaseImageEx:0xD:0x400:0x0:0x0:24\n"}},
        {[&] {
             show();
             refuse();
         },
         [&] { rig.kiv.KIVReleaseImage(rig.session, kImageId); },
         {"KIVReleaseImage:0xD:0x0:0x0:0x0:38\n"}},
        {refuse,
         [&] { rig.kiv.KIVSendRecv(rig.appletId, 0, 0, 4, bytes, &size, bytes, 1); },
         {"KIVSendRecv:0xD:0x0:0x0:0x0:38\n"}},
        {[] { driver::FailCall("SetStreamKey", E_OUTOFMEMORY, 1); },
         [&] { rig.kiv.KIVSetStreamKey(rig.session, kFrameKey.size(), kFrameKey.data()); },
         {"KIVSetStreamKey:0x0:0x0:0x0:0x7013:1\n"}},
        {[&] {
             rig.kiv.KIVSetStreamKey(rig.session, kFrameKey.size(), kFrameKey.data());
             driver::FailCall("VideoProcessorBlt", E_OUTOFMEMORY, 1);
         },
         [&] { rig.kiv.KIVSubmitFrame(rig.session, kImageId, &kUnscaled, frame.size(), frame.data()); },
         {"KIVSubmitFrame:0x0:0x0:0x8007000E:0x0:17\n"}},
        // A release shows what erasing its stroke did; a press shows nothing, though that is still the last.
        {[&] {
             show();
             five = rig.ReadPad()[5];
             rig.kiv.KIVMouseDown(rig.session, kImageId, &five);
             driver::FailCall("Present", E_OUTOFMEMORY, 1);
         },
         [&] { rig.kiv.KIVMouseUp(rig.session, kImageId, &five); },
         {"KIVMouseUp:0x0:0x0:0x8007000E:0x0:5\n"}},
        {[] {}, [&] { rig.kiv.KIVMouseDown(rig.session, kImageId, &five); }, {"KIVMouseDown:0x0:0x0:0x0:0x0:5\n"}},
        {[] { driver::FailCall("Present", E_OUTOFMEMORY, 1); },
         [&] { rig.kiv.KIVMouseUpEx(rig.session, kImageId, &five); },
         {"KIVMouseUpEx:0x0:0x0:0x8007000E:0x0:5\n"}},
        // The applet session cannot take back the reference of the closing session; closing succeeds all the same.
        {[&] { rig.applet->FailNext(Entry::GetSessionInfo, 0x77); },
         [&] { rig.kiv.KIVCloseSession(rig.session); },
         {"KIVCloseSession:0x0:0x77:0x0:0x0:0\n"}},
        {[&] {
             ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
             rig.kiv.KIVCloseSession(rig.session);
             rig.applet->FailNext(Entry::CloseSession, 0x77);
         },
         [&] { rig.kiv.KIVDeInit(rig.appletId); },
         {"KIVDeInit:0x0:0x77:0x0:0x0:0\n"}},
        // A session that could not be established let go of the applet session, which then closes cleanly.
        {[&] {
             ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
             driver::FailCall("CreateAuthenticatedChannel", E_OUTOFMEMORY, 1);
             ASSERT_EQ(rig.Establish(), KIV_E_INTERNAL_SERVICE_ERROR);
         },
         [&] { rig.kiv.KIVDeInit(rig.appletId); },
         {"KIVDeInit:0x0:0x0:0x0:0x0:0\n"}},
        // The host interface was shut down, but its library could not be freed.
        {[&] { ASSERT_EQ(rig.Init(), KIV_S_SUCCESS); },
         [&] {
             const Redirection noFree(
                 rig.kiv.Module(), "FreeLibrary", +[](HMODULE) -> BOOL { return FALSE; });
             rig.kiv.KIVDeInit(0);
         },
         {"KIVDeInit:0x0:0xFFFFFFFF:0x0:0x0:0\n"}},
        // The probe that loaded the host interface shows what unloading it gave.
        {[] {},
         [&] {
             const Redirection noFree(
                 rig.kiv.Module(), "FreeLibrary", +[](HMODULE) -> BOOL { return FALSE; });
             rig.kiv.KIVGetCapabilities(0, kAppletName);
         },
         {"KIVGetCapabilities:0x0:0xFFFFFFFF:0x0:0x0:0\n"}},
    };
    for (const auto& [before, call, exitLines] : cases) {
        before();
        rig.trace.Clear();
        call();
        driver::ClearTrouble();
        std::vector<std::string> lines = ApiLines(rig);
        std::erase_if(lines, [](const std::string& line) { return line.find(':') == std::string::npos; });
        EXPECT_EQ(lines, exitLines);
    }
}

TEST(Settings, TheFirstFeatureBitDrawsTheBrandingStrip)
{
    Rig rig;
    const PrivateSettings settings(rig.kiv.Module());
    for (const auto& [features, corner] : {std::pair(1u, 0xFFFFFFu), std::pair(6u, SwapRedAndBlue(kWindowColor))}) {
        PrivateSettings::Set(L"KesKivFeatures", features);
        rig.Open();
        ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
        EXPECT_EQ(rig.window.Capture().At(Rig::kWidth - 3, 2), corner);
        rig.Close();
    }
}

TEST(Trace, ACallIsBracketedByEventsWithItsArgumentsAndResult)
{
    Rig rig;
    rig.Open();
    rig.trace.Clear();
    const KivImagePosition position = {5, 6};
    ASSERT_EQ(rig.Show(StandardImage(), &position), KIV_S_SUCCESS);
    const auto events = rig.trace.Events();
    const CapturedEvent& enter = events.front();
    EXPECT_EQ(std::tuple(enter.id, enter.function, enter.state), std::tuple(9, "KIVCreateStdImage", "Enter"));
    EXPECT_EQ(enter["SessionHandle"].number, rig.session);
    EXPECT_EQ(enter["ImagePositionY"].number, 6u);
    EXPECT_EQ(enter["KivImageType"].text, "Pinpad");
    EXPECT_EQ(enter["FontColor"].number, kFontColor);
    EXPECT_EQ(enter["KivCreateImageParametersLen"].number, 50u);
    EXPECT_EQ(rig.trace.Events(57).at(0)["pKivImageRect_bottom"].number, 6u + kImageHeight);
    EXPECT_EQ(rig.trace.Events(75).at(0)["Reserved1"].number, rig.session);
    EXPECT_EQ(std::tuple(events.back().id, events.back()["KivResult"].text), std::tuple(10, "KIV_S_SUCCESS"));

    const auto idsOf = [&](auto call) {
        rig.trace.Clear();
        call();
        return rig.trace.Ids();
    };
    using Ids = std::vector<uint16_t>;
    uint32_t session = 0;
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVCreateStdImage(0x5EED, nullptr, nullptr, 0, 0, 0); }), Ids{});
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVEstablishSession(nullptr, nullptr); }), Ids{186});
    const KivProps deadWindow = {TestWindow(8, 8).Handle(), 0, rig.appletId};
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVEstablishSession(&deadWindow, &session); }), Ids{7});
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVMouseDown(rig.session, kImageId, nullptr); }), Ids{});
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVGetVersion(nullptr); }), (Ids{41, 128, 186}));
    EXPECT_EQ(idsOf([&] { rig.kiv.KIVClearInput(rig.session, kImageId); }), (Ids{23, 59, 52, 24}));

    // De-initialising the applet closes its display session: what was closed is told, then what left the table.
    rig.trace.Clear();
    ASSERT_EQ(rig.kiv.KIVDeInit(rig.appletId), KIV_S_SUCCESS);
    Ids release;
    for (const uint16_t id : rig.trace.Ids())
        if (id == 122 || id == 130 || id == 131)
            release.push_back(id);
    EXPECT_EQ(release, (Ids{122, 122, 131, 130}));
    EXPECT_EQ(rig.trace.Events(130).at(0)["Session"].number, rig.session);
    EXPECT_EQ(rig.trace.Events(122).at(0)["pAppletInstanceId"].number, rig.appletId);
    EXPECT_NE(rig.trace.Events(131).at(0)["pKesKiv"].number, 0u) << "the object that is closed";
}

TEST(Trace, TheExportsEventsCarryWhatTheCallerGaveAndGot)
{
    Rig rig;
    rig.Open();
    const std::string name = "an applet whose name runs on and on"; // 35 characters
    uint32_t id = 0;
    uint32_t handle = 0x77;
    const KivProps props = {rig.window.Handle(), 0x00ABCDEF, rig.appletId};
    KivVersion version = {};
    const uint32_t foreign = rig.applet->AddForeignSession();
    const auto attach = [&] {
        uint32_t attached = foreign;
        rig.kiv.KIVInit(0, nullptr, &attached);
    };
    uint8_t bytes[64] = {};
    uint32_t size = sizeof(bytes);
    uint32_t four = 4;
    const ByteVector frame = Frame(Picture::Pattern(8, 8));
    const KivImagePosition place = {5, 6};
    KivStdImage pad = StandardImage();
    // Calls with a handle that names no session still tell what they were given.
    constexpr uint32_t kStale = 0x5EED;
    // Closes the session, fails to establish one, and establishes another.
    const auto reopen = [&] {
        rig.kiv.KIVCloseSession(rig.session);
        rig.trace.Clear();
        driver::FailCall("CreateAuthenticatedChannel", E_OUTOFMEMORY, 1);
        ASSERT_EQ(rig.Establish(), KIV_E_INTERNAL_SERVICE_ERROR);
        ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
    };
    const auto release = [&](std::optional<uint32_t> refresh) {
        ASSERT_EQ(rig.Show(StandardImage()), KIV_S_SUCCESS);
        rig.trace.Clear();
        if (refresh)
            rig.kiv.KIVReleaseImageEx(rig.session, kImageId, *refresh);
        else
            rig.kiv.KIVReleaseImage(rig.session, kImageId);
    };
    // Opens a second applet session and lets go of it, so that the first stays.
    const auto letGoOfASecondApplet = [&] {
        uint32_t other = 0;
        ASSERT_EQ(rig.kiv.KIVInit(0, kAppletName, &other), KIV_S_SUCCESS);
        rig.trace.Clear();
        rig.kiv.KIVDeInit(other);
    };
    static constexpr KivImagePosition kLowPress = {150, 7};
    // Shows a pad, runs `then` and takes the pad away again.
    const auto withPad = [&](std::function<void()> then) {
        return [&, then] {
            rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES);
            rig.Show(StandardImage());
            then();
            driver::ClearTrouble();
            rig.kiv.KIVReleaseImage(rig.session, KIV_ALL_IMAGES);
        };
    };
    const auto repaintFailing = [&](uint32_t imageId) {
        return withPad([&, imageId] {
            driver::FailCall("Present", E_OUTOFMEMORY);
            rig.kiv.KIVRepaintImage(rig.session, imageId);
        });
    };
    const struct {
        const char* call;
        std::function<void()> run;
        uint16_t event;
        size_t nth;
        const char* field;
        std::variant<uint64_t, std::string> value;
    } cases[] = {
        {"a window request that failed",
         [&] {
             rig.applet->FailNext(sim::applet::Entry::SendAndRecv, 0x400);
             rig.Show(StandardImage(KIV_IMAGE_PINPAD, kImageId + 1));
         },
         140, 0, "State", "KIV SendKivStdWindowRequest failed"},
        {"a window request that was answered", withPad([] {}), 141, 0, "State",
         "KIV SendKivStdWindowRequest successful"},
        {"a repaint of every image that failed", repaintFailing(KIV_ALL_IMAGES), 153, 0, "State",
         "DisplayVideo failed for KivImage"},
        {"a repaint of one image that failed", repaintFailing(kImageId), 154, 0, "ImageID", kImageId},
        // What the library object's own events tell of each call that reaches it.
        {"the image of a repaint", withPad([&] { rig.kiv.KIVRepaintImage(rig.session, kImageId); }), 65, 0,
         "KivImageId", kImageId},
        {"the kind of refresh of a release", [&] { release(KIV_REFRESH_GDI); }, 62, 0, "RefreshBkType",
         KIV_REFRESH_GDI},
        {"the image of an extended release", [&] { release(KIV_REFRESH_GDI); }, 31, 0, "KivImageId", kImageId},
        {"the image whose input is cleared", withPad([&] { rig.kiv.KIVClearInput(rig.session, kImageId); }), 59, 0,
         "KivImageId", kImageId},
        {"where a press lies", withPad([&] { rig.kiv.KIVMouseDown(rig.session, kImageId, &kLowPress); }), 67, 0, "y",
         kLowPress.ImagePositionY},
        {"the element pressed when repainting", withPad([&] {
             const sim::applet::Box& box = rig.applet->LastWindow().buttons.at(4);
             const KivImagePosition onFifth = {uint16_t((Rig::kWidth - kImageWidth) / 2 + box.x + 1),
                                               uint16_t((Rig::kHeight - kImageHeight) / 2 + box.y + 1)};
             rig.kiv.KIVMouseDown(rig.session, kImageId, &onFifth);
             rig.kiv.KIVRepaintImage(rig.session, kImageId);
         }),
         155, 0, "KivButtonDown", 4u},
        {"the length of a submitted text", withPad([&] { rig.kiv.KIVSubmitInput(rig.session, kImageId, 5, L"12345"); }),
         71, 0, "CaptchaStringLength", 5u},
        {"the size of an answer", withPad([&] {
             rig.ClickDigits("42");
             rig.Submit();
         }),
         22, 0, "responseBufferSize", 2u},
        {"the count of element ids", withPad([&] {
             rig.ClickDigits("421");
             uint32_t ids[8] = {};
             uint32_t count = std::size(ids);
             rig.kiv.KIVGetImageElementIDs(rig.session, kImageId, ids, &count, KIV_ELEMENT_IDS_COPY);
         }),
         64, 0, "pnElementIDs", 3u},
        {"an applet name", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 1, 0, "AppletId",
         "an applet whose name runs on and"},
        {"the comms bits", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 1, 0, "CommsConfig",
         "KIV_COMMSSESSION_SHARED_FAIL_FIX"},
        {"the applet step's id", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 2, 0, "AppletInstanceId", 0u},
        {"the applet step's result", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 2, 0, "KivResult",
         "KIV_E_INVALID_APP_NAME"},
        {"the applet step's own name", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 2, 0, "Function", "KIVZebInit"},
        {"an applet session attached to", [&] { attach(); }, 2, 1, "AppletInstanceId", foreign},
        {"the export's result", [&] { rig.kiv.KIVInit(8, name.c_str(), &id); }, 2, 1, "KivResult",
         "KIV_E_INVALID_APP_NAME"},
        {"a session that is taken", [&] { rig.kiv.KIVEstablishSession(&props, &handle); }, 8, 0, "KivResult",
         "KIV_E_MAX_KIV_SESSIONS_REACHED"},
        {"the caller's handle, untouched", [&] { rig.kiv.KIVEstablishSession(&props, &handle); }, 8, 0, "SessionHandle",
         0x77u},
        {"a window's colour", [&] { rig.kiv.KIVEstablishSession(&props, &handle); }, 7, 0, "WindowBackgroundColor",
         0x00ABCDEFu},
        {"a window's applet", [&] { rig.kiv.KIVEstablishSession(&props, &handle); }, 7, 0, "AppletInstanceId",
         rig.appletId},
        {"a null pointer on entry", [&] { rig.kiv.KIVSendRecv(rig.appletId, 0, 0, 0, nullptr, nullptr, nullptr, 1); },
         186, 0, "Error", "Pointer Passed Is NULL"},
        {"a null input on entry", [&] { rig.kiv.KIVSendRecv(rig.appletId, 0, 0, 0, nullptr, &size, bytes, 1); }, 186, 0,
         "State", "Enter"},
        {"a null output on entry", [&] { rig.kiv.KIVSendRecv(rig.appletId, 0, 0, 4, bytes, &size, nullptr, 1); }, 186,
         0, "State", "Enter"},
        {"an extended image without its record",
         [&] { rig.kiv.KIVCreateStdImageEx(rig.session, 1, 0, nullptr, sizeof(KivStdImageEx)); }, 186, 0, "Function",
         "KIVCreateStdImageEx"},
        {"a frame without its position",
         [&] {
             rig.kiv.KIVSetStreamKey(rig.session, kFrameKey.size(), kFrameKey.data());
             rig.kiv.KIVSubmitFrame(rig.session, kImageId + 1, nullptr, frame.size(), frame.data());
         },
         186, 0, "Function", "KIVSubmitFrame"},
        {"a null pointer on exit", [&] { rig.kiv.KIVGetVersion(nullptr); }, 186, 0, "Error", "Pointer Passed Is NULL"},
        {"in place of the Exit event", [&] { rig.kiv.KIVGetVersion(nullptr); }, 186, 0, "State", "Exit"},
        {"the version", [&] { rig.kiv.KIVGetVersion(&version); }, 42, 0, "Major", 2u},
        {"the version's minor byte", [&] { rig.kiv.KIVGetVersion(&version); }, 129, 0, "Minor", 0u},
        {"the version's own state", [&] { rig.kiv.KIVGetVersion(&version); }, 129, 0, "State", "Version Info"},
        {"a version refused", [&] { rig.kiv.KIVGetVersion(nullptr); }, 128, 0, "KivResult", "KIV_E_INVALID_PARAMS"},
        {"no applet name", [&] { rig.kiv.KIVInit(0, nullptr, &id); }, 1, 0, "AppletId", ""},
        {"no place for the applet's id", [&] { rig.kiv.KIVInit(0, kAppletName, nullptr); }, 2, 0, "AppletInstanceId",
         0u},
        {"the session to close", [&] { rig.kiv.KIVCloseSession(kStale); }, 5, 0, "SessionHandle", kStale},
        {"the session of a moved window", [&] { rig.kiv.KIVWindowMove(kStale); }, 11, 0, "SessionHandle", kStale},
        {"the session to watch", [&] { rig.kiv.KIVRegisterEvents(kStale, nullptr, nullptr, nullptr); }, 37, 0,
         "SessionHandle", kStale},
        {"a pass-through's command", [&] { rig.kiv.KIVSendRecv(kStale, 7, 9, 4, bytes, &size, bytes, 0x4321); }, 35, 0,
         "CommandId", 0x4321u},
        {"the image whose answer is asked for",
         [&] { rig.kiv.KIVSubmitInputAndGetResponse(kStale, kImageId, &size, bytes); }, 21, 0, "KivImageId", kImageId},
        {"an answer with nowhere to go",
         [&] { rig.kiv.KIVSubmitInputAndGetResponse(kStale, kImageId, &size, nullptr); }, 186, 0, "State", "Exit"},
        {"the count of element ids", [&] { rig.kiv.KIVGetImageElementIDs(kStale, kImageId, nullptr, &four, 0); }, 40, 0,
         "pnElementIDs", 4u},
        {"element ids without a count", [&] { rig.kiv.KIVGetImageElementIDs(kStale, kImageId, nullptr, nullptr, 0); },
         186, 0, "Function", "KIVGetImageElementIDs"},
        {"where the key lies", [&] { rig.kiv.KIVSetStreamKey(kStale, 16, kFrameKey.data()); }, 25, 0, "pKey",
         reinterpret_cast<uintptr_t>(kFrameKey.data())},
        {"the refresh kind of a release", [&] { rig.kiv.KIVReleaseImageEx(kStale, kImageId, KIV_REFRESH_GDI); }, 33, 0,
         "RefreshBkType", KIV_REFRESH_GDI},
        {"where a frame goes", [&] { rig.kiv.KIVSubmitFrame(kStale, kImageId, &place, frame.size(), frame.data()); },
         27, 0, "FramePositionY", 6u},
        {"the reserved arguments, in order",
         [&] { rig.kiv.KIVCreateStdImage(rig.session, &kUnscaled, &pad, sizeof pad + 1, 7, 9); }, 9, 0,
         "ReservedParams1", 7u},
        {"the refresh that a release asks for", [&] { release(KIV_REFRESH_GDI); }, 94, 0, "refreshBkType",
         KIV_REFRESH_GDI},
        {"the refresh of a plain release", [&] { release(std::nullopt); }, 94, 0, "refreshBkType",
         KIV_REFRESH_DIRECT3D},
        {"a refresh kind that means nothing", [&] { release(7); }, 94, 0, "refreshBkType", 7u},
        {"one of two applets let go", letGoOfASecondApplet, 121, 0, "State", "KIV Deinit Success"},
        {"what one of two applets let go gave", letGoOfASecondApplet, 121, 0, "KivResult", "KIV_S_SUCCESS"},
        {"a session that was never established", [&] { reopen(); }, 93, 0, "bRefreshBackground", 0u},
        // The maker's adapter, driving the primary monitor; the host interface comes after.
        {"what loading found",
         [&] {
             rig.Close();
             rig.Open();
         },
         50, 0, "pKivCaps_flags", 0x7u},
        {"a session that was established",
         [&] {
             rig.kiv.KIVCloseSession(rig.session);
             ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
         },
         93, 0, "bRefreshBackground", 1u},
        // A failure after a close gives the machine's session back, so that the next try gets it.
        {"a session that the applet refused after a close",
         [&] {
             rig.kiv.KIVCloseSession(rig.session);
             rig.applet->FailNext(sim::applet::Entry::GetSessionInfo, 0x77);
             ASSERT_NE(rig.Establish(), KIV_S_SUCCESS);
             rig.Establish();
         },
         8, 1, "KivResult", "KIV_S_SUCCESS"},
        // A window larger than the desktop is torn down at once, and again by the export.
        {"a window that cannot be shown",
         [&] {
             rig.kiv.KIVCloseSession(rig.session);
             driver::Settings settings;
             settings.display_mode = SIZE{100, 100};
             driver::Configure(settings);
             rig.trace.Clear();
             ASSERT_EQ(rig.Establish(), KIV_E_CANNOT_DISPLAY_IMAGE);
             driver::Configure({});
             ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
         },
         55, 1, "bValid", 0u},
    };
    for (const auto& [call, run, event, nth, field, value] : cases) {
        rig.trace.Clear();
        run();
        const std::vector<CapturedEvent> events = rig.trace.Events(event);
        ASSERT_GT(events.size(), nth) << call;
        if (const auto* number = std::get_if<uint64_t>(&value))
            EXPECT_EQ(events[nth][field].number, *number) << call;
        else
            EXPECT_EQ(events[nth][field].text, std::get<std::string>(value)) << call;
    }
    rig.trace.Clear();
    rig.kiv.KIVDeInit(rig.appletId);
    EXPECT_EQ(rig.trace.Events(130).at(0)["Session"].number, rig.session) << "the session that ends with its applet";
}

} // namespace
} // namespace kiv::test
