// Erasing secrets from memory, and owners that do it unasked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace kiv {

/// Zeroes `size` bytes in a way that the optimiser may not drop. `data` may be null.
void SecureWipe(void* data, size_t size) noexcept;

/// Wipes `size` bytes of a block from `malloc`, then frees it. `data` may be null.
void SecureFree(void* data, size_t size) noexcept;

/// A plain record that starts zeroed and is wiped when it goes out of scope.
template <class Record>
struct Secret : Record {
    static_assert(std::is_trivially_copyable_v<Record>);

    Secret() : Record() {}
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { Wipe(); }

    void Wipe() noexcept { SecureWipe(static_cast<Record*>(this), sizeof(Record)); }
};

template <size_t Size>
using SecretBytes = Secret<std::array<uint8_t, Size>>;

/// Wipes each block before it is freed, so that a container which grows leaves no copy of its elements behind.
template <class Value>
struct WipingAllocator {
    static_assert(std::is_trivially_copyable_v<Value>);
    using value_type = Value;

    WipingAllocator() = default;
    template <class Other>
    WipingAllocator(const WipingAllocator<Other>&) noexcept
    {
    }

    Value* allocate(size_t count) { return std::allocator<Value>().allocate(count); }
    void deallocate(Value* block, size_t count) noexcept
    {
        SecureWipe(block, count * sizeof(Value));
        std::allocator<Value>().deallocate(block, count);
    }

    template <class Other>
    bool operator==(const WipingAllocator<Other>&) const noexcept
    {
        return true;
    }
};

/// A vector of secrets: wiped when it grows or is freed, and by `WipeAndClear` when it is emptied.
template <class Value>
using SecretVector = std::vector<Value, WipingAllocator<Value>>;

template <class Value>
void WipeAndClear(SecretVector<Value>& values) noexcept
{
    SecureWipe(values.data(), values.size() * sizeof(Value));
    values.clear();
}

} // namespace kiv
