// The debug lines that report failed calls of CryptoAPI and CNG.
#include "keyexchange/crypto_errors.h"

#include "trace/debug.h"

#include <windows.h>

namespace kiv {

const char* CryptoErrorName(uint32_t code)
{
#define NAME_OF(error)                                                                                                 \
    case static_cast<uint32_t>(error):                                                                                 \
        return #error

    switch (code) {
        NAME_OF(ERROR_FILE_NOT_FOUND);
        NAME_OF(ERROR_INVALID_HANDLE);
        NAME_OF(ERROR_NOT_ENOUGH_MEMORY);
        NAME_OF(ERROR_INVALID_PARAMETER);
        NAME_OF(ERROR_BUSY);
        NAME_OF(ERROR_MORE_DATA);
        NAME_OF(NTE_BAD_UID);
        NAME_OF(NTE_BAD_HASH);
        NAME_OF(NTE_BAD_KEY);
        NAME_OF(NTE_BAD_LEN);
        NAME_OF(NTE_BAD_DATA);
        NAME_OF(NTE_BAD_SIGNATURE);
        NAME_OF(NTE_BAD_VER);
        NAME_OF(NTE_BAD_ALGID);
        NAME_OF(NTE_BAD_FLAGS);
        NAME_OF(NTE_BAD_HASH_STATE);
        NAME_OF(NTE_NO_MEMORY);
        NAME_OF(NTE_EXISTS);
        NAME_OF(NTE_DOUBLE_ENCRYPT);
        NAME_OF(NTE_BAD_PROV_TYPE);
        NAME_OF(NTE_BAD_KEYSET);
        NAME_OF(NTE_PROV_TYPE_NOT_DEF);
        NAME_OF(NTE_PROV_TYPE_ENTRY_BAD);
        NAME_OF(NTE_KEYSET_NOT_DEF);
        NAME_OF(NTE_KEYSET_ENTRY_BAD);
        NAME_OF(NTE_PROV_TYPE_NO_MATCH);
        NAME_OF(NTE_SIGNATURE_FILE_BAD);
        NAME_OF(NTE_PROVIDER_DLL_FAIL);
        NAME_OF(NTE_PROV_DLL_NOT_FOUND);
        NAME_OF(NTE_BAD_KEYSET_PARAM);
        NAME_OF(NTE_FAIL);
        NAME_OF(NTE_SILENT_CONTEXT);
    default:
        return "unrecognized";
    }
#undef NAME_OF
}

uint32_t LogCryptoError(const char* apiName, int32_t code)
{
    const uint32_t lastError = GetLastError();
    trace::DebugPrintA("** CryptoHelper: %s returned %s (0x%x)\n", apiName, code < 0 ? "" : CryptoErrorName(lastError),
                       code < 0 ? static_cast<uint32_t>(code) : lastError);
    return lastError;
}

} // namespace kiv
