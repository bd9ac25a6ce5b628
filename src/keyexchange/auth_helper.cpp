// The cryptography of an authenticated channel.
#include "keyexchange/auth_helper.h"

#include "support/wipe.h"

#include <new>

namespace kiv {
namespace {

/// Where the first certificate lies in the driver's PKCS #7 blob, whose lengths all have the two-byte form.
constexpr uint32_t kFirstCertificateOffset = 45;

bool EqualInConstantTime(const CryptoHelper::Block& expected, const uint8_t* tag)
{
    // Volatile, so that the optimiser cannot leave the loop at the first difference.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference = difference | (expected[i] ^ tag[i]);
    return difference == 0;
}

} // namespace

HRESULT AuthHelper::InitPublicKey(const uint8_t* blob, uint32_t blobLength)
{
    Buffer modulus, exponent;
    if (!blob || blobLength <= kFirstCertificateOffset ||
        certificate_.Set(blob + kFirstCertificateOffset, blobLength - kFirstCertificateOffset) != CertBuffer::kOk ||
        certificate_.GetRsaPublicKey(modulus, exponent) != CertBuffer::kOk)
        return E_INVALIDARG;

    HRESULT hr = E_OUTOFMEMORY;
    std::unique_ptr<CryptoHelper> crypto(new (std::nothrow) CryptoHelper(
        modulus.data(), modulus.size(), exponent.data(), exponent.size(), &hr, CryptoHelper::Mode::Cng));
    if (SUCCEEDED(hr))
        crypto_ = std::move(crypto);
    return hr;
}

HRESULT AuthHelper::PrepareKeyExchange(uint8_t* out, uint32_t outSize)
{
    SecureWipe(out, outSize);
    if (!out || outSize < CryptoHelper::kSessionKeyBytes)
        return E_INVALIDARG;
    if (!crypto_)
        return E_FAIL;

    Buffer key, cipher;
    if (const HRESULT hr = crypto_->ExportSessionKey(key); FAILED(hr))
        return hr;
    if (const HRESULT hr = crypto_->RsaOaepEncrypt(key.span(), cipher); FAILED(hr))
        return hr;
    return ByteWriter({out, outSize}).Put(cipher.span()).Ok() ? S_OK : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

HRESULT AuthHelper::Sign(const uint8_t* data, uint32_t length, uint8_t* tag, uint32_t tagLength)
{
    if (!data || length == 0 || !tag || tagLength == 0)
        return E_INVALIDARG;
    if (!crypto_)
        return E_FAIL;

    Secret<CryptoHelper::Block> whole;
    const HRESULT hr = crypto_->ComputeCmac(data, length, whole);
    if (SUCCEEDED(hr))
        std::copy_n(whole.begin(), std::min(tagLength, CryptoHelper::kBlockBytes), tag);
    return hr;
}

HRESULT AuthHelper::VerifyOmac(const uint8_t* data, uint32_t length, const uint8_t* tag, uint32_t tagLength)
{
    if (!tag || tagLength != CryptoHelper::kBlockBytes)
        return E_INVALIDARG;

    // For forged data, the right tag is as good as a key.
    Secret<CryptoHelper::Block> expected;
    if (const HRESULT hr = Sign(data, length, expected.data(), CryptoHelper::kBlockBytes); FAILED(hr))
        return hr;
    return EqualInConstantTime(expected, tag) ? S_OK : E_FAIL;
}

} // namespace kiv
