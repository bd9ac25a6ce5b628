// The exports of the simulated ZEB.dll.
#include "host.h"

#define ZEB_EXPORT extern "C" __declspec(dllexport)

using sim::applet::Entry;

namespace {

/// Made on first use rather than under the loader's lock.
sim::applet::Host& TheHost()
{
    static sim::applet::Host host;
    return host;
}

template <class... Arguments>
uint32_t Call(Entry entry, uint32_t (sim::applet::Host::*work)(Arguments...), Arguments... arguments)
{
    return TheHost().Call(entry, [&] { return (TheHost().*work)(arguments...); });
}

} // namespace

ZEB_EXPORT uint32_t __cdecl ZEB_Initialize(void** handle, void* reserved, uint32_t flags)
{
    return Call(Entry::Initialize, &sim::applet::Host::Initialize, handle, reserved, flags);
}

ZEB_EXPORT uint32_t __cdecl ZEB_Deinit(void* handle)
{
    return Call(Entry::Deinit, &sim::applet::Host::Deinit, handle);
}

ZEB_EXPORT uint32_t __cdecl ZEB_CreateSession(void* handle, const char* applet, uint32_t flags, void* reserved,
                                              uint32_t* session)
{
    return Call(Entry::CreateSession, &sim::applet::Host::CreateSession, handle, applet, flags, reserved, session);
}

ZEB_EXPORT uint32_t __cdecl ZEB_CloseSession(void* handle, uint32_t* session)
{
    return Call(Entry::CloseSession, &sim::applet::Host::CloseSession, handle, session);
}

ZEB_EXPORT uint32_t __cdecl ZEB_SendAndRecv2(void* handle, uint32_t session, int32_t command,
                                             sim::zeb::DataBuffer* buffer, void* reserved)
{
    return Call(Entry::SendAndRecv, &sim::applet::Host::SendAndRecv, handle, session, command, buffer, reserved);
}

ZEB_EXPORT uint32_t __cdecl ZEB_GetSessionInfo(void* handle, uint32_t session, sim::zeb::SessionInfo* info)
{
    return Call(Entry::GetSessionInfo, &sim::applet::Host::GetSessionInfo, handle, session, info);
}

ZEB_EXPORT sim::applet::Control* __cdecl SimAppletControl()
{
    return &TheHost();
}
