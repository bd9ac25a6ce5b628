// The certificate parser's entry, and the frame of a certificate: version, serial number, algorithms and names.
#include "keyexchange/x509_parser.h"

#include <new>

namespace kiv {
namespace {

constexpr OidTableEntry X509SigAlgOids[] = {
    {"1.2.840.113549.1.1.2", kMd2WithRsa},     {"1.2.840.113549.1.1.3", kMd4WithRsa},
    {"1.2.840.113549.1.1.4", kMd5WithRsa},     {"1.2.840.113549.1.1.5", kSha1WithRsa},
    {"1.2.840.113549.1.1.7", kRsaesOaep},      {"1.2.840.113549.1.1.8", kMgf1},
    {"1.2.840.113549.1.1.9", kPSpecified},     {"1.2.840.113549.1.1.10", kRsassaPss},
    {"1.2.840.113549.1.1.11", kSha256WithRsa}, {"1.2.840.113549.1.1.12", kSha384WithRsa},
    {"1.2.840.113549.1.1.13", kSha512WithRsa}, {"1.2.840.113549.1.1.14", kSha224WithRsa},
    {"1.2.840.10045.4.1", kEcdsaWithSha1},     {"1.2.840.10045.4.3.1", kEcdsaWithSha224},
    {"1.2.840.10045.4.3.2", kEcdsaWithSha256}, {"1.2.840.10045.4.3.3", kEcdsaWithSha384},
    {"1.2.840.10045.4.3.4", kEcdsaWithSha512},
};

// An id of the first table is the place of the attribute's slot in the second.
constexpr OidTableEntry X509NameOids[] = {
    {"2.5.4.3", 0},
    {"2.5.4.6", 1},
    {"2.5.4.7", 2},
    {"2.5.4.8", 3},
    {"2.5.4.10", 4},
    {"2.5.4.11", 5},
    {"0.9.2342.19200300.100.1.1", 6},
};
constexpr std::string_view X509Name::*kNameSlots[] = {
    &X509Name::commonName,       &X509Name::countryName,
    &X509Name::localityName,     &X509Name::stateOrProvinceName,
    &X509Name::organizationName, &X509Name::organizationalUnitName,
    &X509Name::userId,
};
static_assert(std::size(X509NameOids) == std::size(kNameSlots));

/// What `cursor` has passed since it stood at `start`.
Bytes Consumed(const ByteReader& start, const ByteReader& cursor)
{
    return start.Rest().first(start.Remaining() - cursor.Remaining());
}

X509Error X509ParseVersion(X509ParseContext& context)
{
    std::optional<Bytes> field;
    X509_TRY(DerReadOptional(context.cursor, DerTag::Constructed(0), field));
    if (!field) {
        context.record().version = 1;
        return X509Error::None;
    }
    ByteReader value(*field);
    return DerReadInteger(value, context.record().version);
}

X509Error X509ParseSerialNumber(X509ParseContext& context)
{
    MutableBytes serial;
    Bytes digits;
    X509_TRY(context.Allocate(X509Certificate::kSerialBytes, serial));
    X509_TRY(DerReadMagnitude(context.cursor, serial.size(), digits));
    ByteWriter(serial.last(digits.size())).Put(digits);
    context.record().serial = serial;
    return X509Error::None;
}

X509Error X509ParseAttribute(X509ParseContext& context, X509Name& name)
{
    ByteReader set, attribute;
    std::string type;
    DerElement text;
    X509_TRY(DerEnter(context.cursor, DerTag::Set, set));
    X509_TRY(DerEnterLast(set, DerTag::Sequence, attribute));
    X509_TRY(DerReadOid(attribute, type));
    X509_TRY(DerReadTlvHeader(attribute, text));
    X509_TRY(
        X509Require(text.tag == DerTag::PrintableString || text.tag == DerTag::Utf8String, X509Error::UnexpectedTag));
    X509_TRY(DerExpectEnd(attribute));

    uint32_t id = 0;
    return OidTableLookup(type, X509NameOids, id) ? context.Keep(text.value, name.*kNameSlots[id]) : X509Error::None;
}

X509Error X509ParseName(X509ParseContext& context, X509Name& name)
{
    X509ParseContext attributes = context;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, attributes.cursor));
    while (!attributes.cursor.Empty())
        X509_TRY(X509ParseAttribute(attributes, name));
    return X509Error::None;
}

