// The entry point of kesKiv.dll.
#include "api/library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        kiv::AttachToProcess();
    else if (reason == DLL_PROCESS_DETACH)
        kiv::DetachFromProcess(/*processIsEnding=*/reserved != nullptr);
    return TRUE;
}
