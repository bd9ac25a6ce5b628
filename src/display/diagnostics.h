// The debugger lines of the display path, which name the class and the operation that wrote them.
#pragma once

#include "support/owners.h"
#include "trace/trace.h"

/// Leaves the function with the `HRESULT` of `expression` when that is a failure.
#define RETURN_IF_FAILED(expression)                                                                                   \
    do {                                                                                                               \
        if (const HRESULT failure = (expression); FAILED(failure))                                                     \
            return failure;                                                                                            \
    } while (false)

namespace kiv {

/// Which of the two display classes shared code is working for.
enum class Direct3D { V11, V9Ex };

template <class T>
constexpr T Pick(Direct3D version, T on11, T on9Ex)
{
    return version == Direct3D::V11 ? on11 : on9Ex;
}

/// The class's wording of the event that stands in for one with a null argument.
constexpr const char16_t* NullWording(Direct3D version)
{
    return Pick(version, trace::kNullPointerPassed, trace::kPointerPassedIsNull);
}

/// Writes the lines of one operation. It costs nothing until something is written.
class OperationLog {
public:
    constexpr OperationLog(Direct3D version, const char* operation) : version_(version), operation_(operation) {}

    Direct3D version() const { return version_; }

    /// The same with "KIV:" in front of its prefix.
    OperationLog Tagged() const;

    /// Writes "Class::Operation:", with which every line begins.
    void Prefix() const;
    /// Writes the prefix and the line; `format` may hold one %s for `text`.
    void Line(const char* format, const char* text = "") const;

    /// Hands `hr` back, having reported a failure as that of the Direct3D method `call`.
    HRESULT Check(HRESULT hr, const char* call) const;
    /// The same for a method that is to fill `objects`: a success that leaves one empty is `E_POINTER`.
    template <class... Interfaces>
    HRESULT Check(HRESULT hr, const char* call, const ComPtr<Interfaces>&... objects) const
    {
        return Check(Delivered(hr, objects...), call);
    }
    /// Hands `hr` back, having reported a failure with the line `format`, which may hold one %x for it.
    HRESULT Explain(HRESULT hr, const char* format) const;
    /// Reports the thread's last error as the failure of the Windows function `call`.
    void WindowsCallFailed(const char* call) const;

private:
    const char* ClassName() const { return Pick(version_, "KivLumoDX11", "KivLumoDX9"); }

    Direct3D version_;
    const char* operation_;
    const char* tag_ = "";
};

} // namespace kiv
