/*
 * Renders opaque objects into a G-buffer and then lights the stored pixels. The order is binding:
 * the lights are prepared before the classification that needs them, objects and the leftovers'
 * depth are drawn before the depth is resolved, and the shadow map, reflections and lights follow.
 * With HDR the camera target is itself the last G-buffer target and collects the light directly;
 * without it a pooled target does, and a final pass decodes that into the camera target. The
 * G-buffer jobs share one read-only argument and each have their own pass context.
 */
#include "Runtime/Cameras/DeferredShadingRenderLoop.h"

#include "Runtime/Cameras/DeferredLoopCommon.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraPropertyNames.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/Cameras/DeferredReflections.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopJobs.h"
#include "Runtime/Cameras/RenderLoopScratch.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/RendererLightingSetup.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapCache.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kLightPass = 0;
constexpr int kFinalPass = 1;

// Shader property names of the loop, interned once.
struct DeferredNames
{
    FastPropertyName gbuffer[kGBufferTargetCount] = {
        ShaderPropertyID("_CameraGBufferTexture0"), ShaderPropertyID("_CameraGBufferTexture1"),
        ShaderPropertyID("_CameraGBufferTexture2"), ShaderPropertyID("_CameraGBufferTexture3")};
    FastPropertyName normals = ShaderPropertyID("_CameraNormalsTexture");
    FastPropertyName lastNormals = ShaderPropertyID("_LastCameraNormalsTexture");
    FastPropertyName lightBuffer = ShaderPropertyID("_LightBuffer");
    FastPropertyName srcBlend = ShaderPropertyID("_SrcBlend");
    FastPropertyName dstBlend = ShaderPropertyID("_DstBlend");
    FastPropertyName stencilNonBackground = ShaderPropertyID("_StencilNonBackground");
};

const DeferredNames& Names()
{
    static const DeferredNames names;
    return names;
}

// The camera-sized G-buffer temporaries; false (with nothing held) when one
// cannot be made.
bool AllocateGBuffer(RenderTexture* targets[kGBufferTargetCount], int width, int height, RenderTexture* hdrTarget)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool made = true;
    for (int i = 0; i < kGBufferTargetCount; ++i)
    {
        const bool cameraOwn = i == kGBufferTargetCount - 1 && hdrTarget != nullptr;
        // Once one target fails the rest are set to null, so the clean-up below never reads an
        // entry the caller left uninitialised.
        targets[i] = !made       ? nullptr
                     : cameraOwn ? hdrTarget
                                 : MakeDeferredTarget(width, height, GBufferTargetFormat(i, caps), GBufferTargetIsLinear(i),
                                                      "Deferred GBuffer");
        made = targets[i] != nullptr;
    }
    if (made)
        return true;
    for (int i = 0; i < kGBufferTargetCount; ++i)
    {
        // The HDR target belongs to the camera and must not be released into the pool.
        if (targets[i] != nullptr && targets[i] != hdrTarget)
            GetTempRenderTargetPool()->ReleaseTempBuffer(targets[i]);
        targets[i] = nullptr;
    }
    return false;
}

// One flag for the whole program: after the first warning, other cameras fall back in silence.
bool s_WarnedAboutGBuffer = false;

// The G-buffer command's argument: what its jobs read, held until the last job has run.
class DeferredRenderLoop : public GfxDeviceAsyncCommandArg
{
public:
    ~DeferredRenderLoop() override
    {
        // Gives back the reference that RunDeferredShadingRenderLoop took with Retain; the pointer
        // is still null if none was stored.
        if (context != nullptr)
            context->Release();
    }

    RenderLoopContext* context = nullptr; // one reference
    DeferredEntryList list;
    LightLayerStencilTable layers;
    // The deferred reflections add the probes afterwards.
    bool reflectionsPass = false;
};

// One job's share of the sorted list into the G-buffer.
void GBufferJob(GfxDeviceAsyncCommandArg* scratchArg, void* userData)
{
    // The scratch belongs to this job alone, pass context included, while the loop argument is
    // shared by all the jobs and therefore only read.
    DeferredRenderLoopScratch& scratch = *static_cast<DeferredRenderLoopScratch*>(scratchArg);
    const DeferredRenderLoop& loop = *static_cast<const DeferredRenderLoop*>(userData);
    DrawStencilMarkedObjects(*loop.context, loop.list, ShadeForm::kSubShaderPathDeferred, kShaderLightModeDeferred, loop.layers,
                             scratch.passContext, static_cast<size_t>(scratch.start), static_cast<size_t>(scratch.end),
                             loop.reflectionsPass);
}

