// Centring, scaling, hit testing and the record of clicks.
#include "image/image_object.h"
#include "image/layout.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Checks placement, hit testing and click recording on an image whose own area is 200 by 100
// pixels. MakeImage sets that area, an optional scaled rectangle and the elements. The tests pass
// window points together with the rectangle the image occupies there, and Clicks reads the
// recorded points back in image pixels. Elements are addressed by their index in the list given to
// SetElements.
KivImageObject MakeImage(std::optional<Rect> scaledTo, const std::vector<KivMetadataObject>& elements)
{
    KivImageObject::Description description;
    description.destination = {0, 0, 200, 100};
    description.scaledTo = scaledTo;
    KivImageObject image(description, RenderTarget());
    EXPECT_TRUE(image.SetElements(elements));
    return image;
}

std::vector<int> Clicks(const KivImageObject& image)
{
    std::vector<int> coordinates;
    for (const KivImagePosition point : image.clickPoints())
        coordinates.insert(coordinates.end(), {point.ImagePositionX, point.ImagePositionY});
    return coordinates;
}

TEST(Layout, CentresByHalvingEachSideApart)
{
    EXPECT_EQ(GetDestRectCentered({7, 9, 107, 59}, {0, 0, 301, 201}), (Rect{100, 75, 200, 125}));
    // Width and offset are halved separately: 300 / 2 - 101 / 2 + 10 = 150 - 50 + 10 = 110, where
    // halving the difference, 199 / 2 + 10, would give 109.
    EXPECT_EQ(GetDestRectCentered({0, 0, 101, 51}, {10, 20, 310, 220}), (Rect{110, 95, 211, 146}));
    EXPECT_EQ(GetDestRectCentered({0, 0, 400, 10}, {0, 0, 300, 10}), (Rect{-50, 0, 350, 10}));
}

TEST(ImageObject, HitsInWindowPixelsAndRecordsInImagePixels)
{
    KivImageObject image = MakeImage(Rect{0, 0, 400, 300}, {{10, 10, 21, 20}, {30, 10, 30, 20}});
    EXPECT_EQ(image.destination(), (Rect{0, 0, 399, 299}));
    const Rect centred = {1, 1, 400, 300};
    // Horizontally the factor is 400 / 200 = 2, vertically 300 / 100 = 3. The left edge is 10 * 2
    // + 1 = 21 and the bottom edge (10 + 20) * 3 + 1 = 91.
    EXPECT_EQ(image.ElementRect(0, centred), (Rect{21, 31, 63, 91}));

    EXPECT_EQ(image.HitTest({21, 31}, centred), 0u);
    EXPECT_EQ(image.HitTest({63, 91}, centred), 0u) << "edges are inside, and the first of two elements wins";
    EXPECT_EQ(image.HitTest({64, 91}, centred), 1u);
    EXPECT_FALSE(image.HitTest({20, 31}, centred));
    EXPECT_FALSE(image.HitTest({21, 30}, centred));
    EXPECT_FALSE(image.HitTest({63, 92}, centred));

    image.RecordElementClick(0);
    image.RecordElementClick(1);
    // A click on an element is recorded at its middle, unscaled: 10 + 21 / 2 = 20 and 30 + 30 / 2
    // = 45.
    EXPECT_EQ(Clicks(image), (std::vector{20, 20, 45, 20}));
}

TEST(ImageObject, NoClickReachesAnEleventhElementOrOneWhoseBoundsOverflow)
{
    std::vector<KivMetadataObject> elements(10, {0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF});
    // Index 10 covers the whole image, so it would contain the point if it were considered.
    elements.push_back({0, 0, 200, 100});
    EXPECT_FALSE(MakeImage(Rect{0, 0, 400, 300}, elements).HitTest({5, 5}, {0, 0, 399, 299}));
    // Its left edge wraps to just below zero and its right edge lies past the point: unsigned, it is all to the right.
    EXPECT_FALSE(MakeImage(std::nullopt, {{0xFFFFFFF0, 0, 32, 20}}).HitTest({5, 5}, {0, 0, 200, 100}));
}

TEST(ImageObject, ClearingForgetsClicksAndCountsButKeepsElementIds)
{
    KivImageObject image = MakeImage(std::nullopt, {{0, 0, 9, 9}, {20, 0, 9, 9}});
    const auto isFirstClickOn = [&](size_t element) {
        image.RecordElementClick(element);
        return image.TakeUniquePress();
    };
    EXPECT_TRUE(isFirstClickOn(1));
    EXPECT_FALSE(isFirstClickOn(1));
    EXPECT_TRUE(isFirstClickOn(0));

    image.ClearClicks();
    EXPECT_TRUE(isFirstClickOn(1));
    EXPECT_EQ(Clicks(image), (std::vector{24, 4}));
    image.EraseElementIds(1);
    // The four clicks left the ids 1, 1, 0, 1, across the clearing. Erasing one takes the oldest.
    EXPECT_EQ(std::vector(image.elementIds().begin(), image.elementIds().end()), (std::vector{1u, 0u, 1u}));
}

TEST(ImageObject, WithoutElementsAClickIsAPressAndReleaseAtOnePoint)
{
    KivImageObject plain = MakeImage(std::nullopt, {});
    plain.PressAt({130, 90});
    EXPECT_FALSE(plain.ReleaseAt({131, 90}, {100, 75, 300, 175}));
    EXPECT_FALSE(plain.ReleaseAt({130, 91}, {100, 75, 300, 175}));
    // The two releases elsewhere did not use up the press.
    EXPECT_TRUE(plain.ReleaseAt({130, 90}, {100, 75, 300, 175}));
    EXPECT_EQ(Clicks(plain), (std::vector{30, 15}));

    KivImageObject scaled = MakeImage(Rect{0, 0, 400, 400}, {});
    scaled.PressAt({131, 90});
    EXPECT_TRUE(scaled.ReleaseAt({131, 90}, {1, 1, 400, 400}));
    // (131 - 1) / 2 = 65, and (90 - 1) / 4 is cut to 22.
    EXPECT_EQ(Clicks(scaled), (std::vector{65, 22}));
}

} // namespace
} // namespace kiv
