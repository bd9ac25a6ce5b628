// The little that the Java binding needs of the operating system; the rest of it builds for any JVM.
#pragma once

#include "core/status_thread.h"

#include <jawt.h>

namespace kiv::jni {

/// Holds the binding's lock, which guards the AWT library's state and the listener table. It is not recursive, and
/// is never held while Java code runs or an exported function is called. The lock needs no setting up or tearing
/// down, so it is as good during the unloading of the library as at any other time.
class BindingLock {
public:
    BindingLock() noexcept;
    BindingLock(const BindingLock&) = delete;
    ~BindingLock();

private:
    TerminationShield shield_; ///< A status thread that was terminated here would hold the lock for ever.
};

using AwtEntry = decltype(JAWT_GetAWT);

/// Loads the AWT native library; null when there is none.
void* OpenAwtModule() noexcept;
/// The module's `JAWT_GetAWT`, or null.
AwtEntry* FindAwtEntry(void* module) noexcept;
void CloseAwtModule(void* module) noexcept;

} // namespace kiv::jni
