// The certificate parser, on certificates that OpenSSL made and on handmade ones with a single oddity each.
#include "keyexchange/cert_buffer.h"
#include "keyexchange/x509.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

using Hex = std::string;

Hex Repeat(size_t count, uint8_t byte)
{
    return ToHex(ByteVector(count, byte));
}

/// One element, with a two-byte length.
Hex Der(uint8_t tag, const Hex& value)
{
    const size_t length = FromHex(value).size();
    return ToHex(ByteVector{tag, 0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}) + value;
}

Hex Seq(const Hex& value)
{
    return Der(0x30, value);
}

Hex Text(uint8_t tag, std::string_view text)
{
    return Der(tag, ToHex(ByteVector(text.begin(), text.end())));
}

const Hex kSha256WithRsaOid = "0609 2a864886f70d01010b";
const Hex kRsaOid = "0609 2a864886f70d010101";
const Hex kEcP256 = "0607 2a8648ce3d0201 0608 2a8648ce3d030107";
const Hex kVelorArc = "69 81c7c38adbdeaa9a23";
const Hex kGroupKeyOid = Der(0x06, kVelorArc + "01090402");
const Hex kSomeTime = Text(0x17, "240229123456Z");

Hex Key(const Hex& algorithm, const Hex& content)
{
    return Seq(Seq(algorithm) + Der(0x03, "00" + content));
}

Hex RsaKey(const Hex& modulus, const Hex& exponent = "010001", const Hex& more = "")
{
    return Key(kRsaOid + "0500", Seq(Der(0x02, modulus) + Der(0x02, exponent) + more));
}

Hex GroupKey(size_t h1, size_t h2, size_t w, const Hex& more = "")
{
    return Key(kGroupKeyOid, Seq("0202 1234" + Der(0x04, "04" + Repeat(h1, 0x11)) + Der(0x04, "04" + Repeat(h2, 0x22)) +
                                 Der(0x04, "04" + Repeat(w, 0x33)) + more));
}

Hex CommonName(const Hex& value)
{
    return Der(0x31, Seq("0603 550403" + value));
}

Hex Extension(const Hex& oid, const Hex& value, const Hex& critical = "")
{
    return Seq(Der(0x06, oid) + critical + Der(0x04, value));
}

Hex Extensions(const Hex& list)
{
    return Der(0xA3, Seq(list));
}

// A trailer with one extension.
Hex AuthorityKeyId(const Hex& fields)
{
    return Extensions(Extension("551d23", Seq(fields)));
}
Hex KeyUsage(const Hex& value)
{
    return Extensions(Extension("551d0f", value));
}
Hex BasicConstraints(const Hex& fields)
{
    return Extensions(Extension("551d13", Seq(fields)));
}
Hex DistributionPoint(const Hex& fields)
{
    return Extensions(Extension("551d1f", Seq(Seq(fields))));
}
Hex Enumerated(const Hex& value)
{
    return Extensions(Extension(kVelorArc + "010902", value));
}

Hex FullName(const Hex& names)
{
    return Der(0xA0, Der(0xA0, names));
}

/// A valid certificate, of which a case replaces one part.
struct Handmade {
    Hex version = "a003 020102";
    Hex serial = "0201 01";
    Hex algorithm = Seq(kSha256WithRsaOid + "0500");
    Hex issuer = "";
    Hex times = kSomeTime + kSomeTime;
    Hex key = RsaKey("00c5");
    Hex trailer = "";
    Hex outerAlgorithm = Seq(kSha256WithRsaOid);

    ByteVector Encode() const
    {
        const Hex tbs = Seq(version + serial + algorithm + Seq(issuer) + Seq(times) + Seq("") + key + trailer);
        return FromHex(Seq(tbs + outerAlgorithm));
    }
};

uint32_t ErrorOf(const ByteVector& bytes, X509ParseResult& result)
{
    return static_cast<uint32_t>(X509ParseCertificate(bytes.data(), static_cast<uint32_t>(bytes.size()), &result));
}

