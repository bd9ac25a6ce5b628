// Raising a status as a kesKivException.
#include "jni/exceptions.h"

namespace kiv::jni {
namespace {

template <class... Words>
void Throw(JNIEnv* env, const char* signature, Words... words)
{
    env->ExceptionClear();
    jclass type = env->FindClass("com/velor/host/kes/kiv/kesKivException");
    if (!type)
        return;
    jmethodID constructor = env->GetMethodID(type, "<init>", signature);
    if (!constructor)
        return;
    if (jobject exception = env->NewObject(type, constructor, static_cast<jint>(words)...))
        env->Throw(static_cast<jthrowable>(exception));
}

} // namespace

void ThrowKesKivException(JNIEnv* env, KivResultType status)
{
    Throw(env, "(I)V", status);
}

void ThrowKesKivExceptionWithSize(JNIEnv* env, KivResultType status, uint32_t size)
{
    Throw(env, "(II)V", status, size);
}

} // namespace kiv::jni
