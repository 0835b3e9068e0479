/*
 * Binds colour and depth surfaces as the current render targets, clears the bound target, draws
 * immediate-mode quads and packs shader stage parameters. Script calls enter through
 * Internal_SetRTSimple, which validates the buffers, takes the pending load and store actions off
 * their surfaces and then either activates the back buffer or applies a filled setup.
 * SetRenderTargetsFromSurfaces skips those render-texture rules and hands its setup straight to
 * the device. The pending actions live on the surfaces and are used up by a bind, so they must be
 * read exactly once per bind. Clearing goes to the device or, where that would not do, to a quad
 * drawn with the clear shader.
 */
#include "Runtime/Textures/RenderTargetGlue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
// Load and store actions count for one bind only: they are copied out first and then reset to 0 on
// the surface. A second call for the same surface therefore gives 0 and 0, as does a null surface.
void TakePendingActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store)
{
    load = surface != nullptr ? surface->loadAction : 0;
    store = surface != nullptr ? surface->storeAction : 0;
    if (surface != nullptr)
        surface->loadAction = surface->storeAction = 0;
}

// Id 0 stands for the screen and skips the lookup. An id that is not registered, or that belongs
// to another kind of object, also gives null, which callers cannot tell apart from the screen.
RenderTexture* FindRenderTexture(int32_t instanceID)
{
    return instanceID != 0 ? DynamicObjectCast<RenderTexture>(FindRegisteredObject(instanceID)) : nullptr;
}
} // namespace

void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                  int mipLevel, int cubeFace, int depthSlice, uint8_t setupFlags)
{
    // A count outside the range would write past the fixed arrays of the setup, so it is refused
    // before anything is touched; the surfaces keep their pending actions.
    if (count < 1 || count > kMaxRenderTargets)
    {
        ErrorString("SetRenderTargetsFromSurfaces: the colour target count must be 1 to 8");
        return;
    }
    GfxRenderTargetSetup setup;
    // Colour slots from count upwards stay zero, so the device sees null surfaces there and not
    // stack contents.
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        setup.color[i] = colors[i];
        TakePendingActions(colors[i], setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth;
    TakePendingActions(depth, setup.depthLoadAction, setup.depthStoreAction);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = setupFlags;
    device.SetRenderTargetsWithSlice(setup);
}

// The checks run in order and the first failure decides the message. Code after each raise reads
// the pointers just tested, so it relies on the raise not returning.
int ValidateRenderBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer* depth)
{
    if (count == 0)
        RaiseArgumentException("Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.");
    if (depth == nullptr || depth->surface == nullptr)
        RaiseArgumentException("Graphics.SetRenderTarget called with bad depth RenderBuffer.");
    // Only the slots that can be bound are looked at: with a count of 10, buffers 0 to 7 are
    // checked.
    const int n = std::min(count, static_cast<int>(kMaxRenderTargets));
    for (int i = 0; i < n; ++i)
    {
        if (colors == nullptr || colors[i].surface == nullptr)
            RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
        const uint8_t screen = colors[i].surface->backBuffer;
        // Each buffer is compared with the first, so i = 0 passes by itself. With buffer 0 from
        // the screen and buffer 1 from a render texture, the mix is reported at i = 1, provided
        // that the depth buffer is from the screen too.
        if (screen != colors[0].surface->backBuffer)
            RaiseArgumentException("Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers.");
        if (screen != depth->surface->backBuffer)
        {
            if (screen != 0)
                RaiseArgumentException("Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture");
            RaiseArgumentException("Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture");
        }
    }
    return count;
}

void SetRenderTargetsFromBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace,
                                 int depthSlice)
{
    // A negative count becomes 0, which SetRenderTargetsWithActions answers by returning without a
    // change of target.
    const int n = std::clamp(count, 0, static_cast<int>(kMaxRenderTargets));
    uint8_t loads[kMaxRenderTargets] = {};
    uint8_t stores[kMaxRenderTargets] = {};
    for (int i = 0; i < n; ++i)
        TakePendingActions(colors[i].surface, loads[i], stores[i]);
    uint8_t depthLoad = 0, depthStore = 0;
    TakePendingActions(depth.surface, depthLoad, depthStore);
    SetRenderTargetsWithActions(n, colors, depth, mipLevel, cubeFace, depthSlice, loads, stores, depthLoad, depthStore);
}

void SetRenderTargetsWithActions(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace,
                                 int depthSlice, const uint8_t* colorLoads, const uint8_t* colorStores, uint8_t depthLoad,
                                 uint8_t depthStore)
{
    const int n = std::min(count, static_cast<int>(kMaxRenderTargets));
    if (n < 1)
        return;
    RenderTexture* textures[kMaxRenderTargets] = {};
    for (int i = 0; i < n; ++i)
        textures[i] = FindRenderTexture(colors[i].instanceID);
    // The first colour buffer alone decides between screen and render texture. It counts as the
    // screen when no render texture has its id, or when that texture wraps a back buffer surface;
    // the other buffers, mip level, face and slice are then not used.
    if (textures[0] == nullptr || (textures[0]->GetColorSurface() != nullptr && textures[0]->GetColorSurface()->backBuffer != 0))
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return;
    }
    GfxRenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = n;
    for (int i = 0; i < n; ++i)
    {
        setup.color[i] = colors[i].surface;
        setup.colorLoadAction[i] = colorLoads[i];
        setup.colorStoreAction[i] = colorStores[i];
    }
    setup.depth = depth.surface;
    setup.depthLoadAction = depthLoad;
    setup.depthStoreAction = depthStore;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    ApplyRenderTargetSetup(setup, textures, 0);
}

