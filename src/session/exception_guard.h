// A guard against structured exceptions, for a compiler without __try. 32-bit x86 Windows only.
#pragma once

namespace kiv {

/// Calls `function(argument)`; false when it raised a structured exception that it did not handle itself. The
/// structured-exception frames within are unwound then, but no C++ destructor of this compiler's runs: `function`
/// must own nothing, and must not throw.
bool CallGuarded(void (*function)(void*), void* argument) noexcept;

} // namespace kiv
