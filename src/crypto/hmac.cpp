// HMAC-SHA-256.
#include "crypto/hmac.h"

#include "crypto/byte_strings.h"
#include "support/wipe.h"

namespace kiv::crypto {
namespace {

// Computes HMAC by hashing twice with SHA-256. Initialising turns the key into two padded blocks
// and hashes the inner one, updates add message bytes to that hash, and finishing hashes the inner
// digest again behind the outer block. All of this lives in one caller's buffer, which must be
// initialised or duplicated into before it is updated or finished.
constexpr int32_t kStateBytes = kSizeOf<HmacSha256State> + kAlignmentOf<HmacSha256State> + kSizeWithSlack<Sha256State>;
static_assert(!kTargetLayout || kStateBytes == 259);

constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;

HmacSha256State* LayOut(void* buffer)
{
    auto* state = Locate<HmacSha256State>(buffer);
    state->id = HmacSha256State::kId;
    state->inner = Locate<Sha256State>(state + 1);
    return state;
}

} // namespace

Status HmacSha256GetSize(int32_t* size)
{
    *size = kStateBytes;
    return kOk;
}

Status HmacSha256Init(const uint8_t* key, int32_t key_length, void* buffer)
{
    // A key of 65 bytes is replaced by its 32-byte digest, while one of 64 is used as it stands.
    // The bytes after a shorter key must be zero, since the loop below reads the whole block.
    SecretBytes<kSha256BlockBytes> prepared;
    if (key_length > kSha256BlockBytes)
        Sha256Digest(key, key_length, prepared.data());
    else
        CopyBytes(key, prepared.data(), key_length);

    HmacSha256State* state = LayOut(buffer);
    for (int32_t i = 0; i < kSha256BlockBytes; ++i) {
        state->ipad[i] = prepared[i] ^ kInnerPad;
        state->opad[i] = prepared[i] ^ kOuterPad;
    }
    Sha256Init(state->inner);
    return Sha256Update(state->ipad, kSha256BlockBytes, state->inner);
}

Status HmacSha256Duplicate(const void* source, void* destination)
{
    const auto* original = Locate<HmacSha256State>(source);
    // `inner` points into its own buffer, so it is laid out afresh and not copied.
    HmacSha256State* copy = LayOut(destination);
    CopyBytes(original->ipad, copy->ipad, kSha256BlockBytes);
    CopyBytes(original->opad, copy->opad, kSha256BlockBytes);
    return Sha256Duplicate(original->inner, copy->inner);
}

Status HmacSha256Update(const uint8_t* message, int32_t length, void* state)
{
    return Sha256Update(message, length, Locate<HmacSha256State>(state)->inner);
}

Status HmacSha256GetTag(uint8_t* tag, int32_t tag_length, const void* state)
{
    SecretBytes<kStateBytes> copy;
    // Finishing restarts the hash, so it is done on a copy and the caller's message can go on.
    HmacSha256Duplicate(state, copy.data());
    return HmacSha256Final(tag, tag_length, copy.data());
}

Status HmacSha256Final(uint8_t* tag, int32_t tag_length, void* state)
{
    auto* hmac = Locate<HmacSha256State>(state);
    SecretBytes<kSha256DigestBytes> digest;
    Sha256Final(digest.data(), hmac->inner);
    // The same hash state serves the outer pass, which relies on `Sha256Final` leaving it ready
    // for a new message.
    Sha256Update(hmac->opad, kSha256BlockBytes, hmac->inner);
    Sha256Update(digest.data(), kSha256DigestBytes, hmac->inner);
    Sha256Final(digest.data(), hmac->inner);
    CopyBytes(digest.data(), tag, std::min(tag_length, kSha256DigestBytes));
    return Sha256Update(hmac->ipad, kSha256BlockBytes, hmac->inner);
}

Status HmacSha256Message(const uint8_t* message, int32_t message_length, const uint8_t* key, int32_t key_length,
                         uint8_t* tag, int32_t tag_length)
{
    SecretBytes<kStateBytes> state;
    HmacSha256Init(key, key_length, state.data());
    HmacSha256Update(message, message_length, state.data());
    return HmacSha256Final(tag, tag_length, state.data());
}

} // namespace kiv::crypto
