/*
 * Draws a camera's opaque objects in three stages: normals with stencil marks, accumulated light,
 * then the objects again, lit by that light. The camera target's depth and stencil surface is
 * bound through the first two stages, so the lights are drawn against what the base pass left
 * there. Between them the depth is made readable as a texture and the main light's shadow map is
 * drawn. Command buffer events run at fixed points around the stages. When the camera target or
 * the normals target cannot be made, the loop returns early without setting the drew flag.
 */
#include "Runtime/Cameras/LegacyDeferredRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/DeferredLoopCommon.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kLdrLightPass = 0;
constexpr int kHdrLightPass = 1;
// Made only when no light drew, so the final pass reads "no light yet" as 1
// (LDR) or 0 (HDR).
constexpr int kFakeLightBufferSize = 16;

struct LegacyNames
{
    FastPropertyName normals = ShaderPropertyID("_CameraNormalsTexture");
    FastPropertyName lastNormals = ShaderPropertyID("_LastCameraNormalsTexture");
    FastPropertyName lightBuffer = ShaderPropertyID("_LightBuffer");
    FastPropertyName cameraDepth = ShaderPropertyID("_CameraDepthTexture");
    FastPropertyName lastCameraDepth = ShaderPropertyID("_LastCameraDepthTexture");
};

// The names are registered on the first call and reused for every later frame.
const LegacyNames& Names()
{
    static const LegacyNames names;
    return names;
}

// Set at the first failure and not cleared here, so a device that cannot make the target logs one
// warning instead of one per frame.
bool s_WarnedAboutNormals = false;

// Pairs one texture's colour with another texture's depth surface. The normals and the light
// buffer both use the camera target's depth this way, and so share its stencil marks.
void SetActiveWithDepth(RenderTexture* color, RenderTexture& depthOwner)
{
    RenderSurfaceHandle surface = color->GetColorSurface();
    RenderTexture* textures[1] = {color};
    RenderTexture::SetActiveMRT(1, &surface, depthOwner.GetDepthSurface(), textures, 0, -1, 0, 0);
}

// The objects again with their final pass, lit by the light buffer.
void DrawFinalPass(const RenderLoopContext& context, const DeferredEntryList& list, const LightLayerStencilTable& layers,
                   ShaderPassContext& passContext)
{
    DrawStencilMarkedObjects(context, list, ShadeForm::kSubShaderPathLegacyDeferred, kShaderLightModePrePassFinal,
                             layers, passContext);
}
// "Deferred BasePassDepth" (built-in target 6): the objects' base passes drawn into a depth texture,
// bound as the camera's depth texture; null when it cannot be made.
RenderTexture* DrawBasePassDepth(RenderLoopContext& context, const DeferredEntryList& list, const LightLayerStencilTable& layers,
                                 int width, int height, ShaderPassContext& passContext)
{
    // 24-bit depth with stencil, for the base passes' stencil marks.
    constexpr int kBasePassDepthFormat = 2;
    RenderTexture* depth = GetGraphicsCaps().hasDepthTextures
                               ? MakeDeferredDepthTarget(width, height, kBasePassDepthFormat, "Deferred BasePassDepth")
                               : nullptr;
    // The built-in target and the sheet textures stay as they were on failure; the caller then
    // falls through to resolving the camera's depth.
    if (depth == nullptr)
        return nullptr;
    context.owner->SetBuiltinTarget(kBasePassDepthBuiltinTarget, depth);
    GfxDevice& device = GetGfxDevice();
    // Leaves this depth texture bound on return, so the caller has to bind its own targets again.
    RenderTexture::SetActive(depth, 0, -1, 0, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    DrawStencilMarkedObjects(context, list, ShadeForm::kSubShaderPathLegacyDeferred, kShaderLightModePrePassBase, layers,
                             passContext);
    SetSheetTexture(passContext.properties, Names().cameraDepth, depth);
    SetSheetTexture(passContext.properties, Names().lastCameraDepth, depth);
    return depth;
}
} // namespace

