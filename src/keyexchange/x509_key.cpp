// The public key of a certificate: RSA, a point on P-256, or an EPID 1.1 group key.
#include "keyexchange/x509_parser.h"

#include "keyexchange/maker_ids.h"

#include <array>

namespace kiv {
namespace {

constexpr OidTableEntry X509KeyAlgOids[] = {
    {"1.2.840.113549.1.1.1", kRsaEncryption},   {"1.2.840.10045.2.1", kEcPublicKey},
    {VELOR_OID_ARC ".1.9.4.1", kEpidGroupKey1}, {VELOR_OID_ARC ".1.9.4.2", kEpidGroupKey2},
    {VELOR_OID_ARC ".1.9.4.3", kEpidGroupKey3},
};

constexpr OidTableEntry X509CurveOids[] = {{"1.2.840.10045.3.1.7", 0}};

constexpr size_t kLongestModulus = 1024;
constexpr size_t kLongestExponent = 64;

// An encoded point is one byte that tells its form, then the coordinates.
constexpr uint8_t kUncompressedForm = 4;
constexpr size_t kPointBytes = 64;
constexpr size_t kG2PointBytes = 192;

X509Error X509CheckKeyAlgorithmParams(X509ParseContext& context, uint32_t id)
{
    if (id != kEcPublicKey)
        return DerReadNull(context.cursor);
    std::string oid;
    uint32_t curve = 0;
    X509_TRY(DerReadOid(context.cursor, oid));
    return X509Require(OidTableLookup(oid, X509CurveOids, curve), X509Error::UnsupportedForm);
}

X509Error X509ParseRsaPublicKey(X509ParseContext& context)
{
    ByteReader numbers;
    Bytes modulus, exponent;
    X509_TRY(DerEnterLast(context.cursor, DerTag::Sequence, numbers));
    X509_TRY(DerReadMagnitude(numbers, kLongestModulus, modulus));
    X509_TRY(DerReadMagnitude(numbers, kLongestExponent, exponent));
    X509_TRY(DerExpectEnd(numbers));

    const X509RsaKeyHeader header{static_cast<uint32_t>(modulus.size()), static_cast<uint32_t>(exponent.size())};
    MutableBytes key;
    X509_TRY(context.Allocate(sizeof(header) + modulus.size() + exponent.size(), key));
    ByteWriter(key).Put({reinterpret_cast<const uint8_t*>(&header), sizeof(header)}).Put(modulus).Put(exponent);
    context.record().publicKey = key;
    return X509Error::None;
}

X509Error X509ParseEcPublicKey(X509ParseContext& context)
{
    uint8_t form = 0;
    X509_TRY(
        X509Require(context.cursor.Read(form) && context.cursor.Remaining() == kPointBytes, X509Error::WrongKeySize));
    X509_TRY(X509Require(form == kUncompressedForm, X509Error::UnsupportedValue));
    return context.Keep(context.cursor.Rest(), context.record().publicKey);
}

/// Appends the coordinates of the point in the next OCTET STRING; its form byte is not examined.
template <size_t CoordinateBytes>
X509Error CopyGroupPoint(ByteReader& cursor, ByteWriter& key)
{
    std::array<uint8_t, 1 + CoordinateBytes> point{};
    size_t length = 0;
    X509_TRY(DerReadOctetString(cursor, point, length));
    X509_TRY(X509Require(length == point.size(), X509Error::WrongKeySize));
    key.Put(Bytes(point).last(CoordinateBytes));
    return X509Error::None;
}

X509Error X509ParseEpidGroupKey(X509ParseContext& context)
{
    constexpr size_t kGroupKeyBytes = 328;
    constexpr uint16_t kVersion = 1;
    constexpr uint16_t kBlobTypeGroupKey = 12;

    MutableBytes key;
    ByteReader fields;
    uint32_t groupId = 0;
    X509_TRY(context.Allocate(kGroupKeyBytes, key));
    X509_TRY(DerEnterLast(context.cursor, DerTag::Sequence, fields));
    X509_TRY(DerReadInteger(fields, groupId));

    ByteWriter writer(key);
    writer.U16(kVersion).U16(kBlobTypeGroupKey).U32(groupId);
    X509_TRY(CopyGroupPoint<kPointBytes>(fields, writer));   // h1
    X509_TRY(CopyGroupPoint<kPointBytes>(fields, writer));   // h2
    X509_TRY(CopyGroupPoint<kG2PointBytes>(fields, writer)); // w
    context.record().publicKey = key;
    return DerExpectEnd(fields);
}

} // namespace

X509Error X509ParseSubjectPublicKeyInfo(X509ParseContext& context)
{
    uint32_t& algorithm = context.record().keyAlgorithm;
    X509ParseContext info = context;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, info.cursor));
    X509_TRY(X509ParseAlgorithmId(info, algorithm, X509KeyAlgOids, X509CheckKeyAlgorithmParams));

    X509ParseContext key = context;
    uint8_t unusedBits = 0;
    X509_TRY(DerEnterLast(info.cursor, DerTag::BitString, key.cursor));
    X509_TRY(X509Require(key.cursor.Read(unusedBits), X509Error::BadValueLength));
    X509_TRY(X509Require(unusedBits == 0, X509Error::UnsupportedValue));

    switch (algorithm) {
    case kRsaEncryption:
        return X509ParseRsaPublicKey(key);
    case kEcPublicKey:
        return X509ParseEcPublicKey(key);
    case kEpidGroupKey1:
    case kEpidGroupKey2:
    case kEpidGroupKey3:
        return X509ParseEpidGroupKey(key);
    default:
        return X509Error::UnknownAlgorithm;
    }
}

} // namespace kiv
