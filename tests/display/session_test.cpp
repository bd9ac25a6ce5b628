// The protected session: its set-up and end, the authenticated channel, and what it reports.
#include "fixture.h"

#include "display/lumo_common.h"
#include "support/event_capture.h"
#include "support/imports.h"
#include "trace/provider.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

namespace kiv::test {
namespace {

using Names = std::vector<std::string>;

// Offsets in the channel's answers.
constexpr size_t kReturnCode = 40;
// Directly follows the four-byte return code (40 + 4 = 44). In the answer to "DeviceHandle" the
// handle starts here, which is why the cases below corrupt or zero this word.
constexpr size_t kAnswerWord = 44;

// Makes an alteration that overwrites four bytes of an answer and leaves the rest as it was. The
// word is unsigned, so an HRESULT such as E_ABORT goes in as 0x80004004.
std::function<void(std::span<uint8_t>)> PutWord(size_t offset, uint32_t word)
{
    // Offset and word are captured by value because the callable runs after PutWord has returned.
    // The answer must hold at least offset + 4 bytes, as subspan does not promise a check.
    return
        [=](std::span<uint8_t> answer) { std::memcpy(answer.subspan(offset, sizeof word).data(), &word, sizeof word); };
}

/// What OpenProcess was asked while it is redirected: access in hex, inheritance and process id.
struct ProcessOpenings {
    // Static because a plain WINAPI function pointer carries no object. The list outlives a single
    // test run, so a test clears it before it counts on the contents.
    static inline std::vector<std::string> seen;
    // Open calls through this pointer, so it has to be set before the code under test opens a
    // process.
    static inline decltype(OpenProcess)* original;

    // Records the request first and then passes it on unchanged, so the caller still gets a real
    // handle or the real error.
    static HANDLE WINAPI Open(DWORD access, BOOL inherit, DWORD id)
    {
        // The longest text is 8 hex digits, an 11-character int and 10 digits with two spaces, 31
        // characters in all, so 64 bytes never truncate it.
        char text[64];
        std::snprintf(text, sizeof text, "%lx %d %lu", access, inherit, id);
        seen.emplace_back(text);
        return original(access, inherit, id);
    }
};

ON_BOTH_PATHS(Session);

// Runs two sessions on one display object. The second round shows that a close leaves the display
// usable, and the two rounds between them cover closing with and without a repaint.
TEST_P(Session, HoldsTheKeyUntilItIsClosedAndCanBeFollowedByAnother)
{
    Load();
    // Taken after loading, so that objects which belong to the loaded display are not mistaken for
    // leftovers of a session.
    const Names loaded = driver::LiveObjects();
    for (int round = 0; round < 2; ++round) {
        // Blanked first, so that a backdrop found afterwards must have been painted while the
        // session was being established, not left over from the round before.
        window.Fill(TestWindow::kBlank);
        // Reset so that the second round cannot pass on the handle of the first.
        handle = 0;
        ASSERT_EQ(Establish(), KIV_S_SUCCESS);
        EXPECT_NE(handle, 0U);
        EXPECT_EQ(window.Capture(), Backdrop());
        EXPECT_EQ(display->GetBlockAlignmentSize(), On11() ? 16U : 64U);
        EXPECT_EQ(display->SetNewKey(kKey), S_OK);
        EXPECT_EQ(driver::StreamKey(), kKey);

        // Round 0 closes with a repaint and must show the backdrop; round 1 closes without one and
        // must leave the blank window untouched.
        const bool repaint = round == 0;
        window.Fill(TestWindow::kBlank);
        EXPECT_EQ(display->CloseSession(repaint), S_OK);
        EXPECT_EQ(window.Capture(),
                  repaint ? Backdrop() : Picture::Filled(kWindowWidth, kWindowHeight, TestWindow::kBlank));
        // Closing must bring the driver back to exactly the objects that existed before the
        // session, and the stream key must be gone with them.
        EXPECT_EQ(driver::LiveObjects(), loaded);
        EXPECT_EQ(driver::StreamKey(), std::nullopt);
    }
}

// Separates a lost session from a failed query: the status call still succeeds after the loss and
// reports it through its out parameter, so a caller has to look at both.
TEST_P(Session, IsAliveUntilTheDriverLosesIt)
{
    Start();
    bool alive = false;
    // Polling repeatedly matters because a later query carries a new sequence number, and its
    // answer must be accepted just like the first.
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(display->GetLumoSessionStatus(&alive), S_OK);
        EXPECT_TRUE(alive);
    }

