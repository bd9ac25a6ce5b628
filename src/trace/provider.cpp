// The library's provider of Event Tracing for Windows.
#include "trace/provider.h"

#include "trace/trace.h"

#include <windows.h>
#include <evntprov.h>

#include <utility>

namespace kiv::trace {
namespace {

constexpr GUID kProviderGuid = VELOR_ETW_PROVIDER_GUID;
REGHANDLE g_registration = 0;

} // namespace

void RegisterProvider()
{
    EventRegister(&kProviderGuid, nullptr, nullptr, &g_registration);
}

void UnregisterProvider()
{
    EventUnregister(std::exchange(g_registration, 0));
}

void WriteEvent(const Descriptor& descriptor, std::span<const FieldBytes> fields) noexcept
{
    EVENT_DESCRIPTOR header = {};
    header.Id = descriptor.id;
    header.Level = descriptor.level;
    header.Keyword = descriptor.keyword;

    EVENT_DATA_DESCRIPTOR data[FieldList::kCapacity];
    for (size_t i = 0; i < fields.size(); ++i)
        EventDataDescCreate(&data[i], fields[i].data, fields[i].size);
    EventWrite(g_registration, &header, static_cast<ULONG>(fields.size()), data);
}

} // namespace kiv::trace
