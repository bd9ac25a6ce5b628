// The debug lines that report failed calls of CryptoAPI and CNG.
#pragma once

#include <cstdint>

namespace kiv {

/// The symbolic name of a system or CryptoAPI error, or "unrecognized".
const char* CryptoErrorName(uint32_t code);

/// Reports the failure of `apiName`: with `code` when that is negative, otherwise with the thread's last error and its
/// name. Returns the last error, as it was on entry.
uint32_t LogCryptoError(const char* apiName, int32_t code);

} // namespace kiv
