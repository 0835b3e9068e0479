/*
 * Draws the shadow maps of a camera's lights into pooled textures, keeps them in the camera's
 * cache and binds them for shaders that receive shadows. For each light a header is filled on the
 * calling thread, a job adds the casters and the cascade, cube-face or spot matrices, and one or
 * more drawing runs read the result. What the job writes may be read only after its cascadeTicket
 * has been waited for. The runs share the header read-only and change only their own scratch.
 * Directional maps may later be replaced in the cache by screen-space masks, and the receiving
 * set-up follows whichever the entry holds.
 */
#include "Runtime/GI/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/ScreenSpaceShadows.h"
#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowMapCache.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
// The largest depth a sort key carries: 14 bits, so it fits the key's 16-bit depth field without
// being cut.
constexpr uint32_t kMaxSortDepth = 16383;
// The divisor of the worker count for directional and spot maps; the point-light thresholds are
// multiples of it plus one.
constexpr int kMinimumCastersPerWorker = 128;
// Shifts the masked shadow-casting bits of a node's flags down to a plain mode number, which is
// then compared with kShadowsTwoSided.
constexpr int kShadowCastingShift = 6;
constexpr int kShadowsTwoSided = 2;
// Keeps the low 23 bits of a material hash, the room left in the sort key between the two-sided
// bit and the mesh bits.
constexpr uint32_t kMaterialKeyMask = 0x7FFFFF;
constexpr int kShadowMapDepthBits = 1;
constexpr float kSoftNormalBiasScale = 2.5f;
constexpr int kSoftShadowShaderLevel = 30;
// The one projection value that turns the stable fit off; every other value gives the stable fit
// and, for directional lights, receiving by split spheres.
constexpr int kShadowProjectionCloseFit = 0;

// The ids of the built-in shader parameters set here, looked up by name once and then used as
// plain integers for each light.
struct ShadowBuiltins
{
    ShadowBuiltins()
    {
        FindBuiltinVector("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        FindBuiltinVector("_LightPositionRange", &lightPositionRange);
        FindBuiltinVector("tavix_LightShadowBias", &lightShadowBias);
        FindBuiltinVector("_LightShadowData", &lightShadowData);
        FindBuiltinVector("_LightSplitsNear", &splitsNear);
        FindBuiltinVector("_LightSplitsFar", &splitsFar);
        FindBuiltinVector("tavix_ShadowSplitSpheres0", &splitSpheres0);
        FindBuiltinVector("tavix_ShadowSplitSqRadii", &splitSqRadii);
        FindBuiltinVector("tavix_ShadowCascadeScales", &cascadeScales);
        FindBuiltinMatrix("tavix_WorldToShadow0", &worldToShadow0);
    }
    int worldSpaceLightPos0 = 0;
    int lightPositionRange = 0;
    int lightShadowBias = 0;
    int lightShadowData = 0;
    int splitsNear = 0;
    int splitsFar = 0;
    // The base of four consecutive ids: SetCascadeShaderParams writes cascade i to splitSpheres0 +
    // i.
    int splitSpheres0 = 0;
    int splitSqRadii = 0;
    int cascadeScales = 0;
    // The base of four consecutive ids. SetupLightShadowReceiving writes the first matrix,
    // SetCascadeShaderParams the ids + 1 to + 3.
    int worldToShadow0 = 0;
};

// The function-local static is built by the first caller, and the language guards that
// construction between threads. RenderShadowMap calls this before it starts the drawing runs, so
// the runs find the ids already looked up.
const ShadowBuiltins& Builtins()
{
    static const ShadowBuiltins s_Builtins;
    return s_Builtins;
}

// Adapts the job system's untyped argument. The header must stay alive until the job ends, which
// its destructor ensures by waiting on the ticket.
void ComputeShadowCascadesJob(void* userData)
{
    ComputeShadowCascades(*static_cast<ShadowMapJobHeader*>(userData));
}

bool IsOpenGLESDevice()
{
    return GetGraphicsCaps().glesContextLevel != 0;
}
} // namespace

// Holds a reference to the light for the header's whole life, since the job reads the light on
// another thread. The receiver box is kept as a pointer only: the caller's box must outlive the
// job.
ShadowMapJobHeader::ShadowMapJobHeader(const ShadowCullData& data, SharedLightData& sharedLight, const MinMaxAABB* receivers)
    : light(&sharedLight),
      receiverBounds(receivers),
      cullData(data),
      casters(MemoryLabel::TempJobAlloc),
      parts(MemoryLabel::TempJobAlloc),
      casterNodes(MemoryLabel::TempJobAlloc)
{
    light->Retain();
    // cullData is the header's own copy, so clearing the pointer here leaves the caller's data as
    // it was and keeps the job from reaching the scene's cull parameters through it.
    cullData.sceneCullParameters = nullptr;
    for (Matrix4x4f& m : worldToShadow)
        m.SetZero();
}

// Waits first and releases the light second: the job may still be reading both the light and this
// header's arrays. This also covers callers that drop the header before anything has waited for
// the job.
ShadowMapJobHeader::~ShadowMapJobHeader()
{
    ::WaitForJobs(cascadeTicket);
    light->Release();
}

namespace
{
// One list per renderer type, indexed by the type number and shared by all cameras and lights.
FixedCallbackList s_ShadowPreparationCallbacks[kShadowCasterPreparationTypeCount];
} // namespace

// Gives null for a type outside 0 to kShadowCasterPreparationTypeCount - 1, so callers have to
// test the result before registering.
FixedCallbackList* GetShadowCasterPreparationCallbacks(int rendererType)
{
    return rendererType >= 0 && rendererType < kShadowCasterPreparationTypeCount ? &s_ShadowPreparationCallbacks[rendererType]
                                                                                 : nullptr;
}

// Sorts the light's culled casters by renderer type and calls each type's callbacks once with the
// whole group, instead of once per renderer. Returns how many renderers were handed over, 0 when
// nobody is registered. The light's culling must have finished, because the caster index lists are
// read here.
int PrepareCasterRenderers(const ShadowedLight& shadowed, const SharedLightData& light, Camera* camera)
{
    bool anyCallbacks = false;
    for (const FixedCallbackList& list : s_ShadowPreparationCallbacks)
        anyCallbacks = anyCallbacks || list.GetCount() != 0;
    // Without a registered callback the caster lists are not walked and no group is allocated.
    if (!anyCallbacks)
        return 0;
    dynamic_array<BaseRenderer*> groups[kShadowCasterPreparationTypeCount];
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = shadowed.cullingParameters.renderers[list];
        const IndexList& casters = shadowed.casters[list];
        for (int32_t i = 0; i < casters.count && nodes.nodes != nullptr; ++i)
        {
            // The caster list holds indices into the culling nodes, not renderers, so each entry
            // goes through nodes.nodes.
            BaseRenderer* renderer = nodes.nodes[casters.indices[i]].renderer;
            const int type = nodes.nodes[casters.indices[i]].rendererType;
            // Only the types with a list of their own: a type beyond them is never an index.
            if (renderer == nullptr || type >= kShadowCasterPreparationTypeCount || s_ShadowPreparationCallbacks[type].GetCount() == 0)
                continue;
            groups[type].push_back(renderer);
        }
    }
    int handed = 0;
    for (int type = 0; type < kShadowCasterPreparationTypeCount; ++type)
    {
        // A callback list is therefore never invoked with an empty array.
        if (groups[type].empty())
            continue;
        s_ShadowPreparationCallbacks[type].Invoke(static_cast<BaseRenderer* const*>(groups[type].data()),
                                                  static_cast<int>(groups[type].size()), camera, &light.m_WorldToLocal);
        handed += static_cast<int>(groups[type].size());
    }
    return handed;
}

