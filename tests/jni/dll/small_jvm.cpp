// As much of a 32-bit JVM as the built library needs.
#include "small_jvm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kiv::test::jvm {
namespace {

// Simulates the JNI functions that the library uses, on plain C++ objects. Env and Vm each hand
// out a table in which the simulated functions replace entries that abort, so an unforeseen call
// stops the run with its slot number. References are addresses of JavaObject, and one shared
// object serves wherever a reference merely has to be non-null. A raised exception is reduced to
// its status, kept per thread until it is cleared or taken. CallExport goes the other way, into
// the library, and checks the stack.
thread_local std::optional<jint> t_raised;
// Carries the status from the constructor to Throw, so both have to run on the same thread.
thread_local jint t_newException = 0;
JavaObject g_anything;

JavaObject& Object(jobject reference)
{
    return *reinterpret_cast<JavaObject*>(reference);
}

/// The binding's names are literals, so a member's id can be its name.
template <class Id>
Id JNICALL GetMemberId(JNIEnv*, jclass, const char* name, const char*)
{
    return reinterpret_cast<Id>(const_cast<char*>(name));
}

template <class Value>
Value JNICALL GetField(JNIEnv*, jobject object, jfieldID field)
{
    // The id is the name's characters, which become the map's key. Looking up an absent name
    // inserts it with 0.
    return static_cast<Value>(Object(object).fields[reinterpret_cast<const char*>(field)]);
}

template <class Key>
jclass JNICALL GetClass(JNIEnv*, Key)
{
    return g_anything.Ref<jclass>();
}

jobject JNICALL NewException(JNIEnv*, jclass, jmethodID, va_list arguments)
{
    // The status is the constructor's first argument; any others are not read.
    t_newException = va_arg(arguments, jint);
    return g_anything.Ref();
}

jint JNICALL Throw(JNIEnv*, jthrowable)
{
    // The throwable is ignored: the exception constructed last on this thread is the one that
    // becomes pending.
    t_raised = t_newException;
    return JNI_OK;
}

jthrowable JNICALL ExceptionOccurred(JNIEnv*)
{
    return t_raised ? g_anything.Ref<jthrowable>() : nullptr;
}

void JNICALL ExceptionClear(JNIEnv*)
{
    t_raised.reset();
}

// One body serves both kinds: global references count by 1, local ones by 0.
template <int GlobalRefs>
jobject JNICALL NewRef(JNIEnv*, jobject object)
{
    g_globalRefs += GlobalRefs;
    return object;
}

template <int GlobalRefs>
void JNICALL DeleteRef(JNIEnv*, jobject)
{
    g_globalRefs -= GlobalRefs;
}

jboolean JNICALL CallListener(JNIEnv*, jobject listener, jmethodID, va_list arguments)
{
    const jlong appletInstanceId = va_arg(arguments, jlong);
    const jint session = va_arg(arguments, jint);
    const jint flags = va_arg(arguments, jint);
    // The first three are read into variables because arguments of one call have no fixed order of
    // evaluation. Only the last may be read in place.
    Object(listener).processNotification(appletInstanceId, session, flags, va_arg(arguments, jint));
    return JNI_TRUE;
}

jstring JNICALL NewString(JNIEnv*, const jchar* text, jsize length)
{
    g_newString.assign(text, text + length);
    return g_anything.Ref<jstring>();
}

const char* JNICALL GetChars(JNIEnv*, jstring text, jboolean*)
{
    // Points into the object itself, so there is nothing to free on release and the text must not
    // change meanwhile.
    return Object(text).text.c_str();
}

void JNICALL ReleaseChars(JNIEnv*, jstring, const char*) {}

jsize JNICALL GetArrayLength(JNIEnv*, jarray array)
{
    return static_cast<jsize>(Object(array).bytes.size());
}

jbyte* JNICALL GetBytes(JNIEnv*, jbyteArray array, jboolean*)
{
    // No copy is made: what the library writes is in the array at once, whatever mode it is
    // released with.
    return reinterpret_cast<jbyte*>(Object(array).bytes.data());
}

void JNICALL ReleaseBytes(JNIEnv*, jbyteArray, jbyte*, jint) {}

void JNICALL GetByteRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, jbyte* to)
{
    // No exception is raised for a bad range; start + length has to lie within the array.
    std::memcpy(to, Object(array).bytes.data() + start, length);
}

void JNICALL SetByteRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, const jbyte* from)
{
    std::memcpy(Object(array).bytes.data() + start, from, length);
}

jint JNICALL GetJavaVm(JNIEnv*, JavaVM** vm)
{
    *vm = Vm();
    return JNI_OK;
}

