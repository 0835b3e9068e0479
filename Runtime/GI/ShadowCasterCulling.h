#pragma once

// Shadow-caster culling: for every visible light that casts shadows, the renderers that can throw a
// shadow into the part of the world the camera sees within the shadow distance. The scheduling runs on
// the culling thread; the culling itself runs as jobs, one batch per light.
#include <cstdint>

#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"

struct ActiveLight;
struct ActiveLights;
struct CameraCullOutput;
struct ShadowCullData;

// Light types as the light records number them.
enum ShadowLightType : int32_t
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2,
    kShadowLightArea = 3,
};

// Caster culling jobs hold at least this many nodes, so small scenes run as one job per list.
constexpr int kShadowCasterCullingMinimumNodesPerJob = 4096;
// The most culling planes a light gets (its frustum planes plus silhouette edges).
constexpr int kMaxShadowCullingPlanes = kMaxCullingPlanes;

// One light of a camera cull that casts shadows. The caster lists (TempJobAlloc) are valid once the
// light's batch ticket has been waited on; ReleaseShadowedLights frees them.
struct ShadowedLight
{
    int32_t activeLightIndex = -1;
    // The light's caster culling parameters, made from a private copy of the camera's.
    SceneCullingParameters cullingParameters;
    IndexList casters[kCullingListCount];
    JobTicket cullTicket;
    void* occlusionQuery = nullptr; // no occlusion module exists: always null
};

// The shadowed lights of one camera cull, in the order of their active-light records.
struct ShadowedLights
{
    ShadowedLights();
    ~ShadowedLights();
    ShadowedLights(const ShadowedLights&) = delete;
    ShadowedLights& operator=(const ShadowedLights&) = delete;

    // Waits for every light's batch and frees the caster lists; the list is empty afterwards.
    void Release();
    // Waits for the light's batch (shadow-map set-up does this before reading the lists).
    void WaitForLight(size_t index);

    dynamic_array<ShadowedLight> lights;
};

// The light's culling planes from the camera's six planes (left, right, bottom, top, near, far): the
// planes that face the light, then the silhouette edges between facing and non-facing planes. At most
// kMaxShadowCullingPlanes are written; excluded may be null (nothing excluded).
void CalculateShadowCullingPlanes(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                                  const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                  Plane* outPlanes, int& outCount, const bool* excluded, float nearFraction,
                                  float farFraction);

// The light's caster culling parameters from the camera's (copied into lightParameters first by the caller).
void SetupLightShadowCulling(const ActiveLight& light, const ShadowCullData& data, SceneCullingParameters& lightParameters);

// What the caster test needs of the light and camera.
struct ShadowCasterTest
{
    uint32_t layerMask = 0;       // camera culling mask & the light's
    bool skipLightmapped = false; // the light is baked (index >= 0, lightmapping 1) and not an area light
    const ShadowCullData* data = nullptr;
};
ShadowCasterTest MakeShadowCasterTest(const ActiveLight& light, const ShadowCullData& data);
bool IsShadowCaster(const SceneNode& node, const AABB& bounds, const ShadowCasterTest& test);

// Schedules the caster culling of one light (its lists must not move while the batch runs). The light's
// cullingParameters hold the camera's scene culling parameters on entry.
void ScheduleShadowCasterCulling(const ActiveLight& light, const ShadowCullData& data, ShadowedLight& shadowed);

// Culls casters for the first count shadowed lights; nothing when count is 0 or the rendering path is 0.
void CullDirectionalShadowCasters(int count, const SceneCullingParameters& parameters, CameraCullOutput& output);
// The same for the shadowed lights [first, end).
void CullLocalShadowCasters(int first, int end, CameraCullOutput& output);
// After the camera's cull has its shadow record: one shadowed light per active-light record that casts
// shadows (directional lights first, as the records are ordered), their culling scheduled. Local lights
// only when the quality level has shadows.
void CullShadowCasters(CameraCullOutput& output);
