/*
 * Works out shadow-map sizes, cascade splits, atlas tiles and the matrices that take world
 * positions into a light's map. For a directional light the steps build on each other:
 * CalculateShadowSplits gives the fractions, CalculateShadowAtlasLayout divides the map, and
 * FitDirectionalCascades needs both, plus a filled ShadowCullData, to fit an orthographic box to
 * each cascade. Point and spot lights skip that path and get perspective matrices from their
 * placement and range.
 */
#include "Runtime/GI/ShadowMapJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/QualitySettings.h"

namespace
{
// The largest power of two an int32_t holds; one more doubling would overflow.
constexpr int32_t kLargestPowerOfTwo = 1 << 30;
constexpr float kLargeVideoMemoryMB = 480.0f;
constexpr float kDirectionalScreenFactor = 3.8f;
constexpr float kSpotScreenFactor = 2.0f;
constexpr int32_t kMinimumDirectionalSize = 32;
constexpr int32_t kMinimumLocalSize = 16;
constexpr int32_t kAreaLightSize = 128;
constexpr int kHighestResolutionLevel = 3;
constexpr float kSplitBeyondFactor = 1.01f;
constexpr float kTinyW = 1e-7f;
constexpr float kStableFitBase = 0.4f;
constexpr float kMinimumSliceFraction = 1e-5f;
constexpr float kLightBackOff = 1.2f;
constexpr float kCascadeBorderTexels = 10.0f;
constexpr float kOrthoNearFactor = 0.1f;
constexpr float kOrthoFarFactor = 2.3f;
constexpr float kNearOffsetFactor = 10.0f;
constexpr float kPointFarFactor = 1.01f;
constexpr float kLocalNearFraction = 0.01f;
constexpr float kLocalNearLimit = 0.1f;

// The matrices stay well formed, so code that reads a disabled cascade finds finite values.
void SetDisabled(ShadowCascade& cascade)
{
    cascade.enabled = false;
    cascade.view = Matrix4x4f::identity;
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}

bool IsEmpty(const MinMaxAABB& box)
{
    // Written as a negation so that a box with NaN in it counts as empty too.
    return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z);
}

// The factor that makes the stable-fit cascades reach the shadow distance at the view's far corners.
float StableFitFactor(const ShadowCullData& data)
{
    Matrix4x4f inverse;
    if (!InvertMatrixGaussJordan(data.standardProjection, inverse))
        return 1.0f;
    const Vector4f corner = inverse.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    const float divisor = std::fabs(corner.w) <= kTinyW ? 1.0f : corner.w;
    const Vector3f c(corner.x / divisor, corner.y / divisor, corner.z / divisor);
    // Squared length of the far corner's ray in units of the far distance: 1 straight ahead, more
    // towards the corners.
    const float q = (Magnitude(c) / data.projectionFar) * (Magnitude(c) / data.projectionFar);
    // Zero and NaN both end here, before the division by q.
    if (!(q > 0.0f))
        return 1.0f;
    const float v = data.orthographic ? kStableFitBase
                                      : kStableFitBase * std::clamp(1.0f - data.fieldOfView / 180.0f, 0.0f, 1.0f);
    return (v + std::sqrt(v * v + q * (1.0f - 2.0f * v))) / q;
}
} // namespace

ShadowMapSizeLimits GetShadowMapSizeLimits()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return ShadowMapSizeLimits{caps.videoMemoryMB, caps.maxRenderTextureSize, caps.maxCubemapSize};
}

