// The application's window during a session, and what GDI paints on it.
#include "display/session_window.h"

#include "display/gdi.h"
#include "keyexchange/maker_ids.h"
#include "trace/debug.h"

#include <algorithm>
#include <iterator>

namespace kiv {

using trace::ReportFailedCall;

namespace {

constexpr wchar_t kBrandingText[] = L"Velor \u00AE Solvane";
constexpr COLORREF kBrandingTextColor = 0xC17C12;
constexpr COLORREF kStripColor = 0xFFFFFF;
constexpr int32_t kStripMargin = 1;
constexpr int32_t kStripHeight = 22;

/// Reports `call` unless it succeeded.
bool Succeeded(bool success, const char* operation, const char* call)
{
    if (!success)
        ReportFailedCall(operation, call);
    return success;
}

bool Fill(HDC dc, const Rect& area, COLORREF color, const char* operation)
{
    const UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(color));
    const Selection selected(dc, brush.Get());
    return selected &&
           Succeeded(PatBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, PATCOPY),
                     operation, "PatBlt");
}

std::optional<Rect> ClientRectOf(HWND window, const OperationLog& log)
{
    RECT client = {};
    if (GetClientRect(window, &client))
        return Rect::From(client);
    log.WindowsCallFailed("GetClientRect");
    return std::nullopt;
}

} // namespace

bool SessionWindow::Attach(const KivProps& props, const OperationLog& log)
{
    const std::optional<Rect> client = ClientRectOf(static_cast<HWND>(props.WindowHandle), log);
    if (!client)
        return false;
    props_ = props;
    attachedRect_ = *client;
    return true;
}

void SessionWindow::Detach()
{
    brandingFont_.Reset();
    props_ = {};
    attachedRect_ = {};
}

std::optional<Rect> SessionWindow::ClientRect(const OperationLog& log) const
{
    return ClientRectOf(handle(), log);
}

bool SessionWindow::ColorBackgroundGDI(COLORREF color) const
{
    constexpr const char* kOperation = "KivLumo::ColorBackgroundGDI";
    const WindowDC dc(handle());
    return Succeeded(static_cast<bool>(dc), kOperation, "GetDC") && Fill(dc.Get(), attachedRect_, color, kOperation);
}

void SessionWindow::StartBranding()
{
    if (!branding_)
        return;
    LOGFONTW font = {};
    font.lfWeight = FW_SEMIBOLD;
    static_assert(sizeof kVelorTypeFace <= sizeof font.lfFaceName);
    std::copy(std::begin(kVelorTypeFace), std::end(kVelorTypeFace), font.lfFaceName);
    brandingFont_.Reset(CreateFontIndirectW(&font));
}

void SessionWindow::DrawBranding() const
{
    if (brandingFont_)
        DisplayVelorKesMsg(brandingVariant_);
}

bool SessionWindow::DisplayVelorKesMsg(bool /*variant*/) const
{
    constexpr const char* kOperation = "KivLumo::DisplayVelorKesMsg";
    const WindowDC dc(handle());
    if (!Succeeded(static_cast<bool>(dc), kOperation, "GetDC") ||
        attachedRect_.bottom <= kStripHeight + 2 * kStripMargin)
        return false;

    const int32_t width = attachedRect_.right - 2 * kStripMargin;
    const Selection font(dc.Get(), brandingFont_.Get());
    Fill(dc.Get(), Rect::At(kStripMargin, kStripMargin, width, kStripHeight), kStripColor, kOperation);

    SetTextColor(dc.Get(), kBrandingTextColor);
    RECT box = {kStripMargin, kStripMargin, width, kStripHeight};
    // Without DT_MODIFYSTRING the text is only read.
    const int height = DrawTextExW(dc.Get(), const_cast<wchar_t*>(kBrandingText), std::size(kBrandingText) - 1, &box,
                                   DT_CENTER | DT_VCENTER, nullptr);
    return Succeeded(height >= 1, kOperation, "DrawTextExW");
}

} // namespace kiv