// A box counts as empty when its min is +infinity on all three axes or its max is -infinity on all
// three. One infinite axis is not enough, so a box that is unbounded along a single axis still
// counts as filled.
bool IsEmptyBox(const MinMaxAABB& box)
{
    return (box.min.x == std::numeric_limits<float>::infinity() && box.min.y == std::numeric_limits<float>::infinity() &&
            box.min.z == std::numeric_limits<float>::infinity()) ||
           (box.max.x == -std::numeric_limits<float>::infinity() && box.max.y == -std::numeric_limits<float>::infinity() &&
            box.max.z == -std::numeric_limits<float>::infinity());
}

// Adding the two opposite corners is enough: centre (2, 0, 0) with extent (1, 1, 1) adds (1, -1,
// -1) and (3, 1, 1).
void GrowBox(MinMaxAABB& box, const AABB& bounds)
{
    box.Encapsulate(bounds.m_Center - bounds.m_Extent);
    box.Encapsulate(bounds.m_Center + bounds.m_Extent);
}

// Widens the box by margin on both sides of each axis, so its size grows by twice the margin. An
// empty box is left alone and still tests as empty afterwards.
void GrowShadowReceiverBounds(MinMaxAABB& box, float margin)
{
    if (IsEmptyBox(box))
        return;
    box.min -= Vector3f(margin, margin, margin);
    box.max += Vector3f(margin, margin, margin);
}

// Does the part of a light's shadow set-up that needs the calling thread, then schedules the
// cascade job. Returns null when there is nothing to receive or cast, when an index is out of
// range or when no usable format exists. Otherwise the caller owns a reference and must Release
// it, and must leave the fields the job writes alone until cascadeTicket has been waited for.
ShadowMapJobHeader* PrepareShadowMapJob(CameraCullOutput& cullOutput, int activeLightIndex, const MinMaxAABB* receiverBounds)
{
    // 1.
    if (receiverBounds == nullptr || IsEmptyBox(*receiverBounds) || cullOutput.shadowCullData == nullptr ||
        activeLightIndex < 0 || static_cast<size_t>(activeLightIndex) >= cullOutput.activeLights.size())
        return nullptr;
    const ActiveLight& active = cullOutput.activeLights[static_cast<size_t>(activeLightIndex)];
    // Not every active light has a shadowed entry; a negative index marks one without, and the
    // upper bound is tested as well before the list is indexed.
    const int shadowedIndex = active.shadowedLightIndex;
    if (shadowedIndex < 0 || static_cast<size_t>(shadowedIndex) >= cullOutput.shadowedLights.lights.size())
        return nullptr;
    // 2.
    cullOutput.shadowedLights.WaitForLight(static_cast<size_t>(shadowedIndex));
    // The caster lists are complete only after the wait above. The callbacks, the renderer
    // preparation and the node queue below all read them.
    ShadowedLight& shadowed = cullOutput.shadowedLights.lights[static_cast<size_t>(shadowedIndex)];
    EngineCallbackTable::Instance().cullingFinished().Invoke(static_cast<const IndexList*>(&shadowed.casters[kCullStaticScene]),
                                                             static_cast<const IndexList*>(&shadowed.casters[kCullDynamicScene]));
    CameraRegistry* registry = GetCameraRegistry();
    // Runs before the node queue is prepared, so the renderers have had their callbacks by the
    // time their nodes are gathered. The camera may be null when there is no registry.
    PrepareCasterRenderers(shadowed, *active.light, registry != nullptr ? registry->GetCurrentCamera() : nullptr);
    // 3.
    SharedLightData& light = *active.light;
    const ShadowCullData& data = *cullOutput.shadowCullData;
    // From here on, failure paths have to Release the header, which also gives back the light
    // reference taken by its constructor.
    auto* header = TAVIX_NEW(ShadowMapJobHeader, MemoryLabel::TempJobAlloc, data, light, receiverBounds);
    // 4.
    header->customResolution = light.m_Shadows.m_CustomResolution;
    header->resolutionShift = GetShadowResolutionShift(light);
    const QualitySetting& quality = GetCurrentQualityLevel();
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Missing graphics settings count as a tier without cascades.
    const bool useCascades = settings != nullptr && settings->GetCurrentTierSettings().useCascadedShadowMaps;
    header->splits = CalculateShadowSplits(active.lightType, data.orthographic, useCascades, quality.shadowCascades,
                                           quality.shadowCascade2Split, quality.shadowCascade4Split, data.cameraNear,
                                           data.shadowDistance);
    // 5.-8.
    header->shadowProjection = quality.shadowProjection;
    header->useCascadedShadowMaps = useCascades;
    header->qualityShadows = quality.shadows;
    header->qualityShadowDistance = quality.shadowDistance;
    header->nearPlaneOffset = quality.shadowNearPlaneOffset;
    // A squared radius of -infinity makes a sphere that holds no point, as no squared distance is
    // below it. Local lights keep these values, since only the directional fit replaces them.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        header->splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    // 9.
    const RenderNodeQueueSource source{shadowed.cullingParameters.renderers, shadowed.casters, nullptr, 0};
    // The build fills header->casterNodes from the light's caster lists and stays open until
    // FinishRenderNodeQueue.
    RenderNodeQueueBuildContext* build = PrepareRenderNodeQueue(header->casterNodes, source, kRenderNodeQueueShadowCasters);
    if (build == nullptr)
    {
        header->Release();
        return nullptr;
    }
    // 10.
    Vector2f screenSize(active.screenRects[0].width, active.screenRects[0].height);
    if (data.stereo && active.hasSecondEye)
    {
        screenSize.x = std::max(screenSize.x, active.screenRects[1].width);
        screenSize.y = std::max(screenSize.y, active.screenRects[1].height);
    }
    const int size = CalculateShadowMapSize(data, active.lightType, screenSize, header->resolutionShift,
                                            header->customResolution, GetShadowMapSizeLimits());
    // Both sides start equal; only the two-cascade case further down changes the height.
    header->width = header->height = size;
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool usable = true;
    if (active.lightType == kShadowLightPoint)
    {
        // 11. Point lights keep their distance in a colour cube map (the capability table has no
        // separate shadow render-target flag: the format support decides).
        usable = false;
        if (IsOpenGLESDevice())
        {
            header->format = 0;
            usable = caps.renderTextureFormatSupported[0];
        }
        else
        {
            // The order is the preference: the first supported format wins.
            for (int format : {14, 12, 15})
            {
                if (caps.renderTextureFormatSupported[format])
                {
                    header->format = format;
                    usable = true;
                    break;
                }
            }
        }
        header->cube = true;
    }
    else
    {
        // 12.
        if (header->splits.count == 2)
            header->height /= 2;
        header->format = caps.hasNativeShadowMaps ? kShadowMapFormatNative : kShadowMapFormatDepth;
        header->cube = false;
    }
    // 13.
    FinishRenderNodeQueue(build);
    if (!usable || header->casterNodes.GetNodeCount() == 0)
    {
        header->Release();
        return nullptr;
    }
    // Has to be set before the job is scheduled, as the job reads it for the matrices. The same
    // holds for the splits, the size and the quality values above.
    header->reversedDepth = caps.usesReverseZ;
    // The job gets a bare pointer and no reference of its own. Dropping the last reference is
    // still possible at any time, because the destructor waits for this ticket.
    ScheduleJob(header->cascadeTicket, &ComputeShadowCascadesJob, header);
    return header;
}

