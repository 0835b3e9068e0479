/*
 * Has the device write the pixels into the caller's buffer, then flips the rows in place without a
 * second buffer.
 */
#include "Runtime/GfxDevice/ScreenCapture.h"

#include <algorithm>
#include <cstddef>

#include "Runtime/GfxDevice/GfxDevice.h"

bool CaptureScreenshotTopDown(GfxDevice& device, int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0 || !device.CaptureScreenshot(left, bottom, width, height, rgba32))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The indices meet in the middle: with height 5, rows 0 and 4 swap, then 1 and 3, and row 2
    // stays.
    for (int top = 0, bottomRow = height - 1; top < bottomRow; ++top, --bottomRow)
        std::swap_ranges(rgba32 + rowBytes * top, rgba32 + rowBytes * (top + 1), rgba32 + rowBytes * bottomRow);
    return true;
}
