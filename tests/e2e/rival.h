// How a test orders another process about that contends for the machine's one session.
#pragma once

#include "e2e/library_module.h"

#include <string>

namespace kiv::test {

/// One byte on the rival's standard input. It answers each with a status of four bytes on its standard output.
enum class Order : char {
    Establish,
    EstablishAtTheStart, ///< answers 0 at once, and again when it has tried after the start event was set
    Close,
    Unload,      ///< frees the library with the session open
    Exit,        ///< ends the process with the session open and a callback registered; answers `kDetached`
    ExitMidCall, ///< likewise, while another thread is inside the library
    ExitAndDie,  ///< likewise, and the process dies in the host interface during the library's tear-down
};

/// The rival's answers to an order that ends it: the first once the loader has begun to tell its libraries of the end,
/// before it tells this library; the second once the library's part of the end has run. A rival that dies before
/// either gives no further answer.
constexpr KivResultType kEndBegun = 0x5EE0BE;
constexpr KivResultType kDetached = 0x5EE0FF;

/// A count, in memory that the parent shares, of the faults that the rival's other threads met once it began to end.
/// Those threads have been told to stop by then and should run no more, so a fault there is no code's of ours.
struct EndFaults {
    volatile LONG count;
};

extern "C" void WitnessTheEnd();

/// The inherited environment variable makes the name one that no other test has.
inline HANDLE OpenStartEvent()
{
    wchar_t path[MAX_PATH] = {};
    GetEnvironmentVariableW(kLibraryCopyVariable, path, MAX_PATH);
    return CreateEventW(nullptr, TRUE, FALSE, std::to_wstring(std::hash<std::wstring>()(path)).c_str());
}

} // namespace kiv::test