// The G-buffer drawn as one asynchronous device command after the classification, in jobs of at
// least kMinRenderLoopJobEntries entries (one without render jobs). Returns once the classification
// is done too: the forward stages read its leftovers. Answers the classified shadow receivers.
MinMaxAABB DrawGBuffer(RenderLoopContext& context, DeferredRenderLoop* loop, JobTicket& classified, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const int jobCount = passContext.jobifiedRendering == 0 ? 1 : std::max(1, GetJobWorkerCount());
    RenderLoopJobRange ranges[kMaxRenderLoopJobs];
    // The size is read while the sort and classification may still be running, so the list must
    // have its full length as soon as they are scheduled, and those jobs must not change it.
    const int jobs = SplitRenderLoopJobs(static_cast<int>(loop->list.entries.size()), jobCount, ranges);
    GfxDeviceAsyncCommandArg* scratches[kMaxRenderLoopJobs] = {};
    for (int j = 0; j < jobs; ++j)
    {
        auto* scratch = TAVIX_NEW(DeferredRenderLoopScratch, MemoryLabel::TempJobAlloc);
        // Each job gets its own copy, so its property changes cannot race with another job's.
        // Values meant for the G-buffer shaders have to be set before this call, or the jobs miss
        // them.
        ShaderPassContext::CopyFrom(scratch->passContext, passContext);
        context.Retain();
        scratch->held = &context;
        scratch->start = ranges[j].start;
        scratch->end = ranges[j].end;
        scratches[j] = scratch;
    }
    // The ticket makes the draw jobs wait for the sorted list; this function waits for the ticket
    // but not for the draws.
    device.ExecuteAsyncCommands(jobs, &GBufferJob, scratches, loop, classified);
    WaitForJobs(classified);
    // Copied out first, because the release below may destroy the loop object and its list. The
    // caller must not touch its loop pointer after this function either.
    const MinMaxAABB receivers = loop->list.receiverBounds;
    for (int j = 0; j < jobs; ++j)
        scratches[j]->Release();
    device.ReleaseAsyncCommandArg(loop);
    return receivers;
}

// The depth-normals texture out of the normals target and the depth the lights
// read, packed as the depth-normals pass packs it; nothing without the combine
// shader or a target.
void CombineDepthNormals(RenderLoopContext& context, RenderTexture* depth, int width, int height, ShaderPassContext& passContext)
{
    Material* material = GetCombineDepthNormalsMaterial();
    if (material == nullptr)
        return;
    RenderTexture* target = MakeDeferredTarget(width, height, kRTFormatARGB32, true, "Camera DepthNormals");
    if (target == nullptr)
        return;
    const ColorRGBAf kFacingFarAway(0.5f, 0.5f, 1.0f, 1.0f);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    GetGfxDevice().Clear(kGfxClearColor, kFacingFarAway, 1.0f, 0);
    SetSheetTexture(passContext.properties, CameraPropertyNames::kCameraDepthTexture, depth);
    DrawDeferredViewPass(*material, 0, passContext);
    // Published only after the draw, so the texture is not offered for reading while it is being
    // written. It stays with the owner's slot and is not released here.
    context.owner->SetBuiltinTarget(kDeferredDepthNormalsBuiltinTarget, target);
    SetSheetTexture(passContext.properties, CameraPropertyNames::kCameraDepthNormalsTexture, target);
    SetSheetTexture(passContext.properties, CameraPropertyNames::kLastCameraDepthNormalsTexture, target);
}
} // namespace