    driver::LoseSession();
    EXPECT_EQ(display->GetLumoSessionStatus(&alive), S_OK);
    EXPECT_FALSE(alive);
    EXPECT_EQ(display->SetNewKey(kKey), E_FAIL);
    EXPECT_NE(display->GetLastLumoStatus(), 0U);
}

// Goes through the checks on a status answer one layer at a time: first the tag over the bytes,
// then the fields under a valid tag, then the return code, and last the replay of a genuine
// answer.
TEST_P(Session, RefusesAStatusThatWasChangedOrReplayedOrThatReportsAFailure)
{
    Start();
    // Starts with alive set to true, so the check proves that a refused query writes false instead
    // of leaving the variable alone. It clears the trouble at the end, so each case has to arm its
    // own before calling.
    const auto expectRefusal = [&](HRESULT expected) {
        bool alive = true;
        EXPECT_EQ(display->GetLumoSessionStatus(&alive), expected);
        EXPECT_FALSE(alive);
        driver::ClearTrouble();
    };

    // Changes each byte from 0 to 47 in turn, up to the end of the answer word (44 + 4). Offsets
    // 40 to 43 give E_FAIL too, so a return code is not believed before the tag has been verified.
    for (size_t offset = 0; offset < 48; ++offset) {
        SCOPED_TRACE(offset);
        driver::CorruptAnswer("Status", offset);
        // Created anew for each offset, so the lines compared below come from this one query.
        const EventCapture capture(nullptr);
        expectRefusal(E_FAIL);
        // Only the Direct3D 11 class says why.
        const Names said = {"KivLumoDX11::GetLumoSessionStatus:",
                            "LUMO session Status OMAC verification failed with hr(0x80004005)!\n"};
        EXPECT_EQ(capture.Lines(), On11() ? said : Names());
    }
    // The tag is made valid again here, so the refusal has to come from comparing the fields: the
    // type at 16, the channel at 32 and the sequence number at 36.
    for (const size_t typeChannelOrSequence : {16, 32, 36}) {
        SCOPED_TRACE(typeChannelOrSequence);
        driver::CorruptAnswer("Status", typeChannelOrSequence, driver::Tag::Valid);
        expectRefusal(E_FAIL);
    }
    // Nothing but the return code is wrong now, so the driver's own error must come through in
    // place of the general E_FAIL.
    driver::AlterAnswer("Status", PutWord(kReturnCode, E_ACCESSDENIED), driver::Tag::Valid);
    expectRefusal(E_ACCESSDENIED);

    // A recording of a good answer must not keep a lost session alive.
    std::vector<uint8_t> recording;
    // The first answer is recorded and copied onto itself, so it passes unchanged. Later answers
    // are overwritten with that recording, valid tag included.
    driver::AlterAnswer("Status", [&](std::span<uint8_t> answer) {
        if (recording.empty())
            recording.assign(answer.begin(), answer.end());
        std::copy(recording.begin(), recording.end(), answer.begin());
    });
    // This poll has to succeed before the session is lost, since it is what fills the recording.
    bool alive = false;
    EXPECT_EQ(display->GetLumoSessionStatus(&alive), S_OK);
    EXPECT_TRUE(alive);
    driver::LoseSession();
    // The replay still says the session is alive but carries the earlier sequence number. E_FAIL
    // shows that the replay was refused; an honest answer about a lost session would give S_OK
    // with alive set to false.
    expectRefusal(E_FAIL);
}

// Each row spoils one step of the set-up and checks four things: the stored error, that the
// following step was not called, the debugger output, and whether the objects made so far are
// still there.
TEST_P(Session, IsNotEstablishedWithADriverThatAnswersWrongly)
{
    using driver::AlterAnswer;
    using driver::CorruptAnswer;
    constexpr auto kSigned = driver::Tag::Valid;
    const std::string name = On11() ? "KivLumoDX11" : "KivLumoDX9";
    const std::string init = name + "::InitAuthSession:";
    const std::string bind = name + "::ConfigureCryptoSession:";
    const std::string bindFailed = bind + "Configure crypto session failed with error hr(0x";
    const struct {
        const char* name;
        // Run after Load, so loading is over before the trouble starts and the failure falls into
        // Establish.
        std::function<void()> trouble;
        // Read back through GetLastHResult. Establish itself returns KIV_E_INTERNAL_SERVICE_ERROR
        // for every row, so this is what tells the causes apart.
        HRESULT hr;
        /// The step that must not be reached.
        const char* next;
        /// What the debugger is told, prefix and message.
        std::string line;
        // Rows marked for one path are skipped on the other, because the two classes fail in
        // different calls or with different text. A row with neither mark runs on both.
        bool only11 = false;
        bool only9 = false;
        /// A device that is not as asked for is given back at once; what else was made waits for the close.
        bool released = false;
    } cases[] = {
        {"no hardware protection", [] { driver::Configure({.hardware_protection = false}); }, E_FAIL,
         "CreateAuthenticatedChannel", init + "The Gfx Device DOES NOT SUPPORT Hardware Protection!\n"},
        {"no channel", [] { driver::FailCall("CreateAuthenticatedChannel", S_OK); }, E_POINTER, "GetCertificateSize",
         init + "No Authenticated Channel found hr(0x80004003)!\n"},
        {"channel without a handle",
         [this] { AlterAnswer(On11() ? "GetChannelHandle" : "CreateAuthenticatedChannel", PutWord(0, 0)); },
         E_INVALIDARG, "DeviceHandle",
         init + (On11() ? "Warning: DX11 Auth Channel, GetChannelHandle: nullptr!\n"
                        : "Warning: DX9 Auth Channel Handle: nullptr!\n")},
        {"channel whose handle is 0", [] { driver::Configure({.channel_handles = false}); }, E_POINTER, "DeviceHandle",
         "KIV:" + bind + "AuthChannel or AuthChannel handle is nullptr!\n"},
        {"absurd certificate size", [] { AlterAnswer("GetCertificateSize", PutWord(0, UINT32_MAX)); }, E_OUTOFMEMORY,
         "GetCertificate", init + "Out of Memory for Cert hr(0x8007000e)!\n"},
        {"no certificate",
         [] { AlterAnswer("GetCertificate", [](std::span<uint8_t> blob) { std::ranges::fill(blob, 0); }); },
         E_INVALIDARG, "Initialize", init + "Initialize Public key Failed hr(0x80070057)!\n"},
        {"initialisation changed", [] { CorruptAnswer("Initialize", 0); }, E_FAIL, "DeviceHandle",
         init + "ConfigureAuthenticatedChannel:: hr(80004005)"},
        {"initialisation refused", [] { AlterAnswer("Initialize", PutWord(kReturnCode, E_ABORT), kSigned); }, E_ABORT,
         "DeviceHandle", init + "ConfigureAuthenticatedChannel:: hr(80004004)"},
        {"device handle changed", [] { CorruptAnswer("DeviceHandle", kAnswerWord); }, E_FAIL, "CryptoSession",
         "KIV:" + bind + "Auth Channel OMAC Verify failed with hr(0x80004005)!\n"},
        {"device handle refused", [] { AlterAnswer("DeviceHandle", PutWord(kReturnCode, E_ABORT), kSigned); }, E_ABORT,
         "CryptoSession", bind + (On11() ? "QueryAuthenticatedChannel:: hr(80004004)" : "Query:: hr(80004004)")},
        {"device handle null", [] { AlterAnswer("DeviceHandle", PutWord(kAnswerWord, 0), kSigned); }, E_POINTER,
         "CryptoSession",
         bind +
             (On11() ? "D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT"
                     : "D3DAUTHENTICATEDCHANNEL_QUERYDEVICEHANDLE_OUTPUT") +
             "->DeviceHandle is nullptr!\n"},
        {"binding answers another type", [] { CorruptAnswer("CryptoSession", 16, kSigned); }, E_FAIL, "HeavyMode",
         bindFailed + "80004005)!\n"},
        {"binding answers another channel", [] { CorruptAnswer("CryptoSession", 32, kSigned); }, E_FAIL, "HeavyMode",
         bindFailed + "80004005)!\n"},
        {"binding answers another command", [] { CorruptAnswer("CryptoSession", 36, kSigned); }, E_FAIL, "HeavyMode",
         bindFailed + "80004005)!\n"},
        {"binding refused", [] { AlterAnswer("CryptoSession", PutWord(kReturnCode, E_ABORT), kSigned); }, E_ABORT,
         "HeavyMode", bindFailed + "80004004)!\n"},
        {"heavy mode refused", [] { CorruptAnswer("HeavyMode", 8); }, E_FAIL, "GetHandle",
         "KIV:" + name + "::DoCryptoSession:Forcing heavy mode FAILED: Failed to get LUMO caps\n"},
        {"handle refused", [] { CorruptAnswer("GetHandle", 8); }, E_FAIL, "SetStreamKey",
         "KIV:" + name + "::DoCryptoSession:GetLumoHandle failed result: LUMO get handle failed\n"},
        {"crypto session without a handle", [] { AlterAnswer("GetCryptoSessionHandle", PutWord(0, 0)); }, E_POINTER,
         "DeviceHandle", name + "::InitializeCryptoSession:Error: DX11 GetCryptoSessionHandle: nullptr!\n", true},
        {"crypto session without a handle", [] { AlterAnswer("CreateCryptoSession", PutWord(0, 0)); }, E_POINTER,
         "DeviceHandle", "KIV:" + bind + "CryptoSession or CryptoSession handle is nullptr!\n", false, true},
        {"unprotected swap chain",
         [] { AlterAnswer("IDXGISwapChain::GetDesc", PutWord(offsetof(DXGI_SWAP_CHAIN_DESC, Flags), 0)); }, E_FAIL,
         "CreateAuthenticatedChannel", "", true, false, true},
    };
    for (const auto& c : cases) {
        if ((c.only11 && !On11()) || (c.only9 && On11()))
            continue;
        SCOPED_TRACE(c.name);
        Load();
        const Names loaded = driver::LiveObjects();
        // Drops the calls made while loading, so that a count of 0 for the next step speaks of
        // this attempt alone.
        driver::ClearCalls();
        c.trouble();
        const EventCapture capture(nullptr);
        EXPECT_EQ(Establish(), KIV_E_INTERNAL_SERVICE_ERROR);
        EXPECT_EQ(display->GetLastHResult(), c.hr);
        EXPECT_EQ(driver::CallCount(c.next), 0U);
        const Names lines = capture.Lines();
        // Prefix and message can reach the debugger as two separate lines, so the lines are joined
        // before searching for text that spans both.
        const std::string output = std::accumulate(lines.begin(), lines.end(), std::string());
        EXPECT_NE(output.find(c.line), std::string::npos) << c.line << " is not in\n" << output;
        // Checked in both directions: a row marked as released must be back at the loaded state,
        // and a row without the mark must still hold something more.
        EXPECT_EQ(driver::LiveObjects() == loaded, c.released);
        driver::ClearTrouble();
    }
}

// Calls the protection step directly: before a session, where it must fail with E_POINTER, then on
// an open channel, and finally with a driver call that fails.
TEST_P(Session, CanHaveItsChannelTurnProtectionOnOnceItIsOpen)
{
    Load();
    auto& common = static_cast<KivLumoCommon&>(*display);
    EXPECT_EQ(common.ConfigureAuthChannel(), E_POINTER);
    {
        const EventCapture capture(nullptr);
        // Preset to true, so that the query without a session is seen to write false.
        bool alive = true;
        EXPECT_EQ(display->GetLumoSessionStatus(&alive), E_POINTER);
        EXPECT_FALSE(alive);
        // Only the Direct3D 11 class says why.
        const Names said = {"KIV:KivLumoDX11::GetLumoSessionStatus:",
                            "Lumo Session query called before Auth session created!\n"};
        EXPECT_EQ(capture.Lines(), On11() ? said : Names());
    }

    ASSERT_EQ(Establish(), KIV_S_SUCCESS);
    const Redirection opening(nullptr, "OpenProcess", ProcessOpenings::Open);
    // Has to come before the next ConfigureAuthChannel call, because the redirected function
    // forwards through this pointer.
    ProcessOpenings::original = opening.Original<decltype(OpenProcess)>();
    ProcessOpenings::seen.clear();
    EXPECT_EQ(common.ConfigureAuthChannel(), S_OK);
    EXPECT_EQ(driver::CallCount("Protection"), 1U);
    // On Direct3D 11 two sharing messages accompany the single protection message; the Direct3D 9
    // path sends none.
    EXPECT_EQ(driver::CallCount("SharedResource"), On11() ? 2U : 0U);
    // The handle by which the process shares is one that its children inherit.
    const std::vector<std::string> opened = {"1000 1 " + std::to_string(GetCurrentProcessId())};
    // Access 0x1000 is PROCESS_QUERY_LIMITED_INFORMATION, and the 1 after it asks for an
    // inheritable handle. On Direct3D 9 no process may be opened at all.
    EXPECT_EQ(ProcessOpenings::seen, On11() ? opened : std::vector<std::string>());

    // On Direct3D 11 the failure is placed in the sharing message, not in the protection message,
    // to show that an error there is returned as well.
    driver::FailCall(On11() ? "SharedResource" : "Protection", E_ABORT);
    EXPECT_EQ(common.ConfigureAuthChannel(), E_ABORT);
}

// Checks the order of the channel's set-up and its numbering. Commands and queries count
// separately, each from its own random start.
TEST_P(Session, FetchesTheChannelHandleOnceTheKeyIsExchangedAndNumbersEachMessage)
{
    Load();
    driver::ClearCalls();
    // The answers repeat the sequence number of what they answer.
    std::map<std::string, std::vector<uint32_t>> numbers;
    for (const char* message : {"Initialize", "DeviceHandle", "CryptoSession", "Status"}) {
        // Observes without altering: it copies the sequence number from bytes 36 to 39 and leaves
        // the answer as it is. It refers to the local map, so it is removed by ClearTrouble while
        // the map still exists.
        driver::AlterAnswer(message, [&numbers, message](std::span<uint8_t> answer) {
            uint32_t number = 0;
            std::memcpy(&number, &answer[36], sizeof number);
            numbers[message].push_back(number);
        });
    }
    // Seeding twice with the same value lets the test draw the four numbers in advance that the
    // set-up will draw itself. A further rand call between the second seeding and the set-up's own
    // draws would shift them all.
    constexpr unsigned kSeed = 0x5EED;
    std::srand(kSeed);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 4; ++i)
        draws.push_back(static_cast<uint32_t>(std::rand()));
    std::srand(kSeed);
    ASSERT_EQ(Establish(), KIV_S_SUCCESS);
    bool alive = false;
    EXPECT_EQ(display->GetLumoSessionStatus(&alive), S_OK);
    driver::ClearTrouble();

