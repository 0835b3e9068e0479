#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgram;
struct DisplayListPatches;
class GpuProgramParamLayout;
class RenderTexture;
class ShaderPropertySheet;
struct ChannelAssigns;
namespace ShadeForm
{
class SubProgram;
}

// Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil; the three bits also pick the clear shader's pass.
constexpr int kClearShaderPassCount = 8;

// Clears the active target: the device's clear, or the clear shader's quad when the viewport leaves
// part of the target out (on devices whose clear ignores the viewport) or the device clears by drawing.
void ClearRenderTarget(int clearFlags, const ColorRGBAf& color, float depth, int stencil, const ShaderPropertySheet& properties);
// The quad path: pass (flags & 7) of the built-in clear shader over the viewport, in the clear colour
// at the far plane; nothing without the shader or when its sub-shader does not have 8 passes.
void DrawClearQuad(int clearFlags, const ColorRGBAf& color, const ShaderPropertySheet& properties);
// A white unit quad at z 0.1 with texture coordinates over uv (rows swapped with flipV), drawn
// through immediate mode with the applied pass's channels.
void DrawFullscreenQuad(GfxDevice& device, const ChannelAssigns& channels, bool flipV, const Rectf& uv);
// Packs the parameter values of the stages that have a program into buffer and answers, per stage,
// its program, layout and values (null for stages without one). The pointers into buffer are set
// after every stage is written, since the buffer may move while it grows. patches (while a display
// list records): the values that follow later calls, at their offsets in buffer.
void PrepareStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* programs[6], const GpuProgramParamLayout* layouts[6],
                            const uint8_t* data[6], ShadeForm::SubProgram* const stages[6], const ShaderPropertySheet& local,
                            const ShaderPropertySheet& global, DisplayListPatches* patches = nullptr);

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
