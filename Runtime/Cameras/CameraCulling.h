#pragma once

// A camera's cull: the request, the output the render loops read, and its lifetime.
#include <cstdint>

#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ShadowCasterCulling.h"

class BaseRenderer;
class Camera;
class Shader;
class SharedRendererScene;
struct ShadowCullData;

// Bits of CameraCullRequest::flags.
enum CameraCullFlags : int32_t
{
    kCullIgnoreActiveState = 1, // cull an inactive or disabled camera too (explicit renders)
    kCullUseOcclusion = 2,      // the camera's occlusion culling is on
    kCullShadowCasters = 4,     // always set by Cull and CullWithReplacement
    kCullSinglePassStereo = 8,
};

struct CameraCullRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    int32_t flags = 0;
    void* userPointer = nullptr; // copied into the parameters unchanged
    int32_t userInt = 0;
};

// The occlusion visibility buffer of a cull (one 32-bit entry per occlusion item). The occlusion
// module's query lives with its jobs (ScheduleOcclusionVisibilityJobs).
struct CullingVisibilityBlock
{
    uint32_t* buffer = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    bool hasOcclusionData = false;
};

// Renderer types with a visible list of their own in the output.
constexpr int kCullOutputRendererTypeCount = 10;
// The renderer-type collection splits its work into ranges of at least this many visible entries.
constexpr int kRendererCollectionMinimumEntriesPerJob = 500;

// Everything one camera's cull hands to its render. Owned by the caller (usually on the stack); the
// camera's render refuses an output that is not culled. Destroy (also run by the destructor) waits
// for the jobs and frees everything exactly once; Reset makes it ready for another cull.
struct CameraCullOutput
{
    CameraCullOutput();
    ~CameraCullOutput();
    CameraCullOutput(const CameraCullOutput&) = delete;
    CameraCullOutput& operator=(const CameraCullOutput&) = delete;

    void Reset();
    void Destroy();
    void WaitForJobs();

    JobTicket sceneCullTicket;
    JobTicket collectionTicket;
    JobTicket shadowTicket;
    CullingVisibilityBlock visibility;
    // Renderers whose game object handles "OnWillRenderObject", and the visible renderers of types 0-9
    // (filled only for types with callbacks).
    dynamic_array<BaseRenderer*> willRenderObject;
    dynamic_array<BaseRenderer*> rendererTypeLists[kCullOutputRendererTypeCount];
    ActiveLights activeLights;
    SceneCullingParameters parameters;
    // The visible indices of each list (TempJobAlloc, sized by the list counts).
    CullingOutput visible;
    int32_t requestInt = 0;
    dynamic_array<LODMaskSet> lodResults;
    ShadowCullData* shadowCullData = nullptr;
    // The lights that cast shadows with their caster lists.
    ShadowedLights shadowedLights;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    bool culled = false;
    SharedRendererScene* sharedScene = nullptr;
    // Internal: the collection's job record while it runs.
    struct RendererCollection* collection = nullptr;
};

// One visible-index array per list with nodes, sized by its count (TempJobAlloc, 16-byte aligned),
// used count 0; a list without nodes gets none.
void AllocateVisibleIndexArrays(const CullingNodeList* lists, CullingOutput& out);
void FreeVisibleIndexArrays(CullingOutput& out);
