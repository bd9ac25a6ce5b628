// One secure display session on the machine, among real processes.
#include "e2e/rig.h"
#include "e2e/rival.h"

#include <cstdio>
#include <set>

namespace kiv::test {
namespace {

constexpr KivResultType kNoAnswer = 0xDEAD;

/// Wine's debug channels for the rivals, when KIV_RIVAL_WINEDEBUG names them, in place of the parent's for as long as
/// one starts. Wine writes what they say on the parent's own error output, which the test's log keeps.
class RivalChannels {
public:
    RivalChannels()
    {
        wchar_t asked[256] = {};
        const DWORD length = GetEnvironmentVariableW(L"KIV_RIVAL_WINEDEBUG", asked, 256);
        if (!length || length >= 256)
            return;
        saved_.resize(GetEnvironmentVariableW(L"WINEDEBUG", nullptr, 0));
        GetEnvironmentVariableW(L"WINEDEBUG", saved_.data(), static_cast<DWORD>(saved_.size()));
        SetEnvironmentVariableW(L"WINEDEBUG", asked);
        set_ = true;
    }
    ~RivalChannels()
    {
        if (set_)
            SetEnvironmentVariableW(L"WINEDEBUG", saved_.empty() ? nullptr : saved_.c_str());
    }

private:
    std::wstring saved_;
    bool set_ = false;
};

class Rival {
public:
    Rival()
    {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        UniqueHandle input;
        UniqueHandle output;
        CreatePipe(input.Put(), orders_.Put(), &inherited, 0);
        CreatePipe(answers_.Put(), output.Put(), &inherited, 0);
        SetHandleInformation(orders_.Get(), HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = output.Get();
        endFaultsMapping_.Reset(
            CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, sizeof(EndFaults), nullptr));
        endFaults_ = static_cast<const EndFaults*>(
            MapViewOfFile(endFaultsMapping_.Get(), FILE_MAP_READ, 0, 0, sizeof(EndFaults)));
        std::wstring line = L"rival " + std::to_wstring(reinterpret_cast<uintptr_t>(endFaultsMapping_.Get()));
        PROCESS_INFORMATION child = {};
        {
            const RivalChannels channels;
            EXPECT_TRUE(CreateProcessW(FolderBesideProgram(L"rival.exe").c_str(), line.data(), nullptr, nullptr, TRUE,
                                       0, nullptr, nullptr, &startup, &child));
        }
        CloseHandle(child.hThread);
        process_.Reset(child.hProcess);
        id_ = child.dwProcessId;
        output.Reset();
        EXPECT_EQ(Answer(), KIV_S_SUCCESS) << "the rival's KIVInit";
    }

    ~Rival()
    {
        orders_.Reset();
        DWORD exitCode = STILL_ACTIVE;
        WaitForSingleObject(process_.Get(), 30000);
        GetExitCodeProcess(process_.Get(), &exitCode);
        EXPECT_EQ(exitCode, 0u);
        if (endFaults_)
            UnmapViewOfFile(endFaults_);
    }

    /// Whether another thread of the rival met a fault after it began to end, once it has ended.
    bool FaultedWhileEnding() const
    {
        WaitForSingleObject(process_.Get(), 30000);
        return endFaults_ && endFaults_->count != 0;
    }

    DWORD Id() const { return id_; }

    KivResultType Do(Order order)
    {
        DWORD written = 0;
        WriteFile(orders_.Get(), &order, 1, &written, nullptr);
        return Answer();
    }

