// Counting what the process holds, by trying each value that a handle could have.
#include "e2e/resources.h"

#include "driver/driver_control.h"

#include <ostream>

namespace kiv::test {
namespace {

/// Handles are given out from the lowest free value, so after this many free ones in a row there are no more.
constexpr uintptr_t kLongestGap = 64;

template <class IsInUse>
size_t CountHandles(uintptr_t step, IsInUse isInUse)
{
    size_t count = 0;
    for (uintptr_t value = step, gap = 0; gap < kLongestGap; value += step, ++gap) {
        if (isInUse(reinterpret_cast<HANDLE>(value))) {
            ++count;
            gap = 0;
        }
    }
    return count;
}

} // namespace

Resources Resources::Now()
{
    DWORD flags = 0;
    return {
        .handles = CountHandles(4, [&](HANDLE handle) { return GetHandleInformation(handle, &flags); }),
        .gdiObjects = CountHandles(1, GetObjectType),
        .driverObjects = driver::LiveObjects().size(),
    };
}

void PrintTo(const Resources& resources, std::ostream* out)
{
    *out << resources.handles << " handles, " << resources.gdiObjects << " GDI objects, " << resources.driverObjects
         << " driver objects";
}

size_t ProcessHeapBlocks()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(std::size(heaps), heaps);
    size_t blocks = 0;
    for (HANDLE heap : std::span(heaps).first(count)) {
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry = {}; HeapWalk(heap, &entry);)
            blocks += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
        HeapUnlock(heap);
    }
    return blocks;
}

} // namespace kiv::test
