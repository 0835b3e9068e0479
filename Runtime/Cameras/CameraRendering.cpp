// Camera::Render and what it needs: the render set-up, the camera's built-in shader values, clearing.
#include <cmath>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/CameraSkyboxOverride.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/DeviceRenderState.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Cameras/CameraPropertyNames.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/GI/CameraRegistry.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/BillboardRendering.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderTimeParams.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
constexpr int kKeywordHDROn = 21; // "TAVIX_HDR_ON" in the built-in keyword set

constexpr unsigned kHideFlagDontSaveInEditor = 0x40;

// The device's built-in slots of the camera's values, looked up by name once.
struct CameraBuiltins
{
    int cameraPosition = -1, projectionParams = -1, screenParams = -1, zBufferParams = -1, orthoParams = -1;
    int worldToCamera = -1, cameraToWorld = -1, projection = -1, inverseProjection = -1;

    CameraBuiltins()
    {
        FindBuiltinVector("_WorldSpaceCameraPos", &cameraPosition);
        FindBuiltinVector("_ProjectionParams", &projectionParams);
        FindBuiltinVector("_ScreenParams", &screenParams);
        FindBuiltinVector("_ZBufferParams", &zBufferParams);
        FindBuiltinVector("tavix_OrthoParams", &orthoParams);
        FindBuiltinMatrix("tavix_WorldToCamera", &worldToCamera);
        FindBuiltinMatrix("tavix_CameraToWorld", &cameraToWorld);
        FindBuiltinMatrix("tavix_CameraProjection", &projection);
        FindBuiltinMatrix("tavix_CameraInvProjection", &inverseProjection);
    }
};

const CameraBuiltins& GetCameraBuiltins()
{
    static const CameraBuiltins builtins;
    return builtins;
}

void SetVector(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.SetBuiltinVector(index, value);
}

void SetMatrix(GfxDevice& device, int index, const Matrix4x4f& value)
{
    if (index >= 0)
        device.SetBuiltinMatrix(index, value);
}