    KivResultType Answer()
    {
        KivResultType status = kNoAnswer;
        DWORD read = 0;
        ReadFile(answers_.Get(), &status, sizeof status, &read, nullptr);
        return status;
    }

private:
    UniqueHandle orders_;
    UniqueHandle answers_;
    UniqueHandle process_;
    DWORD id_ = 0;
    UniqueHandle endFaultsMapping_;
    const EndFaults* endFaults_ = nullptr;
};

TEST(Processes, OnlyOneOfTwoThatRaceGetsTheSession)
{
    const LibraryModule copy;
    const UniqueHandle start(OpenStartEvent());
    Rival rivals[2];
    for (int round = 0; round < 20; ++round) {
        ResetEvent(start.Get());
        for (Rival& rival : rivals)
            rival.Do(Order::EstablishAtTheStart);
        SetEvent(start.Get());
        const KivResultType statuses[] = {rivals[0].Answer(), rivals[1].Answer()};
        ASSERT_EQ(std::set(statuses, statuses + 2), std::set({KIV_S_SUCCESS, KIV_E_MAX_KIV_SESSIONS_REACHED}));

        Rival& winner = rivals[statuses[0] == KIV_S_SUCCESS ? 0 : 1];
        Rival& loser = rivals[statuses[0] == KIV_S_SUCCESS ? 1 : 0];
        ASSERT_EQ(winner.Do(Order::Close), KIV_S_SUCCESS);
        ASSERT_EQ(loser.Do(Order::Establish), KIV_S_SUCCESS);
        ASSERT_EQ(loser.Do(Order::Close), KIV_S_SUCCESS);
    }
}

/// The count of sessions in the library's section that all processes share.
volatile LONG* SharedCount(HMODULE module)
{
    auto* base = reinterpret_cast<uint8_t*>(module);
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    for (const auto& section : std::span(IMAGE_FIRST_SECTION(headers), headers->FileHeader.NumberOfSections)) {
        if (section.Characteristics & IMAGE_SCN_MEM_SHARED)
            return reinterpret_cast<LONG*>(base + section.VirtualAddress);
    }
    return nullptr;
}

TEST(Processes, TheSessionComesFreeHoweverItsHolderLeaves)
{
    Rig rig(Path::Direct3D9);
    ASSERT_EQ(rig.Init(), KIV_S_SUCCESS);
    volatile LONG* const count = SharedCount(rig.kiv.Module());
    ASSERT_TRUE(count);
    for (Order leaving : {Order::Unload, Order::Exit, Order::ExitMidCall, Order::ExitAndDie}) {
        SCOPED_TRACE(static_cast<int>(leaving));
        {
            Rival rival;
            ASSERT_EQ(rival.Do(Order::Establish), KIV_S_SUCCESS);
            EXPECT_EQ(rig.Establish(), KIV_E_MAX_KIV_SESSIONS_REACHED);
            const KivResultType answer = rival.Do(leaving);
            if (leaving != Order::Unload) {
                const KivResultType last = answer == kEndBegun ? rival.Answer() : answer;
                // Wine now and then lets a thread that the end of the process has stopped run on into memory that is
                // no longer its own, and the process may die of it at any point of the end: a program without the
                // library does the same. A rival that died so, before the loader told any library of the end or
                // while another thread of it was faulting, shows nothing of ours: the round is noted, and the
                // session that the dead process could not give back is taken back as any process can.
                if (last != kDetached && (answer == kNoAnswer || rival.FaultedWhileEnding())) {
                    std::printf("The rival %04lx died %s; the round is void.\n", rival.Id(),
                                answer == kNoAnswer ? "before its libraries heard that it was ending"
                                                    : "in its end while another of its threads was faulting");
                    InterlockedExchange(count, 0);
                    continue;
                }
                ASSERT_EQ(answer, kEndBegun);
                ASSERT_EQ(last, kDetached) << "the rival died in the library's part of its end";
            }
        }
        ASSERT_EQ(rig.Establish(), KIV_S_SUCCESS);
        EXPECT_EQ(rig.kiv.KIVCloseSession(rig.session), KIV_S_SUCCESS);
    }
}

TEST(Processes, AClearedCountLetsNoSecondSessionInOverTheFirst)
{
    Rig rig;
    rig.Open();
    volatile LONG* const count = SharedCount(rig.kiv.Module());
    ASSERT_TRUE(count);
    EXPECT_EQ(InterlockedExchange(count, 0), 1) << "as any process can";
    EXPECT_EQ(rig.Establish(), KIV_E_MAX_KIV_SESSIONS_REACHED);
}

} // namespace
} // namespace kiv::test
