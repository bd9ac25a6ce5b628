// Watching, failing and guarding the heap blocks of a loaded module.
#pragma once

#include "support/imports.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kiv::test {

/// Bytes that end where an inaccessible page begins.
class GuardedBytes {
public:
    /// The start is a multiple of `alignment`, so up to that many bytes less one may follow the end.
    explicit GuardedBytes(size_t size, size_t alignment = 1);
    explicit GuardedBytes(std::span<const uint8_t> content);
    GuardedBytes(const GuardedBytes&) = delete;
    ~GuardedBytes();

    template <class T = uint8_t>
    T* As() const
    {
        return reinterpret_cast<T*>(bytes_);
    }

private:
    void* region_;
    uint8_t* bytes_;
};

/// Takes over the module's `malloc`, `calloc`, `realloc` and `free` for the rest of the module's life; blocks from
/// before are passed through. All objects show the same record.
class HeapWatch {
public:
    enum class Blocks { Ordinary, Guarded };

    explicit HeapWatch(HMODULE module, Blocks blocks = Blocks::Ordinary);
    HeapWatch(const HeapWatch&) = delete;
    ~HeapWatch();

    size_t LiveBlocks() const;
    /// The most bytes that were live at once since the last call, above what was live at that call.
    size_t TakePeak();

    /// Fails the `nth` allocation from now (1 is the next; 0 is none).
    void Fail(unsigned nth);
    bool HasFailed() const;

    /// Guarded blocks, freed or live, into whose last few bytes before the guard page something wrote.
    size_t Overruns() const;

    /// Shows each block to `inspect` just before it is freed.
    void OnFree(std::function<void(std::span<const uint8_t>)> inspect);
    /// Likewise each block that is live now.
    void ForEachLive(const std::function<void(std::span<const uint8_t>)>& inspect) const;
};

} // namespace kiv::test
