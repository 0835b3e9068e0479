#pragma once

#include <cstdint>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Shader;
struct SceneCullingParameters;
struct ShaderPassContext;

// What the shadow code needs of one camera cull: its matrices, its planes cut at the far clip and at
// the shadow distance, the stable-fit sphere and the layer distances. Filled by PrepareShadowCullData
// on the culling thread before any job reads it; read only afterwards.
struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f cameraWorldToClip;
    Matrix4x4f eyeWorldToClip[2];
    Matrix4x4f standardProjection;
    Matrix4x4f cullingWorldToClip;
    uint32_t cullingMask;
    Vector3f position;
    Vector3f forward;
    float pixelWidth;
    float pixelHeight;
    bool stereo;
    bool orthographic;
    float orthographicSize;
    int32_t unscaledPixelHeight;
    float farPlaneBase;
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f stableFitCenter;
    float stableFitRadius;
    float stableFitSqrRadius;
    int32_t useStableFit;
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float cameraNear;
    float cameraFar;
    float fieldOfView;
    float aspect;
    float shadowDistanceOverProjectionFar;
    float layerCullDistances[Camera::kLayerCount];
    bool layerCullSpherical;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    const SceneCullingParameters* sceneCullParameters = nullptr;
};

// Fills out from the camera (main thread).
void PrepareShadowCullData(const Camera& camera, Shader* replacementShader, int32_t replacementTag,
                           const SceneCullingParameters* sceneCullParameters, ShadowCullData& out);
// With stable-fit shadows: the sphere around the shadowed part of the view (true); else false and
// nothing changes.
bool CalculateStableFitSphere(const Camera& camera, Vector3f& center, float& radius);
// (centre, 1 with stable fit else 0) of the shadow fade, with the shadow and fade distances.
bool GetShadowFadeCenterAndType(const Camera& camera, Vector4f& out, float& shadowDistance, float& fadeDistance);
// (1 - strength, far / distance, fade scale, fade offset): shadows fade out over the last fifth
// before the fade distance.
void CalculateLightShadowData(const Camera& camera, Vector4f& out, float strength, float shadowDistance, float fadeDistance);
// The device can render and sample shadow maps and the quality level has shadows (and, when asked,
// a shadow distance above 0).
bool ShadowsEnabled(bool requireDistance);
bool SoftShadowsEnabled(int qualityShadows, float qualityShadowDistance);
// Whether a box can receive this camera's shadows.
bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds);

// The built-in shadow keywords.
enum ShadowKeyword : int
{
    kShadowKeywordDepth = 5,
    kShadowKeywordScreen = 6,
    kShadowKeywordCube = 7,
    kShadowKeywordSoft = 8,
    kShadowKeywordSplitSpheres = 9,
    kShadowKeywordSingleCascade = 10,
};
void SetShadowKeywords(ShaderPassContext& context, int lightType, int lightShadowType, bool stableFit, bool screenSpace,
                       bool softAllowed);
void ClearShadowKeywords(ShaderPassContext& context);
