// The content protection of Direct3D 9Ex: its capabilities, its channel and its crypto session.
#include "channel.h"
#include "d3d9_objects.h"
#include "keyexchange/maker_ids.h"
#include "wire.h"

namespace kiv::driver {
namespace {

void RequireMakersCryptoType(const GUID* crypto_type, const GUID* profile)
{
    Require(Required(crypto_type) == kVelorCryptoTypeD3D9 && Required(profile) == kMpeg2Profile, "unknown crypto type");
}

class CryptoSession9 : public Com<CryptoSession9> {
public:
    explicit CryptoSession9(std::shared_ptr<Device> owner) : Com(std::move(owner)) { EXPOSE(IDirect3DCryptoSession9); }

    static void Fill(IDirect3DCryptoSession9Vtbl& table)
    {
        IMPLEMENT_DETAILED(NegotiateKeyExchange);
        IMPLEMENT(DecryptionBlt);
    }

    const CryptoSessionHandle handle{*device};

private:
    HRESULT NegotiateKeyExchange(Call& call, UINT size, void* data)
    {
        handle.RequireCurrent();
        return device->path.ExecuteWrapped(call, Buffer(data, size));
    }

    /// With a block description the rows lie at the target's pitch, whatever the source surface says of itself.
    ///
    /// A picture is decrypted into restricted content. The one exception is the form in which the independent
    /// buttons of a pad arrive: packed, without a block description, into plain surfaces that the video processor
    /// then composes. Nothing else may decrypt into a surface that lacks the restriction.
    HRESULT DecryptionBlt(IDirect3DSurface9* source, IDirect3DSurface9* target, UINT size,
                          D3D11_ENCRYPTED_BLOCK_INFO* blocks, void* content_key, void* iv)
    {
        handle.RequireCurrent();
        const UserSurface9& from = Sibling<UserSurface9>(source);
        const Surface9& into = Sibling<Surface9>(target);
        Require(into.role == Role::Restricted || (into.role == Role::Plain && !blocks),
                "a decryption into a surface without restricted content", D3DERR_INVALIDCALL);
        Surface& to = into.Idle();
        const auto address = reinterpret_cast<uintptr_t>(from.memory);
        Require(address == RoundUp(address, TheState().settings.buffer_alignment), "the buffer is not aligned");
        Require(!from.locked, "wrong order: the surface is locked", D3DERR_INVALIDCALL);
        Require(!content_key, "a content key");
        const uint32_t pitch = blocks ? to.Pitch() : to.RowBytes();
        return device->Decrypt({from.width, from.height, Buffer(from.memory, size), pitch, blocks}, iv, to);
    }
};

} // namespace

void Device9::Fill(IDirect3DDevice9VideoVtbl& table)
{
    IMPLEMENT(GetContentProtectionCaps);
    IMPLEMENT(CreateAuthenticatedChannel);
    IMPLEMENT(CreateCryptoSession);
}

HRESULT Device9::GetContentProtectionCaps(Call& call, const GUID* crypto_type, const GUID* profile,
                                          D3DCONTENTPROTECTIONCAPS* out)
{
    RequireMakersCryptoType(crypto_type, profile);
    Require(makers_, "the maker's crypto type on another maker's adapter");
    const Settings& settings = TheState().settings;
    const DWORD caps = settings.hardware_protection ? D3DCPCAPS_HARDWARE : D3DCPCAPS_SOFTWARE;
    return call.Give(out, {caps, kVelorCryptoTypeD3D9, settings.buffer_alignment, settings.block_alignment, 0});
}

HRESULT Device9::CreateAuthenticatedChannel(Call& call, UINT type, IUnknown** out, HANDLE* handle)
{
    Required(handle);
    Create<Channel>(out, device, Channel::Version::Direct3D9, type).GetChannelHandle(call, handle);
    return S_OK;
}

HRESULT Device9::CreateCryptoSession(Call& call, const GUID* crypto_type, const GUID* profile, IUnknown** out,
                                     HANDLE* handle)
{
    RequireMakersCryptoType(crypto_type, profile);
    Require(makers_, "the maker's crypto type on another maker's adapter");
    Required(handle);
    return call.Give(handle, Create<CryptoSession9>(out, device).handle.value);
}

} // namespace kiv::driver
