// Everything beneath the binding, for a JVM on the build machine: the exported functions, the AWT library and the
// lock. Each call is written to a log, with numbers in hexadecimal; StandIn.java reads it and sets the answers.
#include "api/applet_table.h"
#include "jni/platform.h"
#include "kesKiv.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace {

using Bytes = std::span<const uint8_t>;

// Replaces what lies beneath the binding and writes each call to one log, which the Java side
// takes and compares. Exported functions pass through Record, which checks that the binding's lock
// is free, logs the arguments and returns the status set beforehand. AWT calls pass through
// AwtStep and can be made to fail by name. Interrupt runs a Java runnable in the middle of a
// chosen call, which imitates a second thread at a repeatable moment. The wrapped heap functions
// can fail once and log a secret buffer as it is freed.
std::string g_log;
KivResultType g_status = KIV_S_SUCCESS;
// Serves as the new id, the session or the length of an answer, depending on the call.
uint32_t g_word = 0;
bool g_appletsRemain = false;
std::string g_failingStep;
KivEventCallback g_callback = nullptr;
void* g_context = nullptr;
// Views the buffer that last carried a secret without owning it. It must be dropped when the
// buffer is freed.
Bytes g_secret;

// At most one interruption is pending. An empty name matches no call, so `vm` is not touched
// before it is set.
struct {
    std::string call;
    JavaVM* vm;
    jobject runnable;
} g_interruption;

std::mutex g_lock;
// Kept beside the mutex because a mutex cannot be asked whether it is held.
std::atomic<bool> g_locked = false;

std::string Text(uint32_t number)
{
    std::ostringstream text;
    text << std::hex << number;
    return text.str();
}

std::string Text(const char* text)
{
    // The quotes keep an empty string apart from a null one.
    return text ? '"' + std::string(text) + '"' : "null";
}

std::string Text(const KivImagePosition* point)
{
    return point ? Text(point->ImagePositionX) + ":" + Text(point->ImagePositionY) : "null";
}

std::string Text(Bytes bytes)
{
    std::string text = "[";
    for (uint8_t byte : bytes)
        text += Text(byte / 16) + Text(byte % 16);
    // An empty range with an address gives "[]"; only one without an address gives "null".
    return bytes.data() ? text + "]" : "null";
}

void Log(const std::string& entry)
{
    g_log += (g_log.empty() ? "" : " ") + entry;
}

/// Does on this thread what another thread might do while `call` is under way.
void Interrupt(const std::string& call)
{
    if (g_interruption.call != call)
        return;
    // A thread that is not attached runs no Java code: the call meant is the next one on a thread that is.
    void* attached = nullptr;
    if (g_interruption.vm->GetEnv(&attached, JNI_VERSION_1_2) != JNI_OK)
        return;
    // Taken out before it runs, so that the runnable may make the same call without being started
    // again.
    const auto [name, vm, runnable] = std::exchange(g_interruption, {});
    auto* env = static_cast<JNIEnv*>(attached);
    env->CallVoidMethod(runnable, env->GetMethodID(env->GetObjectClass(runnable), "run", "()V"));
    // A pending exception would otherwise surface in the binding's next JNI call and look like the
    // binding's own.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        std::abort();
    }
    env->DeleteGlobalRef(runnable);
}

/// The tests never run two threads at once, so a lock that is held is held by the caller.
void RequireUnlocked(const std::string& call)
{
    if (g_locked) {
        std::printf("%s under the binding's lock\n", call.c_str());
        std::exit(EXIT_FAILURE);
    }
}

// Every argument type needs an overload of Text. The fold appends them from left to right, in the
// order of the call.
template <class... Arguments>
KivResultType Record(const std::string& call, Arguments... arguments)
{
    RequireUnlocked(call);
    std::string list;
    ((list += (list.empty() ? "" : ", ") + Text(arguments)), ...);
    Log(call + "(" + list + ")");
    // Read before the interruption, because the runnable may set another answer for calls of its
    // own.
    const KivResultType status = g_status;
    Interrupt(call);
    return status;
}

/// Writes 1, 2, 3 ... to as much of `out` as the answer's length and the capacity allow.
template <class Element>
void Answer(Element* out, uint32_t* size)
{
    // The size goes in as capacity and comes out as the full length: with room for 2 and an answer
    // of 3, it writes 1, 2 and reports 3.
    for (uint32_t i = 0; i < std::min(*size, g_word); ++i)
        out[i] = static_cast<Element>(i + 1);
    *size = g_word;
}

// Unlike AwtStep, this does not ask about the lock, so the steps that use it directly may run
// while it is held.
bool Succeeds(const std::string& step)
{
    Log(step);
    return g_failingStep != step;
}

bool AwtStep(const std::string& step)
{
    RequireUnlocked(step);
    // Settled before the interruption, which may choose another failing step.
    const bool succeeds = Succeeds(step);
    Interrupt(step);
    return succeeds;
}

