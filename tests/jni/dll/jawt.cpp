// A stand-in for the JVM's jawt.dll, to which a component is simply its window handle.
#include <jawt.h>

namespace {

/// The real platform information goes on with a device context and a palette.
struct SurfaceInfo : JAWT_DrawingSurfaceInfo {
    void* window = nullptr;
};

jint JNICALL Lock(JAWT_DrawingSurface*)
{
    return JAWT_LOCK_SURFACE_CHANGED;
}

JAWT_DrawingSurfaceInfo* JNICALL GetInfo(JAWT_DrawingSurface* surface)
{
    auto* info = new SurfaceInfo{};
    info->window = surface->target;
    info->platformInfo = &info->window;
    return info;
}

void JNICALL FreeInfo(JAWT_DrawingSurfaceInfo* info)
{
    delete static_cast<SurfaceInfo*>(info);
}

void JNICALL Unlock(JAWT_DrawingSurface*) {}

JAWT_DrawingSurface* JNICALL GetSurface(JNIEnv* env, jobject component)
{
    return new JAWT_DrawingSurface{env, component, Lock, GetInfo, FreeInfo, Unlock};
}

void JNICALL FreeSurface(JAWT_DrawingSurface* surface)
{
    delete surface;
}

} // namespace

jboolean JNICALL JAWT_GetAWT(JNIEnv*, JAWT* awt)
{
    awt->GetDrawingSurface = GetSurface;
    awt->FreeDrawingSurface = FreeSurface;
    return awt->version == JAWT_VERSION_1_4;
}

/// What the AWT answers for a version that it does not offer.
extern "C" jboolean JNICALL JAWT_Refuse(JNIEnv*, JAWT*);

jboolean JNICALL JAWT_Refuse(JNIEnv*, JAWT*)
{
    return JNI_FALSE;
}
