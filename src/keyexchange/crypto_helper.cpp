// The session key in CryptoAPI, the RSA key in CNG, and AES-CMAC over the provider's CBC mode.
#include "keyexchange/crypto_helper.h"

#include "keyexchange/crypto_errors.h"
#include "support/wipe.h"

#include <algorithm>

namespace kiv {
namespace {

using Block = CryptoHelper::Block;
using SecretBlock = Secret<Block>;

/// Reports the thread's last error as that of `apiName`, and turns it into a failure: unlike `HRESULT_FROM_WIN32`,
/// even when the call has left it at 0.
HRESULT FailedCall(const char* apiName)
{
    const auto error = static_cast<HRESULT>(LogCryptoError(apiName, 0));
    return FAILED(error) ? error : MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, HRESULT_CODE(error));
}

HRESULT CheckCngCall(const char* apiName, NTSTATUS status)
{
    if (BCRYPT_SUCCESS(status))
        return S_OK;
    LogCryptoError(apiName, status);
    return E_FAIL;
}

HRESULT AcquireContext(HCRYPTPROV& provider, DWORD flags)
{
    HCRYPTPROV acquired = 0;
    if (!CryptAcquireContextA(&acquired, nullptr, nullptr, PROV_RSA_AES, CRYPT_SILENT | flags))
        return FailedCall("CryptAcquireContext");
    provider = acquired;
    return S_OK;
}

/// A key record of the platform: its header, then the numbers.
template <class Header>
Buffer MakeKeyRecord(const Header& header, Bytes first, Bytes second = {})
{
    Buffer record = Buffer::ForSecret(uint64_t{sizeof(header)} + first.size() + second.size());
    ByteWriter(record.span()).Put({reinterpret_cast<const uint8_t*>(&header), sizeof(header)}).Put(first).Put(second);
    return record;
}

DWORD SizeOf(Bytes bytes)
{
    return static_cast<DWORD>(bytes.size());
}

/// Doubles in GF(2^128), without a branch on the secret top bit.
SecretBlock NextSubkey(const Block& block)
{
    constexpr uint8_t kReduction = 0x87;

    SecretBlock doubled;
    unsigned carry = 0;
    for (size_t i = block.size(); i-- > 0;) {
        doubled[i] = static_cast<uint8_t>(block[i] << 1 | carry);
        carry = block[i] >> 7;
    }
    doubled.back() ^= static_cast<uint8_t>(kReduction & (0 - carry));
    return doubled;
}

} // namespace

CryptoHelper::CryptoHelper(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                           uint32_t exponentLength, HRESULT* result, Mode mode)
    : mode_(mode)
{
    const HRESULT hr = Init(modulus, modulusLength, exponent, exponentLength);
    if (result)
        *result = hr;
}

HRESULT CryptoHelper::Init(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                           uint32_t exponentLength)
{
    constexpr DWORD kKeyBitsFlag = (kSessionKeyBytes * 8) << 16;

    if (!modulus || modulusLength == 0 || exponentLength == 0 || (mode_ == Mode::Cng && !exponent))
        return E_INVALIDARG;
    // The platform may take a key whose numbers do not hold together and only trip over it when the key is used:
    // the modulus has no leading zero byte, so that its length gives its bit length, and no exponent is longer.
    const uint8_t topByte = mode_ == Mode::Cng ? modulus[0] : modulus[modulusLength - 1];
    if (topByte == 0 || modulusLength > UINT32_MAX / 8 || (mode_ == Mode::Cng && exponentLength > modulusLength))
        return E_INVALIDARG;
    if (const HRESULT hr = AcquireProvider(); FAILED(hr))
        return hr;
    if (const HRESULT hr = ImportRsaPublicKey({modulus, modulusLength}, exponent, exponentLength); FAILED(hr))
        return hr;
    if (!CryptGenKey(provider_, CALG_AES_128, kKeyBitsFlag | CRYPT_EXPORTABLE, &sessionKey_))
        return FailedCall("CryptGenKey");
    return S_OK;
}

HRESULT CryptoHelper::AcquireProvider()
{
    HRESULT hr = AcquireContext(provider_, CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET);
    if (hr != NTE_EXISTS && hr != NTE_BAD_KEY_STATE)
        return hr;

    // The default key container is in the way or unusable. Deleting it yields no handle to release.
    HCRYPTPROV undefined = 0;
    hr = AcquireContext(undefined, CRYPT_DELETEKEYSET);
    return FAILED(hr) ? hr : AcquireContext(provider_, CRYPT_NEWKEYSET);
}

