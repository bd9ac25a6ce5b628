// The Java listeners of sessions, and the delivery of events to them.
#pragma once

#include "kesKiv.h"

#include <jni.h>

namespace kiv::jni {

/// Registers for the session's events on behalf of `listener`, which can be called before this returns. A failure
/// leaves an earlier listener as it was. KIV_E_INVALID_PARAMS: the listener is null or has no `processNotification`.
KivResultType RegisterListener(JNIEnv* env, uint32_t session, KivEvents events, jobject listener);

/// A notification that has already begun runs to its end; neither function waits for it.
void RemoveListener(JNIEnv* env, uint32_t session);
void RemoveAllListeners(JNIEnv* env);

/// Runs on the session-status thread, which it attaches to the JVM for the length of the call. Returns the
/// listener's answer; 1 when there is no listener to be reached, and 0 for a null record.
uint32_t KIVCALL KesKivJniEventCallback(KivEventRecord* record);

} // namespace kiv::jni
