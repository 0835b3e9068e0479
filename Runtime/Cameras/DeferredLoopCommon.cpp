#include "Runtime/Cameras/DeferredLoopCommon.h"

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
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Shader property names of the loops, interned once.
struct CommonNames
{
    FastPropertyName cameraDepth = ShaderPropertyID("_CameraDepthTexture");
    FastPropertyName lastCameraDepth = ShaderPropertyID("_LastCameraDepthTexture");
    FastPropertyName lightPos = ShaderPropertyID("_LightPos");
    FastPropertyName lightDir = ShaderPropertyID("_LightDir");
    FastPropertyName lightColor = ShaderPropertyID("_LightColor");
    FastPropertyName lightAsQuad = ShaderPropertyID("_LightAsQuad");
    FastPropertyName ambient = ShaderPropertyID("tavix_Ambient");
    FastPropertyName clipToWorld = ShaderPropertyID("_CameraClipToWorld");
    FastPropertyName targetTexel = ShaderPropertyID("_DeferredTargetTexel");
};

const CommonNames& Names()
{
    static const CommonNames names;
    return names;
}

constexpr int kReadWriteLinear = 1;

const ShadeForm::SubShader* FindLightModeSubShader(const RenderObjectEntry& entry, int subShaderPath, int lightMode, int& index)
{
    const ShadeForm::ParsedShader* form = entry.shader != nullptr ? entry.shader->GetRuntimeForm() : nullptr;
    if (form == nullptr)
        return nullptr;
    index = entry.subShader >= 0 ? entry.subShader : form->m_PathSubShaders[subShaderPath];
    if (index < 0 || index >= form->GetSubShaderCount())
        return nullptr;
    const ShadeForm::SubShader& subShader = form->GetSubShader(index);
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        if (ParseLightMode(subShader.GetPass(p)->m_Tags).lightMode == lightMode)
            return &subShader;
    }
    return nullptr;
}

// The object is beyond the shadow distance when its distance and its nearest
// extent along the view both are.
bool BeyondShadowDistance(const RenderObjectEntry& entry, const RendererSnapshot& node, const Vector3f& viewDirection,
                          float shadowDistance)
{
    const float distance = entry.cameraDepth;
    if (distance <= shadowDistance)
        return false;
    const Vector3f& extent = node.worldAABB.m_Extent;
    const float projected =
        std::abs(extent.x * viewDirection.x) + std::abs(extent.y * viewDirection.y) + std::abs(extent.z * viewDirection.z);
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

// A quad over the whole view at the depth a light quad draws at.
void DrawViewQuad(GfxDevice& device, const ChannelAssigns& channels)
{
    DrawFullscreenQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

void DrawLight(const ActiveLight& active, const DeferredLightSetup& state, const TextureBindingInfo* defaultSpot,
               const TextureBindingInfo* defaultPoint, Camera& camera, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const SharedLightData& light = *active.light;
    const CommonNames& names = Names();
    const TextureBindingInfo* cookie = active.hasCookie ? &active.cookieTexture : nullptr;
    SetupForwardAddLight(light, passContext, cookie, defaultSpot, defaultPoint, 1.0f);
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
    // Every light draws as a quad: over the view, a local light under the scissor of its screen
    // rectangle. The shader's falloff bounds the reach, the stencil keeps it to the marked pixels its
    // layers allow. (The volume pre-pass of the plan needs light meshes, which draw no quad.)
    const bool local = light.m_Type != kLightDirectional;
    if (local)
        SetLightScissorRect(active.screenRects, false, camera.GetPixelRect(), 0, device);
    for (int p = 0; p < plan.passCount; ++p)
    {
        DeferredLightPass pass = plan.passes[p];
        if (plan.stencilPrePass)
        {
            pass.readMask &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.reference &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.writeMask = 0xFF;
        }
        const int32_t* channels = state.material->SetPass(state.pass, passContext);
        if (channels == nullptr)
            continue;
        device.SetStencilState(
            MakeStencilState(device, pass.readMask, pass.writeMask, kFuncEqual, kStencilOpKeep, kStencilOpKeep), pass.reference);
        ChannelAssigns assigns;
        assigns.channelMask = static_cast<uint32_t>(*channels);
        DrawViewQuad(device, assigns);
    }
    if (local)
        device.DisableScissor();
}
} // namespace

void DrawStencilMarkedObjects(const RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& entries,
                              const dynamic_array<uint8_t>& inPass, int subShaderPath, int lightMode,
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
    const DeviceStencilState* stencil =
        MakeStencilState(device, 0xFF, kGBufferStencilWriteMask, kFuncAlways, kStencilOpReplace, kStencilOpKeep);
    const ShadeForm::Pass* currentPass = nullptr;
    const SharedMaterialData* currentData = nullptr;
    int currentReference = -1;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (inPass[i] == 0)
            continue;
        const RenderObjectEntry& entry = entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        int subShaderIndex = -1;
        const ShadeForm::SubShader* subShader = FindLightModeSubShader(entry, subShaderPath, lightMode, subShaderIndex);
        if (subShader == nullptr || node.singleDrawCallback == nullptr)
            continue;
        SharedMaterialData* data = node.materials[entry.materialSlot].sharedMaterialData;
        const bool lightmapped = node.lightmapIndex < kNoLightmapIndex - 1;
        const bool probeLit = RendererUsesLightProbes(node, lightProbeMode, 0);
        const uint8_t reference =
            GBufferStencilReference(!lightmapped && !probeLit, BeyondShadowDistance(entry, node, viewDirection, shadowDistance),
                                    LayerStencilBit(layers, static_cast<int>(node.layer)), globalBits);
        shWriter.Set(probeContext.ambientSH);
        lightmapWriter.Set(node);
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShadeForm::Pass* pass = subShader->GetPass(p);
            if (ParseLightMode(pass->m_Tags).lightMode != lightMode)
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

void SplitDeferredEntries(const RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& entries, int subShaderPath,
                          int lightMode, dynamic_array<uint8_t>& inPass, dynamic_array<RenderObjectEntry>& leftovers)
{
    const RendererSnapshot* nodes = context.visibleNodes->GetNodes();
    inPass.resize_initialized(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        int subShader = -1;
        if (FindLightModeSubShader(entries[i], subShaderPath, lightMode, subShader) != nullptr &&
            nodes[entries[i].nodeIndex].singleDrawCallback != nullptr)
            inPass[i] = 1;
        else
            leftovers.push_back(entries[i]);
    }
}

LightLayerStencilTable BuildLightLayerStencilTable(const ActiveLights& lights)
{
    dynamic_array<uint32_t> masks(MemoryLabel::TempJobAlloc);
    for (size_t i = 0; i < lights.size(); ++i)
        masks.push_back(lights[i].cullingMask);
    return BuildLightLayerStencilTable(masks.data(), masks.size());
}

RenderTexture* ResolveDeferredDepth(RenderLoopContext& context, RenderTexture& cameraTarget, ShaderPassContext& passContext)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (!caps.gles.hasBlitFramebuffer || !caps.hasDepthTextures || pool == nullptr)
        return nullptr;
    RenderTexture* depth = pool->GetTempBuffer(cameraTarget.GetWidth(), cameraTarget.GetHeight(), cameraTarget.GetDepthFormat(),
                                               kRTFormatDepth, 0, kReadWriteLinear, 0, 1);
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred Depth");
    depth->SetFilterMode(kTexFilterNearest);
    if (!depth->Create())
    {
        pool->ReleaseTempBuffer(depth);
        return nullptr;
    }
    context.owner->SetBuiltinTarget(kDeferredDepthBuiltinTarget, depth);
    GetGfxDevice().ResolveDepthIntoTexture(cameraTarget.GetColorSurface(), depth->GetDepthSurface());
    SetSheetTexture(passContext.properties, Names().cameraDepth, depth);
    SetSheetTexture(passContext.properties, Names().lastCameraDepth, depth);
    return depth;
}

void SetDeferredPassValues(ShaderPassContext& passContext, bool hdr, const Matrix4x4f& clipToWorld, int width, int height)
{
    const CommonNames& names = Names();
    if (const RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBAf ambient = settings->GetAmbientSkyColor();
        if (GetActiveColorSpace() == kLinearColorSpace)
            ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b),
                                 ambient.a);
        passContext.properties.SetVector(names.ambient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a), 0);
    }
    if (hdr)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);
    passContext.properties.SetMatrix(names.clipToWorld, clipToWorld, 0);
    passContext.properties.SetVector(names.targetTexel,
                                     Vector4f(1.0f / float(width), 1.0f / float(height), float(width), float(height)), 0);
}