// Rounds up: 1500 becomes 2048, while 1024 stays. Zero and negative values give 1. The 64-bit
// input lets large pixel products arrive unclipped, and the upper clamp keeps the doubling loop
// from overflowing.
int32_t NextPowerOfTwoClamped(int64_t value)
{
    if (value <= 1)
        return 1;
    if (value >= kLargestPowerOfTwo)
        return kLargestPowerOfTwo;
    int32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

int32_t GetShadowResolutionShift(const SharedLightData& light)
{
    int level = light.m_Shadows.m_Resolution;
    // A level out of range is treated like one that defers to the quality settings.
    if (level < ShadowSettings::kResolutionFromQuality || level > kHighestResolutionLevel)
        level = ShadowSettings::kResolutionFromQuality;
    if (level == ShadowSettings::kResolutionFromQuality)
        level = std::clamp(GetCurrentQualityLevel().shadowResolution, 0, kHighestResolutionLevel);
    // Each level below the highest halves the map once: level 3 gives shift 0, level 0 gives shift
    // 3.
    return kHighestResolutionLevel - level;
}

// A custom resolution of 1 or more replaces both the screen-based size and the shift, but the
// minimum and the caps still apply to it.
int32_t CalculateShadowMapSize(const ShadowCullData& data, int lightType, const Vector2f& lightScreenSize,
                               int resolutionShift, int customResolution, const ShadowMapSizeLimits& limits)
{
    const bool large = limits.videoMemoryMB >= kLargeVideoMemoryMB;
    // One step more than GetShadowResolutionShift returns is accepted, so a caller may ask for a
    // further halving.
    const int shift = std::clamp(resolutionShift, 0, kHighestResolutionLevel + 1);
    const auto screenBased = [&](double pixels) { return NextPowerOfTwoClamped(static_cast<int64_t>(pixels)) >> shift; };
    const auto sizeFrom = [&](double pixels) {
        return customResolution >= 1 ? NextPowerOfTwoClamped(customResolution) : screenBased(pixels);
    };
    switch (lightType)
    {
    case kShadowLightDirectional:
    {
        // For a 1920 x 1080 view this is about 7296 pixels, rounded up to 8192. Shift 1 halves
        // that to 4096, and the cap then brings it to 2048 on a device with large video memory.
        const double pixels = static_cast<double>(static_cast<int64_t>(std::max(data.pixelWidth, data.pixelHeight))) *
                              static_cast<double>(kDirectionalScreenFactor);
        const int32_t size = sizeFrom(pixels);
        const int32_t cap = std::min(large ? (shift == 0 ? 4096 : 2048) : 1024, limits.maxRenderTextureSize);
        return size < kMinimumDirectionalSize ? kMinimumDirectionalSize : std::min(size, cap);
    }
    case kShadowLightSpot:
    case kShadowLightPoint:
    {
        const double factor = lightType == kShadowLightSpot ? kSpotScreenFactor : 1.0;
        // The light's screen size is a share of the view. A spot light covering a quarter of a
        // 1920 pixel width, and less in height, needs 2 * 480 = 960 pixels, which rounds up to
        // 1024. Point lights count the pixels once and have lower caps, as their map has six
        // faces.
        const double pixels = factor * std::max(static_cast<double>(lightScreenSize.x) * data.pixelWidth,
                                                static_cast<double>(lightScreenSize.y) * data.pixelHeight);
        const int32_t size = sizeFrom(pixels);
        const int32_t cap = lightType == kShadowLightSpot ? std::min(large ? 2048 : 1024, limits.maxRenderTextureSize)
                                                          : std::min(large ? 1024 : 512, limits.maxCubemapSize);
        return size < kMinimumLocalSize ? kMinimumLocalSize : std::min(size, cap);
    }
    default:
        // Custom resolution, shift and device limits have no influence here.
        return kAreaLightSize;
    }
}

ShadowSplits CalculateShadowSplits(int lightType, bool orthographicCamera, bool useCascades, int qualityCascades,
                                   float cascade2Split, const Vector3f& cascade4Split, float cameraNear, float shadowDistance)
{
    ShadowSplits splits;
    int count = 1;
    // Cascades need a directional light and a perspective camera. A quality count other than 2 or
    // 4 falls back to a single cascade.
    if (lightType == kShadowLightDirectional && !orthographicCamera && useCascades)
        count = qualityCascades == 2 || qualityCascades == 4 ? qualityCascades : 1;
    splits.count = count;
    splits.distances[0] = cameraNear;
    // With one cascade this is entry 1, so the single slice reaches from the near plane to the
    // shadow distance.
    splits.distances[count] = shadowDistance;
    splits.fractions[0] = 0.0f;
    splits.fractions[count] = 1.0f;
    if (count == 4)
    {
        splits.fractions[1] = cascade4Split.x;
        splits.fractions[2] = cascade4Split.y;
        splits.fractions[3] = cascade4Split.z;
    }
    else if (count == 2)
    {
        splits.fractions[1] = cascade2Split;
    }
    // The fractions are shares of the stretch from near plane to shadow distance: near 1, distance
    // 101 and fraction 0.1 give a split at 11.
    for (int k = 1; k < count; ++k)
        splits.distances[k] = cameraNear + (shadowDistance - cameraNear) * splits.fractions[k];
    // Unused entries keep growing past the end, so the list stays ascending. With two cascades and
    // distance 100, entry 3 is 101 and entry 4 is 102.01.
    for (int k = count + 1; k <= kMaxShadowCascades; ++k)
    {
        splits.distances[k] = splits.distances[k - 1] * kSplitBeyondFactor;
        splits.fractions[k] = splits.fractions[k - 1] * kSplitBeyondFactor;
    }
    return splits;
}

ShadowAtlasLayout CalculateShadowAtlasLayout(int cascadeCount, int width, int height)
{
    ShadowAtlasLayout atlas;
    // Two cascades sit side by side at full height, so a 2048 x 2048 map gives tiles of 1024 x
    // 2048; four cascades get 1024 x 1024 each.
    atlas.columns = cascadeCount == 4 || cascadeCount == 2 ? 2 : 1;
    atlas.rows = cascadeCount == 4 ? 2 : 1;
    atlas.tileWidth = width / atlas.columns;
    atlas.tileHeight = height / atlas.rows;
    return atlas;
}

// Takes clip coordinates to texture coordinates: -1 becomes 0 and 1 becomes 1, on all three axes.
Matrix4x4f ShadowTextureBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    for (int axis = 0; axis < 3; ++axis)
    {
        bias.Get(axis, axis) = 0.5f;
        bias.Get(axis, 3) = 0.5f;
    }
    return bias;
}

