// The copy of a certificate from which an RSA public key is taken.
#include "keyexchange/cert_buffer.h"

#include "keyexchange/x509.h"

namespace kiv {
namespace {

Buffer CopyNumber(ByteReader& key, uint32_t length)
{
    Buffer number = Buffer::ForSecret(length);
    return number && key.Copy(number.span()) ? std::move(number) : Buffer();
}

} // namespace

CertBuffer::Result CertBuffer::Set(const uint8_t* data, uint32_t length)
{
    Free();
    if (data && length != 0)
        certificate_ = Buffer::Zeroed(length);
    if (!certificate_)
        return kFailed;
    std::copy_n(data, length, certificate_.data());
    return kOk;
}

CertBuffer::Result CertBuffer::GetRsaPublicKey(Buffer& modulus, Buffer& exponent)
{
    modulus = Buffer();
    exponent = Buffer();
    const Buffer certificate = std::move(certificate_);

    X509ParseResult parsed;
    const auto length = static_cast<uint32_t>(certificate.size());
    if (X509ParseCertificate(certificate.data(), length, &parsed) != X509Error::None ||
        parsed->record->keyAlgorithm != kRsaEncryption)
        return kFailed;

    ByteReader key(parsed->record->publicKey);
    X509RsaKeyHeader header{};
    if (!key.Copy({reinterpret_cast<uint8_t*>(&header), sizeof(header)}))
        return kFailed;
    Buffer modulusCopy = CopyNumber(key, header.modulusLength);
    Buffer exponentCopy = CopyNumber(key, header.exponentLength);
    if (!modulusCopy || !exponentCopy)
        return kFailed;
    modulus = std::move(modulusCopy);
    exponent = std::move(exponentCopy);
    return kOk;
}

} // namespace kiv