// The body of the cascade job: copies the light's values, builds the caster and part lists, then
// computes the matrices for the light's type. It writes only into the header, and no one else may
// read those fields while it runs.
void ComputeShadowCascades(ShadowMapJobHeader& header)
{
    // 1.
    const SharedLightData& light = *header.light;
    header.lightType = light.m_Type;
    // Area lights carry their range in a field of their own.
    header.range = light.m_Type == kShadowLightArea ? light.m_AreaRange : light.m_Range;
    header.shadowType = light.m_Shadows.m_Type;
    header.bias = light.m_Shadows.m_Bias;
    header.normalBias = light.m_Shadows.m_NormalBias;
    header.lightNearPlane = light.m_Shadows.m_NearPlane;
    header.position = light.GetWorldPosition();
    header.direction = light.GetForward();

    // 2. One caster per node with at least one slot whose shader casts shadows.
    const RendererSnapshot* nodes = header.casterNodes.GetNodes();
    const ShadowCullData& data = header.cullData;
    MinMaxAABB inView, outOfView;
    for (int32_t n = 0; n < header.casterNodes.GetNodeCount(); ++n)
    {
        const RendererSnapshot& node = nodes[n];
        // Parts of all casters share one flat array. A caster owns the half-open span from
        // firstPart to endPart, so a node that adds no part leaves an empty span and is dropped
        // below.
        const int32_t firstPart = static_cast<int32_t>(header.parts.size());
        for (int slot = 0; slot < node.materialCount && node.materials != nullptr; ++slot)
        {
            SharedMaterialData* material = node.materials[slot].sharedMaterialData;
            if (material == nullptr || material->shader == nullptr)
                continue;
            // A camera's replacement shader takes the place of the material's shader, while the
            // part still keeps the material itself. A slot whose shader is null is skipped even
            // when a replacement is set.
            Shader* shader = data.replacementShader != nullptr ? data.replacementShader : material->shader;
            // Replacement tags choose their sub-shader with the replacement passes; sub-shader 0 until then.
            const int subShader = 0;
            int passIndex = 0;
            if (Shader::FindShadowCasterPass(shader, subShader, passIndex) == nullptr)
                continue;
            // In a static batch the sub-meshes of a node sit one after another from firstSubMesh.
            // Slots beyond the last one reuse it: with firstSubMesh 10 and subMeshCount 2, slots
            // 0, 1 and 2 give 10, 11 and 11. A count of 0 leaves the slot as it is.
            const StaticBatchInfo& batch = node.staticBatchInfo;
            int batchSlot = slot;
            if (batch.subMeshCount != 0)
                batchSlot = std::min<int>(slot, batch.subMeshCount - 1);
            header.parts.push_back(ShadowCasterPart{batch.firstSubMesh + batchSlot, subShader, shader, material});
        }
        const int32_t endPart = static_cast<int32_t>(header.parts.size());
        if (endPart == firstPart)
            continue;
        // The mask starts as 1, which is cascade 0. It stays so with a single cascade and for spot
        // lights, both of which draw as pass 0.
        header.casters.push_back(ShadowCasterInfo{node.worldAABB, n, 1u, firstPart, endPart});
        if (header.lightType == kShadowLightDirectional && IntersectAABBPlanes(node.worldAABB, data.cameraCullPlanes, 6))
            GrowBox(inView, node.worldAABB);
        else
            GrowBox(outOfView, node.worldAABB);
    }
    // Casters the camera sees set the bounds; the ones off screen count only when none is in view.
    // Local lights put every caster into outOfView, so their bounds hold them all.
    header.casterBounds = IsEmptyBox(inView) ? outOfView : inView;
    if (IsEmptyBox(inView) && !IsEmptyBox(outOfView))
        header.casterBounds = outOfView;

    // 3.
    for (Matrix4x4f& m : header.worldToShadow)
    {
        // This is what remains when the function returns early without casters: all entries 0
        // except the depth offset, which is 1 with reversed depth and 0 without, the near end of
        // the range in both cases.
        m.SetZero();
        m.Get(2, 3) = header.reversedDepth ? 1.0f : 0.0f;
    }
    if (header.casters.empty())
        return;

    switch (header.lightType)
    {
    case kShadowLightDirectional:
    {
        // 4.
        header.atlas = CalculateShadowAtlasLayout(header.splits.count, header.width, header.height);
        DirectionalShadowFitInput input;
        input.data = &data;
        input.stableFit = header.shadowProjection != kShadowProjectionCloseFit;
        input.lightToWorld = light.m_LocalToWorld;
        input.casterBounds = header.casterBounds;
        // Without a receiver box the casters' own bounds stand in for it.
        input.receiverBounds = header.receiverBounds != nullptr ? *header.receiverBounds : header.casterBounds;
        input.nearPlaneOffset = header.nearPlaneOffset;
        input.reversedDepth = header.reversedDepth;
        FitDirectionalCascades(input, header.splits, header.atlas, header.cascades, header.worldToShadow, header.splitSpheres);
        // Casters to cascades: every caster draws into every cascade whose box it touches.
        if (header.splits.count > 1)
        {
            for (ShadowCasterInfo& caster : header.casters)
            {
                // Clears the initial 1 so that cascade 0 is tested like the others. A caster
                // touching cascades 0 and 2 ends with binary 101, that is 5; one that touches none
                // ends with 0 and is never drawn.
                caster.cascadeMask = 0;
                for (int i = 0; i < header.splits.count; ++i)
                {
                    if (!header.cascades[i].enabled)
                        continue;
                    Plane planes[6];
                    ExtractProjectionPlanes(header.cascades[i].projection * header.cascades[i].view, planes);
                    // The depth range stays open towards the light: a caster above the box still shadows it.
                    if (IntersectAABBPlanes(caster.worldBounds, planes, 4))
                        caster.cascadeMask |= 1u << i;
                }
            }
        }
        break;
    }
    case kShadowLightPoint:
        // 5.
        for (int face = 0; face < kCubeFaceCount; ++face)
            CalculatePointLightFace(face, header.position, header.range, header.lightNearPlane, header.faceViews[face],
                                    header.faceProjections[face], header.faceDirections[face]);
        break;
    default:
        // 6.
        CalculateSpotLightMatrices(light.m_WorldToLocal, light.m_SpotCotangent, header.range, header.lightNearPlane,
                                   header.reversedDepth, header.spotView, header.spotProjection, header.worldToShadow[0]);
        break;
    }
}