void CopyMatrixFlipZ(bool flip, const Matrix4x4f& source, Matrix4x4f& destination)
{
    destination = source;
    if (!flip)
        return;
    // Negating the third row negates the depth output alone. A clip depth of -1 turns into 1,
    // which the bias matrix then maps to 1 instead of 0.
    for (int column = 0; column < 4; ++column)
        destination.Get(2, column) = -destination.Get(2, column);
}

void FitDirectionalCascades(const DirectionalShadowFitInput& input, const ShadowSplits& splits, const ShadowAtlasLayout& atlas,
                            ShadowCascade cascades[kMaxShadowCascades], Matrix4x4f worldToShadow[kMaxShadowCascades],
                            Vector4f splitSpheres[kMaxShadowCascades])
{
    const ShadowCullData& data = *input.data;
    const Vector3f right = Normalize(input.lightToWorld.GetAxisX());
    const Vector3f up = Normalize(input.lightToWorld.GetAxisY());
    const Vector3f forward = Normalize(input.lightToWorld.GetAxisZ());
    const Matrix4x4f bias = ShadowTextureBiasMatrix();
    // Every slot starts out disabled, so each early exit below leaves complete output for the
    // cascades it skips.
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        cascades[i] = ShadowCascade{};
        SetDisabled(cascades[i]);
        worldToShadow[i].SetZero();
        // With all else zero, any position maps to this constant depth, chosen to match the
        // direction of the depth range.
        worldToShadow[i].Get(2, 3) = input.reversedDepth ? 1.0f : 0.0f;
        // The fourth component is a squared radius. Minus infinity means no squared distance lies
        // below it, so an unused cascade is not picked.
        splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    }
    if (IsEmpty(input.casterBounds))
        return;

    Vector3f cameraCorners[8];
    GetFrustumCornersFromMatrix(data.shadowClipToWorld, cameraCorners);
    const float factor = input.stableFit ? StableFitFactor(data) : 1.0f;
    const float range = data.projectionFar - data.projectionNear;
    // Share of the way from near to far plane at which shadows end. Near 1, far 1001 and distance
    // 101 give 0.1 without stable fit; a cascade whose fraction ends at 0.5 then reaches 0.05,
    // which is depth 51.
    const float t = range > 0.0f ? (data.shadowDistance * factor - data.projectionNear) / range : 0.0f;
    const Vector3f casterCenter = (input.casterBounds.min + input.casterBounds.max) * 0.5f;
    const float halfDiagonal = Magnitude(input.casterBounds.max - input.casterBounds.min) * 0.5f;
    dynamic_array<Vector3f> clipped(MemoryLabel::TempJobAlloc);

    // Tiles are numbered row by row, so with four cascades the third one starts the second row.
    for (int row = 0, index = 0; row < atlas.rows; ++row)
    {
        for (int column = 0; column < atlas.columns; ++column, ++index)
        {
            if (index >= splits.count)
                continue;
            ShadowCascade& cascade = cascades[index];
            // The shadow distance ends at or before the near plane, so there is no slice to fit.
            if (t <= kMinimumSliceFraction)
                continue;
            const float from = t * splits.fractions[index];
            const float to = t * splits.fractions[index + 1];
            cascade.splitNear = data.projectionNear + range * from;
            cascade.splitFar = data.projectionNear + range * to;
            Vector3f slice[8];
            SliceFrustumCorners(cameraCorners, slice, from, to);

            // A provisional place behind all casters. It remains only if the slice holds no
            // receivers; otherwise the fit below replaces it.
            cascade.cameraToWorld.SetPositionAndBasis(casterCenter - forward * halfDiagonal * kLightBackOff, right, up, forward);
            Vector3f lo, hi;
            if (input.stableFit)
            {
                // The box comes from a sphere, so its size depends on the slice's shape and not on
                // where the camera looks. Turning the camera therefore leaves the texel size
                // unchanged.
                Vector3f center;
                float radius = 0.0f;
                BoundingSphereOfFrustumSlice(slice, center, radius);
                const float viewDepth = std::fabs(Dot(center - data.position, data.forward));
                cascade.splitFar = std::min(data.shadowDistance, radius + viewDepth);
                cascade.splitSphereCenter = center;
                cascade.splitSphereRadius = radius;
                const Vector3f projected(Dot(center, right), Dot(center, up), Dot(center, forward));
                lo = projected - Vector3f(radius, radius, radius);
                hi = projected + Vector3f(radius, radius, radius);
            }
            else
            {
                clipped.clear();
                // Close fit keeps only the part of the slice that can hold receivers, extruded
                // along the light direction, and so wastes less of the map. The box changes with
                // the view.
                ClipFrustumByBoxAndExtrude(slice, forward, input.receiverBounds, clipped);
                if (clipped.empty())
                    continue;
                lo = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity());
                // Starting inside out makes the first point set both bounds.
                hi = -lo;
                for (const Vector3f& p : clipped)
                {
                    const Vector3f projected(Dot(p, right), Dot(p, up), Dot(p, forward));
                    lo = Min(lo, projected);
                    hi = Max(hi, projected);
                }
            }
            float width = hi.x - lo.x;
            float height = hi.y - lo.y;
            const float depth = hi.z - lo.z;
            // Leaves about five texels on each side between the slice and the neighbouring tile.
            // At width 100 and tile width 1024 the box grows by 0.98.
            if (splits.count > 1)
            {
                width += width / static_cast<float>(atlas.tileWidth) * kCascadeBorderTexels;
                height += height / static_cast<float>(atlas.tileHeight) * kCascadeBorderTexels;
            }
            // Taken after the widening, so that the snapping below uses the texels of the final
            // box.
            cascade.texelSize = Vector2f(width / static_cast<float>(atlas.tileWidth), height / static_cast<float>(atlas.tileHeight));
            const Vector3f mid = (lo + hi) * 0.5f;
            Vector3f center = right * mid.x + up * mid.y + forward * mid.z;
            // Whole texels only, so the map does not shimmer as the camera moves.
            const double remainderX = std::fmod(static_cast<double>(Dot(center, right)), static_cast<double>(cascade.texelSize.x));
            const double remainderY = std::fmod(static_cast<double>(Dot(center, up)), static_cast<double>(cascade.texelSize.y));
            // A box of zero width has texel size 0 and a NaN remainder; the centre then stays
            // unsnapped instead of becoming NaN.
            if (std::isfinite(remainderX) && std::isfinite(remainderY))
                center = center - right * static_cast<float>(remainderX) - up * static_cast<float>(remainderY);
            const float s = depth * 0.5f;
            // The light sits 1.2 half depths behind the centre, so the box spans 0.2 s to 2.2 s in
            // front of it, and the planes at 0.1 s and 2.3 s leave a margin at both ends. At depth
            // 100 the box runs from 10 to 110 and the planes lie at 5 and 115.
            cascade.cameraToWorld.SetPositionAndBasis(center - forward * s * kLightBackOff, right, up, forward);
            // A positive offset pulls the near plane back towards the light, even behind it, to
            // take in casters in front of the box. Negative offsets are ignored.
            cascade.orthoNear = kOrthoNearFactor * s - kNearOffsetFactor * std::max(input.nearPlaneOffset, 0.0f);
            cascade.orthoFar = kOrthoFarFactor * s;
            Matrix4x4f projection;
            projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.orthoNear, cascade.orthoFar);
            CopyMatrixFlipZ(input.reversedDepth, projection, cascade.projection);
            Matrix4x4f worldToLight;
            // The cascade stays disabled if its transform can't be inverted, although its depth
            // planes are already filled in.
            if (!InvertAffine(cascade.cameraToWorld, worldToLight))
                continue;
            Matrix4x4f flipZ;
            // The light looks along its positive z axis and the projection expects a view along
            // negative z.
            flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            cascade.view = flipZ * worldToLight;
            cascade.worldToShadow = bias * cascade.projection * cascade.view;
            cascade.enabled = true;
            if (input.stableFit)
                splitSpheres[index] = Vector4f(cascade.splitSphereCenter.x, cascade.splitSphereCenter.y,
                                               cascade.splitSphereCenter.z, cascade.splitSphereRadius * cascade.splitSphereRadius);
            else
                splitSpheres[index] = Vector4f(0.0f, 0.0f, 0.0f, cascade.splitSphereRadius * cascade.splitSphereRadius);

            // Shrinks 0..1 coordinates into the cascade's tile: in column 1 of 2, x becomes 0.5 *
            // x + 0.5. The cascade's own worldToShadow stays free of this step, and only the
            // output array addresses the whole atlas.
            Matrix4x4f tile;
            tile.SetIdentity();
            tile.Get(0, 0) = 1.0f / static_cast<float>(atlas.columns);
            tile.Get(1, 1) = 1.0f / static_cast<float>(atlas.rows);
            tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(atlas.columns);
            tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(atlas.rows);
            worldToShadow[index] = tile * cascade.worldToShadow;
        }
    }
}

