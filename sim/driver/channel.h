// The authenticated channel, whose messages are the same on both versions of Direct3D.
#pragma once

#include "com.h"
#include "device.h"

namespace kiv::driver {

class Channel : public Com<Channel> {
public:
    enum class Version { Direct3D9, Direct3D11 };

    /// `type` must ask for the driver-hardware kind.
    Channel(std::shared_ptr<Device> owner, Version version, UINT type);

    static void Fill(ID3D11AuthenticatedChannelVtbl& table);
    static void Fill(IDirect3DAuthenticatedChannel9Vtbl& table);

    HRESULT GetCertificateSize(Call& call, UINT* size);
    HRESULT GetCertificate(Call& call, UINT size, BYTE* certificate);
    void GetChannelHandle(Call& call, HANDLE* out) { call.Give(out, handle_); }
    HRESULT NegotiateKeyExchange(UINT size, const void* data);

    /// These two begin the call.
    HRESULT Query(Call& call, UINT input_size, const void* input, UINT output_size, void* output);
    HRESULT Configure(Call& call, UINT input_size, const void* input, void* output);

private:
    void Initialize(Bytes command);
    void BindCryptoSession(Bytes command);
    void TurnProtectionOn(Bytes command);
    void ShareResources(Bytes command);
    void Answer(Call& call, Bytes request, MutableBytes answer) const;

    const HANDLE handle_ = TheState().settings.channel_handles ? NewHandle() : nullptr;
    const GUID status_query_;
    std::optional<SecretKey> key_;
    /// Both are empty until the channel has been initialised.
    std::optional<uint32_t> next_query_;
    std::optional<uint32_t> next_command_;
    bool protection_on_ = false;
    bool window_manager_shares_ = false;
};

} // namespace kiv::driver
