// One displayed image.
#include "image/image_object.h"

#include "image/layout.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace kiv {
namespace {

KivImagePosition Point16(uint32_t x, uint32_t y)
{
    return {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
}

// Unsigned, so an edge that has wrapped below zero lies beyond every point.
bool Between(int32_t low, uint32_t value, int32_t high)
{
    return static_cast<uint32_t>(low) <= value && value <= static_cast<uint32_t>(high);
}

} // namespace

KivImageObject::KivImageObject(const Description& description, RenderTarget renderTarget)
    : id_(description.id),
      type_(description.type),
      flags_(description.flags),
      limits_(description.limits),
      effect_(description.effect),
      renderTarget_(std::move(renderTarget)),
      destination_(description.destination),
      scaled_(description.scaledTo.has_value())
{
    if (const auto& client = description.scaledTo) {
        scaleFactorX_ = static_cast<float>(client->right) / static_cast<float>(destination_.right);
        scaleFactorY_ = static_cast<float>(client->bottom) / static_cast<float>(destination_.bottom);
        destination_ = {0, 0, client->right - 1, client->bottom - 1};
    }
}

bool KivImageObject::SetElements(std::span<const KivMetadataObject> elements) noexcept
{
    try {
        elements_.reserve(elements.size());
    } catch (const std::exception&) {
        return false;
    }

    elements_.clear();
    for (const KivMetadataObject& received : elements) {
        KivMetadataObject inWindow = received;
        if (scaled_) {
            inWindow.ObjectBoundX = ScaleLength(received.ObjectBoundX, scaleFactorX_);
            inWindow.ObjectBoundY = ScaleLength(received.ObjectBoundY, scaleFactorY_);
            inWindow.ObjectBoundW = ScaleLength(received.ObjectBoundW, scaleFactorX_);
            inWindow.ObjectBoundH = ScaleLength(received.ObjectBoundH, scaleFactorY_);
        }
        elements_.push_back({received, inWindow});
    }
    return true;
}

Rect KivImageObject::ElementRect(size_t index, const Rect& centred) const
{
    const KivMetadataObject& element = elements_[index].inWindow;
    return Rect::At(static_cast<uint32_t>(centred.left) + element.ObjectBoundX,
                    static_cast<uint32_t>(centred.top) + element.ObjectBoundY, element.ObjectBoundW,
                    element.ObjectBoundH);
}

std::optional<size_t> KivImageObject::HitTest(KivImagePosition point, const Rect& centred) const
{
    for (size_t index = 0; index < std::min(elements_.size(), kMostElementsTested); ++index) {
        const Rect rect = ElementRect(index, centred);
        if (Between(rect.left, point.ImagePositionX, rect.right) &&
            Between(rect.top, point.ImagePositionY, rect.bottom))
            return index;
    }
    return std::nullopt;
}

void KivImageObject::RecordElementClick(size_t index)
{
    Element& element = elements_[index];
    const KivMetadataObject& bounds = element.received;

    elementIds_.push_back(static_cast<uint32_t>(index));
    try {
        clickPoints_.push_back(
            Point16(bounds.ObjectBoundX + bounds.ObjectBoundW / 2, bounds.ObjectBoundY + bounds.ObjectBoundH / 2));
    } catch (...) {
        elementIds_.pop_back();
        throw;
    }
    uniquePress_ = element.pressCount++ == 0;
}

bool KivImageObject::TakeUniquePress()
{
    return std::exchange(uniquePress_, false);
}

void KivImageObject::PressAt(KivImagePosition point)
{
    pressPoint_ = point;
    pressedElement_ = 1;
}

bool KivImageObject::ReleaseAt(KivImagePosition point, const Rect& centred)
{
    const uint32_t x = point.ImagePositionX;
    const uint32_t y = point.ImagePositionY;
    if (x != pressPoint_.ImagePositionX || y != pressPoint_.ImagePositionY)
        return false;

    if (scaled_)
        clickPoints_.push_back(Point16(ScaleLength(x, 1 / scaleFactorX_), ScaleLength(y, 1 / scaleFactorY_)));
    else
        clickPoints_.push_back(
            Point16(x - static_cast<uint32_t>(centred.left), y - static_cast<uint32_t>(centred.top)));
    return true;
}

void KivImageObject::ClearClicks()
{
    WipeAndClear(clickPoints_);
    for (Element& element : elements_)
        element.pressCount = 0;
}

void KivImageObject::EraseElementIds(size_t count)
{
    const size_t erased = std::min(count, elementIds_.size());
    elementIds_.erase(elementIds_.begin(), elementIds_.begin() + static_cast<ptrdiff_t>(erased));
    // The ids that moved forward have left their old places behind.
    SecureWipe(elementIds_.data() + elementIds_.size(), erased * sizeof(uint32_t));
}

} // namespace kiv
