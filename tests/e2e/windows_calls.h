// Failing the library's Windows calls one at a time, keeping account of what it opens with them, and counting its
// calls through every import.
#pragma once

#include "support/imports.h"

#include <list>
#include <map>
#include <string>
#include <vector>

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

    /// The functions that it can fail.
    std::vector<std::string> Failable() const;

private:
    std::list<Redirection> redirections_;
    std::vector<std::string> failable_;
};

/// Counts, while it lives, the calls that a module makes through each of its imports, by the thread that made it.
/// One at a time.
class ImportedCalls {
public:
    explicit ImportedCalls(HMODULE module);
    ImportedCalls(const ImportedCalls&) = delete;
    ~ImportedCalls();

    /// Calls by the thread that made this object, and by all others.
    std::map<std::string, unsigned> FromThisThread() const;
    std::map<std::string, unsigned> FromOtherThreads() const;

private:
    void* thunks_ = nullptr;
};

} // namespace kiv::test
