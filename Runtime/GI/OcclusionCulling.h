#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class GameManager;
class RendererCullingInterface;
struct AABB;
struct CullingOutput;
struct IndexList;
struct SceneCullingParameters;
struct Sphere;

// One loaded scene's part of baked occlusion data: where its renderers start in the data's object
// index space and how many there are, under the scene's GUID.
struct OcclusionScene
{
    int32_t firstRenderer;
    int32_t rendererCount;
    int32_t firstPortal;
    int32_t portalCount;
    uint32_t guid[4];
};

// The scene table of baked occlusion data.
struct OcclusionCullingData
{
    OcclusionCullingData() : scenes(MemoryLabel::Culling) {}

    dynamic_array<OcclusionScene> scenes;
};

// The first entry whose four GUID words all match, or null (also for null data).
const OcclusionScene* FindOcclusionSceneEntry(const OcclusionCullingData* data, const uint32_t guid[4]);
// The renderer counts of all entries added up; 0 for null data or no entries. Negative counts (bad
// data) add nothing, and the sum stops at the largest int.
int32_t GetOcclusionRendererCount(const OcclusionCullingData* data);

// The occlusion-culling settings of the active scene (manager slot 24), read directly and through the
// slot table's copy accessor. Null while no such manager is loaded.
GameManager* GetOcclusionCullingSettings();
GameManager* GetOcclusionCullingSettingsCopy();

// What culling needs of an occlusion-culling module. No module exists in this engine: its getter
// (GetRendererCullingInterface) answers null, and every caller takes its plain path then. Data
// handles name loaded occlusion data; 0 is none.
class RendererCullingInterface
{
public:
    virtual ~RendererCullingInterface() = default;

    // The data's objects and, per object, its index into the renderer map (outside it: no renderer).
    virtual int GetObjectCount(uintptr_t data) = 0;
    virtual int GetObjectIndex(uintptr_t data, int object) = 0;
    // The per-scene visibility buffer of the data (freed by the scene under label Culling).
    virtual void* CreateVisibilityBuffer(uintptr_t data) = 0;

    // A query context over one cull's parameters and output.
    virtual void* PrepareQuery(const SceneCullingParameters& parameters, CullingOutput& output) = 0;
    // Bounds test of the indices of list, compacted in place.
    virtual void FilterVisibleBounds(void* query, const AABB* bounds, IndexList& list) = 0;
    // The visible static nodes of the query into list (the occlusion-covered list's result).
    virtual void GatherStaticVisible(void* query, IndexList& list) = 0;
    // Sphere visibility: sets stateBit in each state whose sphere is visible, clears it otherwise.
    virtual void CullSpheres(void* query, const Sphere* spheres, int count, uint8_t* states, uint8_t stateBit) = 0;

    // Visibility jobs: per-job contexts beyond the first, a query per job (false on failure), the merge
    // of the job results into the scene's buffer.
    virtual void* CreateJobContext(void* query) = 0;
    virtual void ReleaseJobContext(void* context) = 0;
    virtual bool QueryVisibility(void* query, void* jobContext, int jobIndex, int jobCount) = 0;
    virtual void MergeVisibility(void* query, void* const* jobContexts, int jobCount, void* sceneBuffer) = 0;
};
