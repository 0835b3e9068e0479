/*
 * Copies what the shadow code needs of a camera into one ShadowCullData, so that later steps can
 * work without asking the camera again. PrepareShadowCullData reads the camera's values first and
 * derives the planes and the stable-fit sphere from them, so its order matters. IsInShadowRange
 * then tests boxes against that record alone, while the fade functions work from the camera
 * through the same distance and sphere helpers, which keeps both in agreement. The quality level
 * decides between close and stable fit. The keyword functions stand apart and only switch the
 * shader keywords of a pass.
 */
#include "Runtime/GI/ShadowCullData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

namespace
{
constexpr float kMinimumForwardLength = 1e-5f;
// A view whose corner rays miss the camera position by more than this share of their length has an
// off-centre or otherwise custom projection.
constexpr float kPlainFrustumTolerance = 0.01f;
// Stands in for the radius under close fit. Its square, 1e30, still fits a float, so the squared
// radius stays finite.
constexpr float kNoStableFitRadius = 1e15f;
constexpr float kStableFitShift = 0.4f;
constexpr float kShadowFadeShare = 0.2f;
constexpr int kQualityShadowProjectionCloseFit = 0;
constexpr int kPlaneFar = 5;

float ShadowDistanceOf(const Camera& camera)
{
    return std::min(camera.GetFar(), GetCurrentShadowDistance());
}

Vector3f ForwardOf(const Matrix4x4f& cameraToWorld)
{
    const Vector3f axis = -cameraToWorld.GetAxisZ();
    const float length = Magnitude(axis);
    return length > kMinimumForwardLength ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The stable-fit sphere from the camera's place and view (false for close fit).
bool StableFitSphereOf(const Vector3f& position, const Vector3f& forward, float shadowDistance, bool orthographic,
                       float fieldOfView, Vector3f& center, float& radius)
{
    if (GetCurrentQualityLevel().shadowProjection == kQualityShadowProjectionCloseFit)
        return false;
    // Centre shift and radius add up to the shadow distance, so the sphere always touches the
    // point that far straight ahead. With a 60 degree view and distance 150, k is 0.4 * (1 - 1/3)
    // = 0.267: the centre lies 40 ahead and the radius is 110. A wider view pulls the centre back
    // towards the camera.
    const float k = orthographic ? kStableFitShift : kStableFitShift * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
    center = position + forward * (k * shadowDistance);
    radius = (1.0f - k) * shadowDistance;
    return true;
}

// Whether every corner ray of the frustum passes through the camera position.
bool IsPlainFrustum(const Vector3f corners[8], const Vector3f& position, float projectionNear, float projectionFar)
{
    // When the rays meet at the camera position, scaling a near corner's offset by far / near
    // lands on the matching far corner. Orthographic rays run parallel, so such views generally
    // fail this test.
    const float r = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        const Vector3f predicted = position + (n - position) * r;
        // Both sides are squared, so a factor of 0.01 admits a miss of up to a tenth of the ray's
        // length. The negated comparison makes NaN, for example from a near distance of 0, count
        // as not plain.
        if (!(SqrMagnitude(predicted - f) <= kPlainFrustumTolerance * SqrMagnitude(f - n)))
            return false;
    }
    return true;
}
} // namespace