X509ParseResult Parse(const ByteVector& bytes)
{
    X509ParseResult result;
    if (const uint32_t error = ErrorOf(bytes, result))
        throw std::runtime_error("the parser gave error " + std::to_string(error));
    return result;
}

X509ParseResult Parse(const Handmade& certificate)
{
    return Parse(certificate.Encode());
}

ByteVector FromOpenSsl(const std::string& name)
{
    return ReadBytes(DataPath("certificates/" + name));
}

std::string Written(const X509Time& t)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d %s%s%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.isUtc ? "Z" : "", t.offsetIsPositive ? "+" : "", t.offsetHours,
                  t.offsetMinutes);
    return text;
}

/// Each name as its kind, its encoded length and its value.
std::vector<std::string> Written(const X509DistributionPoint& point)
{
    std::vector<std::string> names;
    for (const X509GeneralName& name : point.names) {
        EXPECT_EQ(name.value.data()[name.value.size()], '\0');
        names.push_back(std::to_string(name.kind) + " " + std::to_string(name.length) + " " + std::string(name.value));
    }
    return names;
}

TEST(Certificate, ReadsOpenSslsRsaCertificateWithEveryExtension)
{
    using namespace std::string_literals;
    ByteVector bytes = FromOpenSsl("rsa.der");
    const size_t length = bytes.size();
    bytes.resize(length + 9, 0xFF);
    const X509ParseResult parsed = Parse(bytes);
    const X509Certificate& c = *parsed->record;

    EXPECT_EQ(parsed->certificateLength, length);
    EXPECT_EQ(parsed->tbs.data(), &bytes[4]);
    EXPECT_EQ(parsed->tbs.size(), 952u);
    bytes.assign(bytes.size(), 0); // the record must not lean on the input

    EXPECT_EQ(c.version, 2u);
    EXPECT_EQ(ToHex(c.serial), Repeat(12, 0) + "8899aabbccddeeff");
    EXPECT_EQ(c.signatureAlgorithm, 8u);
    EXPECT_EQ(c.outerSignatureAlgorithm, 8u);
    for (const X509Name& name : {c.issuer, c.subject}) {
        EXPECT_STREQ(name.commonName.data(), "Channel");
        EXPECT_EQ(name.organizationName, "Velor");
        EXPECT_EQ(name.countryName, "NO");
        EXPECT_EQ(name.localityName, "Bergen");
        EXPECT_EQ(name.stateOrProvinceName, "Vestland");
        EXPECT_EQ(name.organizationalUnitName, "Graphics");
        EXPECT_EQ(name.userId, "unit-7");
    }
    EXPECT_EQ(Written(c.notBefore), "2024-02-29 12:34:56 Z0000");
    EXPECT_EQ(Written(c.notAfter), "2051-07-08 09:10:11 Z0000");
    EXPECT_EQ(c.keyAlgorithm, 0u);
    EXPECT_EQ(ToHex(c.publicKey), "0001000003000000" + ToHex(FromOpenSsl("rsa.modulus")) + "010001");

    EXPECT_EQ(ToHex(c.authorityKeyIdentifier), "0102030405060708090a0b0c0d0e0f1011121314");
    EXPECT_EQ(ToHex(c.subjectKeyIdentifier), "04140102030405060708090a0b0c0d0e0f1011121314");
    EXPECT_EQ(c.keyUsage, 0b101);
    EXPECT_TRUE(c.isCa);
    EXPECT_EQ(c.pathLenConstraint, 3u);
    EXPECT_EQ(c.enumeratedValue, 2u);
    ASSERT_EQ(c.crlDistributionPoints.size(), 2u);
    EXPECT_EQ(Written(c.crlDistributionPoints[0]),
              (std::vector{"6 28 http://crl.example/first.crl"s, "2 11 crl.example"s, "1 15 crl@example.org"s,
                           "7 4 \xC0\x00\x02\x01"s, "8 3 1.2.3.4"s}));
    EXPECT_EQ(Written(c.crlDistributionPoints[1]), std::vector{"6 29 http://crl.example/second.crl"s});
}

