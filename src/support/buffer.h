// The owner of a block of heap bytes, whose allocation reports failure instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace kiv {

/// The next multiple of `alignment`, of which 0 counts as 1. A size of 32 bits cannot wrap.
constexpr uint64_t RoundUp(uint64_t size, uint32_t alignment)
{
    return alignment > 1 ? (size + alignment - 1) / alignment * alignment : size;
}

/// Move-only; false when it holds no block. The factories take a 64-bit size so that callers can compute it wide:
/// one that no object can have fails like any other allocation. A size of 0 gives a valid, empty block.
class Buffer {
public:
    /// A zero-filled block.
    static Buffer Zeroed(uint64_t size) noexcept;
    /// A zero-filled block that is wiped before it is freed.
    static Buffer ForSecret(uint64_t size) noexcept;
    /// An uninitialised block at a multiple of `alignment`, which may be any number; 0 counts as 1.
    static Buffer Aligned(uint64_t size, uint32_t alignment) noexcept;

    Buffer() = default;
    Buffer(Buffer&& other) noexcept { Swap(other); }
    Buffer& operator=(Buffer&& other) noexcept
    {
        Buffer(std::move(other)).Swap(*this);
        return *this;
    }
    ~Buffer();

    explicit operator bool() const { return block_ != nullptr; }
    uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    std::span<uint8_t> span() const { return bytes_; }

private:
    void Swap(Buffer& other) noexcept;

    void* block_ = nullptr;
    std::span<uint8_t> bytes_;
    bool secret_ = false;
};

} // namespace kiv
