// The authenticated channel to the graphics driver.
#include "display/auth_channel.h"

#include "keyexchange/maker_ids.h"
#include "support/buffer.h"

#include <array>
#include <cstdlib>
#include <new>

namespace kiv {

using namespace trace;

namespace {

/// The length of the driver's RSA modulus.
constexpr size_t kKeyExchangeBytes = 256;
/// A message begins with its tag, which covers all that follows.
constexpr uint32_t kTagBytes = sizeof(D3D11_OMAC);

// The messages are signed and sent as raw bytes, so their layout must be exact. These 24 bytes are
// a GUID of 16, a handle of 4 and a sequence number of 4, so the build holds only where handles
// have four bytes.
static_assert(sizeof(D3D11_AUTHENTICATED_QUERY_INPUT) == 24);
static_assert(sizeof(D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT) == 48);
static_assert(sizeof(D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE_INPUT) == 48);
static_assert(sizeof(D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION_INPUT) == 52);
static_assert(sizeof(D3D11_AUTHENTICATED_CONFIGURE_PROTECTION_INPUT) == 44);
static_assert(sizeof(D3D11_AUTHENTICATED_CONFIGURE_SHARED_RESOURCE_INPUT) == 52);
static_assert(sizeof(D3D11_AUTHENTICATED_CONFIGURE_OUTPUT) == 44);
// Lets OpenAndInitialize test the capabilities of either Direct3D version with one constant.
static_assert(D3D11_CONTENT_PROTECTION_CAPS_HARDWARE == D3DCPCAPS_HARDWARE);

/// Sequence numbers need not be secret: the channel's fresh key is what keeps old messages out.
uint32_t DrawSequenceNumber()
{
    // std::rand promises no more than 15 bits in one call, so a second draw fills the upper half.
    const auto low = static_cast<uint32_t>(std::rand());
    const auto high = static_cast<uint32_t>(std::rand());
    return low | high << 16;
}

} // namespace

// Completes a command whose own fields are already set: it writes the common header, then the tag
// over everything behind the tag. A field changed afterwards no longer matches the tag. The
// sequence number is used up even when signing or the later Send fails.
template <class Command>
HRESULT AuthChannel::Sign(const GUID& type, Command& command)
{
    if (!signer_ || !IsOpen())
        return E_POINTER;
    command.Parameters = {{}, type, handle_, configureSequence_++};
    auto* bytes = reinterpret_cast<uint8_t*>(&command);
    return signer_->Sign(bytes + kTagBytes, sizeof command - kTagBytes, bytes, kTagBytes);
}

// The length comes from the type of `answer`, so this must be the very structure that the driver
// filled. `signer_` is used unchecked; callers make sure that it exists.
template <class Answer>
HRESULT AuthChannel::VerifyTag(const Answer& answer)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&answer);
    return signer_->VerifyOmac(bytes + kTagBytes, sizeof answer - kTagBytes, bytes, kTagBytes);
}

// Expects a command that Sign has completed.
template <class Command>
HRESULT AuthChannel::Send(const Command& command)
{
    D3D11_AUTHENTICATED_CONFIGURE_OUTPUT answer = {};
    RETURN_IF_FAILED(Configure(sizeof command, &command, &answer));
    // The order matters: the other fields mean something only once the tag is verified, and the
    // driver's ReturnCode counts only once type, channel and sequence number show that it answers
    // this very command.
    RETURN_IF_FAILED(VerifyTag(answer));
    const D3D11_AUTHENTICATED_CONFIGURE_INPUT& sent = command.Parameters;
    if (answer.ConfigureType != sent.ConfigureType || answer.hChannel != sent.hChannel ||
        answer.SequenceNumber != sent.SequenceNumber)
        return E_FAIL;
    return FAILED(answer.ReturnCode) ? answer.ReturnCode : S_OK;
}

