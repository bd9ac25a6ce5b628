// Lines of text for an attached debugger. A line too long for its buffer is cut. Windows only.
#pragma once

#include <cstdint>

namespace kiv::trace {

/// Always active; at most 2047 characters.
void DebugPrintA(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Always active; at most 4095 units. The format is the Windows runtime's: %s is a wide string, %S a narrow one.
void DebugPrintW(const wchar_t* format, ...);

/// When `enabled`, writes the line behind the thread's id and `tag`.
void TraceApi(bool enabled, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// The system's text for a Win32 error code, or null. The caller frees it with `LocalFree`.
char* SystemErrorTextA(uint32_t code);

/// Reports the thread's last error as the failure of the platform call `call` within `operation`.
void ReportFailedCall(const char* operation, const char* call);

/// Takes the diagnostics of the registry readers, and discards them.
void RegistryLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes an empty string to the standard output.
int DebugPrintEmpty();

} // namespace kiv::trace
