#include "Runtime/Cameras/DeferredShadingRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/Cameras/DeviceMatrixState.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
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
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/LightmapSettings.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int kLightPass = 0;
constexpr int kFinalPass = 1;
constexpr int kReadWriteDefault = 0;
constexpr int kReadWriteLinear = 1;
// "TAVIX_HDR_ON" in the built-in keyword set.
constexpr int kKeywordHDROn = 21;

// Shader property names of the loop, interned once.
struct DeferredNames
{
    FastPropertyName gbuffer[kGBufferTargetCount] = {
        ShaderPropertyID("_CameraGBufferTexture0"), ShaderPropertyID("_CameraGBufferTexture1"),
        ShaderPropertyID("_CameraGBufferTexture2"), ShaderPropertyID("_CameraGBufferTexture3")};
    FastPropertyName cameraDepth = ShaderPropertyID("_CameraDepthTexture");
    FastPropertyName lastCameraDepth = ShaderPropertyID("_LastCameraDepthTexture");
    FastPropertyName normals = ShaderPropertyID("_CameraNormalsTexture");
    FastPropertyName lastNormals = ShaderPropertyID("_LastCameraNormalsTexture");
    FastPropertyName lightBuffer = ShaderPropertyID("_LightBuffer");
    FastPropertyName lightPos = ShaderPropertyID("_LightPos");
    FastPropertyName lightDir = ShaderPropertyID("_LightDir");
    FastPropertyName lightColor = ShaderPropertyID("_LightColor");
    FastPropertyName lightAsQuad = ShaderPropertyID("_LightAsQuad");
    FastPropertyName srcBlend = ShaderPropertyID("_SrcBlend");
    FastPropertyName dstBlend = ShaderPropertyID("_DstBlend");
    FastPropertyName stencilNonBackground = ShaderPropertyID("_StencilNonBackground");
    FastPropertyName ambient = ShaderPropertyID("tavix_Ambient");
    FastPropertyName clipToWorld = ShaderPropertyID("_CameraClipToWorld");
    FastPropertyName targetTexel = ShaderPropertyID("_DeferredTargetTexel");
};

const DeferredNames& Names()
{
    static const DeferredNames names;
    return names;
}

const ShadeForm::SubShader* DeferredSubShader(const RenderObjectEntry& entry, int& index)
{
    const ShadeForm::ParsedShader* form = entry.shader != nullptr ? entry.shader->GetRuntimeForm() : nullptr;
    if (form == nullptr)
        return nullptr;
    index = entry.subShader >= 0 ? entry.subShader : form->m_PathSubShaders[ShadeForm::kSubShaderPathDeferred];
    if (index < 0 || index >= form->GetSubShaderCount())
        return nullptr;
    const ShadeForm::SubShader& subShader = form->GetSubShader(index);
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        if (ParseLightMode(subShader.GetPass(p)->m_Tags).lightMode == kShaderLightModeDeferred)
            return &subShader;
    }
    return nullptr;
}

// The camera-sized G-buffer temporaries; false (with nothing held) when one cannot be made.
bool AllocateGBuffer(RenderTexture* targets[kGBufferTargetCount], int width, int height, RenderTexture* hdrTarget)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int i = 0; i < kGBufferTargetCount; ++i)
        targets[i] = nullptr;
    bool made = pool != nullptr && width > 0 && height > 0;
    for (int i = 0; made && i < kGBufferTargetCount; ++i)
    {
        if (i == kGBufferTargetCount - 1 && hdrTarget != nullptr)
        {
            targets[i] = hdrTarget;
            continue;
        }
        const int format = GBufferTargetFormat(i, caps);
        if (!caps.renderTextureFormatSupported[format])
        {
            made = false;
            break;
        }
        targets[i] = pool->GetTempBuffer(width, height, 0, format, 0, GBufferTargetIsLinear(i) ? kReadWriteLinear : kReadWriteDefault, 0, 1);
        if (targets[i] != nullptr)
        {
            targets[i]->SetName("Deferred GBuffer");
            targets[i]->SetFilterMode(kTexFilterNearest);
        }
        made = targets[i] != nullptr && targets[i]->Create();
    }
    if (made)
        return true;
    for (int i = 0; i < kGBufferTargetCount; ++i)
    {
        if (targets[i] != nullptr && targets[i] != hdrTarget && pool != nullptr)
            pool->ReleaseTempBuffer(targets[i]);
        targets[i] = nullptr;
    }
    return false;
}