    // Two draws form one number, the first as the low half and the second as the high half. Draws
    // of 0x1234 and 0x0ABC give 0x0ABC1234.
    const uint32_t firstCommand = draws[0] | draws[1] << 16;
    const uint32_t firstQuery = draws[2] | draws[3] << 16;
    // Each list must hold exactly one number, so a message sent twice fails here too. The commands
    // take n and n + 1, and the queries do the same from their own start.
    EXPECT_EQ(numbers["Initialize"], std::vector{firstCommand});
    EXPECT_EQ(numbers["CryptoSession"], std::vector{firstCommand + 1});
    EXPECT_EQ(numbers["DeviceHandle"], std::vector{firstQuery});
    EXPECT_EQ(numbers["Status"], std::vector{firstQuery + 1});

    const Names calls = driver::Calls();
    // Gives the position of the first call whose name contains the text, or calls.size() if there
    // is none. A missing call therefore counts as later than every recorded one.
    const auto first = [&](std::string_view call) {
        const auto found =
            std::ranges::find_if(calls, [&](const std::string& name) { return name.find(call) != name.npos; });
        return static_cast<size_t>(found - calls.begin());
    };
    const auto exchange = first("KeyExchange");
    // Without this check a missing key exchange would sit at the end of the list and make "before
    // the exchange" true for any recorded call.
    ASSERT_LT(exchange, calls.size());
    if (On11()) {
        EXPECT_GT(first("GetChannelHandle"), exchange);
        // This also catches a handle that was never fetched: its position would be calls.size(),
        // which cannot be less than another position. The parentheses keep the search off other
        // names that merely contain "Initialize".
        EXPECT_LT(first("GetChannelHandle"), first("(Initialize)"));
    } else {
        // Direct3D 9 hands the handle out with the channel.
        EXPECT_LT(first("CreateAuthenticatedChannel"), exchange);
    }
}