// The replacement shader and the scene culling parameters are kept as pointers, so both must
// outlive the use of out.
void PrepareShadowCullData(const Camera& camera, Shader* replacementShader, int32_t replacementTag,
                           const SceneCullingParameters* sceneCullParameters, ShadowCullData& out)
{
    const Rectf pixelRect = camera.GetPixelRect();
    out.shadowDistance = ShadowDistanceOf(camera);
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.position = out.cameraToWorld.GetPosition();
    out.forward = ForwardOf(out.cameraToWorld);
    out.cullingWorldToClip = camera.GetCullingMatrix();
    out.cullingMask = camera.GetCullingMask();
    out.stereo = camera.GetStereoEnabled();
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    out.unscaledPixelHeight = static_cast<int32_t>(pixelRect.height);
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.cameraNear = camera.GetNear();
    out.cameraFar = camera.GetFar();
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    out.shadowDistanceOverProjectionFar = out.shadowDistance / out.projectionFar;
    out.pixelWidth = pixelRect.width;
    out.pixelHeight = pixelRect.height;
    // A custom projection casts shadows through the standard one of the camera's values.
    out.cameraWorldToClip = camera.GetWorldToClipMatrix();
    out.shadowWorldToClip = out.cameraWorldToClip;
    // A matrix that can't be inverted gives identity, which keeps the corners computed next
    // finite.
    if (!InvertMatrixGaussJordan(out.shadowWorldToClip, out.shadowClipToWorld))
        out.shadowClipToWorld = Matrix4x4f::identity;
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(out.shadowClipToWorld, corners);
    if (!IsPlainFrustum(corners, out.position, out.projectionNear, out.projectionFar))
    {
        Matrix4x4f projection;
        // This projection uses the camera's own near and far, not the projection's. Only the
        // shadow matrices are replaced; cameraWorldToClip keeps the custom projection.
        camera.CalculateProjectionMatrix(projection, out.cameraNear, out.cameraFar, out.fieldOfView, out.aspect);
        out.shadowWorldToClip = projection * camera.GetWorldToCameraMatrix();
        if (!InvertMatrixGaussJordan(out.shadowWorldToClip, out.shadowClipToWorld))
            out.shadowClipToWorld = Matrix4x4f::identity;
    }
    // Without stereo the eye matrices are not written, so readers must check the stereo flag
    // first.
    if (out.stereo)
    {
        out.eyeWorldToClip[0] = camera.GetStereoWorldToClipMatrix(0);
        out.eyeWorldToClip[1] = camera.GetStereoWorldToClipMatrix(1);
    }
    // Unlike the replacement projection above, this one spans the projection's near and far.
    // StableFitFactor inverts it and divides by projectionFar, so the two have to match.
    camera.CalculateProjectionMatrix(out.standardProjection, out.projectionNear, out.projectionFar, out.fieldOfView,
                                     out.aspect);
    // Shadow planes end at the shadow distance, the camera's at its far clip.
    camera.CalculateFrustumPlanes(out.shadowCullPlanes, out.shadowWorldToClip, out.farPlaneBase, true, out.shadowDistance);
    // The two sets differ only in the far plane. Its distance is rebuilt from farPlaneBase, so the
    // cut at the shadow distance doesn't carry over to the camera's planes.
    std::copy_n(out.shadowCullPlanes, 6, out.cameraCullPlanes);
    out.cameraCullPlanes[kPlaneFar].distance = out.farPlaneBase + out.cameraFar;
    // Defaults go in first because StableFitSphereOf leaves centre and radius untouched for close
    // fit.
    out.stableFitCenter = Vector3f(0.0f, 0.0f, 0.0f);
    out.stableFitRadius = kNoStableFitRadius;
    out.useStableFit = StableFitSphereOf(out.position, out.forward, out.shadowDistance, out.orthographic, out.fieldOfView,
                                         out.stableFitCenter, out.stableFitRadius)
                           ? 1
                           : 0;
    out.stableFitSqrRadius = out.stableFitRadius * out.stableFitRadius;
    std::copy_n(camera.GetLayerCullDistances(), Camera::kLayerCount, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.sceneCullParameters = sceneCullParameters;
}

bool CalculateStableFitSphere(const Camera& camera, Vector3f& center, float& radius)
{
    if (GetCurrentQualityLevel().shadowProjection == kQualityShadowProjectionCloseFit)
        return false;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    return StableFitSphereOf(cameraToWorld.GetPosition(), ForwardOf(cameraToWorld), ShadowDistanceOf(camera),
                             camera.GetOrthographic(), camera.GetFieldOfView(), center, radius);
}

bool GetShadowFadeCenterAndType(const Camera& camera, Vector4f& out, float& shadowDistance, float& fadeDistance)
{
    // Under close fit the fade distance stays equal to the shadow distance and the centre stays at
    // the camera. Stable fit overwrites them with the sphere's radius and centre.
    shadowDistance = fadeDistance = ShadowDistanceOf(camera);
    Vector3f center = camera.GetCameraToWorldMatrix().GetPosition();
    const bool stableFit = CalculateStableFitSphere(camera, center, fadeDistance);
    out = Vector4f(center.x, center.y, center.z, stableFit ? 1.0f : 0.0f);
    return stableFit;
}

void CalculateLightShadowData(const Camera& camera, Vector4f& out, float strength, float shadowDistance, float fadeDistance)
{
    out.x = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        out.y = camera.GetFar() / shadowDistance;
        out.z = 1.0f / (kShadowFadeShare * shadowDistance);
        // A distance d fades by d * z + w, from 0 to 1. With both distances 100, z is 0.05 and w
        // is -4, so fading starts at 80 and ends at 100. With a fade distance of 70, w is -2.5 and
        // the band runs from 50 to 70: its width follows the shadow distance, not the fade
        // distance.
        out.w = -(fadeDistance - kShadowFadeShare * shadowDistance) * out.z;
    }
    else
    {
        // Scale 0 with offset 1 gives a fade of 1 at any distance, so nothing is shadowed, and the
        // divisions by the distance are avoided.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

bool ShadowsEnabled(bool requireDistance)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.renderTextureFormatSupported[kRTFormatShadowMap] || !caps.hasNativeShadowMaps || caps.npotRenderTextures == 0)
        return false;
    const QualitySetting& quality = GetCurrentQualityLevel();
    return quality.shadows != 0 && (quality.shadowDistance > 0.0f || !requireDistance);
}

