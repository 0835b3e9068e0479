#pragma once

// The watermark a development build (BuildSettings isDebugBuild) draws over every display, near its
// top-right corner: a built-in texture at half grey and half opacity, through the GUI texture
// drawing. Main thread, with a device.
#include "Runtime/Foundation/Math/Rect.h"

// The built-in watermark textures, by index.
enum WatermarkTexture : int
{
    kWatermarkDevelopment = 0,
    kWatermarkTextureCount
};
constexpr const char* kDevelopmentWatermarkName = "TavixWaterMark-dev.png";
// Pixels between the development watermark and the screen's top.
constexpr int kDevelopmentWatermarkTopOffset = 3;

// The screen rectangle, in the GUI's pixel space (y down from the top), of a texture of the size on
// a screen of the size: one pixel in from the right; its top edge topOffset down from the top, or,
// for a negative offset, counted from the bottom (-1 puts its bottom row on the screen's last).
Rectf WatermarkScreenRect(int screenWidth, int screenHeight, int textureWidth, int textureHeight, int topOffset);

// Draws the built-in watermark texture (looked up by name once and kept by id) with its top edge at
// topOffset; answers its height, 0 when the texture is missing (nothing drawn).
int DrawWatermark(int textureIndex, int topOffset);
// The development watermark in a development build; nothing in a release build.
void DrawWatermarks();
