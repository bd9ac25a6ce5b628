// Watching or failing single Windows calls of a loaded module by redirecting its import table.
#pragma once

#include <windows.h>

#include <vector>

namespace kiv::test {

/// The import-table slots through which `module` calls the function `name`; none when it does not import it.
std::vector<void**> FindImportSlots(HMODULE module, const char* name);

/// While it lives, `module` (null: the program itself) calls `replacement` in place of its import `name`.
/// Redirections of one import nest. It must end before the module is unloaded, or be abandoned.
/// Throws when there is no such import.
class Redirection {
public:
    template <class Function>
    Redirection(HMODULE module, const char* name, Function* replacement)
    {
        Install(module, name, reinterpret_cast<void*>(replacement));
    }
    Redirection(const Redirection&) = delete;
    ~Redirection();

    /// What the module called before. A test that redirects its own imports must call through this.
    template <class Function>
    Function* Original() const
    {
        return reinterpret_cast<Function*>(original_);
    }

    /// Leaves the redirection in place for the rest of the module's life.
    void Abandon() { slots_.clear(); }

private:
    void Install(HMODULE module, const char* name, void* replacement);

    std::vector<void**> slots_;
    void* original_ = nullptr;
};

} // namespace kiv::test
