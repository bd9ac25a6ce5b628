// Finding, loading and freeing the host-interface library ZEB.dll. Windows only; call under the global lock.
#pragma once

#include "session/host_interface.h"
#include "support/caps.h"

namespace kiv {

/// Loads the library from the directory that the registry names, behind the signature check, and initialises it.
/// No count is kept: one `UnloadZeb` undoes any number of calls. `KivCaps::ZebLoaded` says on return whether the
/// module is loaded, newly or already.
///
/// A failure of `ZEB_Initialize` is returned as it is and leaves the module loaded, but unusable until a later call
/// has initialised it. The other failures are `kZebNotLoaded`, `kZebBadDirectory` and `kZebEntryPointMissing`.
ZebResult LoadZeb(KivCaps* caps) noexcept;

/// Deinitialises and frees the library; `kZebNothingToUnload` when it is not loaded.
ZebResult UnloadZeb() noexcept;

/// Whether `UnloadZeb` has something to free.
bool IsZebLoaded() noexcept;

} // namespace kiv