void InvokeCameraScriptEvent(Camera& camera, ScriptingMethod* method)
{
    if (!VortanApiIsInitialized() || method == nullptr)
        return;
    ScriptingObjectPtr scriptObject = camera.GetCachedScriptingObject();
    if (scriptObject == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(scriptObject);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// Holds the renderer scene's add/remove refusal while scripts run inside a render.
struct RendererSceneRenderingScope
{
    RendererSceneRenderingScope() : scene(GetRendererScene())
    {
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
    }
    ~RendererSceneRenderingScope()
    {
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
    }
    RendererScene* scene;
};
// The deferred loops fit the main light's map to the receivers they classify; everything else is
// fitted here, before the loops.
bool DeferredLoopFitsMainLightShadow(const CameraCullOutput& cullResults)
{
    if (cullResults.replacementShader != nullptr)
        return false;
    const int path = cullResults.parameters.renderingPath;
    return path == Camera::kRenderPathLegacyDeferred || (path == Camera::kRenderPathDeferred && GetDeferredShadingMaterial() != nullptr);
}
} // namespace

void Camera::Render(CameraCullOutput& cullResults, ShaderPassContext& passContext, int renderFlags)
{
    Render(cullResults, passContext, nullptr, renderFlags);
}

void Camera::Render(CameraCullOutput& cullResults, ShaderPassContext& passContext, const CameraRenderMatrices* matrices,
                    int renderFlags)
{
    // Without a device (tools, batch runs) there is nothing to draw into.
    if (!IsValidToRender() || !cullResults.culled || !IsGfxDevicePresent())
        return;
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                            "(Camera.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    // Scripts and callbacks run inside the render and may destroy this camera: after each such step
    // it is looked up again, and once gone it is not touched.
    const int32_t instanceID = GetInstanceID();
    m_IsRendering = true;
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(this);
    EngineCallbackTable::Instance().cameraPreRender().Invoke(this);
    if ((renderFlags & kRenderReplacement) == 0)
    {
        RendererSceneRenderingScope rendering;
        const unsigned hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | kHideFlagDontSaveInEditor);
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->DispatchMessage(EngineMessages::OnPreRender);
        InvokeCameraScriptEvent(*this, GetCoreScriptingClasses().cameraFireOnPreRender);
        if (!StillExists(instanceID))
            return;
        if ((hideFlags & kHideFlagDontSaveInEditor) == 0)
            SetHideFlags(GetHideFlags() & ~kHideFlagDontSaveInEditor);
    }
    if (!IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", GetInstanceID());
        m_IsRendering = false;
        return;
    }

    SharedRendererScene* scene = GetOrCreateSharedRendererScene(cullResults);
    const CameraRenderMatrices ownMatrices = matrices != nullptr ? *matrices : GetRenderMatrices();
    // Shadow maps first: they bind their own targets, which the set-up below replaces by the camera's.
    if ((renderFlags & kRenderSetViewport) != 0)
        RenderCameraShadowMaps(*this, cullResults, passContext, DeferredLoopFitsMainLightShadow(cullResults));
    RenderDepthTextures(cullResults, *scene, passContext, ownMatrices);
    // The directional maps become screen-space masks here, once the depth texture exists.
    if ((renderFlags & kRenderSetViewport) != 0)
        CollectCameraScreenSpaceShadows(*this, cullResults, passContext);
    SetupRender(passContext, ownMatrices, renderFlags | kRenderPrepareImageFilters);
    DoRender(cullResults, *scene, passContext, renderFlags);
    if (!StillExists(instanceID))
    {
        cullResults.WaitForJobs();
        return;
    }
    if ((renderFlags & kRenderExplicit) != 0 || GetEnabled())
    {
        // Halos and lens flares, then the "OnRenderObject" listeners, then the final image-filter
        // stage.
        if (cullResults.replacementShader == nullptr)
        {
            RenderHalosAndFlares(cullResults, passContext, ownMatrices.worldToCamera);
            if (CameraRegistry* registry = GetCameraRegistry())
                registry->InvokeRenderObjectCallbacks();
            if (!StillExists(instanceID))
            {
                cullResults.WaitForJobs();
                return;
            }
        }
        RunCommandBuffers(kCameraEventBeforeImageEffects, passContext);
        RenderFinalImageFilters(passContext);
        RunCommandBuffers(kCameraEventAfterImageEffects, passContext);
    }
    m_CurrentTarget = m_TargetTexture;
    m_IsRendering = false;
    if (((renderFlags & kRenderExplicit) != 0 || GetEnabled()) && (renderFlags & kRenderReplacement) == 0)
    {
        GameObject* gameObject = GetGameObjectPtr();
        GUILayer* guiLayer = gameObject != nullptr ? gameObject->GetComponent<GUILayer>() : nullptr;
        if (guiLayer != nullptr && guiLayer->GetEnabled())
            RenderGUILayer(guiLayer, GetCullingMask(), passContext, GetPixelRect());
    }
    RunCommandBuffers(kCameraEventAfterEverything, passContext);
    cullResults.WaitForJobs();
    CleanupAfterRendering(cullResults);
}

void Camera::DoRender(CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext, int renderFlags)
{
    if (!IsValidToRender())
        return;
    CreateRenderLoopContext(*this, scene, m_RenderLoop, passContext);
    DoRenderLoop(m_RenderLoop, cullResults.parameters.renderingPath, cullResults);
    DoRenderPostLayers(renderFlags);
}

bool Camera::StillExists(int32_t instanceID) const
{
    return FindRegisteredObject(instanceID) == this;
}

bool Camera::DoRenderPostLayers(int renderFlags)
{
    bool exists = true;
    if ((renderFlags & kRenderReplacement) == 0)
    {
        const int32_t instanceID = GetInstanceID();
        // A copy: a callback may add or remove callbacks.
        const dynamic_array<PostRenderEntry> callbacks(m_PostRenderCallbacks);
        for (const PostRenderEntry& entry : callbacks)
        {
            entry.callback(*this, entry.userData);
            if (!(exists = StillExists(instanceID)))
                break;
        }
        if (exists)
        {
            if (GameObject* gameObject = GetGameObjectPtr())
                gameObject->DispatchMessage(EngineMessages::OnPostRender);
            exists = StillExists(instanceID);
        }
        if (exists)
        {
            InvokeCameraScriptEvent(*this, GetCoreScriptingClasses().cameraFireOnPostRender);
            exists = StillExists(instanceID);
        }
    }
    GfxDevice& device = GetGfxDevice();
    device.SetObjectFrontFaceInverted(false);
    Shader::UpdateAllActiveSubShaders();
    return exists;
}

void Camera::AddPostRenderCallback(PostRenderCallback callback, void* userData)
{
    if (callback == nullptr)
        return;
    for (const PostRenderEntry& entry : m_PostRenderCallbacks)
    {
        if (entry.callback == callback && entry.userData == userData)
            return;
    }
    m_PostRenderCallbacks.push_back(PostRenderEntry{callback, userData});
}