JAWT_DrawingSurface* GetDrawingSurface(JNIEnv*, jobject)
{
    static void* window = reinterpret_cast<void*>(0xABCD);
    // The platform information points to a variable whose first and only word is the window, so
    // the binding reads 0xABCD as the handle.
    static JAWT_DrawingSurfaceInfo info{&window, nullptr, {}, 0, nullptr};
    static JAWT_DrawingSurface surface{
        nullptr,
        nullptr,
        [](JAWT_DrawingSurface*) { return JAWT_LOCK_CLIP_CHANGED | (AwtStep("Lock") ? 0 : JAWT_LOCK_ERROR); },
        [](JAWT_DrawingSurface*) { return AwtStep("GetInfo") ? &info : nullptr; },
        [](JAWT_DrawingSurfaceInfo*) { AwtStep("FreeInfo"); },
        [](JAWT_DrawingSurface*) { AwtStep("Unlock"); },
    };
    return AwtStep("GetSurface") ? &surface : nullptr;
}

jboolean GetAwt(JNIEnv*, JAWT* awt)
{
    awt->GetDrawingSurface = GetDrawingSurface;
    awt->FreeDrawingSurface = [](JAWT_DrawingSurface*) { AwtStep("FreeSurface"); };
    // The step is logged whatever the version, but only 0x10004, which is JAWT 1.4, is accepted.
    return AwtStep("GetAWT") && awt->version == 0x10004;
}

bool AllocationFails()
{
    if (g_failingStep != "allocate")
        return false;
    // Fails one allocation only, so that the handling of the failure can itself allocate.
    g_failingStep.clear();
    return true;
}

std::string FromJava(JNIEnv* env, jstring text)
{
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string copy = chars;
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

} // namespace

namespace kiv {

bool IsAppletMapEmpty()
{
    RequireUnlocked("IsAppletMapEmpty");
    const bool empty = !g_appletsRemain;
    Interrupt("IsAppletMapEmpty");
    return empty;
}

TerminationShield::TerminationShield() noexcept : thread_(nullptr) {}
TerminationShield::~TerminationShield() = default;

jni::BindingLock::BindingLock() noexcept
{
    // Checked first, so that taking the lock twice ends with a message instead of a deadlock. The
    // interruption also comes before locking, since its runnable may need the lock.
    RequireUnlocked("BindingLock");
    Interrupt("BindingLock");
    g_lock.lock();
    g_locked = true;
}

jni::BindingLock::~BindingLock()
{
    g_locked = false;
    g_lock.unlock();
}

void* jni::OpenAwtModule() noexcept
{
    // Any address that is not null would do; this one lets CloseAwtModule recognise its own
    // handle.
    return Succeeds("OpenAwt") ? &g_log : nullptr;
}

jni::AwtEntry* jni::FindAwtEntry(void*) noexcept
{
    return Succeeds("FindEntry") ? GetAwt : nullptr;
}

void jni::CloseAwtModule(void* module) noexcept
{
    Log(module == &g_log ? "CloseAwt" : "CloseSomethingElse");
}

} // namespace kiv

extern "C" {

KivResultType KIVInit(uint32_t commsConfig, const char* appletId, uint32_t* id)
{
    // Logs the value that the binding passed in while storing the new id, which is written even
    // when the status is a failure.
    return Record("Init", commsConfig, appletId, std::exchange(*id, g_word));
}

KivResultType KIVDeInit(uint32_t id)
{
    return Record("DeInit", id);
}

KivResultType KIVEstablishSession(const KivProps* props, uint32_t* session)
{
    *session = g_word;
    const auto window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(props->WindowHandle));
    return Record("EstablishSession", window, props->WindowBackgroundColor, props->AppletInstanceId);
}

KivResultType KIVCloseSession(uint32_t session)
{
    return Record("CloseSession", session);
}

KivResultType KIVCreateStdImage(uint32_t session, const KivImagePosition* position, KivStdImage* image, uint32_t length,
                                uint32_t reserved1, uint32_t reserved2)
{
    return Record("CreateStdImage", session, position, Bytes(&image->Reserved0, length), reserved1, reserved2);
}

KivResultType KIVMouseDown(uint32_t session, uint32_t image, const KivImagePosition* point)
{
    return Record("MouseDown", session, image, point);
}

KivResultType KIVMouseUp(uint32_t session, uint32_t image, const KivImagePosition* point)
{
    return Record("MouseUp", session, image, point);
}

KivResultType KIVMouseUpEx(uint32_t session, uint32_t image, const KivImagePosition* point)
{
    return Record("MouseUpEx", session, image, point);
}

KivResultType KIVSubmitInput(uint32_t session, uint32_t image, uint16_t length, const wchar_t* text)
{
    // The length counts characters, so it is multiplied to cover all the bytes.
    g_secret = {reinterpret_cast<const uint8_t*>(text), length * sizeof(wchar_t)};
    return Record("SubmitInput", session, image, g_secret);
}

KivResultType KIVSubmitInputAndGetResponse(uint32_t session, uint32_t image, uint32_t* size, uint8_t* response)
{
    const KivResultType status = Record("SubmitInputAndGetResponse", session, image, *size, Bytes(response, *size));
    // Done before Answer, while the size is still the buffer's capacity. Afterwards it is the
    // answer's length, which may be larger than the buffer.
    if (response)
        g_secret = {response, *size};
    Answer(response, size);
    return status;
}

