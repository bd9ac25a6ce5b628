// The AWT native library, through which a component's window is found.
#pragma once

#include <jni.h>

namespace kiv::jni {

/// While one lives, no other thread's KIVDeInit unloads the AWT library.
class AwtHold {
public:
    AwtHold() noexcept;
    AwtHold(const AwtHold&) = delete;
    ~AwtHold();
};

/// Loads the library unless it is loaded. Raises KIV_E_INIT_FAILED and returns false when it or its entry point is
/// missing.
bool LoadAwtLibrary(JNIEnv* env);

/// Unloads the library when no applet session remains, and no other thread is opening one or looking up a window.
void UnloadAwtLibraryIfUnused();

/// The component's HWND. Null when the component is null or has no window, or the library is not loaded.
void* GetHwndFromAwtComponent(JNIEnv* env, jobject component);

} // namespace kiv::jni
