// The native methods of the Java class com.velor.host.kes.kiv.kesKiv, whose Javadoc is their manual.
//
// A native makes no Java call once it has raised. So whatever borrows from the JVM is a function of its own, which
// has given everything back by the time that it returns a status. Nothing here throws a C++ exception.
#include "jni/arguments.h"
#include "jni/awt.h"
#include "jni/exceptions.h"
#include "jni/listeners.h"
#include "jni/std_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace kiv::jni {
namespace {

static_assert(sizeof(wchar_t) == sizeof(jchar));

constexpr uint32_t kStatusTextUnits = 128;

KivResultType OpenApplet(JNIEnv* env, uint32_t commsConfig, jstring appletName, uint32_t& id)
{
    const Utf8Chars name(env, appletName);
    if (!name.Get())
        return KIV_E_INVALID_APP_NAME;
    const KivResultType status = KIVInit(commsConfig, name.Get(), &id);
    return status == KIV_S_SUCCESS && id == 0 ? KIV_E_INIT_FAILED : status;
}

void DeInit(JNIEnv* env, uint32_t appletInstanceId)
{
    RemoveAllListeners(env);
    const KivResultType status = KIVDeInit(appletInstanceId);
    UnloadAwtLibraryIfUnused();
    ThrowUnlessSuccess(env, status);
}

KivResultType CreateStdImage(JNIEnv* env, uint32_t session, jint position, jobject image)
{
    Buffer record;
    if (const KivResultType status = PackStdImage(env, image, record))
        return status;
    return KIVCreateStdImage(session, OptionalPosition(position).Get(), reinterpret_cast<KivStdImage*>(record.data()),
                             static_cast<uint32_t>(record.size()), 0, 0);
}

jint ForwardMouse(JNIEnv* env, decltype(KIVMouseDown)* forward, uint32_t session, uint32_t imageId, jint packedPoint)
{
    const KivImagePosition point = UnpackPoint(packedPoint);
    const KivResultType status = forward(session, imageId, &point);
    if (status != KIV_E_VALID_MOUSE_INPUT)
        ThrowKesKivException(env, status);
    return static_cast<jint>(status);
}

// The text, the key and the answer pass through blocks of our own, because the JVM frees its copies without wiping
// them.

KivResultType SubmitText(JNIEnv* env, uint32_t session, uint32_t imageId, jstring text)
{
    if (!text)
        return KIV_E_INVALID_INPUT;
    const jsize length = env->GetStringLength(text);
    if (length > std::numeric_limits<uint16_t>::max())
        return KIV_E_CAPTCHA_INPUT_LENGTH_MAX;
    const Buffer terminated = Buffer::ForSecret((length + 1) * sizeof(jchar));
    if (!terminated)
        return KIV_E_INVALID_INPUT;
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(terminated.data()));
    return KIVSubmitInput(session, imageId, static_cast<uint16_t>(length),
                          reinterpret_cast<const wchar_t*>(terminated.data()));
}

KivResultType SetStreamKey(JNIEnv* env, uint32_t session, jshort keyLength, jbyteArray key)
{
    if (!key || keyLength < 0 || keyLength > env->GetArrayLength(key))
        return KIV_E_INVALID_PARAMS;
    const Buffer copy = Buffer::ForSecret(keyLength);
    if (!copy)
        return KIV_E_MEMORY;
    env->GetByteArrayRegion(key, 0, keyLength, reinterpret_cast<jbyte*>(copy.data()));
    return KIVSetStreamKey(session, keyLength, copy.data());
}

/// A PIN pad's answer may be the PIN itself. The whole array goes there and back, so that it ends as the library
/// left it, also after a failure.
KivResultType SubmitAndGetResponse(JNIEnv* env, uint32_t session, uint32_t imageId, jbyteArray array, uint32_t& length)
{
    if (!array)
        return KIVSubmitInputAndGetResponse(session, imageId, &length, nullptr);
    const jsize capacity = env->GetArrayLength(array);
    const Buffer response = Buffer::ForSecret(capacity);
    if (!response)
        return KIV_E_MEMORY;
    auto* bytes = reinterpret_cast<jbyte*>(response.data());
    env->GetByteArrayRegion(array, 0, capacity, bytes);
    length = static_cast<uint32_t>(capacity);
    const KivResultType status = KIVSubmitInputAndGetResponse(session, imageId, &length, response.data());
    env->SetByteArrayRegion(array, 0, capacity, bytes);
    return status;
}

