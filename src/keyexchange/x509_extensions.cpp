// What follows the public key of a certificate: the unique identifiers and the extensions.
#include "keyexchange/x509_parser.h"

#include "keyexchange/maker_ids.h"

namespace kiv {
namespace {

/// Makes one record for each element under the cursor, and has `parse` fill it.
template <class Record>
X509Error ParseList(X509ParseContext& context, X509Error (*parse)(X509ParseContext&, Record&),
                    std::span<const Record>& list)
{
    uint32_t count = 0;
    std::span<Record> records;
    X509_TRY(DerCountElements(context.cursor.Rest(), count));
    X509_TRY(context.Allocate(count, records));
    for (Record& record : records)
        X509_TRY(parse(context, record));
    list = records;
    return X509Require(context.cursor.Empty(), X509Error::TooManyElements);
}

/// An authority can be named by its key only: its issuer and serial number may be present, but must be empty.
X509Error SkipEmptyAuthorityNames(ByteReader& fields)
{
    if (fields.Empty())
        return X509Error::None;
    std::optional<Bytes> issuer;
    X509_TRY(DerReadOptional(fields, DerTag::Primitive(1), issuer));
    X509_TRY(X509Require(!issuer || issuer->empty(), X509Error::UnsupportedForm));

    std::optional<Bytes> serial;
    X509_TRY(DerReadOptional(fields, DerTag::Primitive(2), serial));
    if (!serial)
        return X509Error::UnexpectedTag;
    X509_TRY(X509Require(serial->empty(), X509Error::UnsupportedForm));
    return DerExpectEnd(fields);
}

X509Error X509ParseAuthorityKeyId(X509ParseContext& context)
{
    constexpr size_t kKeyIdBytes = 20;

    ByteReader fields;
    DerElement first;
    X509_TRY(DerEnterLast(context.cursor, DerTag::Sequence, fields));
    X509_TRY(DerReadTlvHeader(fields, first));
    ByteReader keyId(first.value);
    if (first.tag == DerTag::Constructed(0)) {
        ByteReader wrapper = keyId;
        X509_TRY(DerEnter(wrapper, DerTag::OctetString, keyId));
    }
    X509_TRY(X509Require(keyId.Remaining() == kKeyIdBytes, X509Error::UnsupportedValue));
    X509_TRY(context.Keep(keyId.Rest(), context.record().authorityKeyIdentifier));
    return SkipEmptyAuthorityNames(fields);
}

X509Error X509ParseSubjectKeyId(X509ParseContext& context)
{
    return context.Keep(context.cursor.Rest(), context.record().subjectKeyIdentifier);
}

X509Error X509ParseKeyUsage(X509ParseContext& context)
{
    constexpr uint8_t kUsageBits = 16;

    ByteReader bits;
    uint8_t unusedBits = 0;
    X509_TRY(DerEnterLast(context.cursor, DerTag::BitString, bits));
    X509_TRY(X509Require(bits.Read(unusedBits) && !bits.Empty() && bits.Remaining() <= sizeof(uint16_t),
                         X509Error::LengthMismatch));
    uint32_t usage = 0;
    for (uint8_t byte : bits.Rest())
        usage = usage << 8 | byte;
    context.record().keyUsage = static_cast<uint16_t>(usage >> std::min(unusedBits, kUsageBits));
    return X509Error::None;
}

X509Error X509ParseBasicConstraints(X509ParseContext& context)
{
    ByteReader fields;
    X509_TRY(DerEnterLast(context.cursor, DerTag::Sequence, fields));
    X509_TRY(DerReadOptionalBoolean(fields, context.record().isCa));
    context.record().pathLenConstraint = 0;
    if (!fields.Empty())
        X509_TRY(DerReadInteger(fields, context.record().pathLenConstraint));
    return DerExpectEnd(fields);
}

X509Error ParseGeneralName(X509ParseContext& context, X509GeneralName& name)
{
    DerElement element;
    X509_TRY(DerReadTlvHeader(context.cursor, element));
    X509_TRY(X509Require(element.tag >= DerTag::Primitive(0) &&
                             element.tag <= DerTag::Primitive(X509GeneralName::RegisteredId),
                         X509Error::UnsupportedValue));
    name.kind = static_cast<X509GeneralName::Kind>(element.tag - DerTag::Primitive(0));
    name.length = static_cast<uint32_t>(element.value.size());

    switch (name.kind) {
    case X509GeneralName::Rfc822Name:
    case X509GeneralName::DnsName:
    case X509GeneralName::Uri:
    case X509GeneralName::IpAddress:
        return context.Keep(element.value, name.value);
    case X509GeneralName::RegisteredId: {
        std::string oid;
        X509_TRY(DerOidToString(element.value, oid));
        return context.Keep({reinterpret_cast<const uint8_t*>(oid.data()), oid.size()}, name.value);
    }
    default:
        return context.Keep({}, name.value);
    }
}

X509Error X509ParseGeneralNames(X509ParseContext context, X509DistributionPoint& point)
{
    return ParseList(context, ParseGeneralName, point.names);
}

X509Error ParseDistributionPointName(X509ParseContext context, X509DistributionPoint& point)
{
    constexpr uint8_t kFullName = DerTag::Constructed(0);
    constexpr uint8_t kNameRelativeToCrlIssuer = DerTag::Constructed(1);

    DerElement name;
    X509_TRY(DerReadTlvHeader(context.cursor, name));
    X509_TRY(X509Require(name.tag != kNameRelativeToCrlIssuer, X509Error::UnsupportedForm));
    X509_TRY(X509Require(name.tag == kFullName, X509Error::UnexpectedTag));
    X509_TRY(X509ParseGeneralNames(context.Within(name.value), point));
    return DerExpectEnd(context.cursor);
}

X509Error ParseDistributionPoint(X509ParseContext& context, X509DistributionPoint& point)
{
    constexpr uint8_t kName = DerTag::Constructed(0);
    constexpr uint8_t kReasons = DerTag::Constructed(1);
    constexpr uint8_t kCrlIssuer = DerTag::Constructed(2);

    ByteReader fields;
    std::optional<Bytes> name;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, fields));
    X509_TRY(DerReadOptional(fields, kName, name));
    if (name)
        X509_TRY(ParseDistributionPointName(context.Within(*name), point));
    if (fields.Empty())
        return X509Error::None;