bool s_WarnedAboutGBuffer = false;

// The object is beyond the shadow distance when its distance and its nearest extent along the view
// both are.
bool BeyondShadowDistance(const RenderObjectEntry& entry, const RendererSnapshot& node, const Vector3f& viewDirection,
                          float shadowDistance)
{
    const float distance = entry.cameraDepth;
    if (distance <= shadowDistance)
        return false;
    const Vector3f& extent = node.worldAABB.m_Extent;
    const float projected = std::abs(extent.x * viewDirection.x) + std::abs(extent.y * viewDirection.y) +
                            std::abs(extent.z * viewDirection.z);
    return distance - projected > shadowDistance;
}

const DeviceStencilState* MakeStencilState(GfxDevice& device, uint8_t readMask, uint8_t writeMask, int comparison, int passOp,
                                           int otherOp)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = static_cast<uint8_t>(comparison);
    state.stencilPassOpFront = state.stencilPassOpBack = static_cast<uint8_t>(passOp);
    state.stencilFailOpFront = state.stencilFailOpBack = static_cast<uint8_t>(otherOp);
    state.stencilZFailOpFront = state.stencilZFailOpBack = static_cast<uint8_t>(otherOp);
    return device.CreateStencilState(state);
}

void SetRenderTextureOnSheet(ShaderPassContext& passContext, FastPropertyName name, RenderTexture* texture)
{
    SetSheetTexture(passContext.properties, name, texture);
}

