// The DER primitives of the certificate parser.
#include "keyexchange/der.h"

namespace kiv {
namespace {

// The top bit marks a long-form length, and a byte of an OID's arc that is not its last.
constexpr uint8_t kMoreFollows = 0x80;
constexpr uint8_t kLowSevenBits = 0x7F;

constexpr uint32_t kFirstOverflowingLength = 0xFFFFFFFD;
constexpr size_t kLongestArc = 9;

uint32_t BigEndianValue(Bytes bytes)
{
    uint32_t value = 0;
    for (uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

X509Error ReadLength(ByteReader& cursor, uint32_t& length)
{
    uint8_t first = 0;
    X509_TRY(X509Require(cursor.Read(first), X509Error::Truncated));
    length = first;
    if (!(first & kMoreFollows))
        return X509Error::None;

    const uint32_t width = first & kLowSevenBits;
    Bytes digits;
    X509_TRY(X509Require(width <= sizeof(length), X509Error::LengthTooWide));
    X509_TRY(X509Require(cursor.Take(width, digits), X509Error::Truncated));
    length = BigEndianValue(digits);
    return X509Require(length < kFirstOverflowingLength - width, X509Error::LengthOverflow);
}

X509Error TrimInteger(Bytes value, size_t maxLength, Bytes& magnitude)
{
    if (value.size() >= 2 && value[0] == 0) {
        X509_TRY(X509Require(value[1] != 0, X509Error::IntegerPadded));
        value = value.subspan(1);
    }
    magnitude = value;
    return X509Require(value.size() <= maxLength, X509Error::ValueTooLong);
}

X509Error ReadArc(ByteReader& arcs, uint64_t& arc)
{
    arc = 0;
    size_t length = 0;
    uint8_t byte = 0;
    do {
        X509_TRY(X509Require(arcs.Read(byte), X509Error::OidArcTruncated));
        arc = arc << 7 | (byte & kLowSevenBits);
        ++length;
    } while (byte & kMoreFollows);
    return X509Require(length <= kLongestArc, X509Error::OidArcTooLong);
}

} // namespace

X509Error DerReadTlvHeader(ByteReader& cursor, DerElement& element)
{
    uint32_t length = 0;
    X509_TRY(X509Require(cursor.Read(element.tag), X509Error::Truncated));
    X509_TRY(ReadLength(cursor, length));
    return X509Require(cursor.Take(length, element.value), X509Error::Truncated);
}

X509Error DerEnter(ByteReader& cursor, uint8_t tag, ByteReader& value)
{
    DerElement element;
    X509_TRY(DerReadTlvHeader(cursor, element));
    value = ByteReader(element.value);
    return X509Require(element.tag == tag, X509Error::UnexpectedTag);
}

X509Error DerEnterLast(ByteReader& cursor, uint8_t tag, ByteReader& value)
{
    X509_TRY(DerEnter(cursor, tag, value));
    return DerExpectEnd(cursor);
}

X509Error DerReadOptional(ByteReader& cursor, uint8_t tag, std::optional<Bytes>& value)
{
    value.reset();
    if (cursor.Empty())
        return X509Error::None;
    ByteReader ahead = cursor;
    DerElement element;
    X509_TRY(DerReadTlvHeader(ahead, element));
    if (element.tag == tag) {
        value = element.value;
        cursor = ahead;
    }
    return X509Error::None;
}

X509Error DerExpectEnd(const ByteReader& cursor)
{
    return X509Require(cursor.Empty(), X509Error::LengthMismatch);
}

X509Error DerReadMagnitude(ByteReader& cursor, size_t maxLength, Bytes& magnitude)
{
    ByteReader value;
    X509_TRY(DerEnter(cursor, DerTag::Integer, value));
    return TrimInteger(value.Rest(), maxLength, magnitude);
}

X509Error DerDecodeUint32(Bytes value, uint32_t& out, uint32_t& outLength)
{
    Bytes magnitude;
    X509_TRY(TrimInteger(value, sizeof(out), magnitude));
    out = BigEndianValue(magnitude);
    outLength = static_cast<uint32_t>(magnitude.size());
    return X509Error::None;
}

X509Error DerReadInteger(ByteReader& cursor, uint32_t& out)
{
    ByteReader value;
    uint32_t length = 0;
    X509_TRY(DerEnter(cursor, DerTag::Integer, value));
    return DerDecodeUint32(value.Rest(), out, length);
}

X509Error DerOidToString(Bytes value, std::string& out)
{
    constexpr unsigned kSecondArcs = 40;

    out.clear();
    ByteReader arcs(value);
    uint8_t first = 0;
    X509_TRY(X509Require(arcs.Read(first) && !arcs.Empty(), X509Error::OidTooShort));
    out.append(std::to_string(first / kSecondArcs)).append(".").append(std::to_string(first % kSecondArcs));
    while (!arcs.Empty()) {
        uint64_t arc = 0;
        X509_TRY(ReadArc(arcs, arc));
        out.append(".").append(std::to_string(arc));
    }
    return X509Error::None;
}

X509Error DerReadOid(ByteReader& cursor, std::string& out)
{
    ByteReader value;
    X509_TRY(DerEnter(cursor, DerTag::Oid, value));
    return DerOidToString(value.Rest(), out);
}

X509Error DerReadOctetString(ByteReader& cursor, MutableBytes buffer, size_t& length)
{
    ByteReader value;
    X509_TRY(DerEnter(cursor, DerTag::OctetString, value));
    length = value.Remaining();
    return X509Require(ByteWriter(buffer).Put(value.Rest()).Ok(), X509Error::ValueTooLong);
}

X509Error DerReadOptionalBoolean(ByteReader& cursor, bool& out)
{
    out = false;
    std::optional<Bytes> value;
    X509_TRY(DerReadOptional(cursor, DerTag::Boolean, value));
    if (!value)
        return X509Error::None;
    X509_TRY(X509Require(value->size() == 1, X509Error::BadValueLength));
    out = value->front() == 0xFF;
    return X509Require(out || value->front() == 0x00, X509Error::BadValue);
}

X509Error DerReadNull(ByteReader& cursor)
{
    ByteReader value;
    X509_TRY(DerEnter(cursor, DerTag::Null, value));
    return X509Require(value.Empty(), X509Error::BadValueLength);
}

X509Error DerCountElements(Bytes data, uint32_t& count)
{
    count = 0;
    for (ByteReader cursor(data); !cursor.Empty(); ++count) {
        DerElement element;
        X509_TRY(DerReadTlvHeader(cursor, element));
    }
    return X509Error::None;
}

bool OidTableLookup(std::string_view text, OidTable table, uint32_t& id)
{
    for (const OidTableEntry& entry : table) {
        if (entry.oid == text) {
            id = entry.id;
            return true;
        }
    }
    return false;
}

} // namespace kiv
