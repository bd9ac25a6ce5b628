// The Java listeners of sessions, and the delivery of events to them.
#include "jni/listeners.h"

#include "jni/platform.h"

#include <map>
#include <new>

namespace kiv::jni {
namespace {

constexpr uint32_t kNoListener = 1;

struct JniListenerRecord {
    JavaVM* vm = nullptr;
    jobject listener = nullptr; ///< A global reference.
    uintptr_t serial = 0;       ///< Later registrations have higher ones.
    void* context = nullptr;    ///< What the events of this registration carry.
};

/// By session handle. A record enters before the library is asked, because the status thread may report at once.
/// So a session has two while a second registration is undecided; only then is a context used, to tell them apart.
using JniListenerMap = std::multimap<uint32_t, JniListenerRecord>;

/// Never destroyed: at process exit the JVM is gone, and a thread may have been ended in the middle of a change.
union ListenerTable {
    ListenerTable() noexcept : records() {}
    ~ListenerTable() {}

    JniListenerMap records;
} g_table;

uintptr_t g_lastSerial = 0;

jmethodID FindListenerMethod(JNIEnv* env, jobject listener)
{
    jclass type = env->GetObjectClass(listener);
    return type ? env->GetMethodID(type, "processNotification", "(JIII)Z") : nullptr;
}

/// Completes `record` and stores a copy; false when there is no memory for it.
bool Store(uint32_t session, JniListenerRecord& record)
{
    BindingLock lock;
    record.serial = ++g_lastSerial;
    if (g_table.records.contains(session))
        record.context = reinterpret_cast<void*>(record.serial);
    try {
        g_table.records.emplace(session, record);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class Predicate>
void RemoveIf(JNIEnv* env, Predicate matches)
{
    BindingLock lock;
    for (auto entry = g_table.records.begin(); entry != g_table.records.end();) {
        if (matches(entry->first, entry->second)) {
            env->DeleteGlobalRef(entry->second.listener);
            entry = g_table.records.erase(entry);
        } else {
            ++entry;
        }
    }
}

/// The caller holds the lock.
const JniListenerRecord* FindRecord(const KivEventRecord& event)
{
    const uint32_t session = event.SessionHandle;
    for (auto [entry, end] = g_table.records.equal_range(session); entry != end; ++entry) {
        if (entry->second.context == event.Context)
            return &entry->second;
    }
    return nullptr;
}

JavaVM* FindVm(const KivEventRecord& event)
{
    BindingLock lock;
    const JniListenerRecord* record = FindRecord(event);
    return record ? record->vm : nullptr;
}

/// A reference of the thread's own, which outlasts the record should the listener close its session.
jobject NewListenerRef(JNIEnv* env, const KivEventRecord& event)
{
    BindingLock lock;
    const JniListenerRecord* record = FindRecord(event);
    return record ? env->NewLocalRef(record->listener) : nullptr;
}

bool Notify(JNIEnv* env, jobject listener, const KivEventRecord& event)
{
    jmethodID method = FindListenerMethod(env, listener);
    env->ExceptionClear();
    if (!method)
        return false;
    const jlong appletInstanceId = static_cast<jint>(event.AppletInstanceId);
    const jboolean answer =
        env->CallBooleanMethod(listener, method, appletInstanceId, static_cast<jint>(event.SessionHandle),
                               static_cast<jint>(event.EventFlags), static_cast<jint>(event.Status));
    if (env->ExceptionOccurred()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    return answer != JNI_FALSE;
}

} // namespace

KivResultType RegisterListener(JNIEnv* env, uint32_t session, KivEvents events, jobject listener)
{
    if (!listener || !FindListenerMethod(env, listener))
        return KIV_E_INVALID_PARAMS;

    JniListenerRecord record;
    if (env->GetJavaVM(&record.vm) != JNI_OK)
        return KIV_E_REGISTER_EVENT_FAIL;
    record.listener = env->NewGlobalRef(listener);
    if (!record.listener)
        return KIV_E_MEMORY;
    if (!Store(session, record)) {
        env->DeleteGlobalRef(record.listener);
        return KIV_E_MEMORY;
    }

    const KivResultType status = KIVRegisterEvents(session, &events, KesKivJniEventCallback, record.context);
    RemoveIf(env, [&](uint32_t handle, const JniListenerRecord& stored) {
        if (status == KIV_S_SUCCESS)
            return handle == session && stored.serial < record.serial;
        return stored.serial == record.serial;
    });
    return status;
}

void RemoveListener(JNIEnv* env, uint32_t session)
{
    RemoveIf(env, [session](uint32_t handle, const JniListenerRecord&) { return handle == session; });
}

void RemoveAllListeners(JNIEnv* env)
{
    RemoveIf(env, [](uint32_t, const JniListenerRecord&) { return true; });
}

uint32_t KIVCALL KesKivJniEventCallback(KivEventRecord* record)
{
    if (!record)
        return 0;
    JavaVM* vm = FindVm(*record);
    void* attached = nullptr;
    if (!vm || vm->AttachCurrentThread(&attached, nullptr) != JNI_OK)
        return kNoListener;

    // Attaching runs Java code, so the lock was let go and the record may have gone meanwhile.
    auto* env = static_cast<JNIEnv*>(attached);
    uint32_t result = kNoListener;
    if (jobject listener = NewListenerRef(env, *record)) {
        result = Notify(env, listener, *record);
        env->DeleteLocalRef(listener);
    }
    vm->DetachCurrentThread();
    return result;
}

} // namespace kiv::jni