// Sends an unsigned query and checks the signed answer, which carries a single word behind its
// header. `word` is written only on success. A failed tag or a header that does not match goes to
// `falseLog` with `falseLine`; if that is null, the error is returned without a line.
HRESULT AuthChannel::Ask(const GUID& type, HANDLE& word, const OperationLog& log, const OperationLog& falseLog,
                         const char* falseLine)
{
    const char* call = Pick(version_, "QueryAuthenticatedChannel", "Query");
    const D3D11_AUTHENTICATED_QUERY_INPUT query = {type, handle_, querySequence_++};
    WordAnswer answer = {};
    RETURN_IF_FAILED(log.Check(Query(sizeof query, &query, sizeof answer, &answer), call));

    const D3D11_AUTHENTICATED_QUERY_OUTPUT& header = answer.Output;
    HRESULT hr = VerifyTag(answer);
    // A genuine answer to another query would also pass the tag check, so the header must repeat
    // this query's type, channel and sequence number.
    if (SUCCEEDED(hr) &&
        (header.QueryType != type || header.hChannel != handle_ || header.SequenceNumber != query.SequenceNumber))
        hr = E_FAIL;
    if (FAILED(hr))
        return falseLine ? falseLog.Explain(hr, falseLine) : hr;

    RETURN_IF_FAILED(log.Check(header.ReturnCode, call));
    word = answer.DeviceHandle;
    return S_OK;
}

HRESULT AuthChannel::InitAuthSession(uint32_t protectionCaps)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_InitAuthSession, Fn::KivLumoDX9_InitAuthSession), ev::PlainEnter);
    return scope.Exit(OpenAndInitialize(protectionCaps));
}

// The steps depend on each other: the certificate yields the key that wraps the exchange, and only
// after the exchange can a command be signed that the driver accepts. Any failure ends the
// sequence and leaves open what was opened so far.
HRESULT AuthChannel::OpenAndInitialize(uint32_t protectionCaps)
{
    const OperationLog log(version_, "InitAuthSession");
    if (!(protectionCaps & D3D11_CONTENT_PROTECTION_CAPS_HARDWARE))
        return log.Explain(E_FAIL, "The Gfx Device DOES NOT SUPPORT Hardware Protection!\n");
    RETURN_IF_FAILED(log.Check(Open(), "CreateAuthenticatedChannel"));
    if (!IsOpen())
        return log.Explain(E_POINTER, "No Authenticated Channel found hr(0x%x)!\n");
    // Direct3D 9 hands the handle out with the channel, Direct3D 11 once the key is exchanged.
    if (version_ == Direct3D::V9Ex && !ReadHandle())
        log.Line("Warning: DX9 Auth Channel Handle: nullptr!\n");
    RETURN_IF_FAILED(ReadDriverKey(log));
    RETURN_IF_FAILED(ExchangeKey(log));

    // Each session starts from fresh numbers. Sign and Ask then count up by one with every
    // message, each in its own sequence.
    configureSequence_ = DrawSequenceNumber();
    querySequence_ = DrawSequenceNumber();
    // Read before the first Sign, which copies `handle_` into the header. A null handle only gives
    // a warning here, but BindCryptoSession refuses to work with it later.
    handle_ = ReadHandle();
    if (version_ == Direct3D::V11 && !handle_)
        log.Line("Warning: DX11 Auth Channel, GetChannelHandle: nullptr!\n");

    // Filled before Sign advances the counter, so the start value announced to the driver is also
    // the number of this command. If 500 was drawn, both are 500, and the next command carries
    // 501.
    D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE_INPUT command = {{}, querySequence_, configureSequence_};
    RETURN_IF_FAILED(log.Explain(Sign(D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE, command),
                                 "Signing configure initialize call failed with error hr(0x%x)!\n"));
    return log.Check(Send(command), "ConfigureAuthenticatedChannel");
}

