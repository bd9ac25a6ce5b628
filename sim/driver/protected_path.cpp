// The protected path's requests and answers.
#include "protected_path.h"

#include "device.h"
#include "keyexchange/maker_ids.h"
#include "wire.h"

namespace kiv::driver {
namespace {

enum Function : uint32_t {
    kKeyExchange = 512,
    kSetStreamKey = 523,
    kGetHandle = 524,
    kKeyExchangeHeavy = 525,
    kKeyExchangeId = 526,
};

enum Command : uint32_t { kCleanUp = 5, kInvalidateKey = 7, kHeavyModeCommand = 9, kGetHandleCommand = 16 };

// A request is a header of four words (mode, command, status, length of the rest) and then the rest.
constexpr size_t kCommandOffset = 4;
constexpr size_t kStatusOffset = 8;
constexpr size_t kRestLengthOffset = 12;
constexpr size_t kHeaderBytes = 16;

constexpr uint32_t kClearKeyKind = 4;

constexpr size_t kAnswerBytes = 20;
constexpr size_t kHeavyModeAnswerBytes = 40;
constexpr size_t kGrantedModeOffset = 28;

struct KeyExchangeBlock {
    GUID function;
    uint32_t record_size;
    const void* record;
};

struct Buffers {
    const void* input;
    uint32_t input_size;
    void* output;
    uint32_t output_size;
};

/// Checks a request's form and writes the header of a successful answer.
void Accept(Bytes input, Command command, size_t rest_length, MutableBytes output, size_t answer_length)
{
    RequireLength(input, kHeaderBytes + rest_length);
    RequireLength(output, answer_length);
    Require(Field(input, kCommandOffset) == command && Field(input, kStatusOffset) == 0 &&
                Field(input, kRestLengthOffset) == rest_length,
            "wrong header");
    std::fill(output.begin(), output.end(), 0);
    std::copy_n(input.begin(), kStatusOffset, output.begin());
    SetField(output, kRestLengthOffset, answer_length - kHeaderBytes);
}

} // namespace

HRESULT ProtectedPath::ExecuteWrapped(Call& call, Bytes block)
{
    RequireLength(block, sizeof(KeyExchangeBlock));
    const auto wrapper = Field<KeyExchangeBlock>(block, 0);
    Bytes record = Buffer(wrapper.record, wrapper.record_size);

    uint32_t function = 0;
    if (wrapper.function == GUID_VELOR_PROPRIETARY_FUNCTION) {
        function = Field(record, 0);
        record = record.subspan(sizeof function);
        Require(function == kSetStreamKey || function == kGetHandle, "unknown function");
    } else if (wrapper.function == kLumoKeyExchangeGuid) {
        function = kKeyExchange;
    } else if (wrapper.function == kLumoKeyExchangeHeavyGuid) {
        function = kKeyExchangeHeavy;
    } else if (wrapper.function == kLumoKeyExchangeIdGuid) {
        function = kKeyExchangeId;
    }

    RequireLength(record, sizeof(Buffers));
    const auto buffers = Field<Buffers>(record, 0);
    return Execute(call, function, Buffer(buffers.input, buffers.input_size),
                   Buffer(buffers.output, buffers.output_size));
}

HRESULT ProtectedPath::Execute(Call& call, uint32_t function, Bytes input, MutableBytes output)
{
    if (function == kSetStreamKey)
        return SetStreamKey(call, input, output);
    if (function == kGetHandle)
        return GetHandle(call, input, output);
    Require(function == kKeyExchange || function == kKeyExchangeHeavy || function == kKeyExchangeId,
            "unknown function");

    const uint32_t command = Field(input, kCommandOffset);
    if (command == kCleanUp)
        return CleanUp(call, input, output);
    if (command == kInvalidateKey)
        return InvalidateKey(call, input, output);
    Require(function == kKeyExchangeHeavy, "unknown command");
    return HeavyMode(call, input, output);
}

HRESULT ProtectedPath::HeavyMode(Call& call, Bytes input, MutableBytes output)
{
    call.Begin("HeavyMode");
    Accept(input, kHeavyModeCommand, 0, output, kHeavyModeAnswerBytes);
    // Over an authenticated channel, the hardware serves only the crypto session that the channel has bound.
    const Device& device = *call.TheDevice();
    Require(!device.has_channel || device.bound_session == device.crypto_session,
            "wrong order: the crypto session is not bound", E_UNEXPECTED);
    Require(Field(input, 0) == kHeavyMode, "wrong mode");
    const uint32_t granted = TheState().settings.granted_mode;
    EnterHeavyMode(std::min(granted, kHeavyMode));
    SetField(output, kGrantedModeOffset, granted);
    call.Answer(output);
    return S_OK;
}

HRESULT ProtectedPath::GetHandle(Call& call, Bytes input, MutableBytes output)
{
    call.Begin("GetHandle");
    Accept(input, kGetHandleCommand, 0, output, kAnswerBytes);
    Require(stage_ != Stage::Idle, "wrong order: no heavy mode yet", E_UNEXPECTED);
    Require(Field(input, 0) == mode_, "wrong mode");
    stage_ = Stage::HandleFetched;
    SetField(output, kHeaderBytes, NewHandle());
    call.Answer(output);
    return S_OK;
}

HRESULT ProtectedPath::SetStreamKey(Call& call, Bytes record, MutableBytes output)
{
    call.Begin("SetStreamKey");
    RequireLength(record, sizeof(uint32_t) + keys_.size() * sizeof(Key));
    Require(!output.data() && output.empty(), "an answer is offered to a request that has none");
    Require(stage_ == Stage::HandleFetched, "wrong order: the handle has not been fetched", E_UNEXPECTED);

    // The key of stream 0, in the clear now that the handle has been fetched; the place of stream 1's stays empty.
    Require(Field(record, 0) == kClearKeyKind, "unknown kind of key");
    const auto place = [&](size_t stream) {
        return record.subspan(sizeof(uint32_t) + stream * sizeof(Key), sizeof(Key));
    };
    Require(AllZero(place(1)), "the unused half of the record is not zero");
    if (Lost())
        return E_FAIL;
    std::copy_n(place(0).begin(), sizeof(Key), keys_[0].emplace().bytes.begin());
    TheState().last_keyed = call.TheDevice();
    return S_OK;
}

HRESULT ProtectedPath::CleanUp(Call& call, Bytes input, MutableBytes output)
{
    call.Begin("CleanUp");
    Accept(input, kCleanUp, sizeof(uint32_t), output, kAnswerBytes);
    Close();
    call.Answer(output);
    return S_OK;
}

HRESULT ProtectedPath::InvalidateKey(Call& call, Bytes input, MutableBytes output)
{
    call.Begin("InvalidateKey");
    Accept(input, kInvalidateKey, 3 * sizeof(uint32_t), output, kAnswerBytes);
    const uint32_t stream = Field(input, input.size() - sizeof(uint32_t));
    Require(stream < keys_.size(), "unknown stream");
    keys_[stream].reset();
    call.Answer(output);
    return S_OK;
}

void ProtectedPath::EnterHeavyMode(uint32_t mode)
{
    Close();
    stage_ = Stage::Heavy;
    mode_ = mode;
}

void ProtectedPath::Close()
{
    stage_ = Stage::Idle;
    for (std::optional<SecretKey>& key : keys_)
        key.reset();
}

const Key* ProtectedPath::StreamKey(unsigned stream) const
{
    return stream < keys_.size() && keys_[stream] && !Lost() ? &keys_[stream]->bytes : nullptr;
}

} // namespace kiv::driver
