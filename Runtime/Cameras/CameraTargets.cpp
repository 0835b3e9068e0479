// Where the camera draws: its target texture or explicit buffers (moving it between the registry's
// display and texture lists), released-texture handling, and the rendering path it really uses.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

// Stores the new target, refreshes an implicit aspect and re-registers the camera. A bad count or
// a null array is reported and returns false with the camera unchanged; single entries of the
// array may be null.
bool Camera::SetTargetBuffers(RenderTexture* texture, int count, RenderSurfaceBase* const colour[], RenderSurfaceBase* depth,
                              RenderTexture* const owners[])
{
    if (count < 1 || count > kMaxTargetBuffers || colour == nullptr)
    {
        ErrorStringObject(Format("Camera target buffers: %d colour buffers given, 1 to %d are possible", count,
                                 kMaxTargetBuffers),
                          GetInstanceID());
        return false;
    }
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // A texture target is recognised by its instance id alone, with 0 for none. Without a texture
    // the buffers are compared one by one, and an identical set returns early without touching the
    // registry.
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        bool unchanged = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; unchanged && i < count; ++i)
            unchanged = colour[i] == m_TargetColorBuffers[i];
        if (texture != nullptr || unchanged)
            return true;
    }

    // Has to be read before the fields below are overwritten, as it describes the old target.
    const bool wasRenderingToScreen = m_TargetTexture.GetInstanceID() == 0 && m_TargetBufferTextures[0] == nullptr;
    m_TargetTexture = PPtr<RenderTexture>(textureID);
    // Runs over every slot, not just count of them, so a change from four buffers to two leaves
    // slots 2 and 3 null instead of pointing at old surfaces.
    for (int i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colour[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && owners != nullptr ? owners[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    // Must follow the assignments above, because ResetAspect measures the new target. An aspect
    // fixed with SetAspect is kept.
    if (m_ImplicitAspect)
        ResetAspect();

    CameraRegistry* registry = GetCameraRegistry();
    if (registry != nullptr && IsRegisteredWithManager())
    {
        // The new target may move the camera between the display and the texture list.
        const bool wasCurrent = registry->GetCurrentCamera() == this;
        // Whether the camera was current is read before this removal. The status is set again
        // below only when the camera moved from the screen to an off-screen target.
        registry->RemoveCamera(*this);
        registry->AddCamera(*this);
        const bool drawsOffScreen = m_TargetTexture.GetInstanceID() != 0 || m_TargetBufferTextures[0] != nullptr;
        if (wasCurrent && wasRenderingToScreen && drawsOffScreen)
            registry->SetCurrentCamera(this);
    }
    return true;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceBase* colour = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // A render texture's own surfaces arrive with render textures; until then a texture target has
    // none, and the camera draws nowhere until the texture can give them.
    if (texture == nullptr && IsGfxDevicePresent())
    {
        colour = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    // For a texture the colour entry is null and only the owner is filled. SetActiveTargets then
    // goes by the texture, and GetPixelRect takes its size from it.
    RenderSurfaceBase* const colours[1] = {colour};
    RenderTexture* const owners[1] = {texture};
    SetTargetBuffers(texture, 1, colours, depth, owners);
}

// Called with a surface, a texture or both. The camera is affected when the surface is its depth
// or one of its colour buffers, or when the texture's id matches its target.
void Camera::DetachReleasedTargetBuffers(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    bool surfaceIsTarget = surface != nullptr && surface == m_TargetDepthBuffer;
    for (int i = 0; i < m_TargetColorBufferCount && !surfaceIsTarget; ++i)
        surfaceIsTarget = surface != nullptr && m_TargetColorBuffers[i] == surface;
    const bool textureIsTarget = texture != nullptr && texture->GetInstanceID() == m_TargetTexture.GetInstanceID();
    if (!surfaceIsTarget && !textureIsTarget)
        return;
    // One colour slot holding null is the state that SetActiveTargets reads as having no explicit
    // buffers.
    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    if (surfaceIsTarget && m_TargetTexture.GetInstanceID() == 0)
        ErrorString("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!");
}

void Camera::DetachReleasedTargetTexture(const RenderTexture* texture)
{
    // Compares ids, so the camera's reference need not be resolved while the texture is being
    // released.
    if (texture == nullptr || texture->GetInstanceID() != m_TargetTexture.GetInstanceID())
        return;
    SetTargetTexture(nullptr);
    ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", GetInstanceID());
}

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUseGraphicsSettings)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        // Without a settings object, the path of a default-constructed tier applies.
        path = settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : TierGraphicsSettings().renderingPath;
    }
    if (path == kRenderPathLegacyDeferred || path == kRenderPathDeferred)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool supported = path == kRenderPathDeferred ? caps.deferredPathSupported : caps.legacyDeferredPathSupported;
        const Matrix4x4f& projection = GetProjectionMatrix();
        // Non-zero elements 2 or 6 mark a projection as oblique. Such a projection, an
        // orthographic camera or missing device support each turn either deferred path into
        // forward; other paths are returned as they are.
        const bool oblique = projection[2] != 0.0f || projection[6] != 0.0f;
        if (!supported || m_Orthographic || oblique)
            path = kRenderPathForward;
    }
    return path;
}
