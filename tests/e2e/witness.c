/* Loaded by the rival before the library and so freed after it: tells the parent that the library's part of the
 * process's end has run, since the loader gets here only once it has. */
#include <windows.h>

#define KIV_WITNESS_DETACHED 0x5EE0FFu

__declspec(dllexport) void WitnessTheEnd(void) {}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved)
{
    (void)module;
    if (reason == DLL_PROCESS_DETACH && reserved) {
        const DWORD mark = KIV_WITNESS_DETACHED;
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &mark, sizeof mark, &written, NULL);
    }
    return TRUE;
}