TEST_P(Session, ReportsFailuresUnderTheNameOfItsClass)
{
    Load();
    const std::string name = On11() ? "KivLumoDX11" : "KivLumoDX9";
    const EventCapture capture(nullptr);
    // The second Establish has to get as far as the heavy mode step, so this failure must be used
    // up by the first one.
    driver::FailCall("GetCertificate", DXGI_ERROR_DEVICE_REMOVED, 1);
    // The result is ignored on purpose, as the test is about the text that the failure leaves
    // behind.
    Establish();
    display->CloseSession(false);
    driver::CorruptAnswer("HeavyMode", 8);
    Establish();
    EXPECT_EQ(display->GetLastLumoStatus(), 0x7010U);

    const Names lines = capture.Lines();
    const std::string output = std::accumulate(lines.begin(), lines.end(), std::string());
    MONITORINFOEXA primary = {};
    // GetMonitorInfoA tells by this size that it was given the extended structure, and fills in
    // szDevice only then.
    primary.cbSize = sizeof primary;
    // The primary monitor has its upper left corner at (0, 0), so this point finds the monitor
    // whose name the class should report.
    GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    for (const std::string& expected : {
             name + "::GetKivHardwareId:GFX adapter: velor integrated graphics\n",
             name + "::GetKivHardwareId:Velor GFX adapter monitor is primary?: Yes\n",
             name + "::GetKivHardwareId:Monitor device: " + primary.szDevice + "\n",
             name + "::CanKIVImageBeDisplayedInWindow:Caps: 0xEC7\n",
             "KivLumo::OutputDXErrorMsg:" + name +
                 "::InitAuthSession:GetCertificate:: hr(887a0005): DXGI_ERROR_DEVICE_REMOVED: ",
             "KIV:" + name + "::DoCryptoSession:Forcing heavy mode FAILED: Failed to get LUMO caps\n",
         })
        EXPECT_NE(output.find(expected), std::string::npos) << expected << " is not in\n" << output;
}

