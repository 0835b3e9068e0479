#include <gtest/gtest.h>

#include "Runtime/Player/DevelopmentWatermark.h"

TEST(DevelopmentWatermark, TheRectangleHangsOnePixelInFromTheRightAtItsTopOffset)
{
    struct Case
    {
        int topOffset;
        Rectf rect; // y down from the screen's top
    };
    // A 34 x 20 texture on a 640 x 1136 screen.
    const Case cases[] = {
        {3, Rectf(605.0f, 3.0f, 34.0f, 20.0f)},     // the development watermark
        {0, Rectf(605.0f, 0.0f, 34.0f, 20.0f)},     // against the top
        {-1, Rectf(605.0f, 1116.0f, 34.0f, 20.0f)}, // a negative offset counts from the bottom: the last row
        {-5, Rectf(605.0f, 1112.0f, 34.0f, 20.0f)},
    };
    for (const Case& c : cases)
    {
        const Rectf rect = WatermarkScreenRect(640, 1136, 34, 20, c.topOffset);
        EXPECT_EQ(rect.x, c.rect.x) << c.topOffset;
        EXPECT_EQ(rect.y, c.rect.y) << c.topOffset;
        EXPECT_EQ(rect.width, c.rect.width) << c.topOffset;
        EXPECT_EQ(rect.height, c.rect.height) << c.topOffset;
    }
}

TEST(DevelopmentWatermark, NothingIsDrawnWithoutADeviceOrForAnUnknownTexture)
{
    EXPECT_EQ(DrawWatermark(kWatermarkDevelopment, kDevelopmentWatermarkTopOffset), 0);
    EXPECT_EQ(DrawWatermark(kWatermarkTextureCount, 0), 0);
    EXPECT_EQ(DrawWatermark(-1, 0), 0);
    DrawWatermarks(); // no build settings, no device: nothing to do, nothing to fail
}