// The G-buffer objects, drawn with their "DEFERRED" passes and the stencil marks.
void DrawGBuffer(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& entries, const dynamic_array<uint8_t>& inGBuffer,
                 const LightLayerStencilTable& layers, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *context.visibleNodes;
    const RendererSnapshot* nodes = queue.GetNodes();
    RenderNodeDrawContext drawContext{nodes, queue.GetNodeCount(), false};
    RenderNodeBatcher batcher(device, passContext, drawContext, false, true);
    LightmapSTWriter lightmapWriter(batcher);
    LightProbeSHWriter shWriter(batcher);
    LightProbeContext probeContext;
    GetLightProbeContext(probeContext);
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    const int lightProbeMode = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra() ? 1 : 0;
    const float shadowDistance = GetCurrentQualityLevel().shadowDistance;
    const Matrix4x4f& view = context.worldToCamera;
    const Vector3f viewDirection(-view.m_Data[2], -view.m_Data[6], -view.m_Data[10]);
    const uint8_t globalBits = static_cast<uint8_t>(device.GetStencilRefBits());
    const DeviceStencilState* stencil = MakeStencilState(device, 0xFF, kGBufferStencilWriteMask, kFuncAlways, kStencilOpReplace,
                                                         kStencilOpKeep);
    const ShadeForm::Pass* currentPass = nullptr;
    const SharedMaterialData* currentData = nullptr;
    int currentReference = -1;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (inGBuffer[i] == 0)
            continue;
        const RenderObjectEntry& entry = entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        int subShaderIndex = -1;
        const ShadeForm::SubShader* subShader = DeferredSubShader(entry, subShaderIndex);
        if (subShader == nullptr || node.singleDrawCallback == nullptr)
            continue;
        SharedMaterialData* data = node.materials[entry.materialSlot].sharedMaterialData;
        const bool lightmapped = node.lightmapIndex < kNoLightmapIndex - 1;
        const bool probeLit = RendererUsesLightProbes(node, lightProbeMode, 0);
        const uint8_t reference = GBufferStencilReference(!lightmapped && !probeLit,
                                                          BeyondShadowDistance(entry, node, viewDirection, shadowDistance),
                                                          LayerStencilBit(layers, static_cast<int>(node.layer)), globalBits);
        shWriter.Set(probeContext.ambientSH);
        lightmapWriter.Set(node);
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShadeForm::Pass* pass = subShader->GetPass(p);
            if (ParseLightMode(pass->m_Tags).lightMode != kShaderLightModeDeferred)
                continue;
            if (!batcher.HasAppliedPass() || pass != currentPass || data != currentData || reference != currentReference ||
                !batcher.CanJoinBatch(node, node.batchFlags))
            {
                batcher.Flush();
                if (batcher.ApplyPass(data, entry.shader, pass, p, node.batchFlags, false) == nullptr)
                {
                    currentPass = nullptr;
                    continue;
                }
                device.SetStencilState(stencil, reference);
                currentPass = pass;
                currentData = data;
                currentReference = reference;
            }
            batcher.Add(RenderNodeEntry{entry.nodeIndex, entry.subset});
        }
    }
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// A quad over the whole view at the depth a light quad draws at.
void DrawViewQuad(GfxDevice& device, const ChannelAssigns& channels)
{
    DrawFullscreenQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

struct LightDrawState
{
    Material* material = nullptr;
    LightLayerStencilTable layers;
    const TextureBindingInfo* defaultSpot = nullptr;
    const TextureBindingInfo* defaultPoint = nullptr;
    bool hdr = false;
    bool shadows = false;
};

void DrawLight(const ActiveLight& active, const LightDrawState& state, Camera& camera, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const SharedLightData& light = *active.light;
    const DeferredNames& names = Names();
    const TextureBindingInfo* cookie = active.hasCookie ? &active.cookieTexture : nullptr;
    SetupForwardAddLight(light, passContext, cookie, state.defaultSpot, state.defaultPoint, 1.0f);
    const Vector3f position = light.GetWorldPosition();
    const float range = std::max(light.m_Range, 1e-4f);
    passContext.properties.SetVector(names.lightPos, Vector4f(position, 1.0f / (range * range)), 0);
    passContext.properties.SetVector(names.lightDir, Vector4f(light.GetForward(), 0.0f), 0);
    passContext.properties.SetVector(names.lightColor, light.m_RenderData.color, 0);
    passContext.properties.SetFloat(names.lightAsQuad, 0, 1.0f);
    const CachedShadowMap* shadow = state.shadows ? camera.GetShadowMapCache().Find(light.m_OwnerInstanceID) : nullptr;
    SetupLightShadowReceiving(shadow, passContext);

    DeferredLightInput input;
    input.lightType = light.m_Type;
    input.intersectsNear = active.intersectsNear;
    input.intersectsFar = active.intersectsFar;
    input.screenRectHeight = active.screenRects[0].height;
    input.bakeCode = LightBakeCode(light.m_Type, light.m_BakedIndex, light.m_Lightmapping);
    input.excludedLayerBits = LightExcludedLayerBits(state.layers, active.cullingMask);
    const DeferredLightPlan plan = PlanDeferredLight(input);
    // Every light draws over the view as a quad: the shader's falloff bounds the reach, the stencil
    // keeps it to the deferred pixels its layers allow. The volume pre-pass needs the light meshes.
    for (int p = 0; p < plan.passCount; ++p)
    {
        DeferredLightPass pass = plan.passes[p];
        if (plan.stencilPrePass)
        {
            pass.readMask &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.reference &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.writeMask = 0xFF;
        }
        const int32_t* channels = state.material->SetPass(kLightPass, passContext);
        if (channels == nullptr)
            continue;
        device.SetStencilState(MakeStencilState(device, pass.readMask, pass.writeMask, kFuncEqual, kStencilOpKeep, kStencilOpKeep),
                               pass.reference);
        ChannelAssigns assigns;
        assigns.channelMask = static_cast<uint32_t>(*channels);
        DrawViewQuad(device, assigns);
    }
}
} // namespace

