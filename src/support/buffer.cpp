// The owner of a block of heap bytes.
#include "support/buffer.h"

#include "support/wipe.h"

#include <algorithm>
#include <cstdlib>

namespace kiv {

Buffer Buffer::Aligned(uint64_t size, uint32_t alignment) noexcept
{
    constexpr uint64_t kLargestObject = PTRDIFF_MAX;
    alignment = std::max<uint32_t>(alignment, 1);

    Buffer buffer;
    if (size > kLargestObject || size + alignment > kLargestObject)
        return buffer;
    buffer.block_ = std::malloc(std::max<size_t>(static_cast<size_t>(size) + alignment - 1, 1));
    if (buffer.block_) {
        const size_t padding = (alignment - reinterpret_cast<uintptr_t>(buffer.block_) % alignment) % alignment;
        buffer.bytes_ = {static_cast<uint8_t*>(buffer.block_) + padding, static_cast<size_t>(size)};
    }
    return buffer;
}

Buffer Buffer::Zeroed(uint64_t size) noexcept
{
    Buffer buffer = Aligned(size, 1);
    std::fill(buffer.bytes_.begin(), buffer.bytes_.end(), 0);
    return buffer;
}

Buffer Buffer::ForSecret(uint64_t size) noexcept
{
    Buffer buffer = Zeroed(size);
    buffer.secret_ = true;
    return buffer;
}

Buffer::~Buffer()
{
    if (secret_)
        SecureFree(block_, size());
    else
        std::free(block_);
}

void Buffer::Swap(Buffer& other) noexcept
{
    std::swap(block_, other.block_);
    std::swap(bytes_, other.bytes_);
    std::swap(secret_, other.secret_);
}

} // namespace kiv
