// The application's window during a session, and what GDI paints on it: the background and the branding strip.
#pragma once

#include "display/diagnostics.h"
#include "kesKiv.h"
#include "support/rect.h"

#include <optional>

namespace kiv {

/// Between `Detach` and the next `Attach` it has no window, and paints nothing.
class SessionWindow {
public:
    SessionWindow(bool branding, bool brandingVariant) : branding_(branding), brandingVariant_(brandingVariant) {}

    /// False, with nothing changed, when the window's size cannot be read.
    bool Attach(const KivProps& props, const OperationLog& log);
    void Detach();

    HWND handle() const { return static_cast<HWND>(props_.WindowHandle); }
    COLORREF backgroundColor() const { return props_.WindowBackgroundColor; }
    /// The client rectangle at the time of `Attach`, which is that of the back buffer.
    const Rect& attachedRect() const { return attachedRect_; }
    /// The client rectangle of this moment.
    std::optional<Rect> ClientRect(const OperationLog& log) const;

    /// Fills the whole client area.
    bool ColorBackgroundGDI(COLORREF color) const;

    /// With branding on, makes the strip's font; `DrawBranding` draws nothing before that.
    void StartBranding();
    void DrawBranding() const;

private:
    /// True when the text was drawn. Both variants look the same.
    bool DisplayVelorKesMsg(bool variant) const;

    bool branding_;
    bool brandingVariant_;
    KivProps props_ = {};
    Rect attachedRect_;
    UniqueGdiObject<HFONT> brandingFont_;
};

} // namespace kiv
