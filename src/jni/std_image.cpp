// Packing a Java object's image parameters into a KivStdImage.
#include "jni/std_image.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace kiv::jni {
namespace {

constexpr uint64_t kLogoBytesPerPixel = 3;

enum class FieldType { Byte, Int };

struct Field {
    const char* name;
    FieldType type;
    size_t offset;
};

// A size is one int with the width in its low half, which is how the record's width and height lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr Field kFields[] = {
    {"logoSize", FieldType::Int, offsetof(KivStdImage, LogoWidth)},
    {"kivImageType", FieldType::Byte, offsetof(KivStdImage, KivImageType)},
    {"kivImageId", FieldType::Int, offsetof(KivStdImage, AppParam)},
    {"kivImageSize", FieldType::Int, offsetof(KivStdImage, ImageWidth)},
    {"frameBorderWidth", FieldType::Byte, offsetof(KivStdImage, FrameBorderWidth)},
    {"buttonSize", FieldType::Int, offsetof(KivStdImage, ButtonWidth)},
    {"buttonBorderWidth", FieldType::Byte, offsetof(KivStdImage, ButtonBorderWidth)},
    {"fontType", FieldType::Byte, offsetof(KivStdImage, FontType)},
    {"textLength", FieldType::Byte, offsetof(KivStdImage, TextLength)},
    {"kivImageColor", FieldType::Int, offsetof(KivStdImage, KivImageColor)},
    {"frameColor", FieldType::Int, offsetof(KivStdImage, FrameColor)},
    {"frameBorderColor", FieldType::Int, offsetof(KivStdImage, FrameBorderColor)},
    {"buttonColor", FieldType::Int, offsetof(KivStdImage, ButtonColor)},
    {"buttonBorderColor", FieldType::Int, offsetof(KivStdImage, ButtonBorderColor)},
    {"fontColor", FieldType::Int, offsetof(KivStdImage, FontColor)},
};

/// False when the class lacks one of the fields.
bool ReadFields(JNIEnv* env, jobject image, jclass type, KivStdImage& header)
{
    for (const Field& field : kFields) {
        const bool isInt = field.type == FieldType::Int;
        jfieldID id = env->GetFieldID(type, field.name, isInt ? "I" : "B");
        if (!id)
            return false;
        const jint value = isInt ? env->GetIntField(image, id) : env->GetByteField(image, id);
        std::memcpy(reinterpret_cast<uint8_t*>(&header) + field.offset, &value, isInt ? sizeof(jint) : sizeof(jbyte));
    }
    return true;
}

} // namespace

KivResultType PackStdImage(JNIEnv* env, jobject image, Buffer& record)
{
    jclass type = image ? env->GetObjectClass(image) : nullptr;
    jfieldID logoField = type ? env->GetFieldID(type, "logoImageBuffer", "[B") : nullptr;
    KivStdImage header{};
    if (!logoField || !ReadFields(env, image, type, header))
        return KIV_E_INVALID_PARAMS;

    jbyteArray logo = nullptr;
    jsize logoBytes = 0;
    if (header.LogoWidth != 0 || header.LogoHeight != 0) {
        logo = static_cast<jbyteArray>(env->GetObjectField(image, logoField));
        if (!logo)
            return KIV_E_INVALID_PARAMS;
        logoBytes = env->GetArrayLength(logo);
        if (static_cast<uint64_t>(logoBytes) < kLogoBytesPerPixel * header.LogoWidth * header.LogoHeight)
            return KIV_E_INSUFFICIENT_BUFFER_SIZE;
    }

    record = Buffer::Zeroed(sizeof(header) + static_cast<uint64_t>(logoBytes));
    if (!record)
        return KIV_E_MEMORY;
    std::memcpy(record.data(), &header, sizeof(header));
    if (logo)
        env->GetByteArrayRegion(logo, 0, logoBytes, reinterpret_cast<jbyte*>(record.data() + sizeof(header)));
    return KIV_S_SUCCESS;
}

} // namespace kiv::jni
