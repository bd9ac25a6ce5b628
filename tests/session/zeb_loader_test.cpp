// Finding, loading and freeing the host interface.
#include "session/private_registry.h"
#include "session/probe.h"
#include "session/zeb_loader.h"
#include "session/zeb_session.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

using sim::applet::Entry;

class ZebLoader : public testing::Test {
protected:
    ~ZebLoader() override { UnloadZeb(); }

    void SetService(const std::wstring& directory) const
    {
        registry.SetText(L"SYSTEM\\CurrentControlSet\\Services\\zeb_service", L"FILELOCALE", directory);
    }
    void SetGex(const std::wstring& directory) const
    {
        registry.SetText(L"Software\\Velor\\Services\\GEX", L"FILELOCALE", directory);
    }

    ProbeFolder folder;
    PrivateRegistry registry;
    KivCaps caps{0x1 | 0x8};
};

std::wstring g_opened;

HANDLE WINAPI NoteAndFindNothing(const wchar_t* path, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE)
{
    g_opened = path;
    return INVALID_HANDLE_VALUE;
}

TEST_F(ZebLoader, LooksWhereTheServicesSay)
{
    const Redirection redirection(nullptr, "CreateFileW", NoteAndFindNothing);
    const auto pathTried = [&] {
        EXPECT_EQ(LoadZeb(&caps), -1);
        EXPECT_EQ(caps.flags, 0x1U);
        return std::exchange(g_opened, L"");
    };
    SetEnvironmentVariableW(L"KIV_PLACE", L"C:\\Place");

    EXPECT_EQ(pathTried(), L"\\ZEB.dll");
    SetGex(L"%KIV_PLACE%\\Gex\\ ");
    EXPECT_EQ(pathTried(), L"%KIV_PLACE%\\Gex\\ZEB.dll");
    SetGex(std::wstring(127, L'g'));
    EXPECT_EQ(pathTried(), std::wstring(127, L'g') + L"\\ZEB.dll");
    SetGex(std::wstring(128, L'g'));
    EXPECT_EQ(pathTried(), L"\\ZEB.dll");

    SetGex(L"C:\\Gex");
    SetService(L"%KIV_PLACE%\\Svc");
    EXPECT_EQ(pathTried(), L"C:\\Place\\Svc\\ZEB.dll");
    SetService(std::wstring(4095, L's'));
    EXPECT_EQ(pathTried(), std::wstring(4095, L's') + L"\\ZEB.dll");
    SetService(std::wstring(4096, L's'));
    EXPECT_EQ(LoadZeb(&caps), -13);
}

TEST_F(ZebLoader, RunsOnlyTheMakersLibraryAndKeepsOnlyACompleteOne)
{
    SetService(folder.path());
    for (const wchar_t* kind : {ProbeFolder::kUnsigned, ProbeFolder::kSignedByAnother}) {
        folder.Put(kind, L"ZEB.dll");
        EXPECT_EQ(LoadZeb(&caps), -1);
    }
    EXPECT_FALSE(ProbeFolder::HasRun());

    folder.Put(ProbeFolder::kSignedByVelor, L"ZEB.dll");
    EXPECT_EQ(LoadZeb(&caps), -14);
    EXPECT_TRUE(ProbeFolder::HasRun());
    EXPECT_EQ(GetModuleHandleW(L"ZEB.dll"), nullptr);
    EXPECT_EQ(caps.flags, 0x1U);
    EXPECT_EQ(UnloadZeb(), -15);
}

decltype(FreeLibrary)* g_freeLibrary = nullptr;

BOOL WINAPI FreeAndComplain(HMODULE module)
{
    g_freeLibrary(module);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST_F(ZebLoader, LoadsOnceAndFreesOnce)
{
    SetGex(L".");
    SetCurrentDirectoryW(FolderBesideProgram(L"zeb").c_str());
    for (int i = 0; i < 2; ++i) {
        caps = {};
        EXPECT_EQ(LoadZeb(&caps), 0);
        EXPECT_EQ(caps.flags, 0x8U);
    }
    EXPECT_NE(GetModuleHandleW(L"ZEB.dll"), nullptr);
    EXPECT_EQ(UnloadZeb(), 0);
    EXPECT_EQ(GetModuleHandleW(L"ZEB.dll"), nullptr);
    EXPECT_EQ(UnloadZeb(), -15);

    // A module that the system says it did not free is forgotten all the same, and the caller hears of it.
    ASSERT_EQ(LoadZeb(&caps), 0);
    {
        const Redirection redirection(nullptr, "FreeLibrary", FreeAndComplain);
        g_freeLibrary = redirection.Original<decltype(FreeLibrary)>();
        EXPECT_EQ(UnloadZeb(), -1);
    }
    EXPECT_FALSE(IsZebLoaded());
    EXPECT_EQ(UnloadZeb(), -15);
}

TEST_F(ZebLoader, NeverUsesTheHandleOfAFailedInitialisation)
{
    const SimulatedApplet applet;
    SetService(FolderBesideProgram(L"zeb"));
    ZebSession session;
    uint32_t id = 0;

    for (const ZebResult failure : {0x301, 0x302}) {
        applet->FailNext(Entry::Initialize, failure);
        EXPECT_EQ(LoadZeb(&caps), failure);
        EXPECT_TRUE(caps.Has(KivCaps::ZebLoaded));
        EXPECT_EQ(session.CreateSession(sim::applet::kAppletName, &id, 0, nullptr), -1);
    }
    EXPECT_EQ(UnloadZeb(), 0);
    EXPECT_EQ(applet->Calls(Entry::Deinit), 0U);

    applet->FailNext(Entry::Initialize, 0x303);
    EXPECT_EQ(LoadZeb(&caps), 0x303);
    EXPECT_EQ(LoadZeb(&caps), 0);
    EXPECT_EQ(LoadZeb(&caps), 0);
    EXPECT_EQ(applet->OpenHandles(), 1U);
    EXPECT_EQ(session.CreateSession(sim::applet::kAppletName, &id, 0, nullptr), 0);
    EXPECT_EQ(session.CloseSession(), 0);

    applet->FailNext(Entry::Deinit, 0x304);
    EXPECT_EQ(UnloadZeb(), 0x304);
    EXPECT_FALSE(IsZebLoaded());
}

} // namespace
} // namespace kiv::test