HRESULT AuthChannel::ReadDriverKey(const OperationLog& log)
{
    UINT size = 0;
    RETURN_IF_FAILED(log.Check(GetCertificateSize(&size), "GetCertificateSize"));
    const Buffer certificate = Buffer::Zeroed(size);
    if (!certificate)
        return log.Explain(E_OUTOFMEMORY, "Out of Memory for Cert hr(0x%x)!\n");
    RETURN_IF_FAILED(log.Check(GetCertificate(size, certificate.data()), "GetCertificate"));

    // The old helper goes before the new one is allocated. If that allocation fails, `signer_`
    // stays null, and Sign and the session calls answer E_POINTER.
    signer_.reset();
    signer_.reset(new (std::nothrow) AuthHelper);
    if (!signer_)
        return E_OUTOFMEMORY;
    return log.Explain(signer_->InitPublicKey(certificate.data(), size), "Initialize Public key Failed hr(0x%x)!\n");
}

// Needs the helper that ReadDriverKey has set up, and uses it unchecked. The wrapped key exists
// only in this local array, on its way to the driver.
HRESULT AuthChannel::ExchangeKey(const OperationLog& log)
{
    std::array<uint8_t, kKeyExchangeBytes> wrappedKey = {};
    RETURN_IF_FAILED(log.Explain(signer_->PrepareKeyExchange(wrappedKey.data(), wrappedKey.size()),
                                 "Prepare Auth Signature Failed hr(0x%x)!\n"));
    return log.Check(NegotiateKeyExchange(wrappedKey.size(), wrappedKey.data()),
                     "NegotiateAuthenticatedChannelKeyExchange");
}

HRESULT AuthChannel::ConfigureCryptoSession(HANDLE cryptoSession, HANDLE decoder)
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_ConfigureCryptoSession, Fn::KivLumoDX9_ConfigureCryptoSession),
                      ev::ConfigureCryptoSessionEnter, decoder);
    return scope.Exit(BindCryptoSession(cryptoSession, decoder));
}

HRESULT AuthChannel::BindCryptoSession(HANDLE cryptoSession, HANDLE decoder)
{
    const OperationLog log(version_, "ConfigureCryptoSession");
    if (!cryptoSession)
        return log.Tagged().Explain(E_POINTER, "CryptoSession or CryptoSession handle is nullptr!\n");
    // All three are needed: the open channel to send on, the handle for the header, and the helper
    // to sign and verify. Before OpenAndInitialize, or after either Destroy call, this ends here.
    if (!IsOpen() || !handle_ || !signer_)
        return log.Tagged().Explain(E_POINTER, "AuthChannel or AuthChannel handle is nullptr!\n");

    HANDLE device = nullptr;
    // The command below must name the device that the channel belongs to, and the driver is the
    // one to tell it. The query runs anew for each binding.
    RETURN_IF_FAILED(Ask(D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE, device, log, log.Tagged(),
                         "Auth Channel OMAC Verify failed with hr(0x%x)!\n"));
    if (!device) {
        log.Line("%s->DeviceHandle is nullptr!\n", Pick(version_, "D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT",
                                                        "D3DAUTHENTICATEDCHANNEL_QUERYDEVICEHANDLE_OUTPUT"));
        return E_POINTER;
    }

    // The empty braces hold the place of the header, which Sign fills in. `decoder` is passed on
    // without a check, unlike `cryptoSession`.
    D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION_INPUT command = {{}, decoder, cryptoSession, device};
    RETURN_IF_FAILED(log.Explain(Sign(D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION, command),
                                 "Signing configure set crypto session call failed with error hr(0x%x)!\n"));
    return log.Explain(Send(command), "Configure crypto session failed with error hr(0x%x)!\n");
}

HRESULT AuthChannel::ConfigureAuthChannel()
{
    const Scope scope(Pick(version_, Fn::KivLumoDX11_ConfigureAuthChannel, Fn::KivLumoDX9_ConfigureAuthChannel),
                      ev::PlainEnter);
    return scope.Exit(EnableProtection());
}