jint JNICALL Attach(JavaVM*, void** env, void*)
{
    ++g_attachedThreads;
    *env = Env();
    return JNI_OK;
}

jint JNICALL Detach(JavaVM*)
{
    --g_attachedThreads;
    return JNI_OK;
}

template <size_t Slot>
void Unexpected()
{
    // Every slot has its own instantiation, so the message can name the index in the table.
    std::fprintf(stderr, "JNI function %zu is not simulated\n", Slot);
    std::abort();
}

// Builds an array with one aborting function per slot and reinterprets it as the table. This works
// because the table consists of pointer-sized entries alone.
template <class Table>
Table AbortingTable()
{
    return []<size_t... Slots>(std::index_sequence<Slots...>)
    {
        void (*const slots[])() = {Unexpected<Slots>...};
        return std::bit_cast<Table>(slots);
    }
    (std::make_index_sequence<sizeof(Table) / sizeof(void*)>());
}

JNINativeInterface_ MakeEnvTable()
{
    auto table = AbortingTable<JNINativeInterface_>();
    table.FindClass = GetClass<const char*>;
    table.GetObjectClass = GetClass<jobject>;
    table.GetMethodID = GetMemberId<jmethodID>;
    table.GetFieldID = GetMemberId<jfieldID>;
    table.GetIntField = GetField<jint>;
    table.GetByteField = GetField<jbyte>;
    table.NewObjectV = NewException;
    table.Throw = Throw;
    table.ExceptionOccurred = ExceptionOccurred;
    table.ExceptionClear = ExceptionClear;
    table.NewGlobalRef = NewRef<1>;
    table.DeleteGlobalRef = DeleteRef<1>;
    table.NewLocalRef = NewRef<0>;
    table.DeleteLocalRef = DeleteRef<0>;
    table.CallBooleanMethodV = CallListener;
    table.NewString = NewString;
    table.GetStringUTFChars = GetChars;
    table.ReleaseStringUTFChars = ReleaseChars;
    table.GetArrayLength = GetArrayLength;
    table.GetByteArrayElements = GetBytes;
    table.ReleaseByteArrayElements = ReleaseBytes;
    table.GetByteArrayRegion = GetByteRegion;
    table.SetByteArrayRegion = SetByteRegion;
    table.GetJavaVM = GetJavaVm;
    return table;
}

JNIInvokeInterface_ MakeVmTable()
{
    auto table = AbortingTable<JNIInvokeInterface_>();
    table.AttachCurrentThread = Attach;
    table.DetachCurrentThread = Detach;
    return table;
}

} // namespace

JNIEnv* Env()
{
    // The environment points to the table, so both are static and last until the program ends. All
    // threads share them.
    static const JNINativeInterface_ table = MakeEnvTable();
    static JNIEnv env{&table};
    return &env;
}

JavaVM* Vm()
{
    static const JNIInvokeInterface_ table = MakeVmTable();
    static JavaVM vm{&table};
    return &vm;
}

std::optional<jint> TakeRaised()
{
    return std::exchange(t_raised, std::nullopt);
}

uint64_t CallExport(HMODULE library, const std::string& name, std::span<const uint32_t> words)
{
    // The stdcall name ends in the size of the arguments in bytes: four words give "@16".
    const std::string decorated = "_" + name + "@" + std::to_string(words.size_bytes());
    FARPROC function = GetProcAddress(library, decorated.c_str());
    if (!function)
        throw std::runtime_error("no export " + decorated);

    // Written out, because a compiler would hide an imbalance when it restores the stack pointer from its frame.
    uint64_t result;
    int32_t imbalance;
    const uint32_t* first = words.data();
    size_t count = words.size();
    // Saves the stack pointer in EDI, then pushes from the last word to the first, so that the
    // first lies on top. ECX counts down and must start at 1 or more, as `loop` would wrap at 0.
    // After the call the exchange restores the stack pointer, and the subtraction leaves the
    // difference: a callee that removed none of four words gives -16.
    asm volatile("   mov %%esp, %%edi\n"
                 "1: pushl -4(%%esi, %%ecx, 4)\n"
                 "   loop 1b\n"
                 "   call *%%ebx\n"
                 "   xchg %%esp, %%edi\n"
                 "   sub %%esp, %%edi\n"
                 : "=A"(result), "=D"(imbalance), "+c"(count)
                 : "S"(first), "b"(function)
                 : "memory", "cc");
    EXPECT_EQ(imbalance, 0) << decorated << " left the stack unbalanced";
    return result;
}

} // namespace kiv::test::jvm