bool SoftShadowsEnabled(int qualityShadows, float qualityShadowDistance)
{
    return !GetGraphicsCaps().gles.isES2 && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useStableFit == 0)
    {
        // Not wholly beyond the far plane: the box's farthest point on the inner side counts.
        const Plane& far = data.shadowCullPlanes[kPlaneFar];
        const Vector3f& e = bounds.m_Extent;
        // Half the box's size measured along the plane normal. For normal (0, 0, -1) and extent
        // (1, 2, 3) it is 3, so a box whose centre lies 2 beyond the plane still gives -2 + 3 = 1
        // and counts as in range.
        const float reach = std::fabs(far.normal.x) * e.x + std::fabs(far.normal.y) * e.y + std::fabs(far.normal.z) * e.z;
        return far.GetDistanceToPoint(bounds.m_Center) + reach >= 0.0f;
    }
    // A centre inside the sphere settles the answer without the full box test.
    if (SqrMagnitude(bounds.m_Center - data.stableFitCenter) < data.stableFitSqrRadius)
        return true;
    return IntersectSphereAABB(bounds, Sphere{data.stableFitCenter, data.stableFitRadius});
}

// The soft and split-sphere keywords are written in both directions, so nothing is left over from
// the light handled before.
void SetShadowKeywords(ShaderPassContext& context, int lightType, int lightShadowType, bool stableFit, bool screenSpace,
                       bool softAllowed)
{
    ShaderKeywordSet& keywords = context.keywords;
    if (lightShadowType == kLightShadowsSoft && softAllowed)
        keywords.Enable(kShadowKeywordSoft);
    else
        keywords.Disable(kShadowKeywordSoft);
    if (stableFit && lightShadowType != kLightShadowsNone && lightType == kLightDirectional)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    // Exactly one of these three ends up enabled. Screen space is asked first and so wins over the
    // light type.
    keywords.Disable(kShadowKeywordScreen);
    keywords.Disable(kShadowKeywordCube);
    keywords.Disable(kShadowKeywordDepth);
    if (screenSpace)
        keywords.Enable(kShadowKeywordScreen);
    else if (lightType == kLightPoint)
        keywords.Enable(kShadowKeywordCube);
    else
        keywords.Enable(kShadowKeywordDepth);
}

void ClearShadowKeywords(ShaderPassContext& context)
{
    // Relies on the keyword values running from depth to single cascade without a gap. It also
    // clears the single-cascade keyword, which SetShadowKeywords doesn't touch.
    for (int keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSingleCascade; ++keyword)
        context.keywords.Disable(keyword);
}
