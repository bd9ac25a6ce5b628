// The certificate parser: reads the structure of one DER-encoded X.509 certificate, versions 1 to 3.
//
// It verifies nothing: no signature, no date, no chain, no key usage and no critical flag.
#pragma once

#include "keyexchange/arena.h"
#include "keyexchange/der.h"

namespace kiv {

enum X509SignatureAlgorithm : uint32_t {
    kMd2WithRsa,
    kMd4WithRsa,
    kMd5WithRsa,
    kSha1WithRsa,
    kRsaesOaep,
    kMgf1,
    kPSpecified,
    kRsassaPss,
    kSha256WithRsa,
    kSha384WithRsa,
    kSha512WithRsa,
    kSha224WithRsa,
    kEcdsaWithSha1,
    kEcdsaWithSha224,
    kEcdsaWithSha256,
    kEcdsaWithSha384,
    kEcdsaWithSha512,
};

enum X509KeyAlgorithm : uint32_t {
    kRsaEncryption,
    kEcPublicKey,
    kEpidGroupKey1,
    kEpidGroupKey2,
    kEpidGroupKey3,
};

/// An attribute that is present is followed by a zero byte; of a repeated one the last counts.
struct X509Name {
    std::string_view commonName;
    std::string_view organizationName;
    std::string_view countryName;
    std::string_view localityName;
    std::string_view stateOrProvinceName;
    std::string_view organizationalUnitName;
    std::string_view userId;
};

/// Digits and ranges are not checked: a field holds the low bits of whatever its characters add up to.
struct X509Time {
    uint32_t hour : 6;
    uint32_t minute : 6;
    uint32_t second : 6;
    uint32_t offsetHours : 6;
    uint32_t offsetMinutes : 6;
    uint32_t offsetIsPositive : 1;
    uint32_t isUtc : 1;

    uint32_t year : 16;
    uint32_t month : 4;
    uint32_t day : 6;
};
static_assert(sizeof(X509Time) == 8);

struct X509GeneralName {
    enum Kind : uint32_t {
        OtherName,
        Rfc822Name,
        DnsName,
        X400Address,
        DirectoryName,
        EdiPartyName,
        Uri,
        IpAddress,
        RegisteredId,
    };

    Kind kind;
    uint32_t length; ///< of the encoded value
    /// The encoded bytes of an address, a host name or a URI; the dotted text of a registered id; otherwise empty.
    /// A zero byte follows it.
    std::string_view value;
};

struct X509DistributionPoint {
    std::span<const X509GeneralName> names;
};

/// What opens the public key of an RSA certificate. The modulus and the exponent follow it, most significant byte
/// first and without a leading zero byte.
struct X509RsaKeyHeader {
    uint32_t modulusLength;
    uint32_t exponentLength;
};

/// Everything that it points to lies in its arena. What the certificate lacks is zero or empty unless said otherwise.
struct X509Certificate {
    static constexpr uint32_t kSerialBytes = 20;
    static constexpr uint32_t kNoEnumeratedValue = 4;

    uint32_t version;            ///< as encoded, so 2 for version 3; but 1 when the field is absent
    Bytes serial;                ///< right-aligned in `kSerialBytes`
    uint32_t keyAlgorithm;       ///< an `X509KeyAlgorithm`
    uint32_t signatureAlgorithm; ///< an `X509SignatureAlgorithm`: the one within the signed part
    X509Name issuer;
    X509Name subject;
    X509Time notBefore;
    X509Time notAfter;
    /// RSA: see `X509RsaKeyHeader`. P-256: X and Y. EPID: the first 328 bytes of an EPID 1.1 group certificate.
    Bytes publicKey;
    Bytes issuerUniqueId;
    Bytes subjectUniqueId;
    Bytes authorityKeyIdentifier;
    Bytes subjectKeyIdentifier; ///< with the tag and length of its OCTET STRING
    uint16_t keyUsage;          ///< the bits without the unused ones, so the last one used is bit 0
    uint32_t enumeratedValue;   ///< of Velor's extension: 0 to 3, or `kNoEnumeratedValue`
    bool isCa;
    uint32_t pathLenConstraint;
    std::span<const X509DistributionPoint> crlDistributionPoints;
    uint32_t outerSignatureAlgorithm;
};

/// The result of a parse; it lies first in its own arena.
struct X509ParseHandle {
    X509Arena* arena;
    X509Certificate* record;
    Bytes tbs; ///< the signed element with its header, within the caller's input
    uint32_t certificateLength;
};

struct X509ParseHandleDeleter {
    void operator()(const X509ParseHandle* handle) const { ArenaFree(handle->arena); }
};
using X509ParseResult = std::unique_ptr<const X509ParseHandle, X509ParseHandleDeleter>;

/// Parses the certificate at `data` as far as its outer signature algorithm; bytes after its end are ignored.
/// The first error ends the parse and leaves `*out` as it was.
X509Error X509ParseCertificate(const uint8_t* data, uint32_t length, X509ParseResult* out) noexcept;

} // namespace kiv
