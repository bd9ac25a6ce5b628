// The DER primitives of the certificate parser, and its error numbers.
//
// A cursor is a `ByteReader`. Every primitive takes a whole element from it, so that nothing can be read past an
// element's end or left over for the next reader. After a failure the cursor and the outputs mean nothing.
#pragma once

#include "support/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

enum class X509Error : uint32_t {
    None = 0,
    UnexpectedTag = 1,
    Truncated = 2,      ///< the data ends inside an element
    OidTooShort = 3,    ///< fewer than 2 bytes
    ValueTooLong = 4,   ///< for its field
    LengthTooWide = 5,  ///< a long form of more than 4 bytes
    LengthOverflow = 6, ///< the element's end would pass 2^32
    OidArcTruncated = 7,
    OidArcTooLong = 8,   ///< more than 9 bytes
    IntegerPadded = 9,   ///< two zero bytes in front
    BadValueLength = 11, ///< of a NULL or a BOOLEAN; an empty public key
    BadValue = 12,       ///< a time's ending or year; a BOOLEAN other than 0x00 and 0xFF
    OutOfMemory = 100,
    LengthMismatch = 101, ///< bytes left in a structure that must end; a length that no accepted form has
    UnknownAlgorithm = 102,
    UnsupportedValue = 103,
    TooManyElements = 104, ///< more than were counted
    NullPointer = 105,
    UnsupportedForm = 106,
    WrongKeySize = 107,
};

/// Leaves the calling function with the error of `step`, if it has one.
#define X509_TRY(step)                                                                                                 \
    do {                                                                                                               \
        if (const ::kiv::X509Error error_ = (step); error_ != ::kiv::X509Error::None)                                  \
            return error_;                                                                                             \
    } while (false)

/// `error` unless `condition` holds.
constexpr X509Error X509Require(bool condition, X509Error error)
{
    return condition ? X509Error::None : error;
}

struct DerTag {
    enum : uint8_t {
        Boolean = 0x01,
        Integer = 0x02,
        BitString = 0x03,
        OctetString = 0x04,
        Null = 0x05,
        Oid = 0x06,
        Enumerated = 0x0A,
        Utf8String = 0x0C,
        PrintableString = 0x13,
        UtcTime = 0x17,
        GeneralizedTime = 0x18,
        Sequence = 0x30,
        Set = 0x31,
    };

    /// The context tag [number] of a primitive and of a constructed element.
    static constexpr uint8_t Primitive(uint8_t number) { return 0x80 | number; }
    static constexpr uint8_t Constructed(uint8_t number) { return 0xA0 | number; }
};

struct DerElement {
    uint8_t tag = 0;
    Bytes value;
};

/// The next element, whatever its tag. Tags are one byte; lengths need not be minimal.
X509Error DerReadTlvHeader(ByteReader& cursor, DerElement& element);

/// A cursor over the value of the next element, which must have `tag`.
X509Error DerEnter(ByteReader& cursor, uint8_t tag, ByteReader& value);
/// The same for an element that must be the cursor's last.
X509Error DerEnterLast(ByteReader& cursor, uint8_t tag, ByteReader& value);
X509Error DerExpectEnd(const ByteReader& cursor);

/// Takes the next element if it has `tag`. At another element, or at the end, there is no value.
X509Error DerReadOptional(ByteReader& cursor, uint8_t tag, std::optional<Bytes>& value);

/// The bytes of an INTEGER without its one leading zero, at most `maxLength` of them. The sign is not examined, and an
/// empty INTEGER has no bytes.
X509Error DerReadMagnitude(ByteReader& cursor, size_t maxLength, Bytes& magnitude);

/// The value of an INTEGER's content, and the number of bytes that it took.
X509Error DerDecodeUint32(Bytes value, uint32_t& out, uint32_t& outLength);
X509Error DerReadInteger(ByteReader& cursor, uint32_t& out);

/// The dotted text of an OBJECT IDENTIFIER's content. The first two arcs come from the first byte alone.
/// These two may throw `std::bad_alloc`.
X509Error DerOidToString(Bytes value, std::string& out);
X509Error DerReadOid(ByteReader& cursor, std::string& out);

/// Copies an OCTET STRING that is no longer than `buffer`.
X509Error DerReadOctetString(ByteReader& cursor, MutableBytes buffer, size_t& length);

/// False, with nothing taken, when the cursor is at its end or at another element.
X509Error DerReadOptionalBoolean(ByteReader& cursor, bool& out);

X509Error DerReadNull(ByteReader& cursor);

/// The number of elements that fill `data`.
X509Error DerCountElements(Bytes data, uint32_t& count);

struct OidTableEntry {
    std::string_view oid;
    uint32_t id;
};
using OidTable = std::span<const OidTableEntry>;

/// True, with the id of the first entry for the dotted `text`, when there is one.
bool OidTableLookup(std::string_view text, OidTable table, uint32_t& id);

} // namespace kiv
