/* Tells the parent, on the rival's standard output, how far the loader got through the process's end. Built twice:
 * once imported by the rival and so freed after the library, once loaded after the library and so freed before it.
 * The first says that the library's part of the end has run, the second that the loader has begun it. */
#include <windows.h>

#ifndef KIV_WITNESS_MARK
#error "say which mark this witness writes"
#endif

__declspec(dllexport) void WitnessTheEnd(void) {}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved)
{
    (void)module;
    if (reason == DLL_PROCESS_DETACH && reserved) {
        const DWORD mark = KIV_WITNESS_MARK;
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &mark, sizeof mark, &written, NULL);
    }
    return TRUE;
}