// Rebuilds the order of the set-up from "Exit" events, so a nested step comes before the one that
// called it: DoCryptoSession, for example, precedes EstablishSession.
TEST_P(Session, TracesItsSetUpStepByStep)
{
    const EventCapture capture(nullptr);
    // The request for hardware-key data traces nothing of its own: it is placed among the events by when it came.
    constexpr const char* kHardwareKey = "GetDataForNewHardwareKey";
    std::vector<size_t> keyRequests;
    // Stores how many events there were when the request came, which is the index of the event
    // that follows. A request after 12 events is thus placed just before events[12].
    driver::SetHook(kHardwareKey, [&] { keyRequests.push_back(capture.Events().size()); });
    trace::RegisterProvider();
    Start();
    trace::UnregisterProvider();

    // What returned between the verdict on the window and the painting of the background.
    const std::string prefix = On11() ? "KivLumoDX11::" : "KivLumoDX9::";
    const std::vector<CapturedEvent> events = capture.Events();
    Names steps;
    int handleEvents = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const CapturedEvent& event = events[i];
        // Looks the index up before the event itself is handled, so the request lands ahead of it.
        // Several requests at the same index would add one step.
        if (std::find(keyRequests.begin(), keyRequests.end(), i) != keyRequests.end())
            steps.push_back(kHardwareKey);
        // The session binds to no decoder, and the handle is told as soon as it is known.
        if (event.function == prefix + "ConfigureCryptoSession" && event.state == "Enter") {
            EXPECT_EQ(event["hDxvaDriver"].number, 0U);
        }
        if (event.state == "GetLumoHandle succeeded") {
            EXPECT_EQ(event["Handle"].number, handle);
            ++handleEvents;
        }
        // Events of other classes and states are passed over. The two checks above come first
        // because they concern events that are not exits.
        if (event.state != "Exit" || !event.function.starts_with(prefix))
            continue;
        steps.push_back(event.function.substr(prefix.size()));
        // Forgets everything up to and including the verdict on the window, so the list starts
        // with the step after it.
        if (steps.back() == "CanKivImageBeDisplayedInWindow")
            steps.clear();
        if (event.function.ends_with("DoCryptoSession")) {
            EXPECT_EQ(event["hLUMOSlot"].number, handle);
        }
    }
    // Painting steps are left out, so the comparison does not depend on how often or when the
    // background was drawn.
    std::erase_if(steps, [](const std::string& step) { return step == "DisplayVideo" || step == "FillColor"; });
    Names expected = {"GetContentProtectionCaps", "CreateD3DDevice",
                      "InitAuthSession",          "InitializeCryptoSession",
                      "ConfigureCryptoSession",   "InitializeLUMODevice",
                      "DoCryptoSession",          "RefreshBackground",
                      "EstablishSession",         "SetNewKey"};
    // Index 4 is ConfigureCryptoSession, so the request is expected between
    // InitializeCryptoSession and that step.
    if (On11())
        expected.insert(expected.begin() + 4, kHardwareKey);
    EXPECT_EQ(steps, expected);
    // Needed because the check inside the loop would pass unnoticed if the event never came.
    EXPECT_EQ(handleEvents, 1);
}