DeferredLoopOutputs RunDeferredShadingRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& opaque,
                                                 dynamic_array<RenderObjectEntry>& leftovers)
{
    DeferredLoopOutputs outputs;
    leftovers.clear();
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || g_SharedPassContext == nullptr)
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
            WarningString(Format("The deferred G-buffer (%d x %d) cannot be made on this device: the camera draws forward.", width, height));
        s_WarnedAboutGBuffer = true;
        return outputs;
    }
    outputs.drew = true;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;
    const DeferredNames& names = Names();
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    const auto runEvent = [&camera, &passContext](int event) { camera.RunCommandBuffers(event, passContext); };

    // The split: entries without a deferred pass go back to the forward loop.
    const RendererSnapshot* nodes = context.visibleNodes->GetNodes();
    dynamic_array<uint8_t> inGBuffer(MemoryLabel::TempJobAlloc);
    inGBuffer.resize_initialized(opaque.size(), 0);
    for (size_t i = 0; i < opaque.size(); ++i)
    {
        int subShader = -1;
        if (DeferredSubShader(opaque[i], subShader) != nullptr && nodes[opaque[i].nodeIndex].singleDrawCallback != nullptr)
            inGBuffer[i] = 1;
        else
            leftovers.push_back(opaque[i]);
    }

    SharedRendererScene& scene = *context.scene;
    scene.WaitForLightJobs();
    const ActiveLights& lights = scene.visibleLights;
    dynamic_array<uint32_t> masks(MemoryLabel::TempJobAlloc);
    for (size_t i = 0; i < lights.size(); ++i)
        masks.push_back(lights[i].cullingMask);
    LightDrawState lightState;
    lightState.material = material;
    lightState.layers = BuildLightLayerStencilTable(masks.data(), masks.size());
    lightState.hdr = hdr;
    lightState.shadows = GetCurrentQualityLevel().shadows != 0;

    if (const RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBAf ambient = settings->GetAmbientSkyColor();
        if (GetActiveColorSpace() == kLinearColorSpace)
            ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b), ambient.a);
        passContext.properties.SetVector(names.ambient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a), 0);
    }
    if (hdr)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);

    // The G-buffer with the camera target's depth and stencil.
    device.SetUserFrontFaceInverted(false);
    if (hdr)
    {
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        camera.ClearCamera(passContext, false);
    }
    for (int i = 0; i < kGBufferTargetCount; ++i)
        context.owner->SetBuiltinTarget(kGBufferFirstBuiltinTarget + i, gbuffer[i] == cameraTarget ? nullptr : gbuffer[i]);
    RenderSurfaceHandle colors[kGBufferTargetCount];
    for (int i = 0; i < kGBufferTargetCount; ++i)
        colors[i] = gbuffer[i]->GetColorSurface();
    RenderTexture::SetActiveMRT(kGBufferTargetCount, colors, cameraTarget->GetDepthSurface(), gbuffer, 0, -1, 0, 0);
    if (hdr)
        device.Clear(static_cast<GfxClearFlags>(kGfxClearDepth | kGfxClearStencil), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    else if (camera.GetClearFlags() == Camera::kClearNothing)
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    else
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    const Matrix4x4f clipToWorld = [&device] {
        Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
        Matrix4x4f inverse;
        InvertMatrixGaussJordan(viewProjection, inverse);
        return inverse;
    }();
    runEvent(kCameraEventBeforeGBuffer);
    DrawGBuffer(context, opaque, inGBuffer, lightState.layers, passContext);
    runEvent(kCameraEventAfterGBuffer);

    // The depth the lights read: resolved out of the camera target where the device can.
    const GraphicsCaps& caps = GetGraphicsCaps();
    outputs.depthTexture = gbuffer[0];
    if (caps.gles.hasBlitFramebuffer && caps.hasDepthTextures)
    {
        if (TempBufferPool* pool = GetTempRenderTargetPool())
        {
            RenderTexture* depth = pool->GetTempBuffer(width, height, cameraTarget->GetDepthFormat(), kRTFormatDepth, 0, kReadWriteLinear, 0, 1);
            if (depth != nullptr && depth->Create())
            {
                depth->SetName("Deferred Depth");
                depth->SetFilterMode(kTexFilterNearest);
                context.owner->SetBuiltinTarget(kDeferredDepthBuiltinTarget, depth);
                device.ResolveDepthIntoTexture(cameraTarget->GetColorSurface(), depth->GetDepthSurface());
                outputs.depthTexture = depth;
                outputs.depthResolved = true;
            }
            else if (depth != nullptr)
                pool->ReleaseTempBuffer(depth);
        }
    }
    if (outputs.depthResolved)
    {
        SetRenderTextureOnSheet(passContext, names.cameraDepth, outputs.depthTexture);
        SetRenderTextureOnSheet(passContext, names.lastCameraDepth, outputs.depthTexture);
    }
    for (int i = 0; i < kGBufferTargetCount; ++i)
        SetRenderTextureOnSheet(passContext, names.gbuffer[i], gbuffer[i]);
    SetRenderTextureOnSheet(passContext, names.normals, gbuffer[2]);
    SetRenderTextureOnSheet(passContext, names.lastNormals, gbuffer[2]);
    passContext.properties.SetMatrix(names.clipToWorld, clipToWorld, 0);
    passContext.properties.SetVector(names.targetTexel, Vector4f(1.0f / float(width), 1.0f / float(height), float(width), float(height)), 0);

    // Lights into the light target (G-buffer target 3), further lights first, the main light last.
    RenderTexture* lightTarget = gbuffer[kGBufferTargetCount - 1];
    RenderTexture::SetActive(lightTarget, 0, -1, 0, 0);
    {
        RenderSurfaceHandle lightColor = lightTarget->GetColorSurface();
        RenderTexture* lightTextures[1] = {lightTarget};
        RenderTexture::SetActiveMRT(1, &lightColor, cameraTarget->GetDepthSurface(), lightTextures, 0, -1, 0, 0);
    }
    TextureBindingInfo spotCookie, attenuation;
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetSpotCookie())
        {
            FillTextureBindingInfo(spotCookie, cookie, false);
            lightState.defaultSpot = &spotCookie;
        }
    }
    if (Texture2D* texture = GetBuiltinAttenuationTexture())
    {
        FillTextureBindingInfo(attenuation, texture, false);
        lightState.defaultPoint = &attenuation;
    }
    material->SetFloat(names.srcBlend, hdr ? float(kBlendOne) : float(kBlendDstColor));
    material->SetFloat(names.dstBlend, hdr ? float(kBlendOne) : float(kBlendZero));
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
        runEvent(kCameraEventBeforeLighting);
        const size_t first = lights.hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights.size(); ++i)
            DrawLight(lights[i], lightState, camera, passContext);
        if (lights.hasMainLight && lights.size() > 0)
            DrawLight(lights[0], lightState, camera, passContext);
        ClearShadowKeywords(passContext);
        device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
        runEvent(kCameraEventAfterLighting);
    }
    device.SetWireframe(wireframe);

    // The final pass decodes the light of the covered pixels into the camera target.
    if (hdr)
    {
        runEvent(kCameraEventBeforeFinalPass);
        runEvent(kCameraEventAfterFinalPass);
    }
    else
    {
        passContext.properties.SetFloat(names.stencilNonBackground, 0, float(kDeferredStencilNonBackground));
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        camera.ClearCamera(passContext, false);
        SetRenderTextureOnSheet(passContext, names.lightBuffer, lightTarget);
        runEvent(kCameraEventBeforeFinalPass);
        SharedMaterialData* data = material->AcquireSharedMaterialData();
        if (data != nullptr)
        {
            ImageFilters::Blit(passContext, lightTarget, cameraTarget, data, nullptr, material->GetShader(), kFinalPass, 0, -1,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
            data->Release();
        }
        runEvent(kCameraEventAfterFinalPass);
    }

    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    if (camera.GetClearStencilAfterLighting())
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(context.worldToCamera);
    device.SetUserFrontFaceInverted(false);
    passContext.keywords = savedKeywords;
    return outputs;
}
