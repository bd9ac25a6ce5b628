// How a context lives in its caller's buffer.
//
// Nothing in this folder allocates or writes a global. For each kind of context a get-size function reports the
// bytes to allocate, alignment slack included, and an init function lays the record out at the first aligned address
// of that buffer. Every later call takes the same buffer, as a `void*`, and finds the record again; a record's own
// address serves as well. A parameter of a record type (`BigNum*`) must be such a located record.
//
// Records point into their own buffers, so they are neither copied nor moved. No operation checks a context id, a
// pointer or a buffer's size. A context belongs to one thread at a time, and its owner wipes it.
//
// Sizes and alignments follow from the records, so they are larger with 64-bit pointers than on the target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::crypto {

/// True where the records have the sizes of the 32-bit target.
inline constexpr bool kTargetLayout = sizeof(void*) == 4;

/// `sizeof` in the signed type that all sizes here have.
template <class Record>
inline constexpr int32_t kSizeOf = static_cast<int32_t>(sizeof(Record));

/// Where a record may start. A record that wants more than its fields need specialises this.
template <class Record>
inline constexpr int32_t kAlignmentOf = static_cast<int32_t>(alignof(Record));

/// The bytes that hold a record wherever they start.
template <class Record>
inline constexpr int32_t kSizeWithSlack = kSizeOf<Record> + kAlignmentOf<Record> - 1;

inline uintptr_t PtrValue(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

template <class Record>
const Record* Locate(const void* buffer)
{
    const uintptr_t slack = (0 - PtrValue(buffer)) % kAlignmentOf<Record>;
    return reinterpret_cast<const Record*>(static_cast<const uint8_t*>(buffer) + slack);
}

template <class Record>
Record* Locate(void* buffer)
{
    return const_cast<Record*>(Locate<Record>(static_cast<const void*>(buffer)));
}

/// Hands out the areas that follow a record in its buffer.
class SubAreas {
public:
    template <class Record>
    explicit SubAreas(Record* record) : next_(reinterpret_cast<uint8_t*>(record + 1))
    {
    }

    /// The place of a sub-record whose get-size function reported `size`.
    template <class Record>
    Record* Take(int32_t size)
    {
        auto* record = Locate<Record>(next_);
        next_ += size;
        return record;
    }

private:
    uint8_t* next_;
};

} // namespace kiv::crypto
