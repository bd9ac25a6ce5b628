// The arena that holds everything taken from one certificate.
#include "keyexchange/arena.h"

#include "support/buffer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kiv {
namespace {

constexpr uint64_t kSmallestBlock = 512;

// Sizes are worked out in 64 bits, from operands of 32, so that none wraps.
void* TakeFromBlock(X509Arena* block, uint64_t size, uint32_t alignment)
{
    const uint64_t offset = RoundUp(block->used, alignment);
    if (offset + size > block->capacity)
        return nullptr;
    block->used = static_cast<uint32_t>(offset + size);
    return reinterpret_cast<uint8_t*>(block) + offset;
}

} // namespace

X509Arena* ArenaNewBlock(uint64_t size, uint32_t alignment)
{
    if (size > UINT32_MAX)
        return nullptr;
    const uint64_t capacity = RoundUp(std::max(size + sizeof(X509Arena), kSmallestBlock), alignment);
    if (capacity > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<X509Arena*>(std::calloc(1, static_cast<size_t>(capacity)));
    if (block)
        *block = {nullptr, static_cast<uint32_t>(capacity), sizeof(X509Arena)};
    return block;
}

void* ArenaAlloc(uint64_t size, uint32_t alignment, X509Arena* arena)
{
    if (!arena || size > UINT32_MAX)
        return nullptr;
    X509Arena* last = arena;
    while (last->next)
        last = last->next;
    if (void* memory = TakeFromBlock(last, size, alignment))
        return memory;
    last->next = ArenaNewBlock(size + alignment, alignment);
    return last->next ? TakeFromBlock(last->next, size, alignment) : nullptr;
}

void ArenaFree(X509Arena* arena)
{
    while (arena)
        std::free(std::exchange(arena, arena->next));
}

} // namespace kiv
