// The camera's side of its render: the render set-up, the camera's built-in shader values, clearing,
// the post-render callbacks and the clean-up after the frame.
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/CameraSkyboxOverride.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/DeviceRenderState.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/CameraPropertyNames.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/BillboardRendering.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTimeParams.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Indexes the pass context's keyword set. SetupRender enables or disables it for each render,
// because the context is passed in and could still hold the keyword from an earlier one.
constexpr int kKeywordHDROn = 21; // "TAVIX_HDR_ON" in the built-in keyword set

// The device's built-in slots of the camera's values, looked up by name once.
struct CameraBuiltins
{
    // -1 marks a slot without an index. SetVector and SetMatrix skip negative indices, so a value
    // that has no slot is not sent to the device.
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
    // Built on the first call and kept from then on, so the name lookups run once and later
    // renders reuse the same indices.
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

} // namespace

// The pair of callback and userData is the identity: one function may be registered several times
// with different data, while repeating a pair changes nothing. A null callback is ignored.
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
            // The range is half-open, so it takes out just entry i. Stopping here is enough
            // because AddPostRenderCallback keeps each pair unique.
            m_PostRenderCallbacks.erase(i, i + 1);
            return;
        }
    }
}

bool Camera::StillExists(int32_t instanceID) const
{
    // Compares addresses without reading a member. The caller has to fetch the id before it runs
    // scripts or callbacks, and an id that now resolves to a different object also counts as gone.
    return FindRegisteredObject(instanceID) == this;
}

void Camera::ResetCurrentTarget()
{
    m_CurrentTarget = m_TargetTexture;
}

void Camera::CleanupAfterRendering(CameraCullOutput& cullResults)
{
    // The temporaries and material data the frame's command buffers took, the lights' included.
    m_CommandBuffers.ReleaseTemporaries();
    // The active-light list can hold null entries, hence the test before each light's events are
    // released.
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
    // Decided first and stored, so the keyword below and the rest of the frame follow one answer
    // even if settings change later.
    m_IsHDRRendering = IsHDRWanted();
    if (m_IsHDRRendering)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);
    // Has to come before SetActiveTargets and GetRenderRect, which both read m_CurrentTarget.
    m_CurrentTarget = ChooseRenderTarget(passContext, renderFlags);
    // Without this flag the active targets and viewport stay as the caller left them; the matrices
    // and shader values below are set either way.
    if ((renderFlags & kRenderSetViewport) != 0)
    {
        if (m_CurrentTarget != nullptr && !m_CurrentTarget->IsCreated())
            m_CurrentTarget->Create();
        // May replace a null m_CurrentTarget with the owner of the first explicit buffer, so the
        // viewport rect is asked for only afterwards.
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
    // The range test precedes the table lookup, since the device's default format is used directly
    // as an array index.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount || !caps.renderTextureFormatSupported[format])
        return false;
    // This is the path after fallbacks. A camera set to deferred that GetRenderingPath turns to
    // forward therefore loses HDR when the quality level has antialiasing on.
    const int path = GetRenderingPath();
    // The deferred paths never render multisampled, so antialiasing does not stand in their way.
    return GetCurrentQualityLevel().antiAliasing == 0 || path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
}