void Camera::RemovePostRenderCallback(PostRenderCallback callback, void* userData)
{
    for (size_t i = 0; i < m_PostRenderCallbacks.size(); ++i)
    {
        if (m_PostRenderCallbacks[i].callback == callback && m_PostRenderCallbacks[i].userData == userData)
        {
            m_PostRenderCallbacks.erase(i, i + 1);
            return;
        }
    }
}

void Camera::CleanupAfterRendering(CameraCullOutput& cullResults)
{
    // The temporaries and material data the frame's command buffers took, the lights' included.
    m_CommandBuffers.ReleaseTemporaries();
    for (const ActiveLight& active : cullResults.activeLights.lights)
    {
        if (active.light != nullptr)
            active.light->GetLightEvents().ReleaseTemporaries();
    }
    m_RenderLoop.ReleaseFrameResources();
    ReleaseTempDepthTextures();
    // A stereo camera keeps its shadow maps for the second eye.
    if (!GetStereoEnabled())
        m_ShadowCache.shadowMaps.Release();
}

void Camera::SetupRender(ShaderPassContext& passContext, const CameraRenderMatrices& matrices, int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    m_IsHDRRendering = IsHDRWanted();
    if (m_IsHDRRendering)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);
    m_CurrentTarget = ChooseRenderTarget(passContext, renderFlags);
    if ((renderFlags & kRenderSetViewport) != 0)
    {
        if (m_CurrentTarget != nullptr && !m_CurrentTarget->IsCreated())
            m_CurrentTarget->Create();
        SetActiveTargets();
        device.SetViewport(RectfToRectInt(GetRenderRect()));
    }
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetupShaderConstants(passContext, matrices);
    SetupBillboardShaderState(passContext.keywords, device, GetCurrentQualityLevel().billboardsFaceCameraPosition,
                              matrices.worldToCamera, matrices.position);
}

bool Camera::IsHDRWanted() const
{
    if (!m_HDR || !IsGfxDevicePresent())
        return false;
    const int format = GetGfxDevice().GetDefaultHDRRenderTextureFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount || !caps.renderTextureFormatSupported[format])
        return false;
    const int path = GetRenderingPath();
    // The deferred paths never render multisampled, so antialiasing does not stand in their way.
    return GetCurrentQualityLevel().antiAliasing == 0 || path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
}

void Camera::SetActiveTargets()
{
    if (m_CurrentTarget != nullptr || m_TargetColorBufferCount <= 0 || m_TargetColorBuffers[0] == nullptr)
    {
        RenderTexture::SetActive(m_CurrentTarget, 0, -1, 0, 0);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colors[kMaxTargetBuffers];
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        colors[i] = m_TargetColorBuffers[i] != nullptr ? RenderSurfaceHandle(m_TargetColorBuffers[i]) : device.GetBackBufferColorSurface();
    const RenderSurfaceHandle depth =
        m_TargetDepthBuffer != nullptr ? RenderSurfaceHandle(m_TargetDepthBuffer) : device.GetBackBufferDepthSurface();
    m_CurrentTarget = m_TargetBufferTextures[0];
    RenderTexture::SetActiveMRT(m_TargetColorBufferCount, colors, depth, m_TargetBufferTextures, 0, -1, 0, 0);
}

Rectf Camera::GetRenderRect() const
{
    const RenderTexture* current = m_CurrentTarget;
    if (current != nullptr && current != static_cast<const RenderTexture*>(m_TargetTexture) && current != m_TargetBufferTextures[0])
        return Rectf(0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight()));
    return GetPixelRect();
}

