// Handles, crypto sessions and the decryption blit.
#include "device.h"

#include "wire.h"

namespace kiv::driver {
namespace {

void CheckLayout(const EncryptedRows& source, const Surface& target)
{
    const uint32_t row = target.RowBytes();
    Require(source.width == target.Width() && source.height == target.Height(), "the surfaces differ in size");
    if (source.blocks) {
        const auto [first, skipped, encrypted] = *source.blocks;
        // The maker's driver reads {row, padding, 0} as: each row encrypted, its padding skipped, and so on.
        Require(first == row && encrypted == 0 && skipped == source.pitch - row,
                "the block description does not fit the surface");
    } else {
        Require(source.pitch == row, "padded rows without a block description");
    }

    const uint32_t size = source.pitch * target.Height();
    const uint32_t alignment = TheState().settings.block_alignment;
    Require(source.bytes.size() >= size, "wrong length");
    Require(source.bytes.size() == RoundUp(source.bytes.size(), alignment), "the length is not block-aligned");

    bool clean = source.bytes.size() > RoundUp(size, alignment) || AllZero(source.bytes.subspan(size));
    for (uint32_t y = 0; y < target.Height(); ++y)
        clean = clean && AllZero(source.bytes.subspan(y * source.pitch + row, source.pitch - row));
    Require(clean, "the padding is not zero");
}

} // namespace

HANDLE NewHandle()
{
    static uintptr_t last = 0x5E000000;
    return reinterpret_cast<HANDLE>(last += 4);
}

HRESULT Device::Decrypt(const EncryptedRows& source, const void* iv, Surface& target) const
{
    Require(iv, "no initialisation vector", E_POINTER);
    CheckLayout(source, target);
    if (path.Lost())
        return E_FAIL;
    Require(!has_channel || bound_session == crypto_session, "wrong order: the crypto session is not bound",
            E_UNEXPECTED);
    const Key* key = path.StreamKey(0);
    Require(key, "wrong order: no stream key yet", E_UNEXPECTED);

    CounterMode cipher(*key, iv);
    for (uint32_t y = 0; y < target.Height(); ++y)
        cipher.Decrypt(&source.bytes[y * source.pitch], reinterpret_cast<uint8_t*>(target.Row(y)), target.RowBytes());
    target.secret = true;
    return S_OK;
}

CryptoSessionHandle::CryptoSessionHandle(Device& device) : device_(device)
{
    device_.crypto_session = value;
    device_.path.Close();
}

void CryptoSessionHandle::RequireCurrent() const
{
    Require(device_.crypto_session == value, "the crypto session has been replaced by a newer one");
}

CryptoSessionHandle::~CryptoSessionHandle()
{
    if (device_.crypto_session == value) {
        device_.crypto_session = nullptr;
        device_.path.Close();
    }
}

} // namespace kiv::driver