void Camera::SetActiveTargets()
{
    // Explicit buffers are used only when no texture was chosen for the render and slot 0 is
    // filled. Otherwise the single current target is activated, which may be null.
    if (m_CurrentTarget != nullptr || m_TargetColorBufferCount <= 0 || m_TargetColorBuffers[0] == nullptr)
    {
        RenderTexture::SetActive(m_CurrentTarget, 0, -1, 0, 0);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colors[kMaxTargetBuffers];
    // A null entry among the explicit buffers stands for the back buffer's colour surface, and a
    // null depth buffer for its depth surface.
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        colors[i] = m_TargetColorBuffers[i] != nullptr ? RenderSurfaceHandle(m_TargetColorBuffers[i]) : device.GetBackBufferColorSurface();
    const RenderSurfaceHandle depth =
        m_TargetDepthBuffer != nullptr ? RenderSurfaceHandle(m_TargetDepthBuffer) : device.GetBackBufferDepthSurface();
    // Records the owning texture so that GetRenderRect recognises it as the camera's own target.
    // It stays null when the buffers were given without owners.
    m_CurrentTarget = m_TargetBufferTextures[0];
    RenderTexture::SetActiveMRT(m_TargetColorBufferCount, colors, depth, m_TargetBufferTextures, 0, -1, 0, 0);
}

// An intermediate texture is filled from its corner, while the camera's own target uses the
// camera's part of it. For a right-half camera on a 1920x1080 target, a 960x1080 intermediate
// gives (0, 0, 960, 1080), but drawing straight to the target gives (960, 0, 960, 1080).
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
    // The view matrix looks down -z, and the flip makes depth in front of the camera positive for
    // shaders: a point 5 units ahead goes from z = -5 to z = 5. The inverse is taken from the
    // flipped matrix so that the two built-ins undo each other.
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

    // The first component carries the sign of the device's projection flip. With near 0.5 and far
    // 100 and no inversion the vector is (1, 0.5, 100, 0.01).
    const float flip = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    SetVector(device, builtins.projectionParams, Vector4f(flip, n, f, f != 0.0f ? 1.0f / f : 1.0f));
    // This is the size of the camera's own pixel rect, even while an intermediate texture is the
    // target. A rect of 800x500 gives (800, 500, 1.00125, 1.002).
    const Rectf rect = GetPixelRect();
    const float w = rect.width, h = rect.height;
    SetVector(device, builtins.screenParams, Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    // An orthographic camera may have its near plane at 0, so the division is guarded and 1 stands
    // in for the reciprocal.
    const float inverseNear = n != 0.0f ? 1.0f / n : 1.0f;
    const float r = f * inverseNear;
    const float x = 1.0f - r;
    // Shaders get linear depth as a fraction of far from 1 / (x * z + y). With near 0.5 and far
    // 100, r is 200 and x is -199. The normal case sends (-199, 200, -1.99, 2), so z = 0 gives
    // 0.005 and z = 1 gives 1. The reversed case sends (199, 1, 1.99, 0.01), which swaps the two
    // ends. The last two components are the first two divided by far.
    if (GetGraphicsCaps().usesReverseZ)
        SetVector(device, builtins.zBufferParams, Vector4f(-x, r + x, -x / f, (r + x) / f));
    else
        SetVector(device, builtins.zBufferParams, Vector4f(x, r, x / f, r / f));
    const Matrix4x4f& projection = matrices.projection;
    // The matrix decides, not m_Orthographic, because the caller may pass its own projection. A
    // last row of (0, 0, 0, 1) leaves w at 1, so there is no perspective divide.
    const bool orthographicMatrix = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                    projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    // The first two values are the half width and half height of the orthographic view: size 5
    // with aspect 1.6 gives 8 and 5. They come from the camera's fields even when the matrix is a
    // perspective one.
    SetVector(device, builtins.orthoParams,
              Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographicMatrix ? 1.0f : 0.0f));
    SetMatrix(device, builtins.projection, projection);
    Matrix4x4f inverseProjection;
    // A perspective projection is not affine, so it needs the general inverse instead of the
    // InvertAffine used for the view above.
    InvertMatrixGaussJordan(projection, inverseProjection);
    SetMatrix(device, builtins.inverseProjection, inverseProjection);
    UpdateCameraClipPlanes(device);
}

// The background colour is stored in gamma space. In linear colour space a channel of 0.5 becomes
// about 0.21; alpha is coverage, not light, and is left as it is.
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
    // Any other flag keeps what the target already holds, and ClearCamera then returns before it
    // touches the device.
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
    // Limits the clear to this camera's rect, so that cameras sharing the target keep their parts.
    // It is switched off again below so that later draws are not cut.
    device.SetScissorRect(RectfToRectInt(GetRenderRect()));
    // With a sky the colour is only a placeholder until the sky is drawn over it, so transparent
    // black does. Without a sky material the background colour stays visible and is used instead.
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
    // Reached when the camera has no override component, or one that is disabled or has no
    // material. The result can still be null, and callers check for it.
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? static_cast<Material*>(settings->m_SkyboxMaterial) : nullptr;
}

// Works whatever m_ClearFlags says, unlike RenderSkybox. When a sky is drawn, the device is left
// with the skybox projection and this camera's view, so the caller must set its own matrices
// before drawing more geometry.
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
    // Only depth and stencil need clearing here, because the sky supplies the colour.
    if (clearDepth)
        device.Clear(static_cast<GfxClearFlags>(kGfxClearDepth | kGfxClearStencil), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    ::RenderSkybox(sky, *this, passContext);
}

// Draws with whatever matrices the device already has, and does nothing when no sky material is
// found. The leading :: reaches the free function, which this member's name would otherwise hide.
void Camera::RenderSkybox(ShaderPassContext& passContext) const
{
    if (m_ClearFlags != kClearSkybox)
        return;
    if (Material* sky = GetSkyboxMaterial())
        ::RenderSkybox(sky, *this, passContext);
}
