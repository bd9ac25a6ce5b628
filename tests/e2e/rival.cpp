// A second process on the same library file, which does as its parent says.
#include "e2e/rival.h"
#include "e2e/listener.h"

#include <thread>

using namespace kiv;
using namespace kiv::test;

namespace {

// Runs as a child process that reads one-byte orders from standard input, carries them out on its
// own rig and writes statuses to standard output. Orders that end the process go to Exit, which
// does not return. Before the rig is built, a handler is installed that counts faults in shared
// memory, but it stays idle until Exit names the ending thread.
EndFaults* g_endFaults = nullptr;
DWORD g_ender = 0;

// Counts codes whose top two bits are both set: 0xC0000005 counts, 0x80000003 does not. It only
// watches, and leaves each exception to the usual handlers. The count's pointer needs no check,
// because the handler is installed only once the mapping has succeeded.
LONG CALLBACK NoteFaultWhileEnding(EXCEPTION_POINTERS* exception)
{
    constexpr DWORD kError = 0xC0000000;
    const DWORD ender = g_ender;
    if (ender && GetCurrentThreadId() != ender && (exception->ExceptionRecord->ExceptionCode & kError) == kError)
        InterlockedIncrement(&g_endFaults->count);
    return EXCEPTION_CONTINUE_SEARCH;
}

/// The parent names the shared count on the command line, by an inherited handle.
void WatchTheEnd()
{
    const wchar_t* line = GetCommandLineW();
    // The handle is the decimal number after the last space, so it must remain the final argument.
    const wchar_t* handle = wcsrchr(line, L' ');
    if (!handle)
        return;
    const HANDLE mapping = reinterpret_cast<HANDLE>(wcstoul(handle + 1, nullptr, 10));
    g_endFaults = static_cast<EndFaults*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(EndFaults)));
    if (g_endFaults)
        AddVectoredExceptionHandler(1, NoteFaultWhileEnding);
}

void Answer(KivResultType status)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &status, sizeof status, &written, nullptr);
}

[[noreturn]] void Exit(Rig& rig, Order how)
{
    Listener listener;
    listener.Register(rig);
    rig.Show(StandardImage());
    rig.trace.Keep(false);

    const Signal inside;
    // Set after the image is shown, because that request would otherwise already end the process.
    if (how == Order::ExitAndDie)
        rig.applet->SetAnswerHook([](auto&&...) { TerminateProcess(GetCurrentProcess(), 0); });
    if (how == Order::ExitMidCall) {
        rig.applet->SetAnswerHook([&](auto&&...) {
            inside.Raise();
            Sleep(INFINITE);
        });
        std::thread([&] { rig.Show(StandardImage(KIV_IMAGE_OK_BOX, kImageId + 1)); }).detach();
        // Exit must not begin until the other thread is held inside its call. The locals it refers
        // to stay alive, since this function never returns.
        inside.Wait();
    }
    // Loaded after the library and everything that it loads, so that the loader tells it of the end before them.
    if (!LoadLibraryW(FolderBesideProgram(L"rival_herald.dll").c_str()))
        Answer(KIV_E_FAILURE);
    // Set last, so that earlier faults are not counted.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_ender), static_cast<LONG>(GetCurrentThreadId()));
    ExitProcess(0);
}

} // namespace

int main()
{
    WitnessTheEnd();
    WatchTheEnd();
    Rig rig;
    const UniqueHandle start(OpenStartEvent());
    // This status is sent unasked, so the parent has to read it before the answer to its first
    // order.
    Answer(rig.Init());

    Order order;
    // A closed pipe ends the loop, and the rig's destructor then cleans up.
    for (DWORD read = 0; ReadFile(GetStdHandle(STD_INPUT_HANDLE), &order, 1, &read, nullptr) && read == 1;) {
        if (order == Order::Exit || order == Order::ExitMidCall || order == Order::ExitAndDie)
            Exit(rig, order);
        if (order == Order::EstablishAtTheStart) {
            Answer(KIV_S_SUCCESS);
            WaitForSingleObject(start.Get(), INFINITE);
        }
        if (order == Order::Unload) {
            rig.trace.Abandon();
            rig.kiv.Unload();
            Answer(KIV_S_SUCCESS);
        } else {
            Answer(order == Order::Close ? rig.kiv.KIVCloseSession(rig.session) : rig.Establish());
        }
    }
    return 0;
}
