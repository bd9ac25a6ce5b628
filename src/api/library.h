// The process-wide state behind the exports, and the steps that bring it up and down. All under KivApiLock.
#pragma once

#include "core/kes_kiv.h"

#include <map>
#include <memory>

namespace kiv {

/// The result of the host-interface library's last loading, unloading or session call, for the debug line.
using ZebWord = ZebResult;

struct Library {
    bool loaded = false;
    uint32_t features = 0;
    KivCaps caps;
    /// Made by the first initialisation and never replaced.
    std::shared_ptr<KesKiv> kesKiv;
    /// By applet instance id.
    std::map<uint32_t, std::unique_ptr<ZebSession>> ZebSessionMap;
    /// By session handle.
    std::map<uint32_t, std::shared_ptr<KesKiv>> KesKivSessionMap;
};

extern Library g_library;

/// Allocates an entry for one of the tables ahead of opening its session, so that filing it afterwards cannot fail.
template <class Table>
typename Table::node_type MakeEntry(const Table&, typename Table::mapped_type value)
{
    Table nursery;
    return nursery.extract(nursery.emplace(0, std::move(value)).first);
}

/// Both answer null for a handle that is not in their table.
std::shared_ptr<KesKiv> FindKesKivBySession(uint32_t sessionHandle);
ZebSession* FindZebSession(uint32_t appletInstanceId);

/// Reads the log level and the feature flags from the registry.
void ReadSettings();

/// Finds the graphics adapter and loads the host interface. The library object must exist.
KivResultType KIVLoad(uint32_t flags, ZebWord& zebWord);
/// Closes every session and undoes `KIVLoad`; `KIV_E_ALREADY_DEINITIALIZED` when there is nothing to undo.
KivResultType KIVUnLoad(ZebWord& zebWord) noexcept;

/// Closes the secure display sessions of one applet instance, without giving the machine's session back.
void ReleaseKesKivObjs(uint32_t appletInstanceId) noexcept;

/// The two halves of the entry point, which run under the loader's lock instead.
void AttachToProcess();
void DetachFromProcess(bool processIsEnding);

} // namespace kiv
