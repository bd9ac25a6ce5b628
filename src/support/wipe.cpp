// Erasing secrets from memory.
#include "support/wipe.h"

#include <cstdlib>
#include <cstring>

namespace kiv {

void SecureWipe(void* data, size_t size) noexcept
{
    if (!data)
        return;
    std::memset(data, 0, size);
    // The compiler must assume that this reads the bytes, so it has to store them first.
    asm volatile("" : : "r"(data) : "memory");
}

void SecureFree(void* data, size_t size) noexcept
{
    SecureWipe(data, size);
    std::free(data);
}

} // namespace kiv
