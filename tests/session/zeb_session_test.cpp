// The life of an applet session, and of a firmware session's reference to it.
#include "session/fake_host.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(AppletSession, IsSharedOrNotAsTheFlagsAndTheHostAllow)
{
    const struct {
        const char* name;
        uint32_t flags;
        std::deque<ZebResult> hostSays;
        std::vector<uint32_t> sharingAsked;
        ZebResult result;
        ZebResult outFlag = 0;
    } cases[] = {
        {"shared", 0, {}, {1}, 0},
        {"non-shared", 4, {}, {0}, 0},
        {"refused", 0, {0x100D}, {1}, 0x100D},
        {"refused, with the fallback", 8, {0x100D}, {1, 0}, 0, -8},
        {"the fallback fails too", 8, {0x100D, 0x100C}, {1, 0}, 0x100C},
        {"another failure has no fallback", 8, {0x402}, {1}, 0x402},
        {"nor has a non-shared session", 12, {0x100D}, {0}, 0x100D},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        FakeHost host;
        host.createResults = expected.hostSays;
        ZebSession applet;
        uint32_t id = 0;
        ZebResult outFlag = 0;
        EXPECT_EQ(applet.CreateSession("applet", &id, expected.flags, &outFlag), expected.result);
        EXPECT_EQ(applet.GetLastStatus(), expected.result);
        EXPECT_EQ(host.sharingAsked, expected.sharingAsked);
        EXPECT_EQ(outFlag, expected.outFlag);
        EXPECT_EQ(id, expected.result == 0 ? FakeHost::kSession : 0);
        EXPECT_EQ(applet.IsAlive(), expected.result == 0);
    }
}

TEST(AppletSession, CountsItsUsersAndIsClosedByItsOwnerAlone)
{
    FakeHost host;
    ZebSession applet;
    uint32_t id = 0;
    EXPECT_EQ(applet.AddRef(), -7);
    EXPECT_EQ(applet.CreateSession(nullptr, &id, 0, nullptr), -9);
    EXPECT_EQ(applet.CreateSession("applet", nullptr, 0, nullptr), -9);
    ASSERT_EQ(applet.CreateSession("applet", &id, 0, nullptr), 0);
    EXPECT_EQ(applet.CreateSession("applet", &id, 0, nullptr), -6);
    host.infoAsked.clear();
    EXPECT_TRUE(applet.IsAlive(0x77));
    EXPECT_TRUE(applet.IsAlive());
    EXPECT_EQ(host.infoAsked, (std::vector<uint32_t>{0x77, FakeHost::kSession}));

    EXPECT_EQ(applet.AddRef(), 0);
    EXPECT_EQ(applet.Release(), 0);
    EXPECT_EQ(applet.Release(), -10);
    host.infoResult = 0x400;
    EXPECT_EQ(applet.AddRef(), 0x400);
    host.infoResult = 0;
    EXPECT_EQ(applet.AddRef(), 0);
    host.state = ZebSessionInfo::kAppletNotPresent;
    EXPECT_EQ(applet.Release(), -12);

    host.closeResult = 0x999;
    EXPECT_EQ(applet.CloseSession(), 0x999);
    host.closeResult = 0;
    EXPECT_EQ(applet.CloseSession(), -11);
    EXPECT_EQ(applet.CloseSession(), -7);
    EXPECT_EQ(host.closes, 2);
}

TEST(AppletSession, ThatWasAdoptedIsNeitherCreatedNorClosedOnTheHost)
{
    FakeHost host;
    ZebSession applet;
    uint32_t id = 42;
    EXPECT_EQ(applet.CreateSession(nullptr, &id, kDirect, nullptr), 0);
    EXPECT_EQ(applet.commsFlags(), kDirect);
    EXPECT_EQ(applet.CloseSession(), 0);
    EXPECT_EQ(id, 42U);
    EXPECT_TRUE(host.sharingAsked.empty());
    EXPECT_EQ(host.closes, 0);
}

TEST(AppletSession, CallsNothingOnceTheHostInterfaceIsGone)
{
    Conversation talk(kFramed);
    DeinitializeHostInterface();
    uint32_t id = 0;
    EXPECT_EQ(ZebSession().CreateSession("applet", &id, 0, nullptr), -1);
    EXPECT_EQ(ZebSession().AddRef(), -1);
    EXPECT_EQ(talk.session.KivCancel(0), KIV_E_INTERNAL_SERVICE_ERROR);
    EXPECT_EQ(talk.applet.GetLastStatus(), -1);
    EXPECT_EQ(talk.applet.CloseSession(), -1);
    EXPECT_TRUE(talk.host.calls.empty());
}

TEST(AppletSession, ResultsHaveTheirStatuses)
{
    const std::pair<ZebResult, KivResultType> cases[] = {
        {0, 0},      {-11, 0},    {-14, 51},   {-13, 50},    {-12, 32}, {0x200, 14}, {0x400, 24},
        {0x402, 10}, {0x100C, 8}, {0x100E, 8}, {0x100D, 26}, {-1, 19},  {-10, 19},   {0x401, 19},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(MapZebError(code, 19), status) << code;
}

TEST(FirmwareSession, GivesBackExactlyTheReferenceThatItTook)
{
    Conversation talk(kFramed);
    KesKivSession failed;
    const EstablishParams params = {FakeHost::kSession, nullptr, &talk.applet};
    talk.host.state = ZebSessionInfo::kAppletNotPresent;
    EXPECT_EQ(failed.EstablishSession(&params), KIV_E_INTERNAL_SERVICE_ERROR);
    talk.host.state = ZebSessionInfo::kActive;
    EXPECT_EQ(failed.CloseSession(), KIV_E_INTERNAL_SERVICE_ERROR);

    EXPECT_EQ(talk.session.CloseSession(), KIV_S_SUCCESS);
    EXPECT_EQ(talk.session.KivCancel(0), KIV_E_INVALID_SESSION);
    // Without parameters nothing is set up, and that is no failure.
    KesKivSession unset;
    EXPECT_EQ(unset.EstablishSession(nullptr), KIV_S_SUCCESS);
    EXPECT_EQ(unset.KivCancel(0), KIV_E_INVALID_SESSION);
    EXPECT_EQ(talk.applet.CloseSession(), kZebSuccess);
}

} // namespace
} // namespace kiv::test
