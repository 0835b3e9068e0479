#pragma once

// The shadow-map job's set-up and cascade fitting: the map size of a light, the cascade splits, the
// directional cascades fitted into an atlas of 1, 2 or 4 tiles, the point-light faces and the spot
// matrices. The fitting functions read only their inputs and write only their outputs: the job that
// runs them shares nothing writable with the render thread.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct ShadowCullData;
class SharedLightData;

constexpr int kMaxShadowCascades = 4;
constexpr int kCubeFaceCount = 6;

// Render-texture formats the shadow maps use.
enum ShadowMapFormat : int32_t
{
    kShadowMapFormatDepth = 1,
    kShadowMapFormatNative = 3,
};

// The size limits the map size reads from the device.
struct ShadowMapSizeLimits
{
    float videoMemoryMB = 0.0f;
    int32_t maxRenderTextureSize = 0;
    int32_t maxCubemapSize = 0;
};
ShadowMapSizeLimits GetShadowMapSizeLimits();

// The smallest power of two that is at least value (1 for values below 1); values above 2^30 give 2^30.
int32_t NextPowerOfTwoClamped(int64_t value);
// 3 - the light's resolution level; a level outside -1..3 is taken as -1 (the quality level's).
int32_t GetShadowResolutionShift(const SharedLightData& light);
// The square size of a light's shadow map (one tile side for directional atlases before halving).
int32_t CalculateShadowMapSize(const ShadowCullData& data, int lightType, const Vector2f& lightScreenSize,
                               int resolutionShift, int customResolution, const ShadowMapSizeLimits& limits);

// The cascade splits: distances d[0..4] and fractions f[0..4] (beyond the count each 1.01 times the
// previous, so they lie just past the last split).
struct ShadowSplits
{
    int32_t count = 1;
    float distances[kMaxShadowCascades + 1] = {};
    float fractions[kMaxShadowCascades + 1] = {};
};
// Directional lights: one cascade for orthographic cameras, else the quality level's count when the
// tier uses cascades; local lights one. Other counts than 1, 2 and 4 are taken as 1.
ShadowSplits CalculateShadowSplits(int lightType, bool orthographicCamera, bool useCascades, int qualityCascades,
                                   float cascade2Split, const Vector3f& cascade4Split, float cameraNear, float shadowDistance);

// One cascade's fit.
struct ShadowCascade
{
    bool enabled = false;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f worldToShadow;
    Vector3f splitSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float splitSphereRadius = -1e9f;
    Vector2f texelSize = Vector2f(0.0f, 0.0f);
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float orthoNear = 0.1f;
    float orthoFar = 10.0f;
};

// Atlas layout: 4 cascades as 2 x 2 tiles, 2 as 2 columns x 1 row, otherwise one tile.
struct ShadowAtlasLayout
{
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};
ShadowAtlasLayout CalculateShadowAtlasLayout(int cascadeCount, int width, int height);

// What the directional fit reads.
struct DirectionalShadowFitInput
{
    const ShadowCullData* data = nullptr;
    bool stableFit = true;
    Matrix4x4f lightToWorld = Matrix4x4f::identity; // right, up and forward axes
    MinMaxAABB casterBounds;
    MinMaxAABB receiverBounds;
    float nearPlaneOffset = 3.0f;
    bool reversedDepth = false;
};
// Fits every cascade of the splits into the atlas and stores each enabled cascade's atlas matrix in
// worldToShadow (zero for the others); split spheres get (centre, squared radius).
void FitDirectionalCascades(const DirectionalShadowFitInput& input, const ShadowSplits& splits, const ShadowAtlasLayout& atlas,
                            ShadowCascade cascades[kMaxShadowCascades], Matrix4x4f worldToShadow[kMaxShadowCascades],
                            Vector4f splitSpheres[kMaxShadowCascades]);

// The rows of a point-light face's view rotation and the direction it looks along.
struct CubeFaceBasis
{
    Vector3f a, b, c;
};
extern const CubeFaceBasis kShadowCubeFaces[kCubeFaceCount];
// The near plane of local lights: max(light near plane, min(range x 0.01, 0.1)).
float LocalShadowNearPlane(float lightNearPlane, float range);
void CalculatePointLightFace(int face, const Vector3f& lightPosition, float range, float lightNearPlane, Matrix4x4f& view,
                             Matrix4x4f& projection, Vector3f& faceDirection);
// The spot view, projection and world-to-shadow (B x P x V).
void CalculateSpotLightMatrices(const Matrix4x4f& worldToLocal, float spotCotangent, float range, float lightNearPlane,
                                bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow);
// Copies the matrix, negating the third row (z output) when flip is set.
void CopyMatrixFlipZ(bool flip, const Matrix4x4f& source, Matrix4x4f& destination);
// Scale 0.5 and offset 0.5 on x, y and z: clip space to texture space.
Matrix4x4f ShadowTextureBiasMatrix();
