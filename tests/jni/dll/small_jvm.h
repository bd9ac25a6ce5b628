// As much of a 32-bit JVM as the built library needs: function tables, objects, and the calling of a native.
#pragma once

#include "com_velor_host_kes_kiv_kesKiv.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kiv::test {

/// Serves as a string, a byte array, an object with fields or a listener. A reference to it is its address.
struct JavaObject {
    std::string text = {};
    std::vector<uint8_t> bytes = {};
    std::map<std::string, jint> fields = {}; ///< Any other field is 0 or null.
    std::function<void(jlong appletInstanceId, jint session, jint flags, jint status)> processNotification = {};

    template <class Reference = jobject>
    Reference Ref()
    {
        return reinterpret_cast<Reference>(this);
    }
};

namespace jvm {

JNIEnv* Env();
JavaVM* Vm();

/// The status of the kesKivException that is pending on this thread, which is cleared.
std::optional<jint> TakeRaised();

/// The characters of the latest NewString.
inline std::wstring g_newString;
inline std::atomic<int> g_globalRefs = 0;
inline std::atomic<int> g_attachedThreads = 0;

/// Finds the export under its decorated name and calls it with these words on the stack. The test fails unless it
/// takes them all off again.
uint64_t CallExport(HMODULE library, const std::string& name, std::span<const uint32_t> words);

template <class Prototype>
struct Native;

template <class Result, class... Parameters>
struct Native<Result JNICALL(JNIEnv*, jobject, Parameters...)> {
    HMODULE library;
    const char* name;

    Result operator()(Parameters... arguments) const
    {
        std::vector<uint32_t> words;
        const auto push = [&](auto argument) {
            const size_t at = words.size();
            words.resize(at + (sizeof(argument) + 3) / 4);
            std::memcpy(&words[at], &argument, sizeof(argument));
        };
        push(Env());
        push(jobject{});
        (push(arguments), ...);
        [[maybe_unused]] const uint64_t result = CallExport(library, name, words);
        if constexpr (std::is_pointer_v<Result>)
            return reinterpret_cast<Result>(static_cast<uintptr_t>(result));
        else
            return static_cast<Result>(result);
    }
};

} // namespace jvm
} // namespace kiv::test

/// A native of `library`, with the prototype that javac derived for it.
#define KIV_NATIVE(library, method)                                                                                    \
    (::kiv::test::jvm::Native<decltype(Java_com_velor_host_kes_kiv_kesKiv_##method)>{                                  \
        library, "Java_com_velor_host_kes_kiv_kesKiv_" #method})
