// Where things lie in the window.
#include "image/layout.h"

#include "trace/trace.h"

namespace kiv {

using namespace trace;

std::array<KivImagePosition, KIV_PAD_BUTTONS> KivButtonPositions = {};

void GetDestRectCentered(const Rect* image, const Rect* window, Rect* out)
{
    const Scope scope(Fn::GetDestRectCentered);
    if (image && window && out) {
        scope.Enter(ev::CenterRectEnter, *image, *window);
        *out = Rect::At(window->Width() / 2 - image->Width() / 2 + static_cast<uint32_t>(window->left),
                        window->Height() / 2 - image->Height() / 2 + static_cast<uint32_t>(window->top), image->Width(),
                        image->Height());
    } else {
        scope.EnterNull(u"Null pointer Passed.");
    }

    if (out)
        scope.Exit(ev::CenterRectExit, *out);
    else
        scope.ExitNull(kNullPointerPassed);
}

uint32_t ScaleLength(uint32_t length, float factor)
{
    constexpr float kTwoToThe32 = 4294967296.0F;
    const float product = static_cast<float>(length) * factor;
    if (product >= kTwoToThe32)
        return UINT32_MAX;
    return product > 0 ? static_cast<uint32_t>(product) : 0;
}

} // namespace kiv