X509Error X509ParseTbsCertificate(X509ParseContext& context)
{
    const ByteReader start = context.cursor;
    X509ParseContext tbs = context;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, tbs.cursor));
    context.handle.tbs = Consumed(start, context.cursor);

    X509Certificate& record = context.record();
    X509_TRY(X509ParseVersion(tbs));
    X509_TRY(X509ParseSerialNumber(tbs));
    X509_TRY(X509ParseAlgorithmId(tbs, record.signatureAlgorithm, X509SigAlgOids));
    X509_TRY(X509ParseName(tbs, record.issuer));
    X509_TRY(X509ParseValidity(tbs));
    X509_TRY(X509ParseName(tbs, record.subject));
    X509_TRY(X509ParseSubjectPublicKeyInfo(tbs));
    record.enumeratedValue = X509Certificate::kNoEnumeratedValue;
    return X509ParseTbsTrailer(tbs);
}

X509Error X509ParseCertificateBody(X509ParseContext& context)
{
    context.handle.record = ArenaNew<X509Certificate>(context.handle.arena);
    X509_TRY(X509Require(context.handle.record != nullptr, X509Error::OutOfMemory));

    const ByteReader start = context.cursor;
    X509ParseContext certificate = context;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, certificate.cursor));
    context.handle.certificateLength = static_cast<uint32_t>(Consumed(start, context.cursor).size());

    X509_TRY(X509ParseTbsCertificate(certificate));
    return X509ParseAlgorithmId(certificate, context.record().outerSignatureAlgorithm, X509SigAlgOids);
}

/// An empty handle in a new arena, whose first block will usually hold all that `length` bytes yield.
X509ParseHandle* NewHandle(uint32_t length)
{
    constexpr uint64_t kRoomForRecord = 254;
    constexpr uint32_t kBlockGranularity = 32;

    X509Arena* arena = ArenaNewBlock(length + kRoomForRecord, kBlockGranularity);
    auto* handle = ArenaNew<X509ParseHandle>(arena);
    if (handle)
        handle->arena = arena;
    else
        ArenaFree(arena);
    return handle;
}

} // namespace

X509Error X509ParseContext::Keep(Bytes source, Bytes& copy) const
{
    MutableBytes room;
    X509_TRY(Allocate(source.size() + 1, room));
    ByteWriter(room).Put(source);
    copy = room.first(source.size());
    return X509Error::None;
}

X509Error X509ParseContext::Keep(Bytes source, std::string_view& copy) const
{
    Bytes bytes;
    X509_TRY(Keep(source, bytes));
    copy = {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    return X509Error::None;
}

X509Error X509ParseAlgorithmId(X509ParseContext& context, uint32_t& id, OidTable table,
                               X509ParameterReader readParameters)
{
    X509ParseContext algorithm = context;
    std::string oid;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, algorithm.cursor));
    X509_TRY(DerReadOid(algorithm.cursor, oid));
    X509_TRY(X509Require(OidTableLookup(oid, table, id), X509Error::UnknownAlgorithm));
    if (algorithm.cursor.Empty())
        return X509Error::None;
    return readParameters ? readParameters(algorithm, id) : DerReadNull(algorithm.cursor);
}

X509Error X509ParseCertificate(const uint8_t* data, uint32_t length, X509ParseResult* out) noexcept
{
    X509_TRY(X509Require(data && out, X509Error::NullPointer));
    X509ParseHandle* handle = NewHandle(length);
    if (!handle)
        return X509Error::OutOfMemory;

    X509ParseResult result(handle);
    X509ParseContext context{*handle, ByteReader({data, length})};
    try {
        X509_TRY(X509ParseCertificateBody(context));
    } catch (const std::bad_alloc&) {
        return X509Error::OutOfMemory; // for the text of an OID
    }
    *out = std::move(result);
    return X509Error::None;
}

} // namespace kiv
