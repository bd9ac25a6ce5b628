// The one driver model behind a device of either version of Direct3D.
#pragma once

#include "direct3d.h"
#include "protected_path.h"
#include "surface.h"

#include <atomic>

namespace kiv::driver {

/// A value that no other handle of the driver has had.
HANDLE NewHandle();

/// How the encrypted rows lie in the source of a decryption blit.
struct EncryptedRows {
    uint32_t width;
    uint32_t height;
    Bytes bytes;
    uint32_t pitch;
    /// The caller's description, which must agree with the above. Null: the rows are packed.
    const D3D11_ENCRYPTED_BLOCK_INFO* blocks;
};

struct Device {
    /// Decrypts into `target`, which becomes secret. Fails without blame once the session is lost.
    HRESULT Decrypt(const EncryptedRows& source, const void* iv, Surface& target) const;

    const HANDLE handle = NewHandle();
    ProtectedPath path;

    HANDLE crypto_session = nullptr;
    /// Once a device has an authenticated channel, it decrypts only for the crypto session that the channel bound.
    bool has_channel = false;
    HANDLE bound_session = nullptr;

    std::atomic<DWORD> thread_inside = 0;
    bool caller_misled = false;
};

/// Makes itself the crypto session of a device, whose protected path starts and ends with it.
class CryptoSessionHandle {
public:
    explicit CryptoSessionHandle(Device& device);
    CryptoSessionHandle(const CryptoSessionHandle&) = delete;
    ~CryptoSessionHandle();

    /// Refuses a session whose device has since made a newer one, which now owns the protected path.
    void RequireCurrent() const;

    const HANDLE value = NewHandle();

private:
    Device& device_;
};

} // namespace kiv::driver