// --- Caster drawing ---

uint64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialKey, uint32_t batchingValue, uint32_t subMesh, uint32_t depth)
{
    return (static_cast<uint64_t>(twoSided ? 1 : 0) << 63) | (static_cast<uint64_t>(materialKey & kMaterialKeyMask) << 40) |
           (static_cast<uint64_t>(batchingValue & 0xFFFFu) << 24) | (static_cast<uint64_t>(subMesh & 0xFFu) << 16) |
           static_cast<uint64_t>(depth & 0xFFFFu);
}

// Projects a caster's centre with the z and w rows of the world-to-clip matrix and scales the
// quotient to 0..16383. A quotient of 0.5 gives 8191, as the fraction is cut off; negative ones
// give 0.
uint32_t ShadowCasterSortDepth(const Vector4f& depthRow, const Vector4f& wRow, const Vector3f& center)
{
    const float z = depthRow.x * center.x + depthRow.y * center.y + depthRow.z * center.z + depthRow.w;
    const float w = wRow.x * center.x + wRow.y * center.y + wRow.z * center.z + wRow.w;
    const float d = z / w;
    // A quotient that is not finite (w = 0, or a centre at infinity) sorts last instead of an undefined cast.
    if (!std::isfinite(d))
        return kMaxSortDepth;
    if (d < 0.0f)
        return 0;
    // The upper clamp keeps centres beyond the far end at 16383 instead of letting them run past
    // the key's depth field.
    return static_cast<uint32_t>(std::min(d, 1.0f) * static_cast<float>(kMaxSortDepth));
}

namespace
{
// Refers to the caster and the part by index, so sorting moves only these small entries and never
// the lists themselves.
struct CasterSortEntry
{
    uint64_t key;
    int32_t caster;
    int32_t part;
};
} // namespace

