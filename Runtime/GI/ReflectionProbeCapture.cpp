/*
 * Renders one capture of a reflection probe with the manager's shared camera and filters the
 * captured cube's mip chain. RenderReflectionProbe picks the cube or the card path, and both write
 * into captureTexture of the pair passed in. FilterReflectionProbe runs afterwards, once the faces
 * it reads are drawn. The camera keeps its settings between captures, so each path sets the
 * projection and placement it needs. The capture counter and the shadow distance are held by scope
 * objects, which undo their change on leaving.
 */
#include "Runtime/GI/ReflectionProbeCapture.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CubemapGPUHelpers.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/GI/ReflectionProbe.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr float kChannelLevels = 255.0f;
constexpr float kMinimumCardScale = 0.01f;
constexpr int kRenderFlagsCard = 4;
constexpr uint32_t kCullNothing = 0;

// A count, not a flag, so that the end of an inner capture would not clear the state of an outer
// one.
int s_CapturesInProgress = 0;

// Counts a capture for its whole duration, early exits included.
class CaptureScope
{
public:
    CaptureScope() { ++s_CapturesInProgress; }
    ~CaptureScope() { --s_CapturesInProgress; }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
};

// The quality level's shadow distance replaced for a capture and put back whatever happens.
class ShadowDistanceScope
{
public:
    explicit ShadowDistanceScope(float probeDistance)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        // Without quality settings m_Quality stays null, and the destructor then has nothing to
        // put back.
        if (quality == nullptr)
            return;
        m_Quality = quality;
        m_Saved = quality->GetCurrent().shadowDistance;
        quality->SetShadowDistance(std::max(probeDistance, 0.0f));
    }
    // The saved distance goes into the level that is current at this moment, so the quality level
    // has to stay the same while the scope lives.
    ~ShadowDistanceScope()
    {
        if (m_Quality != nullptr)
            m_Quality->GetCurrentMutable().shadowDistance = m_Saved;
    }
    ShadowDistanceScope(const ShadowDistanceScope&) = delete;
    ShadowDistanceScope& operator=(const ShadowDistanceScope&) = delete;

private:
    QualitySettings* m_Quality = nullptr;
    float m_Saved = 0.0f;
};

Camera* SharedCamera()
{
    ReflectionProbes* manager = GetReflectionProbes();
    return manager != nullptr ? manager->GetProbeCamera() : nullptr;
}

void ApplyProbeSettings(Camera& camera, const ReflectionProbe& probe, bool occlusionCulling)
{
    camera.SetBackgroundColor(QuantizeProbeBackground(probe.backgroundColor));
    camera.SetNear(probe.nearClip);
    camera.SetFar(probe.farClip);
    camera.SetClearFlags(probe.clearFlags);
    camera.SetCullingMask(probe.cullingMask);
    camera.SetOcclusionCulling(occlusionCulling);
}

void CaptureCube(ReflectionProbeRenderData& data, const ReflectionProbe* probe, int faceMask, bool occlusionCulling)
{
    RenderTexture* target = data.captureTexture;
    Camera* camera = SharedCamera();
    if (target == nullptr || camera == nullptr)
        return;
    // With a partial mask the target still holds faces drawn by earlier time-sliced steps, so the
    // first flag is set only when all six are redrawn.
    target->DiscardContents(faceMask == kAllCubeFacesMask, true);
    Transform* transform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->FindTransform() : nullptr;
    if (transform != nullptr)
        transform->SetLocalRotationNotify(Quaternionf::identity);
    // A card capture leaves the shared camera orthographic and rotated; the cube path has to undo
    // both.
    camera->SetOrthographic(false);
    CaptureScope counting;
    if (probe != nullptr)
    {
        if (transform != nullptr)
            transform->SetLocalPositionNotify(probe->position);
        ShadowDistanceScope shadows(probe->shadowDistance);
        ApplyProbeSettings(*camera, *probe, occlusionCulling);
        camera->SetAspect(1.0f);
        camera->RenderToCubemap(target, faceMask);
        return;
    }
    // Nothing culled: the sky alone.
    if (transform != nullptr)
        transform->SetLocalPositionNotify(Vector3f(0, 0, 0));
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetAspect(1.0f);
    // The mask is saved and restored around the sky render, while the clear flags stay changed
    // until ApplyProbeSettings sets them for the next probe.
    const uint32_t mask = camera->GetCullingMask();
    camera->SetCullingMask(kCullNothing);
    camera->RenderToCubemap(target, faceMask);
    camera->SetCullingMask(mask);
}

