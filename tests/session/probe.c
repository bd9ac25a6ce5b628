/* A library that leaves a mark in the environment as soon as any of its code runs. It has five of the host
 * interface's six entry points. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved)
{
    (void)module;
    (void)reserved;
    return reason != DLL_PROCESS_ATTACH || SetEnvironmentVariableW(L"KIV_PROBE_RAN", L"1");
}

#define ENTRY_POINT(name)                                                                                              \
    __declspec(dllexport) int name(void)                                                                               \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }

ENTRY_POINT(ZEB_Initialize)
ENTRY_POINT(ZEB_Deinit)
ENTRY_POINT(ZEB_CreateSession)
ENTRY_POINT(ZEB_CloseSession)
ENTRY_POINT(ZEB_SendAndRecv2)
