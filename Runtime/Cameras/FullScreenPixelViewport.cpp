/*
 * Points the device viewport at the whole screen and loads a pixel matrix over the same rectangle,
 * so drawing coordinates match screen pixels; without a screen manager or a graphics device it
 * changes nothing.
 */
#include "Runtime/Cameras/FullScreenPixelViewport.h"

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Textures/ScreenManager.h"

void SetFullScreenPixelViewport()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !IsGfxDevicePresent())
        return;
    const Rectf rect(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight()));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectfToRectInt(rect));
    LoadPixelMatrix(rect, device, true);
}
