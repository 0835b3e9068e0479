#pragma once

// Shadow maps for the lights of one camera render: the job header PrepareShadowMapJob fills, the
// cascade job (ComputeShadowCascades), the caster drawing (DrawShadowCasters) and RenderShadowMap
// through the device's asynchronous commands, the cascade shader values, and the steps the camera
// render runs: the maps of its shadowed lights into its cache, and the receiving values per light.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapJob.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"

class BaseRenderer;
class Camera;
class RenderTexture;
class Shader;
class SharedLightData;
class SharedMaterialData;
class ShadowMapCache;
struct ActiveLight;
struct CachedShadowMap;
struct CameraCullOutput;
struct RendererSnapshot;
struct ShaderPassContext;

// One material slot of a caster that has a shadow-caster pass.
struct ShadowCasterPart
{
    int32_t subMeshIndex;
    int32_t subShaderIndex;
    Shader* shader;
    SharedMaterialData* material;
};

// A caster renderer: its render node, the passes (cascades or faces) it takes part in, its parts.
struct ShadowCasterInfo
{
    AABB worldBounds;
    int32_t nodeIndex;
    uint32_t cascadeMask;
    int32_t firstPart;
    int32_t endPart;
};

class ShadowMapJobHeader : public GfxDeviceAsyncCommandArg
{
public:
    ShadowMapJobHeader(const ShadowCullData& data, SharedLightData& light, const MinMaxAABB* receiverBounds);
    ~ShadowMapJobHeader() override;

    SharedLightData* light;              // one reference held
    const MinMaxAABB* receiverBounds;    // the caller's, valid until the job has finished
    int32_t shadowProjection = 1;
    int32_t width = 0;
    int32_t height = 0;
    bool cube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 3.0f;
    int32_t format = kShadowMapFormatNative;
    MinMaxAABB casterBounds;
    ShadowCullData cullData; // without its culling-parameters pointer
    dynamic_array<ShadowCasterInfo> casters;
    dynamic_array<ShadowCasterPart> parts;
    // Light values copied when the job starts.
    int32_t lightType = 1;
    float range = 10.0f;
    int32_t shadowType = 0;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float lightNearPlane = 0.2f;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f direction = Vector3f(0.0f, 0.0f, 1.0f);
    RenderNodeQueue casterNodes;
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobTicket cascadeTicket;
    ShadowCascade cascades[kMaxShadowCascades];
    Vector4f splitSpheres[kMaxShadowCascades];
    ShadowSplits splits;
    ShadowAtlasLayout atlas;
    Matrix4x4f faceViews[kCubeFaceCount];
    Matrix4x4f faceProjections[kCubeFaceCount];
    Vector3f faceDirections[kCubeFaceCount];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    bool useCascadedShadowMaps = false;
    bool reversedDepth = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;
};

// Renderer types 0-9 may register shadow preparation callbacks, called with the type's casters of a
// light as (renderers, count, camera, light world-to-local matrix) before its shadow map is set up.
constexpr int kShadowCasterPreparationTypeCount = 10;
using ShadowCasterPreparationCallback = void (*)(BaseRenderer* const* renderers, int count, Camera* camera,
                                                 const Matrix4x4f* lightWorldToLocal);
// Null for a type outside 0-9.
class FixedCallbackList* GetShadowCasterPreparationCallbacks(int rendererType);
// Groups the light's casters by renderer type (types without callbacks, or above 9, are skipped) and
// calls each type's list once with its group. Answers the number of renderers handed over.
int PrepareCasterRenderers(const struct ShadowedLight& shadowed, const SharedLightData& light, Camera* camera);

// Null when no shadow map is to be made: empty receivers, no casters, no usable format. The light's
// caster culling is waited on first.
ShadowMapJobHeader* PrepareShadowMapJob(CameraCullOutput& cullOutput, int activeLightIndex, const MinMaxAABB* receiverBounds);
void ComputeShadowCascades(ShadowMapJobHeader& header);

// The 64-bit order of caster draws: two-sided (bit 63), material key (40-62), batching value (24-39),
// sub-mesh byte (16-23), depth (0-15).
uint64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialKey, uint32_t batchingValue, uint32_t subMesh, uint32_t depth);
// 0 behind the near plane, 16383 at and beyond the far plane and for a quotient that is not finite.
uint32_t ShadowCasterSortDepth(const Vector4f& depthRow, const Vector4f& wRow, const Vector3f& center);
// Draws the casters whose mask has bit pass into the bound shadow map; no caster, no state change.
// Answers the number of sub-meshes drawn.
int DrawShadowCasters(int pass, const ShadowCullData& data, ShaderPassContext& passContext, const ShadowCasterInfo* casters,
                      int casterCount, const ShadowCasterPart* parts, const RendererSnapshot* nodes, int nodeCount,
                      bool dynamicBatching);

// The worker split: point lights by faces (6, 3, 2 or 1 workers), others by casters (at least 128 a
// further worker).
int CalculateShadowWorkerCount(int lightType, int availableWorkers, int casterCount);
// The texture from the temporary pool with the casters drawn, or null.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext);
void SetCascadeShaderParams(const Matrix4x4f matrices[4], int count, const float distances[5], const Vector4f spheres[4],
                            ShaderPassContext& passContext);

// A box with nothing in it: minimum +infinity (or maximum -infinity) on every axis.
bool IsEmptyBox(const MinMaxAABB& box);
void GrowBox(MinMaxAABB& box, const AABB& bounds);
// Widens a box that holds something by margin on every side; an empty box stays empty.
void GrowShadowReceiverBounds(MinMaxAABB& box, float margin);

// The shadow map of one visible light fitted to the receivers, into the camera's cache; false when
// the light already has one there or none is made (no shadows, no casters, empty receivers).
bool RenderLightShadowMapIntoCache(Camera& camera, CameraCullOutput& cullOutput, int activeLightIndex,
                                   const MinMaxAABB& receivers, ShaderPassContext& passContext);
// Before a camera renders: the shadow map of each shadowed light it culled, into its cache, fitted
// to every visible receiver. A deferred camera leaves its main light to the loop, which knows the
// receivers it draws.
void RenderCameraShadowMaps(Camera& camera, CameraCullOutput& cullOutput, ShaderPassContext& passContext,
                            bool leaveMainLight = false);
// Whether directional lights are received through a screen-space mask: the current tier's
// "useCascadedShadowMaps" graphics setting. The camera then draws its depth texture for them.
bool ScreenSpaceShadowsEnabled();
// After the camera's depth texture: each cached directional map is collected into a screen-space mask,
// which replaces it in the cache (null when the collector has no shader: the light then goes
// unshadowed). Without a depth texture the maps stay and are sampled directly.
void CollectCameraScreenSpaceShadows(Camera& camera, CameraCullOutput& cullOutput, ShaderPassContext& passContext);
// The receiving values of one light's cached map (keywords, texture, matrices, cascade values), or the
// shadow keywords off when the light has none.
void SetupLightShadowReceiving(const CachedShadowMap* shadow, ShaderPassContext& passContext);
