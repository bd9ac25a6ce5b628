// Failing the library's Windows calls one at a time, and keeping account of what it opens with them.
#pragma once

#include "support/imports.h"

#include <list>
#include <string>

namespace kiv::test {

/// Stands between the module and each Windows function that can fail. There is one at a time.
class WindowsCalls {
public:
    explicit WindowsCalls(HMODULE module);

    /// Fails the `nth` such call that this thread makes from now on (1 is the next; 0 is none).
    void Fail(unsigned nth);
    /// The name of the function that was failed; empty if none was.
    std::string Failed() const;

    /// Providers, keys, certificates, messages, local blocks and device contexts: those opened less those closed.
    int OpenObjects() const;

private:
    std::list<Redirection> redirections_;
};

} // namespace kiv::test