TEST(Certificate, ReadsOpenSslsFirstVersionP256CertificateAndRefusesP384)
{
    X509ParseResult parsed = Parse(FromOpenSsl("p256.der"));
    const X509Certificate& c = *parsed->record;
    EXPECT_EQ(c.version, 1u);
    EXPECT_EQ(c.signatureAlgorithm, 15u);
    EXPECT_EQ(c.keyAlgorithm, 1u);
    EXPECT_EQ(ToHex(c.publicKey), ToHex(FromOpenSsl("p256.point")));
    EXPECT_EQ(c.enumeratedValue, 4u);
    EXPECT_TRUE(c.subject.organizationName.empty());

    EXPECT_EQ(ErrorOf(FromOpenSsl("p384.der"), parsed), 106u);
}

TEST(Certificate, LaysAGroupKeyOutAsAGroupCertificateAndKnowsEachAlgorithm)
{
    const X509ParseResult parsed = Parse({.key = GroupKey(64, 64, 192)});
    EXPECT_EQ(parsed->record->keyAlgorithm, 3u);
    EXPECT_EQ(ToHex(parsed->record->publicKey),
              "0001000c00001234" + Repeat(64, 0x11) + Repeat(64, 0x22) + Repeat(192, 0x33));

    // The three kinds of group key are read alike; the arc's next kind is none.
    const Hex groupKey = GroupKey(64, 64, 192);
    const size_t kind = groupKey.find(kGroupKeyOid) + kGroupKeyOid.size() - 2;
    for (const auto& [digit, algorithm] : std::vector<std::pair<Hex, uint32_t>>{{"01", 2}, {"03", 4}, {"04", 0}}) {
        X509ParseResult result;
        const Hex key = groupKey.substr(0, kind) + digit + groupKey.substr(kind + 2);
        EXPECT_EQ(ErrorOf(Handmade{.key = key}.Encode(), result), algorithm ? 0u : 102u) << digit;
        if (algorithm) {
            EXPECT_EQ(result->record->keyAlgorithm, algorithm) << digit;
        }
    }

    const std::pair<Hex, uint32_t> algorithms[] = {
        {"2a864886f70d010102", 0}, {"2a864886f70d010103", 1},   {"2a864886f70d010104", 2},   {"2a864886f70d010105", 3},
        {"2a864886f70d010107", 4}, {"2a864886f70d010108", 5},   {"2a864886f70d010109", 6},   {"2a864886f70d01010a", 7},
        {"2a864886f70d01010b", 8}, {"2a864886f70d01010c", 9},   {"2a864886f70d01010d", 10},  {"2a864886f70d01010e", 11},
        {"2a8648ce3d0401", 12},    {"2a8648ce3d040301", 13},    {"2a8648ce3d040302", 14},    {"2a8648ce3d040303", 15},
        {"2a8648ce3d040304", 16},  {"2a864886f70d010106", 102}, {"2a864886f70d01010f", 102}, {"2a8648ce3d0402", 102},
        {"2a8648ce3d040305", 102},
    };
    for (const auto& [oid, algorithm] : algorithms) {
        X509ParseResult result;
        const uint32_t error = ErrorOf(Handmade{.outerAlgorithm = Seq(Der(0x06, oid))}.Encode(), result);
        EXPECT_EQ(error, algorithm == 102 ? 102u : 0u) << oid;
        if (!error) {
            EXPECT_EQ(result->record->outerSignatureAlgorithm, algorithm) << oid;
        }
    }
}

