// The channel's key exchange, its signed commands and its signed answers.
#include "channel.h"

#include "keyexchange/maker_ids.h"
#include "wire.h"

#include <winternl.h>

namespace kiv::driver {
namespace {

constexpr UINT kDriverHardwareChannel = 3;

constexpr GUID kDeviceHandleQuery = {0xec1c539d, 0x8cff, 0x4e2a, {0xbc, 0xc4, 0xf5, 0x69, 0x2f, 0x99, 0xf4, 0x80}};
constexpr GUID kInitialize = {0x06114bdb, 0x3523, 0x470a, {0x8d, 0xca, 0xfb, 0xc2, 0x84, 0x51, 0x54, 0xf0}};
constexpr GUID kProtection = {0x50455658, 0x3f47, 0x4362, {0xbf, 0x99, 0xbf, 0xdf, 0xcd, 0xe9, 0xed, 0x29}};
constexpr GUID kCryptoSession = {0x6346cc54, 0x2cfc, 0x4ad4, {0x82, 0x24, 0xd1, 0x58, 0x37, 0xde, 0x77, 0x00}};
constexpr GUID kSharedResource = {0x0772d047, 0x1b40, 0x48e8, {0x9c, 0xa6, 0xb5, 0xf5, 0x10, 0xde, 0x9f, 0x01}};

/// A query is just this; a command and an answer have it after their tag.
struct Header {
    GUID type;
    HANDLE channel;
    uint32_t sequence;
};

constexpr size_t kBodyOffset = kBlockBytes + sizeof(Header);
constexpr size_t kCommandAnswerBytes = kBodyOffset + sizeof(HRESULT);
constexpr size_t kQueryAnswerBytes = kCommandAnswerBytes + sizeof(uint32_t);

struct CommandKind {
    GUID type;
    const char* name;
    size_t body_words;
};

constexpr CommandKind kCommandKinds[] = {
    {kInitialize, "Initialize", 2},
    {kProtection, "Protection", 1},
    {kCryptoSession, "CryptoSession", 3},
    {kSharedResource, "SharedResource", 3},
};

const CommandKind& KindOf(const GUID& type)
{
    const auto* kind = std::find_if(std::begin(kCommandKinds), std::end(kCommandKinds),
                                    [&](const CommandKind& known) { return known.type == type; });
    Require(kind != std::end(kCommandKinds), "unknown command");
    return *kind;
}

template <class T = uint32_t>
T BodyWord(Bytes command, size_t index)
{
    return Field<T>(command, kBodyOffset + index * sizeof(uint32_t));
}

/// The access that the caller's handle grants, or nothing for a handle that is no handle.
std::optional<ACCESS_MASK> GrantedAccess(HANDLE handle)
{
    PUBLIC_OBJECT_BASIC_INFORMATION information{};
    if (!NT_SUCCESS(NtQueryObject(handle, ObjectBasicInformation, &information, sizeof information, nullptr)))
        return std::nullopt;
    return information.GrantedAccess;
}

/// A caller has spent its sequence number even when the call is made to fail.
void BeginNumbered(Call& call, const char* detail, std::optional<uint32_t>& next)
{
    try {
        call.Begin(detail);
    } catch (const Refusal&) {
        if (next)
            ++*next;
        throw;
    }
}

void TakeSequenceNumber(uint32_t sequence, std::optional<uint32_t>& next)
{
    Require(next.has_value(), "wrong order: the channel is not initialised", E_UNEXPECTED);
    Require(sequence == *next, "wrong sequence number");
    ++*next;
}

std::vector<uint8_t> PresentedCertificate(Call& call)
{
    const auto& chosen = TheState().settings.certificate;
    if (chosen)
        call.NoteMisled();
    return chosen ? *chosen : Certificate();
}

} // namespace

Channel::Channel(std::shared_ptr<Device> owner, Version version, UINT type)
    : Com(std::move(owner)),
      status_query_(version == Version::Direct3D11 ? kVelorSessionStatusQueryD3D11 : kVelorSessionStatusQueryD3D9)
{
    Require(type == kDriverHardwareChannel, "wrong kind of channel");
    if (version == Version::Direct3D11)
        EXPOSE(ID3D11AuthenticatedChannel);
    else
        EXPOSE(IDirect3DAuthenticatedChannel9);
    device->has_channel = true;
}

void Channel::Fill(ID3D11AuthenticatedChannelVtbl& table)
{
    IMPLEMENT(GetCertificateSize);
    IMPLEMENT(GetCertificate);
    IMPLEMENT(GetChannelHandle);
}

void Channel::Fill(IDirect3DAuthenticatedChannel9Vtbl& table)
{
    IMPLEMENT(GetCertificateSize);
    IMPLEMENT(GetCertificate);
    IMPLEMENT(NegotiateKeyExchange);
    IMPLEMENT_DETAILED(Query);
    IMPLEMENT_DETAILED(Configure);
}

HRESULT Channel::GetCertificateSize(Call& call, UINT* size)
{
    return call.Give(size, PresentedCertificate(call).size());
}

HRESULT Channel::GetCertificate(Call& call, UINT size, BYTE* certificate)
{
    const std::vector<uint8_t> blob = PresentedCertificate(call);
    const MutableBytes out = Buffer(certificate, size);
    RequireLength(out, blob.size());
    std::copy(blob.begin(), blob.end(), out.begin());
    call.Answer(out);
    return S_OK;
}

HRESULT Channel::NegotiateKeyExchange(UINT size, const void* data)
{
    const Bytes wrapped = Buffer(data, size);
    RequireLength(wrapped, kModulusBytes);
    Require(!key_, "wrong order: a second key exchange", E_UNEXPECTED);
    SecretKey key;
    Require(UnwrapKey(wrapped, key.bytes), "the key exchange does not decrypt");
    key_ = key;
    return S_OK;
}

HRESULT Channel::Query(Call& call, UINT input_size, const void* input, UINT output_size, void* output)
{
    const Bytes query = Buffer(input, input_size);
    const MutableBytes answer = Buffer(output, output_size);
    const auto header = Field<Header>(query, 0);
    const bool for_status = header.type == status_query_;
    Require(for_status || header.type == kDeviceHandleQuery, "unknown query");
    BeginNumbered(call, for_status ? "Status" : "DeviceHandle", next_query_);

    RequireLength(query, sizeof header);
    RequireLength(answer, kQueryAnswerBytes);
    Require(header.channel == handle_, "wrong channel handle");
    TakeSequenceNumber(header.sequence, next_query_);

    if (for_status)
        SetField(answer, kCommandAnswerBytes, uint32_t{!device->path.Lost()});
    else
        SetField(answer, kCommandAnswerBytes, device->handle);
    Answer(call, query, answer);
    return S_OK;
}

HRESULT Channel::Configure(Call& call, UINT input_size, const void* input, void* output)
{
    const Bytes command = Buffer(input, input_size);
    const MutableBytes answer = Buffer(output, kCommandAnswerBytes);
    const auto header = Field<Header>(command, kBlockBytes);
    const CommandKind& kind = KindOf(header.type);
    BeginNumbered(call, kind.name, next_command_);

    RequireLength(command, kBodyOffset + kind.body_words * sizeof(uint32_t));
    Require(key_.has_value(), "wrong order: no key exchange yet", E_UNEXPECTED);
    Require(Field<Block>(command, 0) == Cmac(key_->bytes, command.subspan(kBlockBytes)), "wrong tag", E_ACCESSDENIED);
    Require(header.channel == handle_, "wrong channel handle");

    if (header.type == kInitialize)
        Initialize(command);
    else
        TakeSequenceNumber(header.sequence, next_command_);

    if (header.type == kCryptoSession)
        BindCryptoSession(command);
    else if (header.type == kSharedResource)
        ShareResources(command);
    else if (header.type == kProtection)
        TurnProtectionOn(command);
    Answer(call, command.subspan(kBlockBytes), answer);
    return S_OK;
}

void Channel::Initialize(Bytes command)
{
    Require(!next_command_, "wrong order: the channel is initialised already", E_UNEXPECTED);
    const uint32_t first_command = BodyWord(command, 1);
    Require(Field<Header>(command, kBlockBytes).sequence == first_command, "wrong sequence number");
    next_query_ = BodyWord(command, 0);
    next_command_ = first_command + 1;
}

void Channel::TurnProtectionOn(Bytes command)
{
    Require(BodyWord(command, 0) == 1, "protection is not asked for");
    protection_on_ = true;
}

/// Resources are shared once protection is on: first with the window manager, then with the caller's process, whose
/// handle may do no more than name the process.
void Channel::ShareResources(Bytes command)
{
    constexpr uint32_t kWindowManager = 1;
    constexpr uint32_t kByHandle = 2;
    const uint32_t kind = BodyWord(command, 0);
    const HANDLE process = BodyWord<HANDLE>(command, 1);
    Require(protection_on_, "wrong order: resources are shared before protection is on", E_UNEXPECTED);
    Require(BodyWord(command, 2) == 1, "access is not allowed");
    if (kind == kWindowManager) {
        Require(!process, "unknown process");
        window_manager_shares_ = true;
        return;
    }
    Require(kind == kByHandle, "unknown process");
    Require(window_manager_shares_, "wrong order: a process shares before the window manager", E_UNEXPECTED);
    Require(process && GetProcessId(process) == GetCurrentProcessId(), "unknown process");
    Require(GrantedAccess(process) == PROCESS_QUERY_LIMITED_INFORMATION, "the process handle grants the wrong access");
}

void Channel::BindCryptoSession(Bytes command)
{
    // The driver hands out no decoder handles, so a session can be bound to none.
    Require(!BodyWord<HANDLE>(command, 0), "wrong decoder handle");
    const HANDLE session = BodyWord<HANDLE>(command, 1);
    Require(session && session == device->crypto_session, "wrong crypto-session handle");
    Require(BodyWord<HANDLE>(command, 2) == device->handle, "wrong device handle");
    device->bound_session = session;
}

/// Puts the request's header, a return code and the tag in front of whatever else the answer holds.
void Channel::Answer(Call& call, Bytes request, MutableBytes answer) const
{
    SetField(answer, kBlockBytes, Field<Header>(request, 0));
    SetField(answer, kBodyOffset, S_OK);
    call.Answer(answer, Tag::Valid);
    SetField(answer, 0, Cmac(key_->bytes, answer.subspan(kBlockBytes)));
    call.Answer(answer, Tag::Stale);
}

} // namespace kiv::driver
