// The count of secure display sessions that all processes share.
#include "core/machine_session.h"

#include <windows.h>

#include <utility>

namespace kiv {

__attribute__((section(".shared"), shared)) volatile LONG KivSharedSessionCount = 0;

bool MachineSession::Reserve()
{
    // Any process can write to the count, so it is not asked whether this one has a session.
    if (held_ || InterlockedCompareExchange(&KivSharedSessionCount, 1, 0) != 0)
        return false;
    held_ = true;
    return true;
}

void MachineSession::GiveBack()
{
    if (std::exchange(held_, false))
        InterlockedDecrement(&KivSharedSessionCount);
}

} // namespace kiv
