// The built kesKiv.dll, loaded as an application would load it.
#pragma once

#include "kesKiv.h"
#include "support/owners.h"

#include <string>

// clang-format off
#define KIV_EXPORTS(X) \
    X(KIVClearInput) X(KIVCloseSession) X(KIVCreateStdImage) X(KIVCreateStdImageEx) X(KIVDeInit) \
    X(KIVEstablishSession) X(KIVGetCapabilities) X(KIVGetImageElementIDs) X(KIVGetVersion) X(KIVInit) X(KIVInitEx) \
    X(KIVMouseDown) X(KIVMouseUp) X(KIVMouseUpEx) X(KIVRegisterEvents) X(KIVReleaseImage) X(KIVReleaseImageEx) \
    X(KIVRepaintImage) X(KIVSendRecv) X(KIVSetStreamKey) X(KIVStatusToString) X(KIVSubmitFrame) X(KIVSubmitInput) \
    X(KIVSubmitInputAndGetResponse) X(KIVWindowMove)
// clang-format on

namespace kiv::test {

/// Processes share the machine's one session when they load the same file, so each test loads a copy of its own.
/// The environment variable names the copy, which a child process therefore shares with its parent.
inline constexpr wchar_t kLibraryCopyVariable[] = L"KIV_LIBRARY_COPY";

class LibraryModule {
public:
    /// Both throw when the library cannot be loaded or lacks an export.
    LibraryModule();
    void Load();

    LibraryModule(const LibraryModule&) = delete;
    ~LibraryModule();

    void Unload() { module_.Reset(); }
    HMODULE Module() const { return module_.Get(); }
    /// Whether the file is mapped into this process, by whomever.
    bool IsMapped() const { return GetModuleHandleW(path_.c_str()) != nullptr; }

    /// Whether another thread gets through an export within a generous time.
    bool LockIsFree() const;

#define KIV_DECLARE(name) decltype(&::name) name = nullptr;
    KIV_EXPORTS(KIV_DECLARE)
#undef KIV_DECLARE

private:
    std::wstring path_;
    std::wstring ownFolder_;
    UniqueModule module_;
};

} // namespace kiv::test