// Goes through a whole session, from set-up to a call after the close, and then compares chosen
// fields of the recorded events with the arguments that were passed.
TEST_P(Session, TracesTheArgumentsOfItsStepsAndOfWhatItShows)
{
    Load();
    const EncryptedPicture image(Picture::Pattern(20, 10));
    const KivImageObject object({.destination = image.rect}, nullptr);
    const EventCapture capture(nullptr);
    trace::RegisterProvider();
    ASSERT_EQ(Establish(), KIV_S_SUCCESS);
    ASSERT_EQ(display->SetNewKey(kKey), S_OK);
    ASSERT_EQ(Show(image.request), S_OK);
    display->RefreshBackground(&kClient, kBackground, true, KivLumo::kRefreshGdi);
    display->CloseSession(false);
    // Nothing is left to show.
    EXPECT_TRUE(display->EraseClickEffect(&object));
    trace::UnregisterProvider();

    const std::string prefix = On11() ? "KivLumoDX11::" : "KivLumoDX9::";
    const std::vector<CapturedEvent> events = capture.Events();
    // Searches from the end, because a step such as RefreshBackground also runs during the set-up
    // and the explicit call is the one wanted. Without a match it returns an empty event,
    // recognisable by its empty function name.
    const auto last = [&](const std::string& operation, std::string_view state) {
        const auto found = std::find_if(events.rbegin(), events.rend(), [&](const CapturedEvent& event) {
            return event.function == prefix + operation && event.state == state;
        });
        return found == events.rend() ? CapturedEvent{} : *found;
    };
    const struct {
        const char* operation;
        const char* state;
        const char* field;
        // Wide enough for the traced numbers. An HRESULT is negative as a signed value, so the
        // table casts it to uint32_t first and E_UNEXPECTED is compared as 0x8000FFFF, without
        // sign extension.
        uint64_t value;
        bool only11 = false;
    } fields[] = {
        {"EstablishSession", "Enter", "KivProps_AppletInstanceId", 7},
        {"EstablishSession", "Enter", "KivProps_WindowBackgroundColor", kBackground},
        {"CreateD3DDevice", "Enter", "bUseD3dOverlay", 1},
        {"RefreshBackground", "Enter", "bGDI", 1},
        {"RefreshBackground", "Enter", "refreshBkType", 3},
        {"DoVideoProcessorBlt", "Enter", "KivImgButton_color", image.button.color, true},
        {"CloseSession", "Enter", "bRefreshBackground", 0},
        {"EraseClickEffect", "Exit", "hr", static_cast<uint32_t>(E_UNEXPECTED)},
    };
    for (const auto& f : fields) {
        if (f.only11 && !On11())
            continue;
        SCOPED_TRACE(std::string(f.operation) + " " + f.state + " " + f.field);
        const CapturedEvent event = last(f.operation, f.state);
        // Stops the test here, so that a missing event is reported as such and not as a wrong
        // field value.
        ASSERT_FALSE(event.function.empty());
        EXPECT_EQ(event[f.field].number, f.value);
    }
    if (On11()) {
        EXPECT_FALSE(last("EstablishSession", "KIV_MSG_LUMO_KEY_EXCHG_COMPLETE_READY_TO_DECRYPT").function.empty());
    }
}

} // namespace
} // namespace kiv::test