HRESULT CryptoHelper::ImportRsaPublicKey(Bytes modulus, const uint8_t* exponent, uint32_t exponentLength)
{
    return mode_ == Mode::Cng ? ImportCngKey(modulus, {exponent, exponentLength})
                              : ImportCryptoApiKey(modulus, exponentLength);
}

HRESULT CryptoHelper::ImportCngKey(Bytes modulus, Bytes exponent)
{
    const BCRYPT_RSAKEY_BLOB header{
        BCRYPT_RSAPUBLIC_MAGIC, SizeOf(modulus) * 8, SizeOf(exponent), SizeOf(modulus), 0, 0};
    const Buffer record = MakeKeyRecord(header, exponent, modulus);
    if (!record)
        return E_OUTOFMEMORY;

    const HRESULT hr = CheckCngCall("BCryptOpenAlgorithmProvider",
                                    BCryptOpenAlgorithmProvider(&cngProvider_, BCRYPT_RSA_ALGORITHM, nullptr, 0));
    if (FAILED(hr))
        return hr;
    return CheckCngCall("BCryptImportKeyPair",
                        BCryptImportKeyPair(cngProvider_, nullptr, BCRYPT_RSAPUBLIC_BLOB, &cngRsaKey_, record.data(),
                                            SizeOf(record.span()), 0));
}

HRESULT CryptoHelper::ImportCryptoApiKey(Bytes modulus, uint32_t exponent)
{
    struct Header {
        BLOBHEADER blob;
        RSAPUBKEY key;
    };
    static_assert(sizeof(Header) == 20);

    const Header header{{PUBLICKEYBLOB, CUR_BLOB_VERSION, 0, CALG_RSA_KEYX},
                        {BCRYPT_RSAPUBLIC_MAGIC, SizeOf(modulus) * 8, exponent}};
    const Buffer record = MakeKeyRecord(header, modulus);
    if (!record)
        return E_OUTOFMEMORY;
    if (!CryptImportKey(provider_, record.data(), SizeOf(record.span()), 0, 0, &rsaKey_))
        return FailedCall("CryptImportKey");
    return S_OK;
}

HRESULT CryptoHelper::ExportSessionKey(Buffer& key) const
{
    key = Buffer();
    if (!provider_ || !sessionKey_)
        return E_FAIL;

    DWORD size = 0;
    if (!CryptExportKey(sessionKey_, 0, PLAINTEXTKEYBLOB, 0, nullptr, &size))
        return FailedCall("CryptExportKey");
    const Buffer blob = Buffer::ForSecret(size);
    if (!blob)
        return E_OUTOFMEMORY;
    if (!CryptExportKey(sessionKey_, 0, PLAINTEXTKEYBLOB, 0, blob.data(), &size))
        return FailedCall("CryptExportKey");

    ByteReader reader(blob.span());
    DWORD length = 0;
    Bytes plain;
    if (!reader.Skip(sizeof(BLOBHEADER)) || !reader.Copy({reinterpret_cast<uint8_t*>(&length), sizeof(length)}) ||
        !reader.Take(length, plain))
        return E_FAIL;
    key = Buffer::ForSecret(plain.size());
    ByteWriter(key.span()).Put(plain);
    return key ? S_OK : E_OUTOFMEMORY;
}

HRESULT CryptoHelper::RsaOaepEncrypt(Bytes data, Buffer& cipher) const
{
    cipher = Buffer();
    BCRYPT_OAEP_PADDING_INFO padding{BCRYPT_SHA512_ALGORITHM, nullptr, 0};
    ULONG size = 0;
    const auto encryptInto = [&](MutableBytes out) {
        const NTSTATUS status = BCryptEncrypt(cngRsaKey_, const_cast<uint8_t*>(data.data()), SizeOf(data), &padding,
                                              nullptr, 0, out.data(), SizeOf(out), &size, BCRYPT_PAD_OAEP);
        if (!BCRYPT_SUCCESS(status))
            LogCryptoError("BCryptEncrypt", 0);
        return BCRYPT_SUCCESS(status);
    };

    if (!encryptInto({}))
        return E_FAIL;
    Buffer out = Buffer::Zeroed(size);
    if (!out)
        return E_OUTOFMEMORY;
    if (!encryptInto(out.span()))
        return E_FAIL;
    cipher = std::move(out);
    return S_OK;
}