HRESULT AuthChannel::EnableProtection()
{
    const OperationLog log(version_, "ConfigureAuthChannel");
    // Starting from zero leaves every protection flag but the one set next switched off.
    D3D11_AUTHENTICATED_CONFIGURE_PROTECTION_INPUT command = {};
    command.Protections.Flags.ProtectionEnabled = 1;
    RETURN_IF_FAILED(log.Explain(
        Sign(D3D11_AUTHENTICATED_CONFIGURE_PROTECTION, command),
        Pick(version_, "Signing configure protection to D3D11 authenticated channel call failed with error hr(0x%x)!\n",
             "Signing configure protection to D3D9 authenticated channel call failed with error hr(0x%x)!\n")));
    RETURN_IF_FAILED(log.Check(Send(command), Pick(version_, "ConfigureAuthenticatedChannel1", "Configure")));
    // The sharing commands below are sent for Direct3D 11 only.
    if (version_ == Direct3D::V9Ex)
        return S_OK;

    // Two processes are admitted to the shared resources, by one command each: first the Desktop
    // Window Manager, which is named by its type and needs no handle, then this process.
    RETURN_IF_FAILED(ShareResources(log, D3D11_PROCESSIDTYPE_DWM, nullptr, "ConfigureAuthenticatedChannel2"));
    // GetCurrentProcess would give only a pudeo-handle, which means whichever process uses it;
    // this opens a real one. It stays open until the last command has been answered.
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, TRUE, GetCurrentProcessId()));
    if (!process) {
        log.WindowsCallFailed("OpenProcess");
        return E_FAIL;
    }
    return ShareResources(log, D3D11_PROCESSIDTYPE_HANDLE, process.Get(), "ConfigureAuthenticatedChannel3");
}

HRESULT AuthChannel::ShareResources(const OperationLog& log, D3D11_AUTHENTICATED_PROCESS_IDENTIFIER_TYPE type,
                                    HANDLE process, const char* call)
{
    // TRUE grants the access. For D3D11_PROCESSIDTYPE_DWM `process` is null.
    D3D11_AUTHENTICATED_CONFIGURE_SHARED_RESOURCE_INPUT command = {{}, type, process, TRUE};
    RETURN_IF_FAILED(log.Explain(
        Sign(D3D11_AUTHENTICATED_CONFIGURE_SHARED_RESOURCE, command),
        "Signing configure shared resources to D3D11 authenticated channel call failed with error hr(0x%x)!\n"));
    return log.Check(Send(command), call);
}

HRESULT AuthChannel::GetLumoSessionStatus(bool* alive)
{
    const OperationLog log(version_, "GetLumoSessionStatus");
    *alive = false;
    // The result was set to false first, so every early return leaves it so. A caller tells a dead
    // session from a failed query by the HRESULT.
    if (!IsOpen() || !signer_) {
        if (version_ == Direct3D::V11)
            log.Tagged().Line("Lumo Session query called before Auth session created!\n");
        return E_POINTER;
    }

    HANDLE aliveWord = nullptr;
    // Each version has its own query type. On Direct3D 9 the line for a failed verification is
    // null, so that failure is returned but not logged. The explicit template argument gives the
    // string and nullptr one type.
    RETURN_IF_FAILED(
        Ask(Pick(version_, kVelorSessionStatusQueryD3D11, kVelorSessionStatusQueryD3D9), aliveWord, log, log,
            Pick<const char*>(version_, "LUMO session Status OMAC verification failed with hr(0x%x)!\n", nullptr)));
    *alive = aliveWord != nullptr;
    // S_OK only says that a verified answer came; a word of 0 in it still means that the session
    // is not alive.
    return S_OK;
}

void AuthChannel::DestroyAuthSession()
{
    const PlainScope scope(Pick(version_, Fn::KivLumoDX11_DestroyAuthSession, Fn::KivLumoDX9_DestroyAuthSession));
    // Drops only the helper and its key. The channel stays open, but Sign answers E_POINTER until
    // OpenAndInitialize has run again.
    signer_.reset();
}

void AuthChannel::DestroyAuthChannel()
{
    const PlainScope scope(Pick(version_, Fn::KivLumoDX11_DestroyAuthChannel, Fn::KivLumoDX9_DestroyAuthChannel));
    Close();
    // A handle kept past Close would still pass the check in BindCryptoSession. `signer_` is left
    // alone here; DestroyAuthSession drops it.
    handle_ = nullptr;
}

} // namespace kiv