    DerElement other;
    X509_TRY(DerReadTlvHeader(fields, other));
    return other.tag == kReasons || other.tag == kCrlIssuer ? X509Error::UnsupportedForm : X509Error::UnexpectedTag;
}

X509Error X509ParseCrlDistributionPoints(X509ParseContext& context)
{
    X509ParseContext points = context;
    X509_TRY(DerEnterLast(context.cursor, DerTag::Sequence, points.cursor));
    return ParseList(points, ParseDistributionPoint, context.record().crlDistributionPoints);
}

X509Error X509ParseEnumeratedExtension(X509ParseContext& context)
{
    ByteReader content;
    uint8_t value = 0;
    X509_TRY(DerEnter(context.cursor, DerTag::Enumerated, content));
    X509_TRY(X509Require(content.Read(value) && content.Empty(), X509Error::LengthMismatch));
    context.record().enumeratedValue = value;
    return X509Require(value < X509Certificate::kNoEnumeratedValue, X509Error::UnsupportedValue);
}

enum ExtensionId : uint32_t {
    kAuthorityKeyId,
    kIssuerAltName,
    kCrlNumber,
    kVelorExtension5,
    kVelorExtension6,
    kVelorExtension7,
    kSubjectKeyId,
    kKeyUsage,
    kBasicConstraints,
    kCrlDistributionPoints,
    kCertificatePolicies,
    kVelorEnumerated,
    kVelorExtension3,
};

constexpr OidTableEntry X509ExtensionOids[] = {
    {"2.5.29.35", kAuthorityKeyId},
    {"2.5.29.18", kIssuerAltName},
    {"2.5.29.20", kCrlNumber},
    {VELOR_OID_ARC ".1.9.5", kVelorExtension5},
    {VELOR_OID_ARC ".1.9.6", kVelorExtension6},
    {VELOR_OID_ARC ".1.9.7", kVelorExtension7},
    {"2.5.29.14", kSubjectKeyId},
    {"2.5.29.15", kKeyUsage},
    {"2.5.29.19", kBasicConstraints},
    {"2.5.29.31", kCrlDistributionPoints},
    {"2.5.29.32", kCertificatePolicies},
    {VELOR_OID_ARC ".1.9.2", kVelorEnumerated},
    {VELOR_OID_ARC ".1.9.3", kVelorExtension3},
};

/// A reader's cursor covers the extension's value and nothing else.
struct ExtensionHandler {
    ExtensionId id;
    X509Error (*read)(X509ParseContext&);
};

constexpr ExtensionHandler X509ExtensionHandlers[] = {
    {kAuthorityKeyId, X509ParseAuthorityKeyId},
    {kSubjectKeyId, X509ParseSubjectKeyId},
    {kKeyUsage, X509ParseKeyUsage},
    {kBasicConstraints, X509ParseBasicConstraints},
    {kCrlDistributionPoints, X509ParseCrlDistributionPoints},
    {kVelorEnumerated, X509ParseEnumeratedExtension},
};

/// An extension without a handler is stepped over, critical or not.
X509Error X509ParseExtension(X509ParseContext& context, std::span<const ExtensionHandler> handlers)
{
    ByteReader fields;
    std::string oid;
    bool critical = false;
    X509ParseContext value = context;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, fields));
    X509_TRY(DerReadOid(fields, oid));
    X509_TRY(DerReadOptionalBoolean(fields, critical));
    X509_TRY(DerEnterLast(fields, DerTag::OctetString, value.cursor));

    uint32_t id = 0;
    if (OidTableLookup(oid, X509ExtensionOids, id)) {
        for (const ExtensionHandler& handler : handlers) {
            if (handler.id == id)
                return handler.read(value);
        }
    }
    return X509Error::None;
}

X509Error ParseUniqueId(X509ParseContext& context, uint8_t tag, Bytes& id)
{
    std::optional<Bytes> bits;
    X509_TRY(DerReadOptional(context.cursor, tag, bits));
    if (!bits)
        return X509Error::None;
    X509_TRY(X509Require(bits->size() >= 2, X509Error::UnsupportedValue));
    return context.Keep(bits->subspan(1), id); // without the count of unused bits
}

} // namespace

X509Error X509ParseTbsTrailer(X509ParseContext& context)
{
    X509_TRY(ParseUniqueId(context, DerTag::Primitive(1), context.record().issuerUniqueId));
    X509_TRY(ParseUniqueId(context, DerTag::Primitive(2), context.record().subjectUniqueId));
    if (context.cursor.Empty())
        return X509Error::None;

    ByteReader wrapper;
    X509ParseContext extensions = context;
    X509_TRY(DerEnterLast(context.cursor, DerTag::Constructed(3), wrapper));
    X509_TRY(DerEnterLast(wrapper, DerTag::Sequence, extensions.cursor));
    while (!extensions.cursor.Empty())
        X509_TRY(X509ParseExtension(extensions, X509ExtensionHandlers));
    return X509Error::None;
}

} // namespace kiv
