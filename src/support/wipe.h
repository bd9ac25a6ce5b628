// Erasing secrets from memory, and owners that do it unasked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

} // namespace kiv
