#pragma once

#include <cstdint>

class GfxDevice;

// The current target's pixels as 8-bit RGBA with the top row first, the order image files keep
// (CaptureScreenshot itself answers rows bottom first, as engine images are stored). rgba32 holds
// width x height x 4 bytes. False, with the buffer unspecified, when the device cannot read.
bool CaptureScreenshotTopDown(GfxDevice& device, int left, int bottom, int width, int height, uint8_t* rgba32);
