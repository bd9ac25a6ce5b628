// Counting what the process holds. Wine's own counters of handles and GDI objects always answer 0.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace kiv::test {

/// How often in a row a count may differ from the last before that is taken for a leak, and not for first uses.
inline constexpr int kMostCounts = 10;

struct Resources {
    size_t handles = 0; ///< kernel objects and registry keys
    size_t gdiObjects = 0;
    size_t driverObjects = 0;

    static Resources Now();
    bool operator==(const Resources&) const = default;
};
void PrintTo(const Resources& resources, std::ostream* out);

/// The blocks in use on all of the process's heaps, whoever allocated them.
size_t ProcessHeapBlocks();

} // namespace kiv::test
