// The exports that work at any time and change nothing: the version and the texts of the statuses.
#include "api/export_call.h"

#include <cwchar>
#include <iterator>

using namespace kiv;
using namespace kiv::trace;

namespace {

constexpr KivVersion kVersion = {2, 0, 0, 0};

/// By status; the last serves every value that is none.
constexpr const wchar_t* kStatusTexts[] = {
    L"Success",
    L"Error",
    L"Invalid message unit header",
    L"Failed to find expected TLVs",
    L"Invalid Session Handle",
    L"Valid mouse input",
    L"Invalid mouse input",
    L"Applet function not implemented",
    L"Max allowed applet sessions reached",
    L"Invalid standard Kiv image type",
    L"Invalid applet name",
    L"An internal service call failed",
    L"Out of memory",
    L"Invalid param value to API",
    L"Insufficient buffer size",
    L"Invalid TLV type",
    L"Kiv Image Id is in use",
    L"Kiv Image cannot be displayed with current config",
    L"Kiv Image Id is invalid",
    L"Failed during initialization",
    L"Already Initialized with applet",
    L"Unregister current callback first",
    L"Kiv Image is invalid",
    L"Invalid applet instance id",
    L"Applet session closed abruptly",
    L"Non-shared session created",
    L"Shared sessions not supported",
    L"Logo image size too big",
    L"Captcha input length too long",
    L"Kiv image does not fit in window",
    L"Failed to register events",
    L"Valid unique mouse input",
    L"Applet session no longer alive",
    L"Invalid parameters to API",
    L"API is not supported",
    L"Kiv is unavailable with current config",
    L"Session status query failed",
    L"No events are registered",
    L"Invalid input to applet",
    L"Valid clicks exceed max limit",
    L"KIV session has become invalid",
    L"Max allowed KIV sessions reached",
    L"Kiv image spanning displays",
    L"No Window exists for the handle",
    L"No display is connected to vgpu",
    L"Kiv window is not in vgpu display",
    L"Kiv window not owned by this process",
    L"Invalid length TLV was encountered",
    L"A frame TLV is missing",
    L"A windows API call failed",
    L"Failed to read registry",
    L"An internal service API is unavailble",
    L"Already deinitialized",
    L"Element IDs comparison mismatch",
    L"Unsupported feature",
    L"Invalid status",
};
constexpr uint32_t kNoStatus = std::size(kStatusTexts) - 1;
static_assert(kNoStatus == KIV_E_INVALID_STATUS + 1);

} // namespace

KivResultType KIVCALL KIVGetVersion(KivVersion* version)
{
    ExportCall call("KIVGetVersion");
    const Scope scope(Fn::KIVGetVersion, ev::GetVersionEnter);
    if (!version) {
        scope.Note(ev::GetVersionFailed, Msg::KIVGetVersionFailed, KIV_E_INVALID_PARAMS);
        scope.ExitNull(kPointerPassedIsNull);
        return call.Answer(KIV_E_INVALID_PARAMS);
    }

    *version = kVersion;
    Write(scope.function(), ev::VersionInfo, State{u"Version Info"}, kVersion.Minor, kVersion.Subminor);
    call.Answer(KIV_S_SUCCESS);
    return call.Exit(scope, ev::GetVersionExit, kVersion.Major, kVersion.Minor, kVersion.Build, kVersion.Subminor);
}

int32_t KIVCALL KIVStatusToString(wchar_t* dst, uint32_t dstChars, int32_t status)
{
    ExportCall call("KIVStatusToString");
    if (!dst || dstChars == 0)
        return static_cast<int32_t>(call.Answer(KIV_E_INVALID_PARAMS));

    const uint32_t index = std::min(static_cast<uint32_t>(status), kNoStatus);
    wcsncpy_s(dst, dstChars, kStatusTexts[index], _TRUNCATE);
    return static_cast<int32_t>(call.Answer(index));
}