KivResultType SubmitFrame(JNIEnv* env, uint32_t session, uint32_t imageId, jint position, jbyteArray array)
{
    const ByteElements frame(env, array);
    if (const KivResultType status = frame.Status())
        return status;
    return KIVSubmitFrame(session, imageId, OptionalPosition(position).Get(), frame.size(), frame.data());
}

KivResultType SendRecv(JNIEnv* env, uint32_t appletInstanceId, uint32_t handle, uint16_t dataType, jbyteArray inArray,
                       jbyteArray outArray, uint32_t commandId, uint32_t& length)
{
    // The two may be one array. `out` is copied back last, so that the answer is what stays in it.
    const ByteElements out(env, outArray);
    if (const KivResultType status = out.Status())
        return status;
    const ByteElements in(env, inArray);
    if (const KivResultType status = in.Status())
        return status;
    length = out.size();
    return KIVSendRecv(appletInstanceId, handle, dataType, in.size(), in.data(), &length, out.data(), commandId);
}

KivResultType GetElementIds(JNIEnv* env, uint32_t session, uint32_t imageId, jintArray array, uint32_t opFlags,
                            uint32_t& count)
{
    const IntElements ids(env, array);
    if (const KivResultType status = ids.Status())
        return status;
    count = ids.size();
    return KIVGetImageElementIDs(session, imageId, ids.data(), &count, opFlags);
}

} // namespace
} // namespace kiv::jni

using namespace kiv::jni;

