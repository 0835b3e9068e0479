/*
 * Blurs the camera picture along the motion implied by the change in its view-projection matrix
 * since an earlier frame. OnRenderImage drives the work: it takes temporary textures, computes the
 * current matrix, gives the material a mapping from the current view to the previous one, fills a
 * velocity texture, and in the reconstruction modes reduces that to tiles before blurring source
 * into destination. Camera-only mode uses one direction vector instead. The previous matrix, axes
 * and position carry over between frames; RememberPose stores them and copies the current matrix,
 * so it must follow ComputeViewProjection. EnsureResources makes the materials and OnDisable
 * destroys them.
 */
#include "Scripts/Support/ImageEffects/CameraMotionBlurEffect.h"

#include <algorithm>
#include <limits>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Camera;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::Matrix4x4;
using TavixEngine::RenderTexture;
using TavixEngine::Transform;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

// Entries refer to members by name, so a renamed member has to be renamed here too. The helpers
// OwnCamera, AdjustVelocityCap, CameraOnlyDirection, SetBlurInputs and ClearSkippedLayers have no
// entry.
VORTAN_CLASS_BEGIN(Support::CameraMotionBlurEffect, Support::kImage, Support::kNamespace, "CameraMotionBlurEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Camera/Camera Motion Blur");
    VORTAN_FIELD(blurMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(previewMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(previewWeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(translationWeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnWeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(velocityCap, kVortanFieldAttrPublic);
    VORTAN_FIELD(velocityFloor, kVortanFieldAttrPublic);
    VORTAN_FIELD(velocityWeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthSoftness, kVortanFieldAttrPublic);
    VORTAN_FIELD(velocityReduction, kVortanFieldAttrPublic);
    VORTAN_FIELD(skippedLayers, kVortanFieldAttrPublic);
    VORTAN_FIELD(tempCameraObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(motionShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(computeMotionShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(clearReplacementShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(motionMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(computeMotionMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(noiseMap, kVortanFieldAttrPublic);
    VORTAN_FIELD(jitter, kVortanFieldAttrPublic);
    VORTAN_FIELD(displayVelocity, kVortanFieldAttrPublic);
    VORTAN_FIELD(velocityDisplayScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(currentViewProjection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousViewProjection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousFrameCount, kVortanFieldAttrPrivate);
    VORTAN_FIELD(wasActive, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousForward, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousUp, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(cameraRef, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ComputeViewProjection, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RememberPose, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetTempCamera, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SmoothPreviousPosition, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DivRoundUp, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}

} // namespace

// Looks the camera up on first use and keeps it in cameraRef. The result is still null when the
// object has no Camera, which is why some callers wrap it in VortanNotNull.
Camera* CameraMotionBlurEffect::OwnCamera()
{
    if (cameraRef == nullptr)
        cameraRef = get_gameObject()->GetComponentOfType<Camera>();
    return cameraRef;
}

void CameraMotionBlurEffect::ComputeViewProjection()
{
    Camera* camera = VortanNotNull(OwnCamera());
    // The true argument asks for the projection as used when rendering into a texture. The product
    // applies the view matrix first, then the projection, and OnRenderImage relies on that order
    // when it inverts the result.
    currentViewProjection = TavixEngine::GL::GetGPUProjectionMatrix(camera->get_projectionMatrix(), true) * camera->get_worldToCameraMatrix();
}

// Primes the history so that the first frame has something to compare with: the current matrix is
// computed and then copied as the previous one.
void CameraMotionBlurEffect::Start()
{
    (void)VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this);
    OwnCamera();
    wasActive = get_gameObject()->get_activeInHierarchy();
    ComputeViewProjection();
    RememberPose();
    // Left false on purpose of the check in OnRenderImage: the first frame rendered while the
    // object is active then counts as a fresh activation and stores the pose again, so movement
    // between Start and that frame causes no blur.
    wasActive = false;
}

void CameraMotionBlurEffect::OnEnable()
{
    ScreenEffectBase::OnEnable();
    Camera* camera = VortanNotNull(OwnCamera());
    // The Depth bit is added to the existing mode with a bitwise or, so depth textures requested
    // by other effects on the same camera stay requested.
    const auto mode = static_cast<int32_t>(camera->get_depthTextureMode()) | static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth);
    camera->set_depthTextureMode(static_cast<TavixEngine::DepthTextureMode>(mode));
}

// Releases what this component created or adopted: both materials and the auxiliary camera object.
// The pointers are reset so that EnsureResources and GetTempCamera start afresh after the next
// enable.
void CameraMotionBlurEffect::OnDisable()
{
    DestroyMaterialIfAlive(motionMaterial);
    motionMaterial = nullptr;
    DestroyMaterialIfAlive(computeMotionMaterial);
    computeMotionMaterial = nullptr;
    if (tempCameraObject != nullptr)
    {
        // The pointer can outlive the engine object, for example when a scene unload has already
        // destroyed it, so liveness is tested before destroying.
        if (EngineObject::IsAlive(tempCameraObject))
            EngineObject::DestroyImmediate(tempCameraObject, false);
        tempCameraObject = nullptr;
    }
}

bool CameraMotionBlurEffect::EnsureResources()
{
    VerifyDeviceSupport(true, true);
    motionMaterial = ValidateShaderMaterial(motionShader, motionMaterial);
    // The compute material is made only when the device supports it and the mode asks for it.
    // Otherwise it can stay null, and OnRenderImage then runs compute mode through the ordinary
    // reconstruction passes.
    if (computeSupported && blurMode == kComputeReconstruction)
        computeMotionMaterial = ValidateShaderMaterial(computeMotionShader, computeMotionMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Makes the current pose the reference for the next comparison. The matrix serves the velocity
// pass, while the axes and position serve CameraOnlyDirection. The matrix is copied, not
// recomputed, so a stale currentViewProjection would be stored as it is.
void CameraMotionBlurEffect::RememberPose()
{
    previousViewProjection = currentViewProjection;
    Transform* transform = get_transform();
    previousForward = transform->GetForwardAxis();
    previousUp = transform->GetUpAxis();
    previousPosition = transform->get_position();
}

// Returns a disabled camera that mirrors this one, for drawing the skipped layers. Its object is
// searched for by name before a new one is made, so an existing object with that name is reused.
// Pose and settings are copied again on every call because the main camera may have changed.
Camera* CameraMotionBlurEffect::GetTempCamera()
{
    if (tempCameraObject == nullptr)
    {
        System::String* name = System::String::Concat(System::String::Concat(Text(EffectTexts::kAuxiliaryCameraPrefix), get_gameObject()->get_name()),
                                                      Text(EffectTexts::kAuxiliaryCameraSuffix));
        TavixEngine::GameObject* found = TavixEngine::GameObject::Find(name);
        if (found == nullptr)
        {
            found = VortanNew<TavixEngine::GameObject>(name);
            found->AddComponentOfType<Camera>();
        }
        tempCameraObject = found;
    }
    tempCameraObject->set_hideFlags(static_cast<TavixEngine::HideFlags>(kAuxiliaryHideFlags));
    Transform* own = get_transform();
    Transform* auxiliary = tempCameraObject->get_transform();
    auxiliary->set_position(own->get_position());
    auxiliary->set_rotation(own->get_rotation());
    auxiliary->set_localScale(own->get_localScale());
    Camera* camera = VortanNotNull(tempCameraObject->GetComponentOfType<Camera>());
    camera->CopyFrom(OwnCamera());
    // These overrides must come after CopyFrom, which would replace the clear flags with the main
    // camera's. The camera stays disabled so it draws only when told to, and clearing nothing
    // keeps the velocities already in the target.
    camera->set_enabled(false);
    camera->set_depthTextureMode(TavixEngine::DepthTextureMode::None);
    camera->set_clearFlags(TavixEngine::CameraClearFlags::Nothing);
    return camera;
}

// Moves the stored position part of the way to the present one, which shortens the movement
// CameraOnlyDirection measures. Slerp treats both positions as vectors from the world origin,
// blending their angle and length.
void CameraMotionBlurEffect::SmoothPreviousPosition()
{
    previousPosition = Vector3::Slerp(previousPosition, get_transform()->get_position(), kPositionSmoothing);
}

// Integer division rounded up, for x of zero or more. With x = 1081 and d = 2 it gives 1082 / 2 =
// 541, so a partial last cell still gets a texel.
int32_t CameraMotionBlurEffect::DivRoundUp(int32_t x, int32_t d)
{
    // A divisor below 1 counts as 1: the division must never be by zero.
    d = std::max(d, 1);
    return (x + d - 1) / d;
}

// Raises the cap to its minimum, then lowers it to maxRadiusLimit for the reconstruction modes,
// including compute mode when its material is null. The upper limit is applied last and so wins if
// the two conflict. The result is written back to velocityCap, so it persists after the mode
// changes.
void CameraMotionBlurEffect::AdjustVelocityCap()
{
    velocityCap = std::max(kLeastVelocityCap, velocityCap);
    const bool capped = blurMode == kReconstruction || blurMode == kDiscReconstruction ||
                        (blurMode == kComputeReconstruction && computeMotionMaterial == nullptr);
    if (capped)
        velocityCap = std::min(velocityCap, maxRadiusLimit);
}

// Packs the camera's motion into one vector for the camera-only pass. Turn angles are taken as
// fractions of the field of view and scaled by picture width: 3 degrees at a field of view of 60
// gives 0.05 before the weights. It reads the stored pose, so it must run before RememberPose
// replaces that.
Vector4 CameraMotionBlurEffect::CameraOnlyDirection(float width)
{
    Camera* camera = OwnCamera();
    Transform* transform = get_transform();
    const float fov = camera->get_fieldOfView();
    if (previewMode)
        return Vector4(previewWeight.y * 0.5f * fov, previewWeight.x * 0.5f * fov, 0.0f, previewWeight.z * 0.5f * fov);
    const Vector3 up = transform->GetUpAxis();
    const Vector3 forward = transform->GetForwardAxis();
    // This is 1 when the camera is level and 0 when its up axis is horizontal. It divides the
    // forward turn between y and z: at 0.25, a quarter goes to y and three quarters to z.
    const float lookUpDown = Vector3::Dot(up, Vector3::Up());
    const float turnForward = Vector3::Angle(forward, previousForward);
    const float turnUp = Vector3::Angle(up, previousUp);
    // Previous minus current, so the vector points back to where the camera was.
    const Vector3 moved = Vector3::Subtract(previousPosition, transform->get_position());
    Vector4 direction(turnWeight * turnUp / fov * (kTurnScale * width), turnWeight * lookUpDown * turnForward / fov * (kTurnScale * width),
                      turnWeight * (1.0f - lookUpDown) * turnForward / fov * (kTurnScale * width), 0.0f);
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    if (Vector3::Magnitude(moved) > kEpsilon && translationWeight > kEpsilon)
    {
        const float scale = translationWeight * kTranslationScale * width;
        direction.x += scale * Vector3::Dot(up, moved);
        direction.y += scale * Vector3::Dot(transform->GetRightAxis(), moved);
        direction.w = scale * Vector3::Dot(forward, moved);
    }
    return direction;
}

// Sets the inputs that the ordinary and compute materials have in common. The textures may still
// be unfilled here; the passes that write them run later.
void CameraMotionBlurEffect::SetBlurInputs(Material* material, RenderTexture* velocity, RenderTexture* neighbourhood)
{
    SetRoleFloat(material, EffectProperties::kMinVelocity, velocityFloor);
    SetRoleFloat(material, EffectProperties::kVelocityScale, velocityWeight);
    SetRoleFloat(material, EffectProperties::kJitter, jitter);
    SetRoleTexture(material, EffectProperties::kNoiseTexture, noiseMap);
    SetRoleTexture(material, EffectProperties::kVelocityTexture, velocity);
    SetRoleTexture(material, EffectProperties::kNeighbourMaxTexture, neighbourhood);
}

// Draws the objects in skippedLayers over the velocity texture with the replacement shader. It
// must run after the velocity pass, which would overwrite the result, and before the tile pass,
// which reads it. When the shader is missing or unsupported, the velocities stay as they were.
void CameraMotionBlurEffect::ClearSkippedLayers(RenderTexture* velocity)
{
    Camera* auxiliary = GetTempCamera();
    if (auxiliary == nullptr || !EngineObject::IsAlive(clearReplacementShader) || !clearReplacementShader->get_isSupported())
        return;
    auxiliary->set_targetTexture(velocity);
    auxiliary->set_cullingMask(skippedLayers);
    auxiliary->RenderWithShader(clearReplacementShader, Text(""));
}

void CameraMotionBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, motionMaterial))
        return;
    Camera* camera = VortanNotNull(OwnCamera());
    const int32_t width = VortanNotNull(source)->get_width();
    const int32_t height = source->get_height();
    if (blurMode == kCameraOnly)
        SmoothPreviousPosition();

    using TavixEngine::RenderTextureFormat;
    // Velocity needs two channels, so the two-channel half-float format is preferred; the
    // four-channel one is the fallback.
    const int32_t velocityFormat = TavixEngine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGHalf)
                                       ? static_cast<int32_t>(RenderTextureFormat::RGHalf)
                                       : static_cast<int32_t>(RenderTextureFormat::ARGBHalf);
    EffectTemporaries temporaries;
    RenderTexture* velocity = temporaries.Take(DivRoundUp(width, velocityReduction), DivRoundUp(height, velocityReduction), 0, velocityFormat);
    // Must precede the tile sizes below, which are derived from the adjusted cap.
    AdjustVelocityCap();
    RenderTexture* tiles = nullptr;
    RenderTexture* neighbourhood = nullptr;
    int32_t tileSize = 1;
    if (velocity != nullptr)
    {
        const int32_t radius = static_cast<int32_t>(velocityCap);
        const int32_t tilesAcross = DivRoundUp(velocity->get_width(), radius);
        const int32_t tilesDown = DivRoundUp(velocity->get_height(), radius);
        // Dividing back by the rounded-up tile count can give less than the radius. A velocity
        // width of 1930 with radius 8 makes 242 tiles, and 1930 / 242 gives a tile size of 7. This
        // value, not velocityCap, reaches the shaders as the limit.
        tileSize = velocity->get_width() / tilesAcross;
        tiles = temporaries.Take(tilesAcross, tilesDown, 0, velocityFormat);
        neighbourhood = temporaries.Take(tilesAcross, tilesDown, 0, velocityFormat);
    }
    if (velocity == nullptr || tiles == nullptr || neighbourhood == nullptr)
    {
        Graphics::Blit(source, destination); // no room for the buffers: the picture passes unchanged
        return;
    }

    // Point filtering keeps neighbouring velocities from being averaged when sampled.
    for (RenderTexture* texture : {velocity, tiles, neighbourhood})
        texture->set_filterMode(kPointFilter);
    if (noiseMap != nullptr)
        noiseMap->set_filterMode(kPointFilter);
    // Clamping makes samples beyond the border repeat the edge texel instead of wrapping to the
    // opposite side.
    for (RenderTexture* texture : {source, velocity, neighbourhood, tiles})
        texture->set_wrapMode(kClampWrap);

    // Has to come before the activation check, since RememberPose copies this matrix.
    ComputeViewProjection();
    const bool active = get_gameObject()->get_activeInHierarchy();
    if (active && !wasActive)
        RememberPose();
    wasActive = active;

    const Matrix4x4 inverse = Matrix4x4::Inverse(currentViewProjection);
    motionMaterial->SetMatrixById(PropertyId(EffectProperties::kInverseViewProjection), inverse);
    motionMaterial->SetMatrixById(PropertyId(EffectProperties::kPreviousViewProjection), previousViewProjection);
    // Takes a clip-space position of this frame straight to the previous one. For a camera that
    // has not moved, the product is the identity, up to rounding, and gives no motion.
    motionMaterial->SetMatrixById(PropertyId(EffectProperties::kToPreviousViewProjection), previousViewProjection * inverse);
    SetRoleFloat(motionMaterial, EffectProperties::kMaxVelocity, static_cast<float>(tileSize));
    SetRoleFloat(motionMaterial, EffectProperties::kMaxRadius, static_cast<float>(tileSize));
    SetBlurInputs(motionMaterial, velocity, neighbourhood);
    SetRoleTexture(motionMaterial, EffectProperties::kTileMaxTexture, tiles);

    if (previewMode)
    {
        // Preview fakes a previous frame by shifting the current view by a share of previewWeight.
        // The offset sits between projection and view, so the shift is along the camera's axes.
        // Both matrices set above that depend on the previous view are then replaced.
        const Matrix4x4 offset = Matrix4x4::TRS(Vector3::MultiplyScalar(previewWeight, kPreviewShare), TavixEngine::Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                                Vector3::One());
        previousViewProjection = TavixEngine::GL::GetGPUProjectionMatrix(camera->get_projectionMatrix(), true) * offset * camera->get_worldToCameraMatrix();
        motionMaterial->SetMatrixById(PropertyId(EffectProperties::kPreviousViewProjection), previousViewProjection);
        motionMaterial->SetMatrixById(PropertyId(EffectProperties::kToPreviousViewProjection), previousViewProjection * inverse);
    }

    if (blurMode != kCameraOnly)
    {
        Graphics::BlitPass(source, velocity, motionMaterial, kVelocityPass);
        if (skippedLayers != 0)
            ClearSkippedLayers(velocity);
    }
    else
        SetRoleVector(motionMaterial, EffectProperties::kBlurDirection, CameraOnlyDirection(static_cast<float>(width)));

    // Runs after the matrices and the blur direction have been taken from the old pose; done
    // earlier, both would compare the frame with itself. A further render with the same frame
    // count leaves the stored pose alone, and preview skips the update altogether.
    if (!previewMode && TavixEngine::Time::get_frameCount() != previousFrameCount)
    {
        previousFrameCount = TavixEngine::Time::get_frameCount();
        RememberPose();
    }
    source->set_filterMode(kBilinearFilter);

    const float softDepth = std::max(kLeastSoftDepth, depthSoftness);
    if (displayVelocity)
    {
        SetRoleFloat(motionMaterial, EffectProperties::kVelocityDisplayScale, velocityDisplayScale);
        Graphics::BlitPass(velocity, destination, motionMaterial, kDisplayPass);
    }
    else if (blurMode == kComputeReconstruction && computeMotionMaterial != nullptr)
    {
        Material* compute = computeMotionMaterial;
        SetBlurInputs(compute, velocity, neighbourhood);
        SetRoleFloat(compute, EffectProperties::kSoftDepth, softDepth);
        SetRoleFloat(compute, EffectProperties::kMaxRadius, static_cast<float>(tileSize));
        // Each pass reads what the one before wrote: velocity to tiles, tiles to neighbourhood,
        // and finally the picture blurred using the bound textures.
        Graphics::BlitPass(velocity, tiles, compute, 0);
        Graphics::BlitPass(tiles, neighbourhood, compute, 1);
        Graphics::BlitPass(source, destination, compute, 2);
    }
    else if (blurMode == kReconstruction || blurMode == kComputeReconstruction || blurMode == kDiscReconstruction)
    {
        // Compute mode arrives here when its material is null, and then ends with
        // kReconstructPass, because the disc pass is chosen for disc mode alone.
        SetRoleFloat(motionMaterial, EffectProperties::kSoftDepth, softDepth);
        Graphics::BlitPass(velocity, tiles, motionMaterial, kTilePass);
        Graphics::BlitPass(tiles, neighbourhood, motionMaterial, kNeighbourPass);
        Graphics::BlitPass(source, destination, motionMaterial, blurMode == kDiscReconstruction ? kDiscPass : kReconstructPass);
    }
    else if (blurMode == kLocal)
        Graphics::BlitPass(source, destination, motionMaterial, kLocalPass);
    else if (blurMode == kCameraOnly)
        Graphics::BlitPass(source, destination, motionMaterial, kCameraOnlyPass);
    else
        Graphics::Blit(source, destination); // a mode the effect does not know passes the picture unchanged
    // Released only after the last blit, because the materials still refer to these textures while
    // the passes run.
    temporaries.Release(velocity);
    temporaries.Release(tiles);
    temporaries.Release(neighbourhood);
}