DeferredLoopOutputs RunLegacyDeferredLightingRenderLoop(RenderLoopContext& context,
                                                        const dynamic_array<RenderObjectEntry>& opaque,
                                                        dynamic_array<RenderObjectEntry>& leftovers, CameraCullOutput& cull)
{
    DeferredLoopOutputs outputs;
    leftovers.clear();
    Camera& camera = *context.camera;
    RenderTexture* cameraTarget = camera.GetCurrentTarget();
    // Nothing has been bound or published yet at this point, and leftovers is already empty.
    if (cameraTarget == nullptr || !cameraTarget->Create() || cameraTarget->GetDepthSurface() == nullptr)
        return outputs;
    const int width = cameraTarget->GetWidth(), height = cameraTarget->GetHeight();
    RenderTexture* normals = MakeDeferredTarget(width, height, kRTFormatARGB32, true, "Deferred NormalsSpec");
    if (normals == nullptr)
    {
        if (!s_WarnedAboutNormals)
            WarningString(Format("The deferred normals target (%d x %d) cannot be "
                                 "made on this device: the camera draws forward.",
                                 width, height));
        s_WarnedAboutNormals = true;
        // The camera will draw forward instead, and that path still needs the main light's shadow.
        RenderMainLightShadowForForward(camera, cull, cameraTarget, context.passContext);
        return outputs;
    }
    outputs.drew = true;
    context.owner->SetBuiltinTarget(kNormalsSpecBuiltinTarget, normals);
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = context.passContext;
    const LegacyNames& names = Names();
    const bool hdr = camera.IsHDRRendering();
    // A copy, because the passes below share this context; it is put back before the normal
    // return.
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    const auto runEvent = [&camera, &passContext](int event) { camera.RunCommandBuffers(event, passContext); };

    DeferredLightSetup lightSetup;
    // The lighting material's pass follows the encoding of the buffer: pass 1 for HDR, pass 0 for
    // LDR. The same choice decides the clear colour and the buffer format further down.
    const ActiveLights& lights =
        PrepareDeferredLights(context, GetLegacyDeferredLightingMaterial(), hdr ? kHdrLightPass : kLdrLightPass, lightSetup);
    DeferredEntryList list;
    // Entries the classification turns away land directly in the caller's array, which the
    // leftover depth pass below reads.
    list.leftovers = &leftovers;
    DeferredClassifyInput classify;
    classify.context = &context;
    classify.subShaderPath = ShadeForm::kSubShaderPathLegacyDeferred;
    classify.lightMode = kShaderLightModePrePassBase;
    ClassifyLegacyDeferredEntries(classify, opaque, list);

    // 1. Normals and stencil marks.
    device.SetUserFrontFaceInverted(false);
    SetActiveWithDepth(normals, *cameraTarget);
    // The normals always start at zero. A camera that clears nothing keeps the depth and stencil
    // already in its target, so only colour is cleared for it.
    device.Clear(camera.GetClearFlags() == Camera::kClearNothing ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f,
                 0);
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredPassValues(passContext, hdr, CurrentClipToWorld(), width, height);
    runEvent(kCameraEventBeforeGBuffer);
    DrawStencilMarkedObjects(context, list, ShadeForm::kSubShaderPathLegacyDeferred, kShaderLightModePrePassBase,
                             lightSetup.layers, passContext);
    runEvent(kCameraEventAfterGBuffer);
    // A provisional result: the branches below replace it once a depth texture exists. If neither
    // makes one, the normals texture is what the caller receives.
    outputs.depthTexture = normals;
    if (device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        // OpenGL ES 2 cannot sample the camera target's depth: the base pass again into a depth
        // texture of its own.
        if (RenderTexture* depth = DrawBasePassDepth(context, list, lightSetup.layers, width, height, passContext))
        {
            outputs.depthTexture = depth;
            outputs.depthResolved = true;
        }
        // Needed whether or not the depth texture was made, since the leftover depth drawn next
        // belongs in the camera target's depth surface.
        SetActiveWithDepth(normals, *cameraTarget);
    }
    DrawForwardLeftoverDepth(context, leftovers, lights, passContext);
    // Skipped when the second base pass already produced a depth texture.
    if (!outputs.depthResolved)
    {
        if (RenderTexture* depth = ResolveDeferredDepth(context, *cameraTarget, passContext))
        {
            outputs.depthTexture = depth;
            outputs.depthResolved = true;
        }
    }
    // After the resolve: the map binds targets of its own.
    RenderDeferredMainLightShadow(context, cull, list.receiverBounds, passContext);
    SetSheetTexture(passContext.properties, names.normals, normals);
    SetSheetTexture(passContext.properties, names.lastNormals, normals);

    // 2. The light buffer: "no light" is 1 in the LDR encoding, 0 in HDR.
    const ColorRGBAf noLight = hdr ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(1, 1, 1, 1);
    RenderTexture* lightBuffer = nullptr;
    // With no light, or no lighting material, a full-size buffer would hold a single colour, so
    // none is made.
    if (lightSetup.material != nullptr && lights.size() > 0)
    {
        lightBuffer = MakeDeferredTarget(width, height, hdr ? device.GetDefaultHDRRenderTextureFormat() : kRTFormatARGB32, true,
                                         "Light Buffer");
        if (lightBuffer != nullptr)
        {
            SetActiveWithDepth(lightBuffer, *cameraTarget);
            device.Clear(kGfxClearColor, noLight, 1.0f, 0);
            runEvent(kCameraEventBeforeLighting);
            DrawDeferredLights(lights, lightSetup, camera, passContext);
        }
    }
    // Reached when nothing was to be drawn and also when the full-size buffer could not be made.
    // Either way the final pass gets a small texture of the "no light" colour.
    if (lightBuffer == nullptr)
    {
        lightBuffer = MakeDeferredTarget(kFakeLightBufferSize, kFakeLightBufferSize, kRTFormatARGB32, true, "Fake Light Buffer");
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer, 0, -1, 0, 0);
            // One colour: any texel the final pass reads is every pixel's.
            device.Clear(kGfxClearColor, noLight, 1.0f, 0);
        }
        // The other place that runs this event is inside the branch that made the real buffer, so
        // it runs exactly once on either path.
        runEvent(kCameraEventBeforeLighting);
    }
    context.owner->SetBuiltinTarget(kLightBufferBuiltinTarget, lightBuffer);
    runEvent(kCameraEventAfterLighting);
    // The stencil lives in the camera target's depth surface, so that surface is bound again with
    // the normals as colour. Only stencil is cleared; depth and normals stay.
    if (camera.GetClearStencilAfterLighting())
    {
        SetActiveWithDepth(normals, *cameraTarget);
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }

    // 3. The objects' final pass into the camera target.
    device.SetUserFrontFaceInverted(false);
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    camera.ClearCamera(passContext, true);
    // The built-in textures repeat the "no light" values when even the small buffer failed: black
    // (0) for HDR, white (1) for LDR.
    if (lightBuffer != nullptr)
        SetSheetTexture(passContext.properties, names.lightBuffer, lightBuffer);
    else
        SetSheetTexture(passContext.properties, names.lightBuffer, hdr ? GetBuiltinBlackTexture() : GetBuiltinWhiteTexture());
    runEvent(kCameraEventBeforeFinalPass);
    // Set again so that the final pass uses the camera's own matrices, whatever the lights and the
    // command buffers left on the device.
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    DrawFinalPass(context, list, lightSetup.layers, passContext);
    runEvent(kCameraEventAfterFinalPass);
    if (lightBuffer != nullptr)
    {
        // Every bit except the lowest two, 0xFFFFFFFC. The depth surface is tested first because
        // the buffer may have been made without one.
        constexpr uint32_t kKeepAllButLowFlags = ~3u;
        device.SetRenderSurfaceFlags(lightBuffer->GetColorSurface(), 0, kKeepAllButLowFlags);
        if (lightBuffer->GetDepthSurface() != nullptr)
            device.SetRenderSurfaceFlags(lightBuffer->GetDepthSurface(), 0, kKeepAllButLowFlags);
    }
    device.SetViewMatrix(context.worldToCamera);
    passContext.keywords = savedKeywords;
    return outputs;
}
