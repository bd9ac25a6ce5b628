// Packing a Java object's image parameters into a KivStdImage.
#pragma once

#include "kesKiv.h"
#include "support/buffer.h"

#include <jni.h>

namespace kiv::jni {

/// Fills `record` with a KivStdImage, followed by the whole of the logo's array when the logo has a size. The object
/// may be of any class that has the fields.
///
/// KIV_E_INVALID_PARAMS: the object or the logo's array is null, or a field is missing.
/// KIV_E_INSUFFICIENT_BUFFER_SIZE: the array is shorter than the logo's size says.
KivResultType PackStdImage(JNIEnv* env, jobject image, Buffer& record);

} // namespace kiv::jni