DeferredLoopOutputs RunDeferredShadingRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& opaque,
                                                 dynamic_array<RenderObjectEntry>& leftovers, CameraCullOutput& cull)
{
    DeferredLoopOutputs outputs;
    // Cleared before any early return, so the caller never sees entries of an earlier run; the
    // classification appends to it.
    leftovers.clear();
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr)
        return outputs;
    Camera& camera = *context.camera;
    RenderTexture* cameraTarget = camera.GetCurrentTarget();
    const bool hdr = camera.IsHDRRendering();
    if (cameraTarget == nullptr || !cameraTarget->Create() || cameraTarget->GetDepthSurface() == nullptr)
        return outputs;
    const int width = cameraTarget->GetWidth(), height = cameraTarget->GetHeight();
    RenderTexture* gbuffer[kGBufferTargetCount];
    if (!AllocateGBuffer(gbuffer, width, height, hdr ? cameraTarget : nullptr))
    {
        if (!s_WarnedAboutGBuffer)
            WarningString(Format("The deferred G-buffer (%d x %d) cannot be made on "
                                 "this device: the camera draws forward.",
                                 width, height));
        s_WarnedAboutGBuffer = true;
        // The camera leaves the main light's shadow map to this loop, so the forward fallback
        // would lack it without this call. The returned drew is still false.
        RenderMainLightShadowForForward(camera, cull, cameraTarget, context.passContext);
        return outputs;
    }
    outputs.drew = true;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = context.passContext;
    const DeferredNames& names = Names();
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    const auto runEvent = [&camera, &passContext](int event) { camera.RunCommandBuffers(event, passContext); };

    DeferredLightSetup lightSetup;
    // Comes before the classification, which needs to know whether the main light is baked, and
    // before the jobs, which need the layer table.
    const ActiveLights& lights = PrepareDeferredLights(context, material, kLightPass, lightSetup);
    // The sorted list and its split: entries without a deferred pass (and, under a baked main light,
    // the lightmapped and probe-lit ones) go back to the forward loop.
    DeferredRenderLoop* loop = TAVIX_NEW(DeferredRenderLoop, MemoryLabel::TempJobAlloc);
    context.Retain();
    loop->context = &context;
    loop->layers = lightSetup.layers;
    Material* reflections = GetDeferredReflectionsMaterial();
    // The objects leave out their probes exactly when DrawDeferredReflections is called further
    // down. Both tests must agree, or probes would count twice or not at all.
    loop->reflectionsPass = reflections != nullptr;
    loop->list.leftovers = &leftovers;
    DeferredClassifyInput classify;
    classify.context = &context;
    classify.subShaderPath = ShadeForm::kSubShaderPathDeferred;
    classify.lightMode = kShaderLightModeDeferred;
    classify.mainLightBaked = IsMainLightBaked(lights);
    // The jobs fill leftovers from here on, so the list must not be read until DrawGBuffer has
    // waited for the ticket.
    JobTicket classified = ScheduleDeferredClassification(classify, opaque, loop->list);

    // The G-buffer with the camera target's depth and stencil.
    device.SetUserFrontFaceInverted(false);
    // With HDR the light gathers on top of the camera's background in the same target, so the
    // background has to be there before the first object.
    if (hdr)
    {
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        camera.ClearCamera(passContext, true);
    }
    // With HDR the last slot is set to null, which keeps the camera's own target out of the
    // owner's G-buffer slots.
    for (int i = 0; i < kGBufferTargetCount; ++i)
        context.owner->SetBuiltinTarget(kGBufferFirstBuiltinTarget + i, gbuffer[i] == cameraTarget ? nullptr : gbuffer[i]);
    RenderSurfaceHandle colors[kGBufferTargetCount];
    for (int i = 0; i < kGBufferTargetCount; ++i)
        colors[i] = gbuffer[i]->GetColorSurface();
    RenderTexture::SetActiveMRT(kGBufferTargetCount, colors, cameraTarget->GetDepthSurface(), gbuffer, 0, -1, 0, 0);
    // A colour clear reaches every bound target. HDR therefore spares colour to keep the
    // background just laid down; a camera that clears nothing keeps its depth and stencil and has
    // only the G-buffer's colours cleared; otherwise everything is cleared.
    if (hdr)
        device.Clear(static_cast<GfxClearFlags>(kGfxClearDepth | kGfxClearStencil), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    else if (camera.GetClearFlags() == Camera::kClearNothing)
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    else
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // Set before the pass values, because CurrentClipToWorld inverts whatever matrices the device
    // holds.
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredPassValues(passContext, hdr, CurrentClipToWorld(), width, height);
    runEvent(kCameraEventBeforeGBuffer);
    const MinMaxAABB receivers = DrawGBuffer(context, loop, classified, passContext);
    runEvent(kCameraEventAfterGBuffer);
    // Placed between the G-buffer and the depth resolve: earlier the leftovers would be
    // incomplete, later the resolved copy would miss them.
    DrawForwardLeftoverDepth(context, leftovers, lights, passContext);

    // The depth the lights read: resolved out of the camera target where the
    // device can.
    outputs.depthTexture = gbuffer[0];
    // If no depth is resolved, depthTexture stays G-buffer target 0 and depthResolved stays false,
    // so readers must check the flag before using the texture as depth.
    if (RenderTexture* depth = ResolveDeferredDepth(context, *cameraTarget, passContext))
    {
        outputs.depthTexture = depth;
        outputs.depthResolved = true;
    }
    // After the resolve: the map binds targets of its own.
    RenderDeferredMainLightShadow(context, cull, receivers, passContext);
    for (int i = 0; i < kGBufferTargetCount; ++i)
        SetSheetTexture(passContext.properties, names.gbuffer[i], gbuffer[i]);
    SetSheetTexture(passContext.properties, names.normals, gbuffer[2]);
    SetSheetTexture(passContext.properties, names.lastNormals, gbuffer[2]);

    RenderTexture* lightTarget = gbuffer[kGBufferTargetCount - 1];
    if (reflections != nullptr)
        DrawDeferredReflections(context, *reflections, *cameraTarget, *lightTarget, hdr, passContext);

    // Lights into the light target (G-buffer target 3), further lights first, the
    // main light last.
    RenderTexture::SetActive(lightTarget, 0, -1, 0, 0);
    {
        // Only the light target's colour is written now, but the camera's depth surface stays
        // bound for the stencil marks that choose the lit pixels.
        RenderSurfaceHandle lightColor = lightTarget->GetColorSurface();
        RenderTexture* lightTextures[1] = {lightTarget};
        RenderTexture::SetActiveMRT(1, &lightColor, cameraTarget->GetDepthSurface(), lightTextures, 0, -1, 0, 0);
    }
    // HDR sums: 1.5 in the target and 0.5 from a light give 2. Without HDR the values are
    // multiplied, 0.5 and 0.25 giving 0.125, and the final pass decodes the product. The factors
    // are set on every run, as hdr may differ between cameras.
    material->SetFloat(names.srcBlend, hdr ? float(kBlendOne) : float(kBlendDstColor));
    material->SetFloat(names.dstBlend, hdr ? float(kBlendOne) : float(kBlendZero));
    runEvent(kCameraEventBeforeLighting);
    DrawDeferredLights(lights, lightSetup, camera, passContext);
    runEvent(kCameraEventAfterLighting);

    // The final pass decodes the light of the covered pixels into the camera
    // target.
    if (hdr)
    {
        // There is nothing to decode, yet both events run so that command buffers attached to them
        // still execute.
        runEvent(kCameraEventBeforeFinalPass);
        runEvent(kCameraEventAfterFinalPass);
    }
    else
    {
        passContext.properties.SetFloat(names.stencilNonBackground, 0, float(kDeferredStencilNonBackground));
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        // The G-buffer used only this target's depth and stencil; its background is laid down now,
        // before the final pass writes the covered pixels.
        camera.ClearCamera(passContext, true);
        SetSheetTexture(passContext.properties, names.lightBuffer, lightTarget);
        runEvent(kCameraEventBeforeFinalPass);
        SharedMaterialData* data = material->AcquireSharedMaterialData();
        if (data != nullptr)
        {
            ImageFilters::Blit(passContext, lightTarget, cameraTarget, data, nullptr, material->GetShader(), kFinalPass, kBlitSetMainTexture, -1,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
            data->Release();
        }
        runEvent(kCameraEventAfterFinalPass);
    }
    // Needs a resolved depth, since depthTexture is otherwise a colour target of the G-buffer.
    if (outputs.depthResolved && (camera.GetDepthTextureMode() & Camera::kDepthTextureDepthNormals) != 0)
        CombineDepthNormals(context, outputs.depthTexture, width, height, passContext);

    // CombineDepthNormals leaves its own target active, and the later stages expect the camera's
    // target and matrices.
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    if (camera.GetClearStencilAfterLighting())
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    device.SetUserFrontFaceInverted(false);
    // Drops keyword changes made since the copy, the HDR one among them. The textures set in the
    // properties are not undone and remain for later passes.
    passContext.keywords = savedKeywords;
    return outputs;
}
