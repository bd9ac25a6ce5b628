// The AWT native library, through which a component's window is found.
#include "jni/awt.h"

#include "api/applet_table.h"
#include "jni/exceptions.h"
#include "jni/platform.h"

namespace kiv::jni {
namespace {

/// The module has no owner object: freeing it from a static destructor would call the loader from within itself.
struct AwtState {
    void* module = nullptr;
    AwtEntry* entry = nullptr; ///< Set exactly while the library is loaded.
    uint32_t holdsTaken = 0;
    uint32_t holdsEnded = 0;
};

constinit AwtState g_awt;

/// How the platform's part of a drawing surface's information begins on Windows.
struct Win32SurfaceInfo {
    void* hwnd;
};

bool TryLoad()
{
    BindingLock lock;
    if (g_awt.entry)
        return true;
    void* module = OpenAwtModule();
    if (!module)
        return false;
    g_awt.entry = FindAwtEntry(module);
    if (!g_awt.entry) {
        CloseAwtModule(module);
        return false;
    }
    g_awt.module = module;
    return true;
}

AwtEntry* LoadedEntry()
{
    BindingLock lock;
    return g_awt.entry;
}

uint32_t HoldsEnded()
{
    BindingLock lock;
    return g_awt.holdsEnded;
}

void* WindowOf(JAWT_DrawingSurface* surface)
{
    if (surface->Lock(surface) & JAWT_LOCK_ERROR)
        return nullptr;
    void* window = nullptr;
    if (JAWT_DrawingSurfaceInfo* info = surface->GetDrawingSurfaceInfo(surface)) {
        if (info->platformInfo)
            window = static_cast<Win32SurfaceInfo*>(info->platformInfo)->hwnd;
        surface->FreeDrawingSurfaceInfo(info);
    }
    surface->Unlock(surface);
    return window;
}

} // namespace

AwtHold::AwtHold() noexcept
{
    BindingLock lock;
    ++g_awt.holdsTaken;
}

AwtHold::~AwtHold()
{
    BindingLock lock;
    ++g_awt.holdsEnded;
}

bool LoadAwtLibrary(JNIEnv* env)
{
    if (TryLoad())
        return true;
    ThrowKesKivException(env, KIV_E_INIT_FAILED);
    return false;
}

void UnloadAwtLibraryIfUnused()
{
    // The applet table cannot be asked under the binding's lock. Its answer still stands afterwards only if every
    // hold taken by then had ended before the question.
    const uint32_t endedBefore = HoldsEnded();
    if (!IsAppletMapEmpty())
        return;
    BindingLock lock;
    if (!g_awt.entry || g_awt.holdsTaken != endedBefore)
        return;
    CloseAwtModule(g_awt.module);
    g_awt.module = nullptr;
    g_awt.entry = nullptr;
}

void* GetHwndFromAwtComponent(JNIEnv* env, jobject component)
{
    AwtHold hold;
    AwtEntry* getAwt = LoadedEntry();
    JAWT awt{};
    awt.version = JAWT_VERSION_1_4;
    if (!component || !getAwt || !getAwt(env, &awt))
        return nullptr;
    JAWT_DrawingSurface* surface = awt.GetDrawingSurface(env, component);
    if (!surface)
        return nullptr;
    void* window = WindowOf(surface);
    awt.FreeDrawingSurface(surface);
    return window;
}

} // namespace kiv::jni