void Camera::SetupShaderConstants(ShaderPassContext& passContext, const CameraRenderMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    const CameraBuiltins& builtins = GetCameraBuiltins();
    constexpr float kGameTime = -1.0f;
    SetShaderTimeParams(kGameTime);

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    SetVector(device, builtins.cameraPosition, Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0.0f));
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f worldToCamera = flipZ * matrices.worldToCamera;
    Matrix4x4f cameraToWorld;
    InvertAffine(worldToCamera, cameraToWorld);
    SetMatrix(device, builtins.worldToCamera, worldToCamera);
    SetMatrix(device, builtins.cameraToWorld, cameraToWorld);
    // The view rotation without its translation, mirrored in y: what mirror-like passes reflect with.
    Matrix4x4f rotation = worldToCamera;
    rotation.SetPosition(Vector3f::zero);
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    passContext.properties.SetMatrix(CameraPropertyNames::kReflection, flipY * rotation, 0);

    const float flip = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    SetVector(device, builtins.projectionParams, Vector4f(flip, n, f, f != 0.0f ? 1.0f / f : 1.0f));
    const Rectf rect = GetPixelRect();
    const float w = rect.width, h = rect.height;
    SetVector(device, builtins.screenParams, Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    const float inverseNear = n != 0.0f ? 1.0f / n : 1.0f;
    const float r = f * inverseNear;
    const float x = 1.0f - r;
    if (GetGraphicsCaps().usesReverseZ)
        SetVector(device, builtins.zBufferParams, Vector4f(-x, r + x, -x / f, (r + x) / f));
    else
        SetVector(device, builtins.zBufferParams, Vector4f(x, r, x / f, r / f));
    const Matrix4x4f& projection = matrices.projection;
    const bool orthographicMatrix = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                    projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    SetVector(device, builtins.orthoParams,
              Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographicMatrix ? 1.0f : 0.0f));
    SetMatrix(device, builtins.projection, projection);
    Matrix4x4f inverseProjection;
    InvertMatrixGaussJordan(projection, inverseProjection);
    SetMatrix(device, builtins.inverseProjection, inverseProjection);
    UpdateCameraClipPlanes(device);
}

ColorRGBAf Camera::GetClearColor() const
{
    ColorRGBAf color = m_BackGroundColor;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    return color;
}

unsigned Camera::GetClearBits(bool depthOnly) const
{
    unsigned bits = 0;
    switch (m_ClearFlags)
    {
    case kClearSkybox:
        // The sky covers the colour; without one, or where targets must be cleared on load, the
        // colour is cleared as well.
        bits = GetSkyboxMaterial() != nullptr && !GetGraphicsCaps().clearRenderTargetsOnLoad
                   ? unsigned(kGfxClearDepth | kGfxClearStencil)
                   : unsigned(kGfxClearAll);
        break;
    case kClearSolidColor:
        bits = kGfxClearAll;
        break;
    case kClearDepthOnly:
        bits = kGfxClearDepth | kGfxClearStencil;
        break;
    default:
        bits = 0;
        break;
    }
    if (depthOnly)
        bits &= ~static_cast<unsigned>(kGfxClearDepth | kGfxClearStencil);
    return bits;
}

void Camera::ClearCamera(ShaderPassContext& passContext, bool depthOnly)
{
    (void)passContext;
    const unsigned bits = GetClearBits(depthOnly);
    if (bits == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetScissorRect(RectfToRectInt(GetRenderRect()));
    const bool sky = m_ClearFlags == kClearSkybox && GetSkyboxMaterial() != nullptr;
    device.Clear(static_cast<GfxClearFlags>(bits), sky ? ColorRGBAf(0, 0, 0, 0) : GetClearColor(), 1.0f, 0);
    device.DisableScissor();
}

Material* Camera::GetSkyboxMaterial() const
{
    // The camera's own sky first, when its component is enabled and has a material.
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* own = gameObject != nullptr ? gameObject->GetComponent<CameraSkyboxOverride>() : nullptr;
    if (own != nullptr && own->GetEnabled())
        if (Material* material = GetCustomSkyboxMaterial(own))
            return material;
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? static_cast<Material*>(settings->m_SkyboxMaterial) : nullptr;
}

void Camera::ClearWithSkybox(bool clearDepth, ShaderPassContext& passContext) const
{
    GfxDevice& device = GetGfxDevice();
    Material* sky = GetSkyboxMaterial();
    if (sky == nullptr)
    {
        const int flags = clearDepth ? kGfxClearAll : kGfxClearColor;
        device.Clear(static_cast<GfxClearFlags>(flags), GetClearColor(), 1.0f, 0);
        return;
    }
    Matrix4x4f projection;
    GetSkyboxProjectionMatrix(projection, m_NearClip);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(GetWorldToCameraMatrix());
    UpdateCameraClipPlanes(device);
    if (clearDepth)
        device.Clear(static_cast<GfxClearFlags>(kGfxClearDepth | kGfxClearStencil), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    ::RenderSkybox(sky, *this, passContext);
}

void Camera::RenderSkybox(ShaderPassContext& passContext) const
{
    if (m_ClearFlags != kClearSkybox)
        return;
    if (Material* sky = GetSkyboxMaterial())
        ::RenderSkybox(sky, *this, passContext);
}
