#pragma once

#include <cstdint>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct SceneNode;

constexpr int kMaxCullingPlanes = 10;
constexpr int kMaxOptimizedPlaneGroups = (kMaxCullingPlanes + 3) / 4;
constexpr int kLayerCount = 32;

// How layer cull distances apply.
enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,    // the distance is the plane constant of the layer's far plane
    kLayerCullSpherical = 2, // the distance from the camera position; 0 culls nothing
};

// The node lists a cull walks, in this order.
enum CullingListIndex : int
{
    kCullStaticScene = 0,
    kCullDynamicScene = 1,
    kCullGlobalIntermediate = 2,
    kCullCameraIntermediate = 3,
    kCullModuleList = 4,
    kCullingListCount = 5,
};

// One list of nodes with their bounds (parallel arrays). No node array means the list is not culled.
struct CullingNodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

// The current LOD masks of one LOD data set, one byte per LOD group, with their fades.
struct LODMaskSet
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};

// Indices of nodes: producing tests append, filtering tests compact in place (order kept).
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
};

struct SceneCullingParameters;
// A further filter the culling jobs run last: compacts list (indices into nodes and bounds).
using SceneCullingCallback = void (*)(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                      const AABB* bounds, IndexList& list, void* userData);

// What a cull hands to its jobs: read only while they run.
struct SceneCullingParameters
{
    OptimizedPlaneGroup optimizedPlanes[kMaxOptimizedPlaneGroups];
    int32_t optimizedPlaneCount = 0; // a multiple of 4 (PrepareOptimizedPlanes)
    uint32_t cullingMask = 0xFFFFFFFFu;
    const LODMaskSet* lodData = nullptr;
    int32_t lodDataCount = 0;
    float layerCullDistances[kLayerCount] = {};
    int32_t layerCullMode = kLayerCullNone;
    Plane farPlane = Plane(Vector3f(0.0f, 0.0f, 1.0f), 0.0f);
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t renderingPath = 0;
    bool useOcclusion = false;
    void* occlusionContext = nullptr;
    CullingNodeList renderers[kCullingListCount];
    SceneCullingCallback cullingCallback = nullptr;
    void* cullingCallbackUserData = nullptr;

    // What a camera's own cull adds (SetShadowCullingParameters copies the first five).
    bool orthographic = false;
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    int32_t viewportHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes]; // a camera: left, right, bottom, top, near, far
    int32_t cullingPlaneCount = 0;
    Matrix4x4f worldToClip = Matrix4x4f::identity; // the camera's culling matrix
    int32_t staticCoveredCount = 0; // nodes of the static list covered by occlusion data
    bool isCameraCull = false;
    bool cullShadowCasters = false;
    bool singlePassStereo = false;
    int32_t stereoEyeKind = 0;
    void* visibilityBlock = nullptr;  // the cull output's occlusion visibility block
    uintptr_t occlusionData = 0;      // 0 unless the request asked for occlusion and data exists
    bool occlusionGate = false;
    void* requestPointer = nullptr;
    int32_t requestInt = 0;
};

// The visible indices of each list after a cull, and whether occlusion answered for the static list.
struct CullingOutput
{
    IndexList visible[kCullingListCount];
    bool useOcclusion = false;
};

// Packs the planes (at most kMaxCullingPlanes), sets the mask and their count; layer distances off.
void SetupCullingParametersWithPlanes(SceneCullingParameters& parameters, const LODMaskSet* lodData, int lodDataCount,
                                      uint32_t cullingMask, const Plane* planes, int planeCount);

// The parameters of a shadow cull made from a camera's: its orthographic flag, position, field of view,
// orthographic size and viewport height, then the given planes (packed too), mask, layer mode none.
void SetShadowCullingParameters(SceneCullingParameters& out, const SceneCullingParameters& camera, uint32_t cullingMask,
                                const Plane* planes, int planeCount);
