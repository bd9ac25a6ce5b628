// The exports that show, repaint and release images.
#include "api/export_call.h"

#include "core/image_description.h"
#include "session/description_trace.h"

using namespace kiv;
using namespace kiv::trace;

namespace {

constexpr unsigned kAppletWords = StatusWords::kOqa | StatusWords::kZeb;

void Release(ExportCall& call, uint32_t sessionHandle, uint32_t imageId, uint32_t refreshBkType)
{
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        return kesKiv.ReleaseImageEx(imageId, /*cancel=*/true, static_cast<int32_t>(refreshBkType));
    });
}

} // namespace

KivResultType KIVCALL KIVCreateStdImage(uint32_t sessionHandle, const KivImagePosition* position, KivStdImage* image,
                                        uint32_t length, uint32_t reserved1, uint32_t reserved2)
{
    ExportCall call("KIVCreateStdImage", StatusWords::kAll);
    if (!FindKesKivBySession(sessionHandle))
        return call.Answer(KIV_E_INVALID_SESSION_HANDLE);

    const Scope scope(Fn::KIVCreateStdImage);
    if (position && image && length >= sizeof(KivStdImage))
        EnterWithDescription(
            scope, ev::CreateStdImageEnter,
            std::tuple(sessionHandle, uint16_t{position->ImagePositionX}, uint16_t{position->ImagePositionY}), *image,
            std::tuple(length, reserved1, reserved2));
    else
        scope.EnterNull(kPointerPassedIsNull);

    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        const KivResultType status = image ? CheckDescription(*image, length) : KIV_E_INVALID_PARAMS;
        return status == KIV_S_SUCCESS ? kesKiv.DisplayImage(position, *image) : status;
    });
    return call.Exit(scope, ev::CreateStdImageExit);
}

KivResultType KIVCALL KIVCreateStdImageEx(uint32_t sessionHandle, uint32_t imageType, uint32_t flags,
                                          const KivStdImageEx* image, uint32_t length)
{
    ExportCall call("KIVCreateStdImageEx", StatusWords::kAll);
    const Scope scope(Fn::KIVCreateStdImageEx);
    if (image && length >= kExtendedFixedBytes)
        EnterWithExtendedDescription(scope, sessionHandle, imageType, *image, length);
    else
        scope.EnterNull(kPointerPassedIsNull);

    const auto display = [&](KesKiv& kesKiv) {
        const KivResultType status = image ? CheckDescription(*image, length, imageType) : KIV_E_INVALID_PARAMS;
        return status == KIV_S_SUCCESS ? kesKiv.DisplayImageEx(imageType, flags, *image, length) : status;
    };
    call.OnSession(sessionHandle, display, KIV_E_INVALID_APP_INPUT);
    return call.Exit(scope, ev::CreateStdImageExit);
}

KivResultType KIVCALL KIVSetStreamKey(uint32_t sessionHandle, uint16_t keyLength, const uint8_t* key)
{
    ExportCall call("KIVSetStreamKey", StatusWords::kLumo);
    const Scope scope(Fn::KIVSetStreamKey, ev::SetStreamKeyEnter, sessionHandle, keyLength, key);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        return key && keyLength != 0 ? kesKiv.SetStreamKey({key, keyLength}) : KIV_E_INVALID_PARAMS;
    });
    return call.Exit(scope, ev::SetStreamKeyExit);
}

KivResultType KIVCALL KIVSubmitFrame(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* position,
                                     uint32_t bufferSize, const uint8_t* buffer)
{
    ExportCall call("KIVSubmitFrame", StatusWords::kHResult);
    const Scope scope(Fn::KIVSubmitFrame);
    if (position)
        scope.Enter(ev::SubmitFrameEnter, sessionHandle, imageId, position->ImagePositionX, position->ImagePositionY,
                    bufferSize, buffer);
    else
        scope.EnterNull(kPointerPassedIsNull);

    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        return buffer && bufferSize != 0 ? kesKiv.SubmitFrame(imageId, position, {buffer, bufferSize})
                                         : KIV_E_INVALID_PARAMS;
    });
    return call.Exit(scope, ev::SubmitFrameExit);
}

KivResultType KIVCALL KIVRepaintImage(uint32_t sessionHandle, uint32_t imageId)
{
    ExportCall call("KIVRepaintImage", StatusWords::kHResult);
    const Scope scope(Fn::KIVRepaintImage, ev::RepaintImageEnter, sessionHandle, imageId);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) { return kesKiv.RepaintImage(imageId); });
    return call.Exit(scope, ev::RepaintImageExit);
}

KivResultType KIVCALL KIVReleaseImage(uint32_t sessionHandle, uint32_t imageId)
{
    ExportCall call("KIVReleaseImage", kAppletWords);
    const Scope scope(Fn::KIVReleaseImage, ev::ReleaseImageEnter, sessionHandle, imageId);
    Release(call, sessionHandle, imageId, KIV_REFRESH_DIRECT3D);
    return call.Exit(scope, ev::ReleaseImageExit);
}

KivResultType KIVCALL KIVReleaseImageEx(uint32_t sessionHandle, uint32_t imageId, uint32_t refreshBkType)
{
    ExportCall call("KIVReleaseImageEx", kAppletWords);
    const Scope scope(Fn::KIVReleaseImageEx, ev::ReleaseImageExEnter, sessionHandle, imageId, refreshBkType);
    Release(call, sessionHandle, imageId, refreshBkType);
    return call.Exit(scope, ev::ReleaseImageExExit);
}
