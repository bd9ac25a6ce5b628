// Lines of text for an attached debugger.
#include "trace/debug.h"

#include "support/owners.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace kiv::trace {
namespace {

constexpr size_t kLineBytes = 2048;
constexpr size_t kWideLineUnits = 4096;

// The runtime's formatters leave a full buffer unterminated, so they never get its last element.
void FinishLine(char (&line)[kLineBytes], size_t used, const char* format, va_list arguments)
{
    _vsnprintf(line + used, kLineBytes - 1 - used, format, arguments);
    OutputDebugStringA(line);
}

} // namespace

void DebugPrintA(const char* format, ...)
{
    char line[kLineBytes] = {};
    va_list arguments;
    va_start(arguments, format);
    FinishLine(line, 0, format, arguments);
    va_end(arguments);
}

void DebugPrintW(const wchar_t* format, ...)
{
    wchar_t line[kWideLineUnits] = {};
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(line, std::size(line) - 1, format, arguments);
    va_end(arguments);
    OutputDebugStringW(line);
}

void TraceApi(bool enabled, const char* tag, const char* format, ...)
{
    if (!enabled)
        return;
    char line[kLineBytes] = {};
    const int prefix = _snprintf(line, kLineBytes - 1, "[%d] [%s] ", static_cast<int>(GetCurrentThreadId()), tag);
    if (prefix < 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    FinishLine(line, static_cast<size_t>(prefix), format, arguments);
    va_end(arguments);
}

char* SystemErrorTextA(uint32_t code)
{
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    char* text = nullptr;
    const DWORD length = FormatMessageA(kFlags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<char*>(&text), 0, nullptr);
    return length ? text : nullptr;
}

void ReportFailedCall(const char* operation, const char* call)
{
    const uint32_t code = GetLastError();
    const UniqueLocal<char> text(SystemErrorTextA(code));
    DebugPrintA("%s: %s failed with error(%X): %s", operation, call, code, text ? text.Get() : "");
}

void RegistryLog(const char*, ...) {}

int DebugPrintEmpty()
{
    return std::fputs("", stdout);
}

} // namespace kiv::trace
