#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class RenderTexture;

// What the scripts pass as a render buffer: the owning render texture's instance id (0 for the
// screen), then its surface.
struct ScriptRenderBuffer
{
    int32_t instanceID;
    RenderSurfaceBase* surface;
};
static_assert(sizeof(ScriptRenderBuffer) == 16, "the managed RenderBuffer value");

// Binds the surfaces as the device's render targets: their pending load and store actions go into
// the setup and are reset on the surfaces. What the back buffer's set-up and tests use to bind
// surfaces without the render-texture rules.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                  int mipLevel, int cubeFace, int depthSlice, uint8_t setupFlags);

// Raises System.ArgumentException for the first bad argument of Graphics.SetRenderTarget; else count.
int ValidateRenderBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer* depth);
// Takes the buffers' pending actions, then SetRenderTargetsWithActions.
void SetRenderTargetsFromBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace,
                                 int depthSlice);
// Screen buffers activate the back buffer; render-texture buffers are applied with the given actions.
void SetRenderTargetsWithActions(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace,
                                 int depthSlice, const uint8_t* colorLoads, const uint8_t* colorStores, uint8_t depthLoad,
                                 uint8_t depthStore);
// Graphics.SetRenderTarget with one colour buffer.
void Internal_SetRTSimple(const ScriptRenderBuffer& color, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace, int depthSlice);
