// Raising a status as a kesKivException.
#pragma once

#include "kesKiv.h"

#include <jni.h>

namespace kiv::jni {

/// The exception takes the place of any that is pending, such as the error of a failed look-up. When its own class
/// or constructor cannot be found, that error is left pending instead. The caller makes no further Java call.
void ThrowKesKivException(JNIEnv* env, KivResultType status);

/// The same, with the buffer size that the call would have needed.
void ThrowKesKivExceptionWithSize(JNIEnv* env, KivResultType status, uint32_t size);

inline void ThrowUnlessSuccess(JNIEnv* env, KivResultType status)
{
    if (status != KIV_S_SUCCESS)
        ThrowKesKivException(env, status);
}

} // namespace kiv::jni