KivResultType KIVClearInput(uint32_t session, uint32_t image)
{
    return Record("ClearInput", session, image);
}

KivResultType KIVSetStreamKey(uint32_t session, uint16_t length, const uint8_t* key)
{
    g_secret = {key, length};
    return Record("SetStreamKey", session, g_secret);
}

KivResultType KIVSubmitFrame(uint32_t session, uint32_t image, const KivImagePosition* position, uint32_t size,
                             const uint8_t* frame)
{
    return Record("SubmitFrame", session, image, position, Bytes(frame, size));
}

KivResultType KIVSendRecv(uint32_t id, uint32_t handle, uint16_t dataType, uint32_t inSize, const uint8_t* in,
                          uint32_t* outSize, uint8_t* out, uint32_t command)
{
    // Logged before Answer replaces the capacity with the length.
    const KivResultType status = Record("SendRecv", id, handle, dataType, Bytes(in, inSize), *outSize, command);
    Answer(out, outSize);
    return status;
}

KivResultType KIVRepaintImage(uint32_t session, uint32_t image)
{
    return Record("RepaintImage", session, image);
}

KivResultType KIVReleaseImage(uint32_t session, uint32_t image)
{
    return Record("ReleaseImage", session, image);
}

KivResultType KIVRegisterEvents(uint32_t session, const KivEvents* events, KivEventCallback callback, void* context)
{
    // A refused registration leaves the earlier callback and context in force.
    if (g_status == KIV_S_SUCCESS) {
        g_callback = callback;
        g_context = context;
    }
    // The address differs from run to run, so the log says only whether there is one.
    return Record("RegisterEvents", session, *events, context ? "context" : nullptr);
}

KivResultType KIVGetVersion(KivVersion* version)
{
    *version = {1, 2, 3, 0x84};
    return Record("GetVersion");
}

int32_t KIVStatusToString(wchar_t* dst, uint32_t dstChars, int32_t status)
{
    constexpr wchar_t kText[] = L"Text \u20AC";
    // What follows the terminator stays filled with question marks, so reading too far shows in
    // the result. The buffer must hold at least the seven characters copied.
    std::fill_n(dst, dstChars, L'?');
    std::memcpy(dst, kText, sizeof(kText));
    Record("StatusToString", dstChars, status);
    return status;
}

KivResultType KIVGetImageElementIDs(uint32_t session, uint32_t image, uint32_t* ids, uint32_t* count, uint32_t flags)
{
    const KivResultType status = Record("GetImageElementIDs", session, image, *count, flags);
    Answer(ids, count);
    return status;
}

// The linker sends the binding's heap calls here.

void* __real_malloc(size_t size);
// The mangled name of operator new for a 64-bit size. With the linker's wrap option, __wrap_
// receives the calls and __real_ reaches the original.
void* __real__Znwm(size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size)
{
    return AllocationFails() ? nullptr : __real_malloc(size);
}

void* __wrap__Znwm(size_t size)
{
    // Throws because operator new may not return null, whereas malloc above reports failure that
    // way.
    return AllocationFails() ? throw std::bad_alloc() : __real__Znwm(size);
}

void __wrap_free(void* block)
{
    // Logged before the block is released, while its bytes can still be read, so the log shows
    // whether they were wiped. The test for null matters because an empty g_secret has a null
    // address too.
    if (block && block == g_secret.data())
        Log("free" + Text(std::exchange(g_secret, {})));
    __real_free(block);
}

void Java_StandIn_answer(JNIEnv*, jclass, jint status, jint word)
{
    g_status = status;
    g_word = word;
}

void Java_StandIn_setAppletsRemain(JNIEnv*, jclass, jboolean remain)
{
    g_appletsRemain = remain;
}

void Java_StandIn_fail(JNIEnv* env, jclass, jstring step)
{
    g_failingStep = FromJava(env, step);
}

void Java_StandIn_during(JNIEnv* env, jclass, jstring call, jobject runnable)
{
    // The local reference ends with this call, so a global one keeps the runnable until Interrupt
    // deletes it.
    g_interruption = {FromJava(env, call), nullptr, env->NewGlobalRef(runnable)};
    env->GetJavaVM(&g_interruption.vm);
}

jstring Java_StandIn_takeLog(JNIEnv* env, jclass)
{
    // Empties the log as well, so each call returns only what was added since the last.
    return env->NewStringUTF(std::exchange(g_log, {}).c_str());
}

jint Java_StandIn_report(JNIEnv*, jclass, jint appletInstanceId, jint session, jint flags, jint status)
{
    KivEventRecord record{static_cast<uint32_t>(flags), static_cast<uint32_t>(appletInstanceId),
                          static_cast<uint32_t>(session), static_cast<uint32_t>(status), g_context};
    jint result = 0;
    // A new thread is not attached to the JVM, as with a native status thread. Joining at once
    // makes the result ready and keeps two threads from running side by side. A callback must have
    // been registered before.
    std::thread([&] { result = static_cast<jint>(g_callback(&record)); }).join();
    return result;
}

} // extern "C"
