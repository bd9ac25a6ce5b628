// Watching a module's heap.
#include "e2e/heap_watch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kiv::test {
namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kMallocAlignment = 8;
/// What fills the few bytes between a guarded block's end and its guard page, where a short overrun lands unseen.
constexpr uint8_t kSlackByte = 0xA5;
/// Larger requests fail: they come from hostile sizes, and would only exhaust the machine.
constexpr size_t kLargestBlock = 64 << 20;

struct Block {
    size_t size;
    std::unique_ptr<GuardedBytes> guarded;

    /// Whether something wrote into the slack behind the block.
    bool Overrun(const void* start) const
    {
        const auto* end = static_cast<const uint8_t*>(start) + size;
        const size_t slack = (kMallocAlignment - size % kMallocAlignment) % kMallocAlignment;
        return guarded && std::any_of(end, end + slack, [](uint8_t byte) { return byte != kSlackByte; });
    }
};

struct State {
    std::mutex mutex;
    bool guard = false;
    std::map<void*, Block> blocks;
    size_t liveBytes = 0;
    size_t baseBytes = 0;
    size_t peakBytes = 0;
    unsigned untilFailure = 0;
    bool failed = false;
    size_t overruns = 0;
    std::function<void(std::span<const uint8_t>)> onFree;
};

// Never destroyed: the module may free its last blocks while the process ends.
State& g_state = *new State;

void* Malloc(size_t size)
{
    const std::lock_guard lock(g_state.mutex);
    if (g_state.untilFailure != 0 && --g_state.untilFailure == 0) {
        g_state.failed = true;
        return nullptr;
    }
    if (size > kLargestBlock)
        return nullptr;

    auto guarded = g_state.guard ? std::make_unique<GuardedBytes>(size, kMallocAlignment) : nullptr;
    void* block = guarded ? guarded->As<void>() : std::malloc(size);
    if (guarded)
        std::memset(guarded->As() + size, kSlackByte, (kMallocAlignment - size % kMallocAlignment) % kMallocAlignment);
    g_state.blocks[block] = {size, std::move(guarded)};
    g_state.liveBytes += size;
    g_state.peakBytes = std::max(g_state.peakBytes, g_state.liveBytes);
    return block;
}

void* Calloc(size_t count, size_t size)
{
    void* block = Malloc(count * size);
    return block ? std::memset(block, 0, count * size) : nullptr;
}

void Free(void* block)
{
    const std::lock_guard lock(g_state.mutex);
    const auto entry = g_state.blocks.extract(block);
    if (entry && g_state.onFree)
        g_state.onFree({static_cast<uint8_t*>(block), entry.mapped().size});
    if (entry) {
        g_state.liveBytes -= entry.mapped().size;
        g_state.overruns += entry.mapped().Overrun(block);
    }
    if (!entry || !entry.mapped().guarded)
        std::free(block);
}

void* Realloc(void* block, size_t size)
{
    size_t oldSize = 0;
    if (block) {
        const std::lock_guard lock(g_state.mutex);
        const auto found = g_state.blocks.find(block);
        if (found == g_state.blocks.end())
            return std::realloc(block, size);
        oldSize = found->second.size;
    }
    void* moved = Malloc(size);
    if (moved && block) {
        std::memcpy(moved, block, std::min(size, oldSize));
        Free(block);
    }
    return moved;
}

} // namespace

GuardedBytes::GuardedBytes(size_t size, size_t alignment)
{
    const size_t padded = (size + alignment - 1) / alignment * alignment;
    const size_t usable = (padded / kPageBytes + 1) * kPageBytes;
    region_ = VirtualAlloc(nullptr, usable + kPageBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!region_ || !VirtualAlloc(region_, usable, MEM_COMMIT, PAGE_READWRITE))
        std::abort();
    bytes_ = static_cast<uint8_t*>(region_) + usable - padded;
}

GuardedBytes::GuardedBytes(std::span<const uint8_t> content) : GuardedBytes(content.size())
{
    std::copy(content.begin(), content.end(), bytes_);
}

GuardedBytes::~GuardedBytes()
{
    VirtualFree(region_, 0, MEM_RELEASE);
}

HeapWatch::HeapWatch(HMODULE module, Blocks blocks)
{
    g_state.guard = blocks == Blocks::Guarded;
    Redirection(module, "free", Free).Abandon();
    Redirection(module, "realloc", Realloc).Abandon();
    Redirection(module, "malloc", Malloc).Abandon();
    Redirection(module, "calloc", Calloc).Abandon();
}

HeapWatch::~HeapWatch()
{
    Fail(0);
    OnFree(nullptr);
}

size_t HeapWatch::LiveBlocks() const
{
    const std::lock_guard lock(g_state.mutex);
    return g_state.blocks.size();
}

size_t HeapWatch::TakePeak()
{
    const std::lock_guard lock(g_state.mutex);
    const size_t peak = g_state.peakBytes - g_state.baseBytes;
    g_state.peakBytes = g_state.baseBytes = g_state.liveBytes;
    return peak;
}

void HeapWatch::Fail(unsigned nth)
{
    const std::lock_guard lock(g_state.mutex);
    g_state.untilFailure = nth;
    g_state.failed = false;
}

size_t HeapWatch::Overruns() const
{
    const std::lock_guard lock(g_state.mutex);
    size_t overruns = g_state.overruns;
    for (const auto& [address, block] : g_state.blocks)
        overruns += block.Overrun(address);
    return overruns;
}

bool HeapWatch::HasFailed() const
{
    const std::lock_guard lock(g_state.mutex);
    return g_state.failed;
}

void HeapWatch::OnFree(std::function<void(std::span<const uint8_t>)> inspect)
{
    const std::lock_guard lock(g_state.mutex);
    g_state.onFree = std::move(inspect);
}

void HeapWatch::ForEachLive(const std::function<void(std::span<const uint8_t>)>& inspect) const
{
    const std::lock_guard lock(g_state.mutex);
    for (const auto& [address, block] : g_state.blocks)
        inspect({static_cast<const uint8_t*>(address), block.size});
}

} // namespace kiv::test