TEST(Certificate, ReadsEveryFormOfTime)
{
    const struct {
        uint8_t tag;
        const char* text;
        const char* expected;
    } cases[] = {
        {0x17, "491231235959Z", "2049-12-31 23:59:59 Z0000"},
        {0x17, "5001020304Z", "1950-01-02 03:04:00 Z0000"},
        {0x17, "990102030405+0130", "1999-01-02 03:04:05 +0130"},
        {0x17, "0001020304-1145", "2000-01-02 03:04:00 1145"},
        {0x18, "20500101000000Z", "2050-01-01 00:00:00 Z0000"},
        {0x18, "999901020304Z", "9999-01-02 03:04:00 Z0000"},
        {0x18, "20600102030405-0200", "2060-01-02 03:04:05 0200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(Parse({.times = kSomeTime + Text(c.tag, c.text)})->record->notAfter), c.expected);
}

TEST(Certificate, ReadsTheRarerForms)
{
    EXPECT_EQ(ToHex(Parse({.serial = Der(0x02, "00" + Repeat(20, 0xFF))})->record->serial), Repeat(20, 0xFF));
    EXPECT_EQ(Parse({.key = RsaKey("00" + Repeat(1024, 0xFF), Repeat(64, 1))})->record->publicKey.size(), 1096u);
    EXPECT_EQ(
        Parse({.issuer = CommonName(Text(0x13, "first")) + CommonName(Text(0x0C, "2nd"))})->record->issuer.commonName,
        "2nd");
    EXPECT_EQ(Parse({.trailer = KeyUsage("0303 07 8080")})->record->keyUsage, 0x101);
    EXPECT_EQ(ToHex(Parse({.trailer = AuthorityKeyId(Der(0xA0, Der(0x04, Repeat(20, 7))) + "8100 8200")})
                        ->record->authorityKeyIdentifier),
              Repeat(20, 7));

    const X509ParseResult ids = Parse({.trailer = "8102 00aa 8203 04bbc0" + BasicConstraints("020105")});
    EXPECT_EQ(ToHex(ids->record->issuerUniqueId), "aa");
    EXPECT_EQ(ToHex(ids->record->subjectUniqueId), "bbc0");
    EXPECT_FALSE(ids->record->isCa);
    EXPECT_EQ(ids->record->pathLenConstraint, 5u);

    // Their records take more room than their encoding, so the arena has to grow.
    Hex otherNames;
    for (int i = 0; i < 500; ++i)
        otherNames += "8001aa";
    const X509ParseResult many = Parse({.trailer = DistributionPoint(FullName(otherNames))});
    EXPECT_EQ(Written(many->record->crlDistributionPoints[0]), std::vector<std::string>(500, "0 1 "));
}

TEST(Certificate, NeverReadsOutsideAnElement)
{
    // The zero that follows an empty INTEGER belongs to its neighbour.
    EXPECT_EQ(Parse({.version = "a004 0200 0000"})->record->version, 0u);
    EXPECT_EQ(ToHex(Parse({.serial = "0200"})->record->serial), Repeat(20, 0));
    EXPECT_EQ(ToHex(Parse({.key = RsaKey("", "")})->record->publicKey), Repeat(8, 0));

    for (const char* unusedBits : {"10", "20", "21", "ff"})
        EXPECT_EQ(Parse({.trailer = KeyUsage("0303" + Hex(unusedBits) + "ffff")})->record->keyUsage, 0) << unusedBits;

    // What a reader leaves unread is not taken for the next element.
    const Hex smuggled = Extension("551d13", Seq("0101ff"));
    const X509ParseResult parsed = Parse({.algorithm = Seq(kSha256WithRsaOid + "0500 ffff"),
                                          .trailer = Extensions(Extension(kVelorArc + "010902", "0a0103" + smuggled) +
                                                                Extension("551d0f", "0302 0780"))});
    EXPECT_EQ(parsed->record->enumeratedValue, 3u);
    EXPECT_FALSE(parsed->record->isCa);
    EXPECT_EQ(parsed->record->keyUsage, 1);

    const ByteVector whole = FromOpenSsl("p256.der");
    X509ParseResult none;
    for (size_t length = 1; length < whole.size(); ++length)
        EXPECT_EQ(ErrorOf({whole.begin(), whole.begin() + length}, none), 2u) << length;
}

TEST(Certificate, GivesEachErrorNumberToInputThatEarnsIt)
{
    const Hex keyId = Der(0x80, Repeat(20, 7));
    const Hex name = CommonName(Text(0x13, "x"));
    const auto time = [](uint8_t tag, const char* text) { return Text(tag, text) + kSomeTime; };
    const struct {
        uint32_t error;
        const char* name;
        Hex Handmade::*part;
        Hex value;
    } cases[] = {
        {1, "version that is no INTEGER", &Handmade::version, "a003 040102"},
        {1, "parameters that are no NULL", &Handmade::algorithm, Seq(kSha256WithRsaOid + "3000")},
        {1, "attribute as IA5String", &Handmade::issuer, CommonName(Text(0x16, "x"))},
        {1, "time of another type", &Handmade::times, time(0x13, "240229123456Z")},
        {1, "unique identifiers out of order", &Handmade::trailer, "8202 00aa 8102 00aa"},
        {1, "authority issuer without serial", &Handmade::trailer, AuthorityKeyId(keyId + "8100")},
        {1, "stranger after the key identifier", &Handmade::trailer, AuthorityKeyId(keyId + "a100")},
        {1, "stranger in a distribution point", &Handmade::trailer, DistributionPoint("8100")},
        {1, "stranger in its name", &Handmade::trailer, DistributionPoint(Der(0xA0, "a200"))},
        {2, "element longer than its parent", &Handmade::issuer, "3105 3000"},
        {2, "one time only", &Handmade::times, kSomeTime},
        {2, "no outer algorithm", &Handmade::outerAlgorithm, ""},
        {3, "OID of one byte", &Handmade::algorithm, Seq("0601 2a")},
        {4, "version of five bytes", &Handmade::version, "a007 0205 0102030405"},
        {4, "serial of 21 bytes", &Handmade::serial, Der(0x02, Repeat(21, 1))},
        {4, "modulus of 1025 bytes", &Handmade::key, RsaKey(Repeat(1025, 1))},
        {4, "exponent of 65 bytes", &Handmade::key, RsaKey("01", Repeat(65, 1))},
        {4, "group point too long", &Handmade::key, GroupKey(64, 64, 193)},
        {5, "five length bytes", &Handmade::serial, "0285 0000000001 01"},
        {6, "length that wraps", &Handmade::serial, "0284 ffffffff"},
        {7, "OID that breaks off", &Handmade::trailer, DistributionPoint(FullName("8802 2a86"))},
        {8, "arc of ten bytes", &Handmade::trailer, Extensions(Extension("2a" + Repeat(9, 0x81) + "01", ""))},
        {9, "serial with two zeros", &Handmade::serial, "0203 000001"},
        {11, "NULL with content", &Handmade::algorithm, Seq(kSha256WithRsaOid + "050100")},
        {11, "BOOLEAN of two bytes", &Handmade::trailer, BasicConstraints("0102ffff")},
        {11, "empty public key", &Handmade::key, Seq(Seq(kRsaOid) + "0300")},
        {12, "BOOLEAN 1", &Handmade::trailer, Extensions(Extension("2a03", "", "010101"))},
        {12, "time without an ending", &Handmade::times, time(0x17, "240229123456")},
        {12, "time with both endings", &Handmade::times, time(0x17, "2402291234+010Z")},
        {12, "GeneralizedTime in 2049", &Handmade::times, time(0x18, "20491231235959Z")},
        {101, "empty time", &Handmade::times, time(0x18, "")},
        {101, "time of 10 characters", &Handmade::times, time(0x17, "240229123Z")},
        {101, "time of 14 characters", &Handmade::times, time(0x17, "2402291234567Z")},
        {101, "time of 18 characters", &Handmade::times, time(0x17, "240229123456789012")},
        {101, "offset without minutes before it", &Handmade::times, time(0x17, "24022912+0100")},
        {101, "three times", &Handmade::times, kSomeTime + kSomeTime + kSomeTime},
        {101, "two attributes in a SET", &Handmade::issuer, Der(0x31, name.substr(8) + name.substr(8))},
        {101, "element after the public key", &Handmade::key, Seq(RsaKey("01").substr(8) + "0500")},
        {101, "third RSA number", &Handmade::key, RsaKey("01", "03", "020101")},
        {101, "element after the group key", &Handmade::key, GroupKey(64, 64, 192, "0500")},
        {101, "element after the extensions", &Handmade::trailer, Extensions("") + "8102 00aa"},
        {101, "element after an extension's value", &Handmade::trailer, Extensions(Seq("06022a03 0400 0500"))},
        {101, "key usage without bits", &Handmade::trailer, KeyUsage("0301 00")},
        {101, "key usage of three bytes", &Handmade::trailer, KeyUsage("0304 00ffffff")},
        {101, "element after the path length", &Handmade::trailer, BasicConstraints("020101 0500")},
        {101, "ENUMERATED of two bytes", &Handmade::trailer, Enumerated("0a02 0001")},
        {102, "unknown signature algorithm", &Handmade::outerAlgorithm, Seq(kRsaOid)},
        {102, "unknown key algorithm", &Handmade::key, Key("0603 2b6570", Repeat(32, 1))},
        {103, "key with unused bits", &Handmade::key, Seq(Seq(kRsaOid) + "0302 0100")},
        {103, "point in another form", &Handmade::key, Key(kEcP256, "02" + Repeat(64, 1))},
        {103, "unique identifier of one byte", &Handmade::trailer, "8101 00"},
        {103, "key identifier of 19 bytes", &Handmade::trailer, AuthorityKeyId(Der(0x80, Repeat(19, 7)))},
        {103, "general name [9]", &Handmade::trailer, DistributionPoint(FullName("8900"))},
        {103, "ENUMERATED 4", &Handmade::trailer, Enumerated("0a01 04")},
        {106, "authority issuer", &Handmade::trailer, AuthorityKeyId(keyId + "8101aa 8200")},
        {106, "authority serial", &Handmade::trailer, AuthorityKeyId(keyId + "8201aa")},
        {106, "relative name", &Handmade::trailer, DistributionPoint(Der(0xA0, "a100"))},
        {106, "reasons", &Handmade::trailer, DistributionPoint("a100")},
        {106, "CRL issuer", &Handmade::trailer, DistributionPoint(FullName("") + "a200")},
        {107, "compressed point", &Handmade::key, Key(kEcP256, "02" + Repeat(32, 1))},
        {107, "group point too short", &Handmade::key, GroupKey(64, 63, 192)},
    };
    X509ParseResult result;
    for (const auto& c : cases) {
        Handmade certificate;
        certificate.*c.part = c.value;
        EXPECT_EQ(ErrorOf(certificate.Encode(), result), c.error) << c.name;
    }

    const ByteVector valid = Handmade().Encode();
    EXPECT_EQ(X509ParseCertificate(valid.data(), UINT32_MAX - 100, &result), X509Error{100});
    EXPECT_EQ(X509ParseCertificate(nullptr, 10, &result), X509Error{105});
    EXPECT_EQ(X509ParseCertificate(valid.data(), 10, nullptr), X509Error{105});
    EXPECT_FALSE(result);
}

TEST(CertBuffer, YieldsAnRsaKeyOnceAndNoOtherKind)
{
    CertBuffer buffer;
    Buffer modulus, exponent;
    const auto take = [&](const ByteVector& certificate) {
        EXPECT_EQ(buffer.Set(certificate.data(), static_cast<uint32_t>(certificate.size())), CertBuffer::kOk);
        return buffer.GetRsaPublicKey(modulus, exponent);
    };

    ASSERT_EQ(take(FromOpenSsl("rsa.der")), CertBuffer::kOk);
    EXPECT_EQ(ToHex(modulus.span()), ToHex(FromOpenSsl("rsa.modulus")));
    EXPECT_EQ(ToHex(exponent.span()), "010001");

    EXPECT_EQ(buffer.GetRsaPublicKey(modulus, exponent), CertBuffer::kFailed);
    EXPECT_FALSE(modulus || exponent);
    EXPECT_EQ(take(FromOpenSsl("p256.der")), CertBuffer::kFailed);
    EXPECT_EQ(take(Handmade{.key = GroupKey(64, 64, 192)}.Encode()), CertBuffer::kFailed);
}

} // namespace
} // namespace kiv::test
