// The debugger lines of the display path.
#include "display/diagnostics.h"

#include "display/kiv_lumo.h"
#include "trace/debug.h"

#include <dxerr9.h>

#include <cstdio>

namespace kiv {

using namespace trace;

namespace {

/// Room for a class, an operation and a call, with the terminator that `_snprintf` leaves to its caller.
constexpr size_t kLongestName = 159;

// The strings are not owned: they are literals or texts held by the DirectX error library, so
// copying an entry is cheap and nothing has to be freed.
struct ErrorText {
    HRESULT hr;
    const wchar_t* name;
    const wchar_t* description;
};

/// The DirectX error texts end with Direct3D 9.
constexpr ErrorText kDxgiErrors[] = {
    {DXGI_ERROR_INVALID_CALL, L"DXGI_ERROR_INVALID_CALL", L"The call or one of its arguments is invalid"},
    {DXGI_ERROR_NOT_FOUND, L"DXGI_ERROR_NOT_FOUND", L"The object was not found"},
    {DXGI_ERROR_UNSUPPORTED, L"DXGI_ERROR_UNSUPPORTED", L"The device or its driver does not support this"},
    {DXGI_ERROR_DEVICE_REMOVED, L"DXGI_ERROR_DEVICE_REMOVED", L"The device was removed or its driver replaced"},
    {DXGI_ERROR_DEVICE_HUNG, L"DXGI_ERROR_DEVICE_HUNG", L"The device stopped answering"},
    {DXGI_ERROR_DEVICE_RESET, L"DXGI_ERROR_DEVICE_RESET", L"The device was reset"},
    {DXGI_ERROR_DRIVER_INTERNAL_ERROR, L"DXGI_ERROR_DRIVER_INTERNAL_ERROR", L"The driver met an internal error"},
};

// The table is searched first, and any other code goes to the library's lookup.
ErrorText TextOf(HRESULT hr)
{
    for (const ErrorText& text : kDxgiErrors) {
        if (text.hr == hr)
            return text;
    }
    return {hr, DXGetErrorString9W(hr), DXGetErrorDescription9W(hr)};
}

} // namespace

void KivLumo::OutputDXErrorMsg(const char* where, HRESULT hr)
{
    const ErrorText text = TextOf(hr);
    OutputDebugStringA("KivLumo::OutputDXErrorMsg:");
    // In a wide format of the Microsoft runtime, `%S` takes a narrow string, which `where` is.
    DebugPrintW(L"%S: hr(%x): %s: %s\n", where, hr, text.name, text.description);
}

OperationLog OperationLog::Tagged() const
{
    // The tag goes into a copy, so the log it was called on keeps writing without it.
    OperationLog tagged = *this;
    tagged.tag_ = "KIV:";
    return tagged;
}

void OperationLog::Prefix() const
{
    // A tagged log for `DisplayVideo` on Direct3D 9Ex writes "KIV:KivLumoDX9::DisplayVideo:".
    DebugPrintA("%s%s::%s:", tag_, ClassName(), operation_);
}

void OperationLog::Line(const char* format, const char* text) const
{
    Prefix();
    // `format` is interpreted by the printing function, so variable text belongs in `text`.
    DebugPrintA(format, text);
}

HRESULT OperationLog::Check(HRESULT hr, const char* call) const
{
    if (FAILED(hr)) {
        // The array starts zeroed and is one longer than the limit passed below, so even a cut-off
        // name ends in a zero. A failed `StretchRect` gives
        // "KivLumoDX9::DisplayVideo:StretchRect:".
        char where[kLongestName + 1] = {};
        _snprintf(where, kLongestName, "%s::%s:%s:", ClassName(), operation_, call);
        KivLumo::OutputDXErrorMsg(where, hr);
    }
    return hr;
}

HRESULT OperationLog::Explain(HRESULT hr, const char* format) const
{
    if (FAILED(hr)) {
        Prefix();
        // A format without a placeholder works too, as the surplus argument is ignored.
        DebugPrintA(format, static_cast<unsigned>(hr));
    }
    return hr;
}

void OperationLog::WindowsCallFailed(const char* call) const
{
    // The error is read before anything else can overwrite it, and put back after the formatting
    // so that the report finds the original value.
    const DWORD error = GetLastError();
    char operation[kLongestName + 1] = {};
    _snprintf(operation, kLongestName, "%s::%s", ClassName(), operation_);
    SetLastError(error);
    ReportFailedCall(operation, call);
}

} // namespace kiv