// NOLINTBEGIN(bugprone-reserved-identifier): the JVM looks for two underscores in the name of an overload.
extern "C" {

jint JNICALL JNI_OnLoad(JavaVM*, void*)
{
    return JNI_VERSION_1_2;
}

void JNICALL JNI_OnUnload(JavaVM*, void*) {}

jlong JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVInit__ILjava_lang_String_2(JNIEnv* env, jobject, jint commsConfig,
                                                                               jstring appletName)
{
    const AwtHold hold;
    uint32_t id = 0;
    if (LoadAwtLibrary(env))
        ThrowUnlessSuccess(env, OpenApplet(env, commsConfig, appletName, id));
    return static_cast<jint>(id);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVInit__IJ(JNIEnv* env, jobject, jint commsConfig,
                                                            jlong appletInstanceId)
{
    const AwtHold hold;
    auto id = static_cast<uint32_t>(appletInstanceId);
    if (LoadAwtLibrary(env))
        ThrowUnlessSuccess(env, KIVInit(commsConfig, nullptr, &id));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVDeInit__(JNIEnv* env, jobject)
{
    DeInit(env, 0);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVDeInit__J(JNIEnv* env, jobject, jlong appletInstanceId)
{
    DeInit(env, static_cast<uint32_t>(appletInstanceId));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVEstablishSession(JNIEnv* env, jobject, jobject window,
                                                                    jint backgroundColor, jlong appletInstanceId)
{
    const KivProps props{GetHwndFromAwtComponent(env, window), static_cast<uint32_t>(backgroundColor),
                         static_cast<uint32_t>(appletInstanceId)};
    uint32_t session = 0;
    const KivResultType status = KIVEstablishSession(&props, &session);
    if (status != KIV_E_IMAGE_SPANNING_DISPLAYS)
        ThrowUnlessSuccess(env, status);
    return static_cast<jint>(session);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVCloseSession(JNIEnv* env, jobject, jint session)
{
    RemoveListener(env, session);
    ThrowUnlessSuccess(env, KIVCloseSession(session));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVCreateStdImage(JNIEnv* env, jobject, jint session, jint position,
                                                                  jobject image)
{
    ThrowUnlessSuccess(env, CreateStdImage(env, session, position, image));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVMouseDown(JNIEnv* env, jobject, jint session, jint imageId,
                                                             jint point)
{
    return ForwardMouse(env, KIVMouseDown, session, imageId, point);
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVMouseUp(JNIEnv* env, jobject, jint session, jint imageId, jint point)
{
    return ForwardMouse(env, KIVMouseUp, session, imageId, point);
}

/// Raises for every status, the successes too: callers read it from the exception.
jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVMouseUpEx(JNIEnv* env, jobject, jint session, jint imageId,
                                                             jint packedPoint)
{
    const KivImagePosition point = UnpackPoint(packedPoint);
    const KivResultType status = KIVMouseUpEx(session, imageId, &point);
    ThrowKesKivException(env, status);
    return static_cast<jint>(status);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSubmitInput__II(JNIEnv* env, jobject, jint session, jint imageId)
{
    ThrowUnlessSuccess(env, KIVSubmitInput(session, imageId, 0, nullptr));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSubmitInput__IILjava_lang_String_2(JNIEnv* env, jobject,
                                                                                      jint session, jint imageId,
                                                                                      jstring text)
{
    ThrowUnlessSuccess(env, SubmitText(env, session, imageId, text));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSubmitInputAndGetResponse(JNIEnv* env, jobject, jint session,
                                                                             jint imageId, jbyteArray response)
{
    uint32_t length = 0;
    const KivResultType status = SubmitAndGetResponse(env, session, imageId, response, length);
    if (status == KIV_E_INSUFFICIENT_BUFFER_SIZE)
        ThrowKesKivExceptionWithSize(env, status, length);
    else
        ThrowUnlessSuccess(env, status);
    return static_cast<jint>(length);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVClearInput(JNIEnv* env, jobject, jint session, jint imageId)
{
    ThrowUnlessSuccess(env, KIVClearInput(session, imageId));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSetStreamKey(JNIEnv* env, jobject, jint session, jshort keyLength,
                                                                jbyteArray key)
{
    ThrowUnlessSuccess(env, SetStreamKey(env, session, keyLength, key));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSubmitFrame(JNIEnv* env, jobject, jint session, jint imageId,
                                                               jint position, jbyteArray frame)
{
    ThrowUnlessSuccess(env, SubmitFrame(env, session, imageId, position, frame));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSendRecv(JNIEnv* env, jobject, jlong appletInstanceId, jint handle,
                                                            jint dataType, jbyteArray in, jbyteArray out,
                                                            jint commandId)
{
    uint32_t length = 0;
    ThrowUnlessSuccess(env, SendRecv(env, static_cast<uint32_t>(appletInstanceId), handle,
                                     static_cast<uint16_t>(dataType), in, out, commandId, length));
    return static_cast<jint>(length);
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVRepaintImage(JNIEnv* env, jobject, jint session, jint imageId)
{
    ThrowUnlessSuccess(env, KIVRepaintImage(session, imageId));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVReleaseImage(JNIEnv* env, jobject, jint session, jint imageId)
{
    ThrowUnlessSuccess(env, KIVReleaseImage(session, imageId));
}

void JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVRegisterEvents(JNIEnv* env, jobject, jint session, jint events,
                                                                  jobject listener)
{
    ThrowUnlessSuccess(env, RegisterListener(env, session, events, listener));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVGetVersion(JNIEnv* env, jobject)
{
    KivVersion version{};
    ThrowUnlessSuccess(env, KIVGetVersion(&version));
    return std::bit_cast<jint>(version);
}

jstring JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVStatusToString(JNIEnv* env, jobject, jint status)
{
    std::array<wchar_t, kStatusTextUnits> text{};
    KIVStatusToString(text.data(), kStatusTextUnits, status);
    const auto length = std::find(text.begin(), text.end(), L'\0') - text.begin();
    return env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(length));
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVGetImageElementIDs(JNIEnv* env, jobject, jint session, jint imageId,
                                                                      jintArray ids, jint flag)
{
    uint32_t count = 0;
    ThrowUnlessSuccess(env, GetElementIds(env, session, imageId, ids, flag, count));
    return static_cast<jint>(count);
}

jint JNICALL Java_com_velor_host_kes_kiv_kesKiv_KIVSetTestParams(JNIEnv* env, jobject, jintArray params)
{
    const KivResultType status = IntElements(env, params).Status();
    ThrowUnlessSuccess(env, status);
    return 0;
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier)