// The three vectors become the rows of the view rotation. The third points opposite to the
// direction the face looks, since a view looks along negative z.
const CubeFaceBasis kShadowCubeFaces[kCubeFaceCount] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, // looks along +x
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},   // -x
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   // +y
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},   // -y
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  // +z
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},  // -z
};

// The derived distance is 1% of the range, at most 0.1: range 5 gives 0.05, range 50 gives 0.1.
// The light's own near plane wins when it is larger.
float LocalShadowNearPlane(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(range * kLocalNearFraction, kLocalNearLimit));
}

void CalculatePointLightFace(int face, const Vector3f& lightPosition, float range, float lightNearPlane, Matrix4x4f& view,
                             Matrix4x4f& projection, Vector3f& faceDirection)
{
    const CubeFaceBasis& basis = kShadowCubeFaces[std::clamp(face, 0, kCubeFaceCount - 1)];
    Matrix4x4f rotation;
    rotation.SetIdentity();
    const Vector3f rows[3] = {basis.a, basis.b, basis.c};
    for (int r = 0; r < 3; ++r)
    {
        rotation.Get(r, 0) = rows[r].x;
        rotation.Get(r, 1) = rows[r].y;
        rotation.Get(r, 2) = rows[r].z;
    }
    Matrix4x4f translation;
    translation.SetTranslate(-lightPosition);
    // The light is moved to the origin before the rotation. Its own rotation plays no part, so the
    // faces stay aligned with the world axes.
    view = rotation * translation;
    faceDirection = -basis.c;
    // A 90 degree square view per face lets the six faces meet without gap or overlap. The far
    // plane lies slightly past the range, so geometry right at the range isn't clipped.
    projection.SetPerspective(90.0f, 1.0f, LocalShadowNearPlane(lightNearPlane, range), range * kPointFarFactor);
}

void CalculateSpotLightMatrices(const Matrix4x4f& worldToLocal, float spotCotangent, float range, float lightNearPlane,
                                bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow)
{
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view = flipZ * worldToLocal;
    Matrix4x4f standard;
    // The far plane is exactly the range here, without the extra margin of point lights.
    standard.SetPerspectiveFromCotangent(spotCotangent, LocalShadowNearPlane(lightNearPlane, range), range);
    CopyMatrixFlipZ(reversedDepth, standard, projection);
    // Applied from right to left: world to view, view to clip with the depth flip included, then
    // clip to texture coordinates.
    worldToShadow = ShadowTextureBiasMatrix() * projection * view;
}
