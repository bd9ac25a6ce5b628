// Java arguments in the form that the exported functions take.
#pragma once

#include "kesKiv.h"

#include <jni.h>

namespace kiv::jni {

/// x lies in the low half of the int and y in the high half.
inline KivImagePosition UnpackPoint(jint packed)
{
    const auto bits = static_cast<uint32_t>(packed);
    return {static_cast<uint16_t>(bits), static_cast<uint16_t>(bits >> 16)};
}

/// A packed position, of which -1 means none.
class OptionalPosition {
public:
    explicit OptionalPosition(jint packed) : point_(UnpackPoint(packed)), given_(packed != -1) {}

    const KivImagePosition* Get() const { return given_ ? &point_ : nullptr; }

private:
    KivImagePosition point_;
    bool given_;
};

/// The elements of a Java array, as unsigned numbers. Changes are copied back when the object ends.
template <class Unsigned, class Array, auto Obtain, auto Release>
class ArrayElements {
public:
    /// A null array has no data and the size 0.
    ArrayElements(JNIEnv* env, Array array) : env_(env), array_(array)
    {
        if (array) {
            size_ = static_cast<uint32_t>(env->GetArrayLength(array));
            elements_ = (env->*Obtain)(array, nullptr);
        }
    }
    ArrayElements(const ArrayElements&) = delete;
    ~ArrayElements()
    {
        if (elements_)
            (env_->*Release)(array_, elements_, 0);
    }

    /// KIV_E_INVALID_PARAMS for a null array; KIV_E_MEMORY when the JVM could not supply the elements.
    KivResultType Status() const
    {
        if (!array_)
            return KIV_E_INVALID_PARAMS;
        return elements_ ? KIV_S_SUCCESS : KIV_E_MEMORY;
    }

    Unsigned* data() const { return reinterpret_cast<Unsigned*>(elements_); }
    uint32_t size() const { return size_; }

private:
    JNIEnv* env_;
    Array array_;
    decltype((env_->*Obtain)(array_, nullptr)) elements_ = nullptr;
    uint32_t size_ = 0;
};

using ByteElements =
    ArrayElements<uint8_t, jbyteArray, &JNIEnv::GetByteArrayElements, &JNIEnv::ReleaseByteArrayElements>;
using IntElements = ArrayElements<uint32_t, jintArray, &JNIEnv::GetIntArrayElements, &JNIEnv::ReleaseIntArrayElements>;

/// The modified UTF-8 characters of a Java string; null for a null string or when the JVM could not supply them.
class Utf8Chars {
public:
    Utf8Chars(JNIEnv* env, jstring text)
        : env_(env), text_(text), chars_(text ? env->GetStringUTFChars(text, nullptr) : nullptr)
    {
    }
    Utf8Chars(const Utf8Chars&) = delete;
    ~Utf8Chars()
    {
        if (chars_)
            env_->ReleaseStringUTFChars(text_, chars_);
    }

    const char* Get() const { return chars_; }

private:
    JNIEnv* env_;
    jstring text_;
    const char* chars_;
};

} // namespace kiv::jni
