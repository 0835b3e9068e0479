// Renders a camera makes on request rather than in the per-frame walk of the registry: the standalone
// render of scripts and probes, the six renders into a cube map, and the stereo loop this platform
// has no device for.
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/DeviceRenderState.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/BillboardRendering.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kCubeFaceCount = 6;
constexpr float kCubeFaceFieldOfView = 90.0f;
constexpr int kTempDepth24 = 2;
constexpr int kReadWriteDefault = 0;
constexpr int kKeywordHDROn = 21; // "TAVIX_HDR_ON" in the built-in keyword set
constexpr int kStereoEyeTextureKindWithoutCanvases = 4;

// The rows of each face's view rotation (+X, -X, +Y, -Y, +Z, -Z): the camera looks down its -z and
// the faces come out upside down, which the inverted front face and the read-back flip undo.
constexpr float kCubeFaceBasis[kCubeFaceCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

Matrix4x4f CubeFaceRotation(int face)
{
    Matrix4x4f rotation = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
    {
        const float* r = kCubeFaceBasis[face][row];
        rotation.SetRow(row, Vector4f(r[0], r[1], r[2], 0.0f));
    }
    return rotation;
}

bool IsCubemapRenderFormat(TextureFormat format)
{
    return format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatNone;
}

// What a cube-map render changes on the camera and puts back.
struct CubeRenderSavedCamera
{
    PPtr<RenderTexture> targetTexture;
    int renderingPath;
    float fieldOfView;
    float aspect;
    bool implicitFieldOfView;
    bool implicitAspect;
    CameraMatrixState matrices;
};
// The scene ready for an explicit render, and the canvases' preparation (their world pass, then
// their will-render notification) and the standalone-render callbacks with the camera (the canvases
// hand it their batches) unless the camera renders an eye texture of kind 4.
void PrepareSceneForExplicitRender(int stereoEyeTextureKind, Camera* camera)
{
    PrepareForRendering();
    if (stereoEyeTextureKind == kStereoEyeTextureKindWithoutCanvases)
        return;
    PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    for (int entry : {kHookCanvasWorldPass, kHookCanvasWillRender})
    {
        if (PlayerLoopCallback hook = hooks.entries[entry])
            hook();
    }
    EngineCallbackTable::Instance().cameraStandaloneRender().Invoke(camera);
}
} // namespace

void Camera::ReapplyRenderSetup(ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const CameraRenderMatrices matrices = GetRenderMatrices();
    if (m_IsHDRRendering)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetupShaderConstants(passContext, matrices);
    SetupBillboardShaderState(passContext.keywords, device, GetCurrentQualityLevel().billboardsFaceCameraPosition,
                              matrices.worldToCamera, matrices.position);
}

void Camera::StandaloneRender(int renderFlags, Shader* replacement, const core::string& tag)
{
    if (!IsGfxDevicePresent() || g_SharedPassContext == nullptr)
        return;
    PrepareSceneForExplicitRender(m_StereoEyeTextureKind, this);
    ShaderPassContext& passContext = *g_SharedPassContext;
    const bool saveState = (renderFlags & kRenderNoStateSave) == 0;
    DeviceRenderState saved;
    if (saveState)
        SaveDeviceRenderState(saved, passContext);
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();

    CameraCullOutput cull;
    CullWithReplacement(replacement, tag, cull);
    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!BeginFrameIfNeeded(device, beganFrame))
    {
        cull.Destroy();
        if (saveState)
            RestoreDeviceRenderState(saved, passContext);
        return;
    }
    // Scripts run inside the render and may destroy this camera: it is not touched once gone.
    const int32_t instanceID = GetInstanceID();
    UpdateVelocity();
    RenderCamera(*this, cull, passContext, renderFlags | kRenderExplicit | (replacement != nullptr ? kRenderReplacement : 0));
    if (StillExists(instanceID))
        ClearIntermediateRenderers(0);
    if (saveState)
        RestoreDeviceRenderState(saved, passContext);
    if (beganFrame)
        device.EndFrame();
    cull.Destroy();
}

