// The texts of the protected-path device's status codes.
#include "keyexchange/lumo_status.h"

#include <iterator>
#include <string_view>

namespace kiv {
namespace {

struct StatusText {
    LumoEpidStatusType status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {LUMO_STATUS_SUCCESS, "Success"},
    {LUMO_STATUS_INTERNAL_ERROR, "Internal error"},
    {LUMO_STATUS_UNKNOWN_ERROR, "Unknown error"},
    {LUMO_STATUS_INCORRECT_API_VERSION, "Wrong API version"},
    {LUMO_STATUS_INVALID_FUNCTION, "Invalid function"},
    {LUMO_STATUS_INVALID_BUFFER_LENGTH, "Invalid buffer length"},
    {LUMO_STATUS_INVALID_PARAMS, "Invalid parameters"},
    {LUMO_STATUS_EPID_INVALID_PUBKEY, "Invalid EPID public key"},
    {LUMO_STATUS_SIGMA_SESSION_LIMIT_REACHED, "Session limit reached"},
    {LUMO_STATUS_SIGMA_SESSION_INVALID_HANDLE, "Invalid session handle"},
    {LUMO_STATUS_SIGMA_PUBKEY_GENERATION_FAILED, "Public key generation failed"},
    {LUMO_STATUS_SIGMA_INVALID_3PCERT_HMAC, "Invalid HMAC on certificate"},
    {LUMO_STATUS_SIGMA_INVALID_SIG_VELOR, "Invalid Velor signature"},
    {LUMO_STATUS_SIGMA_INVALID_SIG_CERT, "Invalid signature on certificate"},
    {LUMO_STATUS_SIGMA_EXPIRED_3PCERT, "Expired certificate"},
    {LUMO_STATUS_SIGMA_INVALID_SIG_GAGB, "Invalid signature over public keys"},
    {LUMO_STATUS_LUMO_EPID_INVALID_PATH_ID, "Invalid path ID"},
    {LUMO_STATUS_LUMO_EPID_INVALID_STREAM_ID, "Invalid stream ID"},
    {LUMO_STATUS_LUMO_EPID_STREAM_SLOT_OWNED, "Stream slot already owned"},
    {LUMO_STATUS_BAD_POINTER, "Invalid pointer"},
    {LUMO_STATUS_NOT_SUPPORTED, "LUMO not supported"},
    {LUMO_STATUS_CRYPTO_DATA_GEN_ERROR, "Crypto library error"},
    {LUMO_STATUS_LUMO_DEVICE_NOT_INITIALIZED, "LUMO device not initialized"},
    {LUMO_STATUS_LUMO_SERVICE_NOT_CREATED, "LUMO service not created"},
    {LUMO_STATUS_LUMO_KEY_NOT_EXCHANGED, "LUMO key has not been exchanged"},
    {LUMO_STATUS_KEY_EXCHANGE_TYPE_NOT_SUPPORTED, "Unsupported key exchange type"},
    {LUMO_STATUS_LUMO_SERVICE_CREATE_ERROR, "Error creating LUMO service"},
    {LUMO_STATUS_GET_PUBKEY_FAILED, "Failed to get public key"},
    {LUMO_STATUS_DERIVE_SIGMA_KEYS_FAILED, "Could not derive session/MAC keys"},
    {LUMO_STATUS_CERTIFICATE_EXCHANGE_FAILED, "Failed to exchange certificates"},
    {LUMO_STATUS_MCX_HMAC_INVALID, "Invalid MCX HMAC"},
    {LUMO_STATUS_MCX_CERTIFICATE_INVALID, "Invalid MCX certificate"},
    {LUMO_STATUS_MCX_EPID_SIGNATURE_INVALID, "Invalid EPID signature"},
    {LUMO_STATUS_GET_STREAM_KEY_FAILED, "Failed to get stream key"},
    {LUMO_STATUS_GET_CONNSTATE_FAILED, "Failed to get connection state"},
    {LUMO_STATUS_GET_CAPS_FAILED, "Failed to get LUMO caps"},
    {LUMO_STATUS_GET_FRESHNESS_FAILED, "Failed to get freshness value from hardware"},
    {LUMO_STATUS_SET_FRESHNESS_FAILED, "Failed to set new freshness value"},
    {LUMO_STATUS_SET_PLANE_ENABLE_FAILED, "Failed to set plane enables"},
    {LUMO_STATUS_SET_WINDOW_POSITION_FAILED, "Failed to set window position"},
    {LUMO_STATUS_AES_DECRYPT_FAILED, "AES decrypt error"},
    {LUMO_STATUS_AES_ENCRYPT_FAILED, "AES encrypt error"},
    {LUMO_STATUS_LEGACY_KEY_EXCHANGE_FAILED, "Fixed key exchange failed"},
    {LUMO_STATUS_GET_HANDLE_FAILED, "LUMO get handle failed"},
};

std::string_view TextOf(uint32_t status)
{
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == status)
            return entry.text;
    }
    return "Unknown Error";
}

} // namespace

void LumoStatusToString(char* text, const size_t* capacity, uint32_t status)
{
    if (!text || !capacity || *capacity == 0)
        return;
    const size_t length = TextOf(status).copy(text, *capacity - 1);
    text[length] = '\0';
}

const char* CdgStatusToString(int32_t status)
{
    static constexpr const char* kNames[] = {
        "CdgStsOk",
        "CdgStsNotInit",
        "CdgStsBadPtr",
        "CdgStsIntErr",
        "CdgStsBuffTooSmall",
        "CdgStsSerErr",
        "CdgStsHashErr",
        "CdgStsCryptCtxInitErr",
        "CdgStsKeyPairGenErr",
        "CdqStsKeyPairVerErr",
        "CdrStsKeyPairInv",
        "CdgStsKeyPairSetErr",
        "CdgStsSignErr",
        "CdgStsVerifErr",
    };
    return status >= 0 && status < std::ssize(kNames) ? kNames[status] : "CdgStsUndefined";
}

} // namespace kiv