// Draws the casters whose mask has the bit of pass set: the cascade index for directional lights,
// 0 for the others. Each part becomes one entry, the entries are sorted by key, and neighbours
// that agree in state are joined into batches. Returns the number of entries, including any whose
// pass could not be applied.
int DrawShadowCasters(int pass, const ShadowCullData& data, ShaderPassContext& passContext, const ShadowCasterInfo* casters,
                      int casterCount, const ShadowCasterPart* parts, const RendererSnapshot* nodes, int nodeCount,
                      bool dynamicBatching)
{
    // 2.
    dynamic_array<CasterSortEntry> entries(MemoryLabel::TempJobAlloc);
    const Vector4f depthRow = data.shadowWorldToClip.GetRow(2);
    const Vector4f wRow = data.shadowWorldToClip.GetRow(3);
    for (int c = 0; c < casterCount; ++c)
    {
        const ShadowCasterInfo& caster = casters[c];
        // Besides the mask, the node index is checked here once; the drawing loop relies on that
        // and indexes nodes without a test.
        if ((caster.cascadeMask & (1u << pass)) == 0 || caster.nodeIndex < 0 || caster.nodeIndex >= nodeCount)
            continue;
        const RendererSnapshot& node = nodes[caster.nodeIndex];
        const bool twoSided = ((node.flags & kRendererShadowCastingMask) >> kShadowCastingShift) == kShadowsTwoSided;
        const uint32_t depth = ShadowCasterSortDepth(depthRow, wRow, caster.worldBounds.m_Center);
        for (int p = caster.firstPart; p < caster.endPart; ++p)
        {
            const ShadowCasterPart& part = parts[p];
            entries.push_back(CasterSortEntry{MakeShadowCasterSortKey(twoSided, part.material->valuesHash, node.meshID,
                                                                      static_cast<uint32_t>(part.subMeshIndex), depth),
                                              c, p});
        }
    }
    // 3.
    std::sort(entries.begin(), entries.end(), [](const CasterSortEntry& a, const CasterSortEntry& b) { return a.key < b.key; });
    // Leaves before any device state is touched, so there is nothing to restore.
    if (entries.empty())
        return 0;

    // 1. and 5.
    GfxDevice& device = GetGfxDevice();
    // World and view are saved because drawing the batches may change them; both are put back
    // after the last flush.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    device.SetGlobalDepthBias(1.0f, 1.0f);
    RenderNodeBatcher::SetPassLODFadeKeyword(passContext, 0);
    const RenderNodeDrawContext drawContext{nodes, nodeCount, dynamicBatching};
    {
        RenderNodeBatcher batcher(device, passContext, drawContext, dynamicBatching, false);
        // The compared key has 24 bits, so all ones can never match, and the first entry always
        // applies its pass.
        uint64_t materialKey = ~0ull;
        // Neither 0 nor 1, so the first entry sets the cull mode whichever kind it is.
        int twoSidedState = -1;
        int fadeSign = 0;
        for (const CasterSortEntry& entry : entries)
        {
            const ShadowCasterInfo& caster = casters[entry.caster];
            const RendererSnapshot& node = nodes[caster.nodeIndex];
            const ShadowCasterPart& part = parts[entry.part];
            batcher.SetLODFade(node.lodFade);
            // Only the sign selects the keyword variant; fades of 0.3 and 0.7 both give 1 and need
            // no new pass on that account.
            const int sign = node.lodFade > 0.0f ? 1 : (node.lodFade < 0.0f ? -1 : 0);
            // What remains is the two-sided bit and the material bits; mesh, sub-mesh and depth do
            // not force a new pass by themselves.
            const uint64_t key = entry.key >> 40;
            if (sign != fadeSign || key != materialKey || !batcher.CanJoinBatch(node, node.batchFlags))
            {
                // The waiting batch was collected under the old keyword, cull mode and pass, so it
                // has to be drawn before any of them changes.
                batcher.Flush();
                RenderNodeBatcher::SetPassLODFadeKeyword(passContext, sign);
                fadeSign = sign;
                const int twoSided = (entry.key >> 63) != 0 ? 1 : 0;
                if (twoSided != twoSidedState)
                {
                    // One-sided casters get the same kCullUnknown that the function leaves behind
                    // at its end; only two-sided ones force culling off.
                    device.SetForcedCullMode(twoSided != 0 ? kCullOff : kCullUnknown);
                    twoSidedState = twoSided;
                }
                int passIndex = 0;
                ShadeForm::Pass* casterPass = Shader::FindShadowCasterPass(part.shader, part.subShaderIndex, passIndex);
                if (casterPass == nullptr ||
                    batcher.ApplyPass(part.material, part.shader, casterPass, passIndex, node.batchFlags, false) == nullptr)
                {
                    // No pass is bound now. Resetting the key makes the next entry try again even
                    // if it has the same material, instead of drawing with whatever was set
                    // before.
                    materialKey = ~0ull;
                    continue;
                }
                materialKey = key;
            }
            batcher.Add(RenderNodeEntry{static_cast<uint32_t>(caster.nodeIndex), static_cast<uint32_t>(part.subMeshIndex)});
        }
        // 7.
        batcher.Flush();
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    // Undoes the state set at the start. The device is shared with later drawing, which would
    // otherwise inherit the depth bias, the forced culling or the instancing keyword.
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(kCullUnknown);
    passContext.keywords.Disable(kKeywordInstancingOn);
    return static_cast<int>(entries.size());
}

// --- Shadow-map rendering ---

int CalculateShadowWorkerCount(int lightType, int availableWorkers, int casterCount)
{
    const int g = std::max(availableWorkers, 1);
    if (lightType == kShadowLightPoint)
    {
        // The thresholds are 128 casters for each run plus one: 6 x 128 + 1 = 769, 3 x 128 + 1 =
        // 385 and 2 x 128 + 1 = 257. With 4 workers and 900 casters this test fails and the next
        // one gives 3.
        if (g >= 6 && casterCount >= 769)
            return 6;
        if (g >= 3 && casterCount >= 385)
            return 3;
        if (g >= 2 && casterCount >= 257)
            return 2;
        return 1;
    }
    // With 300 casters 300 / 128 + 1 gives 3 runs, or 2 if only 2 workers are available; fewer
    // than 128 casters stay in one run.
    return std::max(1, std::min(g, casterCount / kMinimumCastersPerWorker + 1));
}

namespace
{
// What one drawing run may change: its own pass context, whose keywords it switches, and its own
// caster list, whose masks it rewrites for cube faces. The target is the one texture all runs draw
// into.
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommandArg
{
public:
    ShadowMapJobHeaderScratch() : casters(MemoryLabel::TempJobAlloc) {}

    RenderTexture* target = nullptr;
    ShaderPassContext passContext;
    dynamic_array<ShadowCasterInfo> casters;
    bool dynamicBatching = false;
    // The cube faces of this run, both ends included; read only for point lights. The defaults
    // cover all six faces.
    int firstFace = 0;
    int lastFace = kCubeFaceCount - 1;
};

// Called with true before a run draws its cube faces and with false after them, so the inversion
// does not reach later drawing.
void SetTwoSidedDefaults(GfxDevice& device, bool inverted)
{
    device.SetUserFrontFaceInverted(inverted);
}

// Joins the run's own casters and pass context with the parts and nodes of the shared header. The
// casters' part and node indices still fit, because those two arrays are never split between runs.
void DrawPass(int pass, ShadowMapJobHeaderScratch& scratch, ShadowMapJobHeader& header)
{
    DrawShadowCasters(pass, header.cullData, scratch.passContext, scratch.casters.data(), static_cast<int>(scratch.casters.size()),
                      header.parts.data(), header.casterNodes.GetNodes(), header.casterNodes.GetNodeCount(),
                      scratch.dynamicBatching);
}

// One drawing run. It sets the state it needs, draws its faces or its share of the casters, and
// puts wireframe and front-face state back. Several runs may work on the same header, so it is
// only read here.
void RenderShadowMapJob(GfxDeviceAsyncCommandArg* scratchArg, void* userData)
{
    auto& scratch = *static_cast<ShadowMapJobHeaderScratch*>(scratchArg);
    auto& header = *static_cast<ShadowMapJobHeader*>(userData);
    GfxDevice& device = *scratch.device;
    const ShadowBuiltins& builtins = Builtins();
    // 1.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const bool point = header.lightType == kShadowLightPoint;
    if (point)
        SetTwoSidedDefaults(device, true);
    // The caster pass keeps distances for point lights, depth otherwise.
    if (point)
        scratch.passContext.keywords.Enable(kShadowKeywordCube);
    else
        scratch.passContext.keywords.Disable(kShadowKeywordCube);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const float esBiasScale = IsOpenGLESDevice() ? 2.0f : 1.0f;
    switch (header.lightType)
    {
    case kShadowLightPoint:
        // 2.
        for (int face = scratch.firstFace; face <= scratch.lastFace; ++face)
        {
            RenderTexture::SetActive(scratch.target, 0, face, 0, 0);
            // Each run clears just the faces it draws. Directional and spot maps are cleared once
            // by RenderShadowMap instead, since several runs draw into the same area and a clear
            // here would wipe out the casters of another run.
            device.Clear(static_cast<GfxClearFlags>(kGfxClearColor | kGfxClearDepth), ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
            device.SetProjectionMatrix(header.faceProjections[face]);
            device.SetViewMatrix(header.faceViews[face]);
            Plane planes[6];
            ExtractProjectionPlanes(header.faceProjections[face] * header.faceViews[face], planes);
            // Rewrites the mask for every face, so bit 0 now means that the caster touches this
            // face, and the draw below uses pass 0. This is why a run needs a private copy of the
            // casters.
            for (ShadowCasterInfo& caster : scratch.casters)
                caster.cascadeMask = IntersectAABBPlanes(caster.worldBounds, planes, 4) ? 1u : 0u;
            DrawPass(0, scratch, header);
        }
        break;
    case kShadowLightDirectional:
    {
        // 3.
        RenderTexture::SetActive(scratch.target, 0, -1, 0, 0);
        // The wider normal bias needs all four conditions: a soft light, a sufficient shader
        // level, cascades on the tier, and soft shadows allowed by the quality values stored in
        // the header.
        const bool soft = header.shadowType == kLightShadowsSoft && caps.shaderLevel >= kSoftShadowShaderLevel &&
                          header.useCascadedShadowMaps &&
                          SoftShadowsEnabled(header.qualityShadows, header.qualityShadowDistance);
        const float k = soft ? kSoftNormalBiasScale : 1.0f;
        const ShadowAtlasLayout& atlas = header.atlas;
        for (int row = 0, index = 0; row < atlas.rows; ++row)
        {
            for (int column = 0; column < atlas.columns; ++column, ++index)
            {
                // The index advances in the loop header, so a skipped cascade still uses up its
                // tile. In a 2 x 2 atlas cascade 2 is always row 1, column 0.
                if (index >= header.splits.count || !header.cascades[index].enabled)
                    continue;
                const ShadowCascade& cascade = header.cascades[index];
                // The projection has to be set first, because the bias below reads the device's
                // version of it back.
                device.SetProjectionMatrix(cascade.projection);
                device.SetViewMatrix(cascade.view);
                // The depth row's scale is negative in GL clip space: the bias pushes casters away from the light.
                const float depthScale = device.GetDeviceProjectionMatrix().Get(2, 2);
                // The normal bias grows with the larger texel side: a normal bias of 0.4, a texel
                // of 0.02 and the soft factor 2.5 give 0.02. Coarser cascades thereby get a larger
                // offset.
                device.SetBuiltinVector(builtins.lightShadowBias,
                                        Vector4f(-header.bias * depthScale, 1.0f,
                                                 k * header.normalBias * std::max(cascade.texelSize.x, cascade.texelSize.y), 0.0f));
                const RectInt tile{column * atlas.tileWidth, row * atlas.tileHeight, atlas.tileWidth, atlas.tileHeight};
                device.SetViewport(tile);
                // With a single cascade the outermost texels of the tile keep the cleared value: a
                // 1024 x 1024 tile is drawn only from 1 to 1022 on each axis.
                if (header.splits.count == 1)
                    device.SetScissorRect(RectInt{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
                DrawPass(index, scratch, header);
                device.DisableScissor();
            }
        }
        break;
    }
    default:
        // 4.
        RenderTexture::SetActive(scratch.target, 0, -1, 0, 0);
        device.SetProjectionMatrix(header.spotProjection);
        device.SetViewMatrix(header.spotView);
        // With reversed depth the offset away from the light has the opposite sign, hence the
        // factor -1.
        device.SetBuiltinVector(builtins.lightShadowBias,
                                Vector4f(header.bias * esBiasScale * (header.reversedDepth ? -1.0f : 1.0f), 0.0f, 0.0f, 0.0f));
        DrawPass(0, scratch, header);
        break;
    }
    // 6. Light event 1 runs after the jobs, in RenderShadowMap.
    if (point)
        SetTwoSidedDefaults(device, false);
    device.SetWireframe(wireframe);
}
} // namespace

// Takes a texture from the pool, waits for the cascade job, and draws the map in one or more runs.
// Returns null if the pool, the texture or its creation fails. Otherwise the texture still belongs
// to the pool, and the caller has to keep track of it so that it can be given back.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext)
{
    // 1.
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(header.width, header.height, kShadowMapDepthBits, header.format,
                                                 header.cube ? kTempBufferCubemap : 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // Only the native format is filtered. Point-light maps never have that format, so they always
    // use nearest sampling. This block runs before the wait and may read only fields set before
    // the job was scheduled, which is why the shadow type comes from the light and not from
    // header.shadowType.
    const bool filtered = header.format == kShadowMapFormatNative &&
                          (header.useCascadedShadowMaps || header.light->m_Shadows.m_Type == kLightShadowsSoft);
    texture->SetFilterMode(filtered ? kTexFilterBilinear : kTexFilterNearest);
    texture->ApplySettings();
    if (!texture->IsCreated() && !texture->Create())
    {
        // A texture that could not be created goes back to the pool, or it would stay marked as in
        // use.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    // 2. The light's buffers before and after the map share one node list: both are prepared now,
    // the first runs now, the second once the map is drawn.
    CommandBufferEventLists& events = header.light->GetLightEvents();
    RenderNodeQueue* eventNodes = nullptr;
    // Without buffers for either event no node list is allocated, and the null pointer skips the
    // second half below.
    if (events.GetCommandBufferCount(kLightEventBeforeShadowMap) + events.GetCommandBufferCount(kLightEventAfterShadowMap) > 0)
    {
        eventNodes = TAVIX_NEW(RenderNodeQueue, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
        events.ExecuteAsync(kLightEventBeforeShadowMap, passContext, *eventNodes);
        events.ExecuteAsync(kLightEventAfterShadowMap, passContext, *eventNodes);
        events.Execute(kLightEventBeforeShadowMap, passContext, *eventNodes);
    }
    ::WaitForJobs(header.cascadeTicket);

    // 3.
    GfxDevice& device = GetGfxDevice();
    const ShadowBuiltins& builtins = Builtins();
    const float esBiasScale = IsOpenGLESDevice() ? 2.0f : 1.0f;
    switch (header.lightType)
    {
    case kShadowLightDirectional:
        // A w of 0 marks a direction; the other light types pass a position with w = 1.
        device.SetBuiltinVector(builtins.worldSpaceLightPos0, Vector4f(header.direction.x, header.direction.y, header.direction.z, 0.0f));
        break;
    case kShadowLightPoint:
        device.SetBuiltinVector(builtins.lightPositionRange,
                                Vector4f(header.position.x, header.position.y, header.position.z, 1.0f / header.range));
        device.SetBuiltinVector(builtins.worldSpaceLightPos0, Vector4f(header.position.x, header.position.y, header.position.z, 1.0f));
        // Point lights have the same bias for all faces, so it is set once here; directional and
        // spot lights set theirs inside the drawing run.
        device.SetBuiltinVector(builtins.lightShadowBias, Vector4f(header.bias * esBiasScale, 0.0f, 0.0f, 0.0f));
        break;
    default:
        device.SetBuiltinVector(builtins.worldSpaceLightPos0, Vector4f(header.position.x, header.position.y, header.position.z, 1.0f));
        break;
    }
    // 4.
    if (header.lightType != kShadowLightPoint)
    {
        // Cleared once before the runs start, so that they can all add their casters to the same
        // target. A run without casters then leaves a map with no shadow in it.
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }
    // 5.
    const int available = passContext.jobifiedRendering != 0 ? GetJobWorkerCount() : 1;
    const int casterCount = static_cast<int>(header.casters.size());
    const int workers = CalculateShadowWorkerCount(header.lightType, available, casterCount);
    // 6.
    GfxDeviceAsyncCommandArg* scratches[kCubeFaceCount] = {};
    // The scratch array has six places, so the caster split is limited to six runs as well, even
    // if more workers are available.
    const int runs = std::min(workers, kCubeFaceCount);
    const int share = header.lightType == kShadowLightPoint ? 0 : casterCount / runs;
    for (int w = 0; w < runs; ++w)
    {
        auto* scratch = TAVIX_NEW(ShadowMapJobHeaderScratch, MemoryLabel::TempJobAlloc);
        scratch->target = texture;
        ShaderPassContext::CopyFrom(scratch->passContext, passContext);
        scratch->dynamicBatching = passContext.jobifiedRendering == 0 && IsRenderLoopDynamicBatchingEnabled();
        if (header.lightType == kShadowLightPoint)
        {
            // Two runs get faces 0 to 2 and 3 to 5. The division leaves no remainder, because
            // point lights get only 1, 2, 3 or 6 runs.
            const int faces = kCubeFaceCount / runs;
            scratch->firstFace = w * faces;
            scratch->lastFace = scratch->firstFace + faces - 1;
            // Each run gets all casters, since any of them may touch any face.
            scratch->casters.assign(header.casters.begin(), header.casters.end());
        }
        else
        {
            const int first = w * share;
            // The last run takes the remainder: 301 casters in 3 runs give 100, 100 and 101.
            const int end = w == runs - 1 ? casterCount : first + share;
            scratch->casters.assign(header.casters.begin() + first, header.casters.begin() + end);
        }
        scratches[w] = scratch;
    }
    // Saved before the runs, which set their own light matrices, and put back once they have been
    // issued.
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    device.ExecuteAsyncCommands(runs, &RenderShadowMapJob, scratches, &header, JobTicket());
    // Drops only the reference held by this function.
    for (int w = 0; w < runs; ++w)
        scratches[w]->Release();
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    // The map's target is still bound: a buffer after the map reads it as the current target.
    if (eventNodes != nullptr)
    {
        events.ApplyGlobalProperties(kLightEventAfterShadowMap, passContext);
        events.Execute(kLightEventAfterShadowMap, passContext, *eventNodes);
        // The list served both events, so it can go only after the second one has run.
        TAVIX_DELETE(eventNodes, MemoryLabel::TempJobAlloc);
    }
    return texture;
}

// Passes the cascade data to the shaders: matrices 1 to 3, the split distances, the spheres and
// the cascade scales. Matrix 0 is left to the caller, because it is needed for every kind of
// light. All four places are written whatever count is, so nothing from an earlier light remains.
void SetCascadeShaderParams(const Matrix4x4f matrices[4], int count, const float distances[5], const Vector4f spheres[4],
                            ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const ShadowBuiltins& builtins = Builtins();
    for (int i = 1; i < kMaxShadowCascades; ++i)
        device.SetBuiltinMatrix(builtins.worldToShadow0 + i, matrices[i]);
    // Cascade i reaches from component i of the near vector to component i of the far vector, so
    // the two overlap by three values: five distances describe four ranges.
    device.SetBuiltinVector(builtins.splitsNear, Vector4f(distances[0], distances[1], distances[2], distances[3]));
    device.SetBuiltinVector(builtins.splitsFar, Vector4f(distances[1], distances[2], distances[3], distances[4]));
    for (int i = 0; i < kMaxShadowCascades; ++i)
        device.SetBuiltinVector(builtins.splitSpheres0 + i, spheres[i]);
    device.SetBuiltinVector(builtins.splitSqRadii, Vector4f(spheres[0].w, spheres[1].w, spheres[2].w, spheres[3].w));
    constexpr float kScaleEpsilon = 1e-6f;
    // The length of the first column tells how far shadow coordinates move for one unit along
    // world x; a cascade covering a wider area has a smaller length.
    const auto columnLength = [](const Matrix4x4f& m) {
        return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    };
    const float first = columnLength(matrices[0]) + kScaleEpsilon;
    float scales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Gives each cascade's extent relative to the first: lengths of 0.1 and 0.05 give a scale of
    // about 2. The small constant keeps the division finite for unused cascades, whose matrix
    // columns are zero.
    for (int i = 1; i < kMaxShadowCascades; ++i)
        scales[i] = first / (columnLength(matrices[i]) + kScaleEpsilon);
    device.SetBuiltinVector(builtins.cascadeScales, Vector4f(scales[0], scales[1], scales[2], scales[3]));
    if (count < 2)
        passContext.keywords.Enable(kShadowKeywordSingleCascade);
    else
        passContext.keywords.Disable(kShadowKeywordSingleCascade);
}

// --- The camera's shadow maps ---

bool RenderLightShadowMapIntoCache(Camera& camera, CameraCullOutput& cullOutput, int activeLightIndex,
                                   const MinMaxAABB& receivers, ShaderPassContext& passContext)
{
    if (cullOutput.shadowCullData == nullptr || activeLightIndex < 0 ||
        static_cast<size_t>(activeLightIndex) >= cullOutput.activeLights.size() || !ShadowsEnabled(true))
        return false;
    const ActiveLight& active = cullOutput.activeLights[static_cast<size_t>(activeLightIndex)];
    const SharedLightData& light = *active.light;
    ShadowMapCache& cache = camera.GetShadowMapCache();
    if (light.m_Shadows.m_Type == kLightShadowsNone || active.lightType == kShadowLightArea ||
        cache.Find(light.m_OwnerInstanceID) != nullptr)
        return false;
    // The header keeps a pointer to receivers, which stays valid because the header is released
    // before this function returns.
    ShadowMapJobHeader* header = PrepareShadowMapJob(cullOutput, activeLightIndex, &receivers);
    if (header == nullptr)
        return false;
    Vector4f fadeCenter;
    float shadowDistance = 0.0f;
    float fadeDistance = 0.0f;
    GetShadowFadeCenterAndType(camera, fadeCenter, shadowDistance, fadeDistance);
    RenderTexture* map = RenderShadowMap(*header, passContext);
    if (map != nullptr)
    {
        CachedShadowMap entry;
        entry.shadowMap = map;
        // The entry gets copies of the arrays, as the header is released below while the cache
        // entry lives on.
        std::copy_n(header->worldToShadow, kMaxShadowCascades, entry.worldToShadow);
        std::copy_n(header->splits.distances, kMaxShadowCascades + 1, entry.splitDistances);
        std::copy_n(header->splitSpheres, kMaxShadowCascades, entry.splitSpheres);
        entry.lightType = header->lightType;
        // Only directional lights have more than one cascade; with a count of 1
        // SetCascadeShaderParams selects the single-cascade keyword.
        entry.cascadeCount = header->lightType == kShadowLightDirectional ? header->splits.count : 1;
        entry.strength = light.m_Shadows.m_Strength;
        entry.lightPositionRange = Vector4f(header->position.x, header->position.y, header->position.z, 1.0f / header->range);
        // The stable fit selects cascades by sphere, the close fit by split distance. The test
        // matches the one that chose the fit in ComputeShadowCascades.
        entry.useSplitSpheres = header->lightType == kShadowLightDirectional && header->shadowProjection != kShadowProjectionCloseFit;
        Vector4f shadowData;
        CalculateLightShadowData(camera, shadowData, entry.strength, shadowDistance, fadeDistance);
        entry.lightShadowFade = shadowData.x;
        cache.Insert(entry, light.m_OwnerInstanceID);
    }
    // Needed whether or not a map came back; if rendering stopped early, the destructor waits for
    // the job.
    header->Release();
    return map != nullptr;
}

// Builds one box around all visible shadow receivers, then renders the shadowed lights one after
// another against it. If nothing visible receives shadows, the box stays empty and
// PrepareShadowMapJob turns each light down. Lights that fail are passed over without stopping the
// others.
void RenderCameraShadowMaps(Camera& camera, CameraCullOutput& cullOutput, ShaderPassContext& passContext, bool leaveMainLight)
{
    if (cullOutput.shadowCullData == nullptr || cullOutput.shadowedLights.lights.empty() || !ShadowsEnabled(true))
        return;
    // The receivers: every visible renderer that takes shadows.
    MinMaxAABB receivers;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = cullOutput.parameters.renderers[list];
        const IndexList& visible = cullOutput.visible.visible[list];
        if (nodes.nodes == nullptr || visible.indices == nullptr)
            continue;
        for (int32_t i = 0; i < visible.count; ++i)
        {
            // The index is valid for both nodes and bounds, which run in parallel.
            const int32_t index = visible.indices[i];
            const BaseRenderer* renderer = nodes.nodes[index].renderer;
            if (renderer != nullptr && (renderer->GetRendererData().m_Flags & kRendererReceiveShadows) != 0)
                GrowBox(receivers, nodes.bounds[index]);
        }
    }
    for (const ShadowedLight& shadowed : cullOutput.shadowedLights.lights)
    {
        // The main light is always active light 0, and only when hasMainLight is set; otherwise
        // index 0 is an ordinary light and is rendered.
        if (leaveMainLight && cullOutput.activeLights.hasMainLight && shadowed.activeLightIndex == 0)
            continue;
        RenderLightShadowMapIntoCache(camera, cullOutput, shadowed.activeLightIndex, receivers, passContext);
    }
}

// Reads the same tier flag that decides on cascades, so screen-space masks and cascades are
// switched together. Without settings the answer is false.
bool ScreenSpaceShadowsEnabled()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetCurrentTierSettings().useCascadedShadowMaps;
}

// Turns the cached directional maps into screen-space masks. It has to run after the maps are in
// the cache and once the depth texture exists. Each cache entry is changed in place, so later
// receiving reads the mask instead of the map.
void CollectCameraScreenSpaceShadows(Camera& camera, CameraCullOutput& cullOutput, ShaderPassContext& passContext)
{
    // The collector reads the view's positions back from the depth texture: without one, no mask.
    if (!ScreenSpaceShadowsEnabled() || camera.GetDepthTexture() == nullptr)
        return;
    ShadowMapCache& cache = camera.GetShadowMapCache();
    const int shadowProjection = GetCurrentQualityLevel().shadowProjection;
    bool collected = false;
    for (const ShadowedLight& shadowed : cullOutput.shadowedLights.lights)
    {
        const ActiveLight& active = cullOutput.activeLights[static_cast<size_t>(shadowed.activeLightIndex)];
        if (active.lightType != kShadowLightDirectional)
            continue;
        const SharedLightData& light = *active.light;
        CachedShadowMap* shadow = cache.Find(light.m_OwnerInstanceID);
        // An entry that already holds a mask is skipped, so a second call does not treat the mask
        // as a shadow map.
        if (shadow == nullptr || shadow->shadowMap == nullptr || shadow->screenSpaceMask)
            continue;
        // The collector samples the map with the light's own receiving values.
        SetupLightShadowReceiving(shadow, passContext);
        // Kept aside, because the entry's pointer is replaced by the mask below while the map may
        // still have to be released.
        RenderTexture* map = shadow->shadowMap;
        light.GetLightEvents().Run(kLightEventBeforeScreenspaceMask, passContext);
        RenderTexture* mask =
            CollectScreenSpaceShadows(camera, light, map, light.m_Shadows.m_Type, shadowProjection, passContext);
        light.GetLightEvents().Run(kLightEventAfterScreenspaceMask, passContext);
        // A stereo camera's collector keeps the map for the other eye; no stereo render exists, so the
        // cache gives it back here and holds the mask alone.
        if (camera.GetStereoEnabled())
        {
            if (TempBufferPool* pool = GetTempRenderTargetPool())
                pool->ReleaseTempBuffer(map);
        }
        // If no mask was made, the entry is left with a null map, and SetupLightShadowReceiving
        // then switches shadows off for this light.
        shadow->shadowMap = mask;
        shadow->screenSpaceMask = mask != nullptr;
        collected = true;
    }
    // Setting up the last light left its keywords on, and they would reach whatever is drawn next
    // with this context.
    if (collected)
        ClearShadowKeywords(passContext);
}

// Sets the keywords, texture and parameters with which a shader reads one light's shadow. The pass
// context and the device keep their state from light to light, so each branch also turns off the
// keywords of the other kinds. A missing entry or map leaves all shadow keywords off.
void SetupLightShadowReceiving(const CachedShadowMap* shadow, ShaderPassContext& passContext)
{
    if (shadow == nullptr || shadow->shadowMap == nullptr)
    {
        ClearShadowKeywords(passContext);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const ShadowBuiltins& builtins = Builtins();
    if (shadow->screenSpaceMask)
    {
        // The mask holds the attenuation with the strength applied: nothing else is read.
        ClearShadowKeywords(passContext);
        passContext.keywords.Enable(kShadowKeywordScreen);
        SetSheetTexture(passContext.properties, ShaderPropertyID("_ShadowMapTexture"), shadow->shadowMap);
        // The first component is the light that remains in full shadow: a strength of 0.8 leaves
        // 0.2, a strength of 1 leaves none.
        device.SetBuiltinVector(builtins.lightShadowData, Vector4f(1.0f - shadow->strength, 0.0f, 0.0f, 0.0f));
        return;
    }
    const bool cube = shadow->lightType == kShadowLightPoint;
    if (cube)
    {
        passContext.keywords.Enable(kShadowKeywordCube);
        passContext.keywords.Disable(kShadowKeywordDepth);
        device.SetBuiltinVector(builtins.lightPositionRange, shadow->lightPositionRange);
    }
    else
    {
        passContext.keywords.Enable(kShadowKeywordDepth);
        passContext.keywords.Disable(kShadowKeywordCube);
    }
    passContext.keywords.Disable(kShadowKeywordScreen);
    // Set only for directional maps with the stable fit; for the rest it must be turned off, since
    // their spheres may hold no usable radius.
    if (shadow->useSplitSpheres)
        passContext.keywords.Enable(kShadowKeywordSplitSpheres);
    else
        passContext.keywords.Disable(kShadowKeywordSplitSpheres);
    SetSheetTexture(passContext.properties, ShaderPropertyID("_ShadowMapTexture"), shadow->shadowMap);
    // Completes the set of four matrices; SetCascadeShaderParams below fills in the other three.
    device.SetBuiltinMatrix(builtins.worldToShadow0, shadow->worldToShadow[0]);
    device.SetBuiltinVector(builtins.lightShadowData, Vector4f(1.0f - shadow->strength, 0.0f, 0.0f, 0.0f));
    SetCascadeShaderParams(shadow->worldToShadow, shadow->cascadeCount, shadow->splitDistances, shadow->splitSpheres,
                           passContext);
}
