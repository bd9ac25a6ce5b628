// What the JDK's portable jni.h needs to know about 32-bit Windows.
#pragma once

#include <stdint.h>

// kesKiv.def exports the natives: only there can they get the leading underscore that a JVM looks for.
#define JNIEXPORT
#define JNIIMPORT
#define JNICALL __stdcall

typedef int8_t jbyte;
typedef int32_t jint;
typedef int64_t jlong;