Matrix4x4f CurrentClipToWorld()
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    Matrix4x4f inverse;
    InvertMatrixGaussJordan(viewProjection, inverse);
    return inverse;
}

void DrawDeferredLights(const ActiveLights& lights, const DeferredLightSetup& setup, Camera& camera,
                        ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    TextureBindingInfo spotCookie, attenuation;
    const TextureBindingInfo* defaultSpot = nullptr;
    const TextureBindingInfo* defaultPoint = nullptr;
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetSpotCookie())
        {
            FillTextureBindingInfo(spotCookie, cookie, false);
            defaultSpot = &spotCookie;
        }
    }
    if (Texture2D* texture = GetBuiltinAttenuationTexture())
    {
        FillTextureBindingInfo(attenuation, texture, false);
        defaultPoint = &attenuation;
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const size_t first = lights.hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights.size(); ++i)
            DrawLight(lights[i], setup, defaultSpot, defaultPoint, camera, passContext);
        if (lights.hasMainLight && lights.size() > 0)
            DrawLight(lights[0], setup, defaultSpot, defaultPoint, camera, passContext);
        ClearShadowKeywords(passContext);
        device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
    }
    device.SetWireframe(wireframe);
}

const ActiveLights& PrepareDeferredLights(RenderLoopContext& context, Material* material, int pass, DeferredLightSetup& setup)
{
    SharedRendererScene& scene = *context.scene;
    scene.WaitForLightJobs();
    setup.material = material;
    setup.pass = pass;
    setup.layers = BuildLightLayerStencilTable(scene.visibleLights);
    setup.shadows = GetCurrentQualityLevel().shadows != 0;
    return scene.visibleLights;
}

RenderTexture* MakeDeferredTarget(int width, int height, int format, bool linear, const char* name)
{
    constexpr int kReadWriteDefault = 0;
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr || width <= 0 || height <= 0 || format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount ||
        !GetGraphicsCaps().renderTextureFormatSupported[format])
        return nullptr;
    RenderTexture* texture =
        pool->GetTempBuffer(width, height, 0, format, 0, linear ? kReadWriteLinear : kReadWriteDefault, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    if (texture->Create())
        return texture;
    pool->ReleaseTempBuffer(texture);
    return nullptr;
}

void DrawDeferredViewPass(Material& material, int pass, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixStateSaver savedMatrices(device);
    SetUnitOrthoProjection(device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
    const int32_t* channels = material.SetPass(pass, passContext);
    if (channels == nullptr)
        return;
    ChannelAssigns assigns;
    assigns.channelMask = static_cast<uint32_t>(*channels);
    DrawViewQuad(device, assigns);
}