HRESULT CryptoHelper::ComputeCmac(const uint8_t* data, uint32_t length, Block& tag)
{
    if (!data)
        return E_INVALIDARG;
    if (!sessionKey_)
        return E_FAIL;

    // A failure has left a chain unfinished, which would spoil the subkeys: end it first.
    SecretBlock scrap, l;
    HRESULT hr = chainOpen_ ? CBCProcessData(scrap) : S_OK;
    if (SUCCEEDED(hr))
        hr = CBCProcessData(l);
    if (FAILED(hr)) {
        LogCryptoError("CryptoAPI: CBCProcessData", hr);
        return hr;
    }
    const SecretBlock k1 = NextSubkey(l);
    return CmacProcess({data, length}, k1, NextSubkey(k1), tag);
}

HRESULT CryptoHelper::CmacProcess(Bytes data, const Block& k1, const Block& k2, Block& tag)
{
    constexpr uint8_t kPaddingMark = 0x80;

    ByteReader message(data);
    SecretBlock block;
    while (message.Remaining() > kBlockBytes && message.Copy(block)) {
        DWORD size = kBlockBytes;
        chainOpen_ = true;
        if (!CryptEncrypt(sessionKey_, 0, FALSE, 0, block.data(), &size, kBlockBytes))
            return FailedCall("CryptEncrypt");
    }

    // The mark finds no room behind a complete block, which takes none.
    const Block& subkey = message.Remaining() == kBlockBytes ? k1 : k2;
    block.Wipe();
    ByteWriter(block).Put(message.Rest()).U8(kPaddingMark);
    for (size_t i = 0; i < kBlockBytes; ++i)
        block[i] ^= subkey[i];

    const HRESULT hr = CBCProcessData(block);
    if (SUCCEEDED(hr))
        tag = block;
    return hr;
}

HRESULT CryptoHelper::CBCProcessData(Block& block)
{
    // The provider appends padding to the last block, as much as it says. It is asked before the first chain: a
    // question in the middle of one would start it anew.
    if (lastBlockRoom_ == 0) {
        DWORD room = kBlockBytes;
        if (!CryptEncrypt(sessionKey_, 0, TRUE, 0, nullptr, &room, 0))
            return FailedCall("CryptEncrypt");
        lastBlockRoom_ = std::max<DWORD>(room, kBlockBytes);
    }
    const Buffer padded = Buffer::ForSecret(lastBlockRoom_);
    if (!padded)
        return E_OUTOFMEMORY;
    ByteWriter(padded.span()).Put(block);
    DWORD size = kBlockBytes;
    chainOpen_ = !CryptEncrypt(sessionKey_, 0, TRUE, 0, padded.data(), &size, SizeOf(padded.span()));
    if (chainOpen_)
        return FailedCall("CryptEncrypt");
    std::copy_n(padded.data(), kBlockBytes, block.begin());
    return S_OK;
}

void CryptoHelper::DestroySessionKey()
{
    if (sessionKey_ && !CryptDestroyKey(std::exchange(sessionKey_, 0)))
        LogCryptoError("CryptDestroyKey", 0);
}

void CryptoHelper::DestroyRsaKey()
{
    if (rsaKey_ && !CryptDestroyKey(std::exchange(rsaKey_, 0)))
        LogCryptoError("CryptDestroyKey", 0);
    if (cngRsaKey_)
        CheckCngCall("BCryptDestroyKey", BCryptDestroyKey(std::exchange(cngRsaKey_, nullptr)));
}

HRESULT CryptoHelper::Release()
{
    DestroySessionKey();
    DestroyRsaKey();

    HRESULT hr = S_OK;
    if (provider_ && !CryptReleaseContext(provider_, 0))
        hr = FailedCall("CrytpReleaseContext");
    else
        provider_ = 0;
    if (cngProvider_)
        BCryptCloseAlgorithmProvider(std::exchange(cngProvider_, nullptr), 0);
    return hr;
}

} // namespace kiv
