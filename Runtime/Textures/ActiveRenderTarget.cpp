/*
 * Assembles a setup with one colour surface from the device's back buffer and its depth surface,
 * moves their pending load and store actions into it, and passes it to the device.
 */
#include "Runtime/Textures/ActiveRenderTarget.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

void SetBackBufferActive(GfxDevice& device, int mipLevel, int cubeFace, int depthSlice, uint8_t flags)
{
    GfxRenderTargetSetup setup;
    // Clears the fields not assigned below, including the actions of a surface that turns out to
    // be null.
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    if (RenderSurfaceBase* color = setup.color[0])
    {
        setup.colorLoadAction[0] = color->loadAction;
        setup.colorStoreAction[0] = color->storeAction;
        color->loadAction = 0;
        color->storeAction = 0;
    }
    if (RenderSurfaceBase* depth = setup.depth)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    device.SetRenderTargetsWithSlice(setup);
}
