// The binding's test picture.
#include "jni/test_face.h"
#include "support/window.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(TestFace, IsScaledToTheWindowAndLeavesThePenAndBrush)
{
    constexpr uint32_t kBlack = 0x000000;
    constexpr uint32_t kYellow = 0xFFFF00;
    TestWindow window(200, 300);
    HDC dc = GetDC(window.Handle());
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);

    EXPECT_TRUE(jni::DrawTestFace(window.Handle(), dc));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    ReleaseDC(window.Handle(), dc);

    const struct {
        const char* part;
        int x, y;
        uint32_t colour;
    } points[] = {
        {"outside", 100, 35, TestWindow::kBlank},
        {"outline, 15 pixels wide", 100, 39, kBlack},
        {"forehead", 100, 55, kYellow},
        {"cheek", 50, 165, kYellow},
        {"left eye", 78, 127, kBlack},
        {"right eye", 122, 127, kBlack},
        {"between the eyes", 100, 127, kYellow},
        {"nose", 100, 172, kBlack},
        {"mouth", 100, 239, kBlack},
        {"chin", 100, 262, kYellow},
    };
    const Picture face = window.Capture();
    for (const auto& point : points)
        EXPECT_EQ(face.At(point.x, point.y), point.colour) << point.part;
}

} // namespace
} // namespace kiv::test
