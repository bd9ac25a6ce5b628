// The authenticated channel to the graphics driver: key exchange, signed commands and verified answers.
#pragma once

#include "display/diagnostics.h"
#include "keyexchange/auth_helper.h"
#include "support/d3d_declarations.h"

#include <memory>

namespace kiv {

/// The protocol, which is the same on both versions of Direct3D. A derived class adds its platform's calls.
///
/// An answer counts only when its tag is right, it repeats the type, channel and sequence number of its request,
/// and its `ReturnCode` is a success.
class AuthChannel {
public:
    AuthChannel(const AuthChannel&) = delete;
    AuthChannel& operator=(const AuthChannel&) = delete;

    /// Opens the channel, exchanges its key and starts its sequence numbers. `protectionCaps` are the device's.
    HRESULT InitAuthSession(uint32_t protectionCaps);
    /// Binds the crypto session to the device.
    HRESULT ConfigureCryptoSession(HANDLE cryptoSession, HANDLE decoder);
    /// Turns protection on; on Direct3D 11 it also lets the window manager and this process open shared resources.
    HRESULT ConfigureAuthChannel();
    HRESULT GetLumoSessionStatus(bool* alive);

    /// Destroys the channel's keys.
    void DestroyAuthSession();
    void DestroyAuthChannel();

protected:
    explicit AuthChannel(Direct3D version) : version_(version) {}
    ~AuthChannel() = default;

    virtual HRESULT Open() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    /// Valid once the key is exchanged.
    virtual HANDLE ReadHandle() = 0;
    virtual HRESULT GetCertificateSize(UINT* size) = 0;
    virtual HRESULT GetCertificate(UINT size, BYTE* certificate) = 0;
    virtual HRESULT NegotiateKeyExchange(UINT size, void* data) = 0;
    virtual HRESULT Query(UINT inputSize, const void* input, UINT outputSize, void* output) = 0;
    virtual HRESULT Configure(UINT inputSize, const void* input, D3D11_AUTHENTICATED_CONFIGURE_OUTPUT* output) = 0;

private:
    /// Both queries in use answer with one word of their own.
    using WordAnswer = D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT;

    HRESULT OpenAndInitialize(uint32_t protectionCaps);
    HRESULT ReadDriverKey(const OperationLog& log);
    HRESULT ExchangeKey(const OperationLog& log);
    HRESULT BindCryptoSession(HANDLE cryptoSession, HANDLE decoder);
    HRESULT EnableProtection();
    HRESULT ShareResources(const OperationLog& log, D3D11_AUTHENTICATED_PROCESS_IDENTIFIER_TYPE type, HANDLE process,
                           const char* call);

    /// Gives `command` its header, with the next sequence number, and its tag.
    template <class Command>
    HRESULT Sign(const GUID& type, Command& command);
    template <class Command>
    HRESULT Send(const Command& command);
    /// Asks the query `type`. A false answer is reported to `falseLog` with `falseLine`, unless that is null.
    HRESULT Ask(const GUID& type, HANDLE& word, const OperationLog& log, const OperationLog& falseLog,
                const char* falseLine);
    template <class Answer>
    HRESULT VerifyTag(const Answer& answer);

    Direct3D version_;
    std::unique_ptr<AuthHelper> signer_;
    HANDLE handle_ = nullptr;
    uint32_t querySequence_ = 0;
    uint32_t configureSequence_ = 0;
};

} // namespace kiv
