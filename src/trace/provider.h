// The library's registration with Event Tracing for Windows.
#pragma once

namespace kiv::trace {

/// Both are for process attach and detach, when no other thread of the library runs. The platform drops the
/// events that are written outside the two.
void RegisterProvider();
void UnregisterProvider();

} // namespace kiv::trace
