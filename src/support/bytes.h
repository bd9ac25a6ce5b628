// The bounded reader and writer through which outside bytes pass. Integers are big-endian.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kiv {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

/// Consumes a byte range from the front. A read that does not fit answers false and consumes nothing.
class ByteReader {
public:
    constexpr ByteReader() = default;
    constexpr explicit ByteReader(Bytes bytes) : rest_(bytes) {}

    constexpr bool Empty() const { return rest_.empty(); }
    constexpr size_t Remaining() const { return rest_.size(); }
    constexpr Bytes Rest() const { return rest_; }

    /// Takes the next `count` bytes without copying them.
    [[nodiscard]] constexpr bool Take(uint64_t count, Bytes& taken)
    {
        if (count > rest_.size())
            return false;
        taken = rest_.first(static_cast<size_t>(count));
        rest_ = rest_.subspan(static_cast<size_t>(count));
        return true;
    }

    [[nodiscard]] constexpr bool Skip(uint64_t count)
    {
        Bytes skipped;
        return Take(count, skipped);
    }

    /// Takes the next `count` bytes as a reader of their own.
    [[nodiscard]] constexpr bool Sub(uint64_t count, ByteReader& sub) { return Take(count, sub.rest_); }

    /// Fills `destination`.
    [[nodiscard]] constexpr bool Copy(MutableBytes destination)
    {
        Bytes source;
        if (!Take(destination.size(), source))
            return false;
        std::copy(source.begin(), source.end(), destination.begin());
        return true;
    }

    template <std::unsigned_integral Integer>
    [[nodiscard]] constexpr bool Read(Integer& value)
    {
        Bytes source;
        if (!Take(sizeof(Integer), source))
            return false;
        value = 0;
        for (uint8_t byte : source)
            value = static_cast<Integer>(value << 8 | byte);
        return true;
    }

    /// Takes a 32-bit length and that many bytes.
    [[nodiscard]] constexpr bool ReadPrefixed32(ByteReader& value)
    {
        ByteReader ahead = *this;
        uint32_t length = 0;
        if (!ahead.Read(length) || !ahead.Sub(length, value))
            return false;
        *this = ahead;
        return true;
    }

private:
    Bytes rest_;
};

/// Fills a byte range from the front. The first write that does not fit is dropped with all after it, and turns
/// `Ok` false, so that a run of writes needs one check.
class ByteWriter {
public:
    constexpr explicit ByteWriter(MutableBytes room) : rest_(room) {}

    constexpr bool Ok() const { return ok_; }
    constexpr size_t Remaining() const { return rest_.size(); }

    constexpr ByteWriter& U8(uint8_t value) { return Write(value); }
    constexpr ByteWriter& U16(uint16_t value) { return Write(value); }
    constexpr ByteWriter& U32(uint32_t value) { return Write(value); }

    constexpr ByteWriter& Put(Bytes bytes)
    {
        ok_ = ok_ && bytes.size() <= rest_.size();
        if (ok_) {
            std::copy(bytes.begin(), bytes.end(), rest_.begin());
            rest_ = rest_.subspan(bytes.size());
        }
        return *this;
    }

private:
    template <std::unsigned_integral Integer>
    constexpr ByteWriter& Write(Integer value)
    {
        uint8_t bytes[sizeof(Integer)] = {};
        for (size_t i = 0; i < sizeof(Integer); ++i)
            bytes[i] = static_cast<uint8_t>(value >> 8 * (sizeof(Integer) - 1 - i));
        return Put(bytes);
    }

    MutableBytes rest_;
    bool ok_ = true;
};

} // namespace kiv