void CaptureCard(ReflectionProbeRenderData& data, const ReflectionProbe& probe, bool occlusionCulling)
{
    Camera* camera = SharedCamera();
    if (data.captureTexture == nullptr || camera == nullptr)
        return;
    Transform* transform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->FindTransform() : nullptr;
    CaptureScope counting;
    Matrix4x4f world;
    world.SetRotationTranslation(probe.position, probe.rotation);
    const Vector3f forward = NormalizeSafe(world.GetAxisZ()), up = NormalizeSafe(world.GetAxisY());
    if (transform != nullptr)
    {
        // The camera stands nearClip in front of the card and looks back along -forward, which
        // puts its near plane on the probe's position. With nearClip 0.3 it sits 0.3 along the
        // probe's Z axis.
        transform->SetLocalPositionNotify(probe.position + forward * probe.nearClip);
        Quaternionf look = Quaternionf::identity;
        QuaternionFromLookDirection(-forward, -up, look);
        transform->SetLocalRotationNotify(look);
    }
    ShadowDistanceScope shadows(probe.shadowDistance);
    ApplyProbeSettings(*camera, probe, occlusionCulling);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetOrthographic(true);
    // The lower bound keeps a zero or negative scale from giving an empty view or a division by
    // zero in the aspect. A scale of 4 by 2 gives size 2 and aspect 2.
    const float height = std::max(probe.lossyScale.y, kMinimumCardScale);
    camera->SetOrthographicSize(height);
    camera->SetAspect(std::max(probe.lossyScale.x, kMinimumCardScale) / height);
    RenderTexture* previous = camera->GetTargetTexture();
    camera->SetTargetTexture(data.captureTexture);
    camera->StandaloneRender(kRenderFlagsCard, nullptr, core::string());
    camera->SetTargetTexture(previous);
}
} // namespace

bool IsRenderingReflectionProbe()
{
    return s_CapturesInProgress > 0;
}

ColorRGBAf QuantizeProbeBackground(const ColorRGBAf& color)
{
    // Clamping comes first so that adding 0.5 and truncating rounds to the nearest level. For 0.5
    // this is 127.5 + 0.5 = 128, and 128 / 255 gives about 0.502.
    const auto channel = [](float value) { return float(int(std::clamp(value, 0.0f, 1.0f) * kChannelLevels + 0.5f)) / kChannelLevels; };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

void RenderReflectionProbe(ReflectionProbeRenderData& data, const ReflectionProbe* probe, int faceMask, bool occlusionCulling)
{
    if (probe == nullptr || probe->type == ReflectionProbe::kTypeCube)
        CaptureCube(data, probe, faceMask, occlusionCulling);
    else if (probe->type == ReflectionProbe::kTypeCard)
        CaptureCard(data, *probe, occlusionCulling);
}

void FilterReflectionProbe(ReflectionProbeRenderData& data, int option, int faceMask, int firstMip, int lastMip, bool remapRoughness)
{
    // Both textures and a mip chain are needed; otherwise the capture stays unfiltered.
    if (data.captureTexture == nullptr || data.filteredTexture == nullptr || !data.captureTexture->GetMipMap())
        return;
    // A negative last mip asks for the rest of the chain; the helper takes it as a bound.
    if (lastMip < 0)
        lastMip = data.captureTexture->CountMipmaps() - 1;
    ConvolveCubemap(data.captureTexture, data.filteredTexture, option, faceMask, firstMip, lastMip, remapRoughness);
}
