// The certificate that the graphics driver presents: parsed, every field of the record read, and its RSA key taken.
#include "keyexchange/cert_buffer.h"
#include "keyexchange/x509.h"

#include <cstdlib>

namespace {

using namespace kiv;

// Feeds one input to the certificate code along two paths and aborts when they disagree. The first
// path parses the bytes directly and walks the resulting record, checking that its fields point
// into the arena blocks chained from the handle and that its texts are terminated. The second
// gives the same bytes to a certificate buffer and asks for the RSA key, which must succeed
// exactly when the first path accepted an RSA certificate.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// The sanitizer sees an arena's block as one object, so this checks that a field lies in the part handed out.
template <class Field>
void RequireInArena(const X509ParseHandle& handle, const Field& field)
{
    const auto first = reinterpret_cast<uintptr_t>(field.data());
    const auto end = reinterpret_cast<uintptr_t>(field.data() + field.size());
    // An empty field passes wherever it points, since it has no bytes to read.
    bool found = field.empty();
    for (const X509Arena* block = handle.arena; block && !found; block = block->next) {
        const auto start = reinterpret_cast<uintptr_t>(block);
        // `used` counts from the start of the block, header included. With a 32-byte header and
        // `used` at 100, a field may occupy offsets 32 up to, but not including, 100.
        found = first >= start + sizeof(*block) && end <= start + block->used && block->used <= block->capacity;
    }
    Require(found);
}

void RequireText(const X509ParseHandle& handle, std::string_view text)
{
    RequireInArena(handle, text);
    // A null view has no terminator to look at. With a non-null pointer even an empty text must be
    // followed by a zero byte.
    Require(!text.data() || text.data()[text.size()] == '\0');
}

void CheckRecord(const X509ParseHandle& handle)
{
    const X509Certificate& c = *handle.record;
    for (Bytes field :
         {c.serial, c.publicKey, c.issuerUniqueId, c.subjectUniqueId, c.authorityKeyIdentifier, c.subjectKeyIdentifier})
        RequireInArena(handle, field);
    for (const X509Name& name : {c.issuer, c.subject}) {
        for (std::string_view text : {name.commonName, name.organizationName, name.countryName, name.localityName,
                                      name.stateOrProvinceName, name.organizationalUnitName, name.userId})
            RequireText(handle, text);
    }
    RequireInArena(handle, c.crlDistributionPoints);
    for (const X509DistributionPoint& point : c.crlDistributionPoints) {
        RequireInArena(handle, point.names);
        for (const X509GeneralName& name : point.names)
            RequireText(handle, name.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<uint32_t>(size);
    X509ParseResult parsed;
    const bool accepted = X509ParseCertificate(data, length, &parsed) == X509Error::None;
    Require(accepted == (parsed != nullptr));
    if (accepted) {
        // The certificate may be shorter than the input, so bytes after it are tolerated, but its
        // signed part must be strictly smaller than the whole.
        Require(parsed->tbs.size() < parsed->certificateLength && parsed->certificateLength <= length);
        CheckRecord(*parsed);
    }

    CertBuffer buffer;
    Buffer modulus, exponent;
    buffer.Set(data, length);
    const bool hasRsaKey = buffer.GetRsaPublicKey(modulus, exponent) == CertBuffer::kOk;
    Require(hasRsaKey == (accepted && parsed->record->keyAlgorithm == kRsaEncryption));
    Require(modulus.size() <= 1024 && exponent.size() <= 64);
    return 0;
}
