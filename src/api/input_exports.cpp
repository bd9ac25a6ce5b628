// The exports that take the user's input and send it to the applet.
#include "api/export_call.h"

using namespace kiv;
using namespace kiv::trace;

namespace {

using MouseOperation = KivResultType (KesKiv::*)(uint32_t, KivImagePosition);

KivResultType ForwardMouse(const char* debugName, unsigned reported, MouseOperation operation, uint32_t sessionHandle,
                           uint32_t imageId, const KivImagePosition* point)
{
    ExportCall call(debugName, reported);
    return call.OnSession(sessionHandle, [&](KesKiv& kesKiv) {
        return point ? (kesKiv.*operation)(imageId, *point) : KIV_E_INVALID_PARAMS;
    });
}

} // namespace

KivResultType KIVCALL KIVMouseDown(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point)
{
    return ForwardMouse("KIVMouseDown", StatusWords::kNone, &KesKiv::MouseDown, sessionHandle, imageId, point);
}

KivResultType KIVCALL KIVMouseUp(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point)
{
    return ForwardMouse("KIVMouseUp", StatusWords::kHResult, &KesKiv::MouseUp, sessionHandle, imageId, point);
}

KivResultType KIVCALL KIVMouseUpEx(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point)
{
    return ForwardMouse("KIVMouseUpEx", StatusWords::kHResult, &KesKiv::MouseUpEx, sessionHandle, imageId, point);
}

KivResultType KIVCALL KIVSubmitInput(uint32_t sessionHandle, uint32_t imageId, uint16_t length, const wchar_t* text)
{
    ExportCall call("KIVSubmitButton", StatusWords::kOqa | StatusWords::kZeb);
    const Scope scope(Fn::KIVSubmitInput, ev::PlainEnter);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) { return kesKiv.Submit(imageId, length, text); });
    return call.Exit(scope, ev::SubmitInputExit);
}

KivResultType KIVCALL KIVSubmitInputAndGetResponse(uint32_t sessionHandle, uint32_t imageId, uint32_t* responseSize,
                                                   uint8_t* response)
{
    ExportCall call("KIVProcessSubmitAndGetResponse");
    const Scope scope(Fn::KIVSubmitInputAndGetResponse, ev::SubmitInputAndGetResponseEnter, sessionHandle, imageId);
    const auto submit = [&](KesKiv& kesKiv) { return kesKiv.SubmitAndGetResponse(imageId, *responseSize, response); };
    // A buffer with no room would send the applet room 0: it would take the clicks, answer nothing, and end the
    // image's input, so that the answer is lost for good. Refused before anything is sent, the clicks stay.
    const bool usable = responseSize && !(response && *responseSize == 0);
    const KivResultType status = usable ? call.OnSession(sessionHandle, submit) : call.Answer(KIV_E_INVALID_PARAMS);

    if (responseSize && response)
        return call.Exit(scope, ev::SubmitInputAndGetResponseExit, *responseSize, response);
    scope.ExitNull(kPointerPassedIsNull);
    return status;
}

KivResultType KIVCALL KIVClearInput(uint32_t sessionHandle, uint32_t imageId)
{
    ExportCall call("KIVClearButton");
    const Scope scope(Fn::KIVClearInput, ev::ClearInputEnter, sessionHandle, imageId);
    call.OnSession(sessionHandle, [&](KesKiv& kesKiv) { return kesKiv.Clear(imageId); });
    return call.Exit(scope, ev::ClearInputExit);
}

KivResultType KIVCALL KIVGetImageElementIDs(uint32_t sessionHandle, uint32_t imageId, uint32_t* ids, uint32_t* count,
                                            uint32_t opFlags)
{
    ExportCall call("KIVGetImageElementIDs");
    const Scope scope(Fn::KIVGetImageElementIDs, ev::GetImageElementIDsEnter, sessionHandle, imageId, opFlags);
    if (!count) {
        scope.ExitNull(kPointerPassedIsNull);
        return call.Answer(KIV_E_INVALID_PARAMS);
    }
    call.OnSession(sessionHandle,
                   [&](KesKiv& kesKiv) { return kesKiv.GetImageElementsIds(imageId, ids, *count, opFlags); });
    return call.Exit(scope, ev::GetImageElementIDsExit, ids, *count);
}