void Internal_SetRTSimple(const ScriptRenderBuffer& color, const ScriptRenderBuffer& depth, int mipLevel, int cubeFace, int depthSlice)
{
    // Validation comes before the actions are taken, because TakePendingActions resets the
    // surfaces and a refused call should leave them as they were.
    ValidateRenderBuffers(1, &color, &depth);
    SetRenderTargetsFromBuffers(1, &color, depth, mipLevel, cubeFace, depthSlice);
}

void ClearRenderTarget(int clearFlags, const ColorRGBAf& color, float depth, int stencil, const ShaderPropertySheet& properties)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RectInt viewport = device.GetViewport();
    // The device reports the size of mip 0, so the active level's size is worked out by shifting.
    // A 1024 x 512 target at mip 2 is 256 x 128; at mip 10 it is 1 x 1, since 512 >> 10 gives 0
    // and is raised to 1. The clamp to 31 keeps the shift within the width of an int.
    const int mip = std::clamp(device.GetActiveMipLevel(), 0, 31);
    const int width = std::max(device.GetCurrentTargetWidth() >> mip, 1);
    const int height = std::max(device.GetCurrentTargetHeight() >> mip, 1);
    // The match must be exact: a viewport of the full size that starts at x = 1 does not count as
    // the whole target.
    const bool wholeTarget = viewport == RectInt{0, 0, width, height};
    if ((!caps.clearHonoursViewport && !wholeTarget) || caps.clearByDrawing)
    {
        DrawClearQuad(clearFlags, color, properties);
        return;
    }
    device.Clear(static_cast<GfxClearFlags>(clearFlags), color, depth, stencil);
}

void DrawClearQuad(int clearFlags, const ColorRGBAf& color, const ShaderPropertySheet& properties)
{
    constexpr float kNear = -1.0f;
    constexpr float kFar = 100.0f;
    Shader* shader = Shader::GetClearShader();
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* subShader = form != nullptr ? form->GetActiveSubShader() : nullptr;
    if (subShader == nullptr || subShader->GetPassCount() != kClearShaderPassCount || g_SharedPassContext == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixStateSaver savedMatrices(device);
    SetUnitOrthoProjection(device, kNear, kFar);
    // The three flag bits are the pass number itself: colour with stencil is 1 + 4, so pass 5. The
    // mask works because the pass count is a power of two, and it keeps the index below the count
    // tested above.
    const int passIndex = clearFlags & (kClearShaderPassCount - 1);
    const int32_t* channelInfo = ShadeForm::Pass::ApplyPass(subShader->GetPass(passIndex), 0, properties, *g_SharedPassContext, shader,
                                                            passIndex, nullptr, nullptr);
    ChannelAssigns channels;
    // Without channel information from the pass, only channel bit 0 is requested.
    channels.channelMask = channelInfo != nullptr ? static_cast<uint32_t>(*channelInfo) : 1u;
    // In wireframe mode only the quad's edges would be cleared, so filling is forced for the draw
    // and the former mode put back afterwards. The matrices are restored by savedMatrices when the
    // function ends.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0.0f, 0.0f, -kFar);
    device.ImmediateVertex(0.0f, 1.0f, -kFar);
    device.ImmediateVertex(1.0f, 1.0f, -kFar);
    device.ImmediateVertex(1.0f, 0.0f, -kFar);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}

void DrawFullscreenQuad(GfxDevice& device, const ChannelAssigns& channels, bool flipV, const Rectf& uv)
{
    constexpr float kDepth = 0.1f;
    const float u0 = uv.x;
    const float u1 = uv.x + uv.width;
    // vA belongs to the quad's y = 0 edge and vB to its y = 1 edge. For uv.y = 0.25 and a height
    // of 0.5 they are 0.25 and 0.75, and with flipV 0.75 and 0.25. The projection and the pass are
    // not set here, so the caller has to apply both first.
    const float vA = flipV ? uv.y + uv.height : uv.y;
    const float vB = flipV ? uv.y : uv.y + uv.height;
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(u0, vA, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, kDepth);
    device.ImmediateTexCoordAll(u0, vB, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(u1, vB, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(u1, vA, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, kDepth);
    device.ImmediateEnd();
}

void PrepareStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* programs[6], const GpuProgramParamLayout* layouts[6],
                            const uint8_t* data[6], ShadeForm::SubProgram* const stages[6], const ShaderPropertySheet& local,
                            const ShaderPropertySheet& global, DisplayListPatches* patches)
{
    size_t offsets[ShadeForm::kPassStageCount] = {};
    for (int stage = 0; stage < ShadeForm::kPassStageCount; ++stage)
    {
        programs[stage] = nullptr;
        layouts[stage] = nullptr;
        data[stage] = nullptr;
        if (stages[stage] == nullptr)
            continue;
        // Offsets start at the buffer's current size, so values already in it are kept. If stage 0
        // writes 64 bytes into an empty buffer, the next used stage starts at 64. The data
        // pointers taken from these offsets hold only until the buffer grows again, so the caller
        // must use them before appending more.
        offsets[stage] = buffer.size();
        stages[stage]->WriteValues(local, global, buffer, patches);
        programs[stage] = stages[stage]->GetGpuProgram();
        layouts[stage] = &stages[stage]->GetParams();
    }
    for (int stage = 0; stage < ShadeForm::kPassStageCount; ++stage)
    {
        if (stages[stage] != nullptr)
            data[stage] = buffer.data() + offsets[stage];
    }
}