bool Camera::RenderToCubemap(Texture* target, int faceMask)
{
    // 1. The target and the temporary's format.
    GfxDevice* devicePointer = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    int temporaryFormat = devicePointer != nullptr ? devicePointer->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cubeTexture = dynamic_cast<RenderTexture*>(target);
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        if (!IsCubemapRenderFormat(cubemap->GetTextureFormat()))
        {
            ErrorStringObject("Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24", GetInstanceID());
            return false;
        }
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kTexDimCube)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        temporaryFormat = cubeTexture->GetColorFormat();
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }

    // 2. Device support, the frame and the scene.
    if (devicePointer == nullptr || !GetGraphicsCaps().hasCubemapRenderTextures || g_SharedPassContext == nullptr)
        return false;
    GfxDevice& device = *devicePointer;
    bool beganFrame = false;
    if (!BeginFrameIfNeeded(device, beganFrame))
        return false;
    PrepareSceneForExplicitRender(m_StereoEyeTextureKind, this);

    // 3. The square temporary each face is drawn into.
    const int size = target->GetDataWidth();
    TempBufferPool* pool = GetTempRenderTargetPool();
    const int antiAliasing = cubeTexture != nullptr ? cubeTexture->GetAntiAliasing() : 1;
    RenderTexture* temporary =
        pool != nullptr && size > 0 ? pool->GetTempBuffer(size, size, kTempDepth24, temporaryFormat, 0, kReadWriteDefault, 0, antiAliasing) : nullptr;
    if (temporary == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // 4. The camera becomes a 90-degree square camera drawing into the temporary.
    ShaderPassContext& passContext = *g_SharedPassContext;
    DeviceRenderState saved;
    SaveDeviceRenderState(saved, passContext);
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(this);
    const int32_t instanceID = GetInstanceID();
    CubeRenderSavedCamera kept{m_TargetTexture, m_RenderingPath, m_FieldOfView, m_Aspect, m_ImplicitFieldOfView, m_ImplicitAspect, {}};
    GetMatrixState(kept.matrices);
    m_TargetTexture = temporary;
    m_FieldOfView = kCubeFaceFieldOfView;
    m_Aspect = 1.0f;
    m_ImplicitFieldOfView = false;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    if (GetRenderingPath() > kRenderPathForward)
        m_RenderingPath = kRenderPathForward;

    // 5. Around the camera's position, with the faces' mirrored winding.
    Matrix4x4f toCameraOrigin;
    toCameraOrigin.SetTranslate(-GetPosition());
    device.SetUserFrontFaceInverted(true);

    // 6. One render per selected face, copied into the target's face.
    bool exists = true;
    for (int face = 0; face < kCubeFaceCount && exists; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(temporary, 0, -1, 0, 0);
        SetWorldToCameraMatrix(CubeFaceRotation(face) * toCameraOrigin);
        CameraCullOutput cull;
        CullWithReplacement(nullptr, core::string(), cull);
        UpdateVelocity();
        RenderCamera(*this, cull, passContext, kRenderExplicit | kRenderSetViewport);
        cull.Destroy();
        if (!(exists = StillExists(instanceID)))
            break;
        ClearIntermediateRenderers(0);
        if (cubemap != nullptr)
        {
            RenderTexture::SetActive(temporary, 0, -1, 0, 0);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix() ? 1 : 0);
        }
        else if (Material* copy = GetBlitCopyMaterial(); copy != nullptr && (cubeTexture->IsCreated() || cubeTexture->Create()))
        {
            RenderTexture::SetActive(cubeTexture, 0, face, 0, 0);
            device.ResetActiveSurfaceUsageState();
            BlitWithMaterial(passContext, temporary, cubeTexture, *copy, 0, 0, face);
        }
    }

    // 7. The camera as it was.
    if (exists)
    {
        m_RenderingPath = kept.renderingPath;
        m_FieldOfView = kept.fieldOfView;
        m_Aspect = kept.aspect;
        m_ImplicitFieldOfView = kept.implicitFieldOfView;
        m_ImplicitAspect = kept.implicitAspect;
        SetMatrixState(kept.matrices);
        MarkAllMatricesDirty();
        m_TargetTexture = kept.targetTexture;
        m_CurrentTarget = kept.targetTexture;
    }
    RestoreDeviceRenderState(saved, passContext);
    device.SetUserFrontFaceInverted(false);
    pool->ReleaseTempBuffer(temporary);
    if (cubemap != nullptr)
        cubemap->Apply(true, false);
    if (beganFrame)
        device.EndFrame();
    return true;
}

bool Camera::StereoRender()
{
    // No stereo screen or VR device exists here (GetStereoEnabled answers false), so there is no eye
    // to render and no device to hand the eyes to.
    return false;
}
