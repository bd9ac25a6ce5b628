// Event writing where there is no Event Tracing for Windows: the native builds of the portable code.
#include "trace/event.h"

namespace kiv::trace {

// Weak, so that a program that wants the events can define its own.
__attribute__((weak)) void WriteEvent(const Descriptor&, std::span<const FieldBytes>) noexcept {}

} // namespace kiv::trace
