// The arena that holds everything taken from one certificate, and is released as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace kiv {

/// The header of one heap block of a chain. An arena is known by its first block.
struct X509Arena {
    X509Arena* next;
    uint32_t capacity; ///< of the whole block, this header included
    uint32_t used;     ///< from the block's start, this header included
};
static_assert(sizeof(void*) != 4 || sizeof(X509Arena) == 12);

/// A zero-filled block with room for `size` bytes, at least 512 bytes long and a multiple of `alignment`. Null when
/// memory runs out or the block's length would not fit in 32 bits.
X509Arena* ArenaNewBlock(uint64_t size, uint32_t alignment);

/// Zeroed memory at a multiple of `alignment` from its block's start, or null. The chain grows when its last block is
/// too full.
void* ArenaAlloc(uint64_t size, uint32_t alignment, X509Arena* arena);

/// Frees every block of the chain. `arena` may be null.
void ArenaFree(X509Arena* arena);

/// `count` value-initialised records, or null.
template <class Record>
Record* ArenaNew(X509Arena* arena, uint32_t count = 1)
{
    static_assert(std::is_trivially_destructible_v<Record>, "an arena runs no destructor");
    auto* records = static_cast<Record*>(ArenaAlloc(uint64_t{count} * sizeof(Record), alignof(Record), arena));
    if (records)
        std::uninitialized_value_construct_n(records, count);
    return records;
}

} // namespace kiv
