#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Utilities/SharedReferenceBatch.h"

class BaseRenderer;
struct RenderNodeJobContext;

// The flat array of render nodes one camera (or one shadow or depth pass) draws: one snapshot per
// visible renderer, built right after culling. Per-node data (material arrays) comes from the queue's
// own pages, freed with the queue. Destroying the queue releases each node's property sheet and the
// shared data of each of its materials once, and runs a node's own clean-up when it has one.
class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemoryLabel label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    RendererSnapshot* GetNodes() { return m_Nodes; }
    const RendererSnapshot* GetNodes() const { return m_Nodes; }
    RendererSnapshot& GetNode(int32_t index) { return m_Nodes[index]; }
    // Valid nodes after building.
    int32_t GetNodeCount() const { return m_FinalNodeCount; }
    size_t GetCapacity() const { return m_Capacity & ~kNotOwnedBit; }
    PageAllocator& GetPageAllocator() { return m_PageAllocator; }
    MemoryLabel GetLabel() const { return m_Label; }

    // Room for count nodes (existing nodes kept); the reserved count while building.
    void Reserve(size_t count);
    void SetReservedCount(int32_t count) { m_NodeCount = count; }
    void SetFinalNodeCount(int32_t count) { m_FinalNodeCount = count; }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    RendererSnapshot* m_Nodes = nullptr;
    MemoryLabel m_Label;
    int32_t m_NodeCount = 0;
    size_t m_Capacity = 0;
    PageAllocator m_PageAllocator;
    int32_t m_FinalNodeCount = 0;
};

// Flags handed to the renderer types' callbacks.
enum RenderNodeQueueFlags : uint32_t
{
    kRenderNodeQueueProjectors = 1, // would add projector nodes; this engine has no projectors
    kRenderNodeQueueCamera = 2,
    kRenderNodeQueueShadowCasters = 4, // renderers whose shadow-casting bits are 0 get no node
};
// The camera's shared renderer scene builds with these flags, the shadow-map jobs with kShadowCasters.
constexpr uint32_t kRenderNodeQueueCameraFlags = kRenderNodeQueueProjectors | kRenderNodeQueueCamera;

// Per renderer type (0-15): the worker-thread add writes at most one node at the job's next output
// index (or defers the renderer with AddDeferredRun) and answers whether it wrote one; the main-thread
// add writes entry.nodeIndex. Per-thread data is made before a build and destroyed after it.
using RendererJobAddCallback = bool (*)(RenderNodeJobContext& context, const RenderNodeCullEntry& entry);
using RendererMainThreadAddCallback = bool (*)(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t flags);
using RendererPerThreadDataCreate = void* (*)();
using RendererPerThreadDataDestroy = void (*)(void* data);

constexpr int kRendererTypeCallbackCount = 16;
// A type outside 0-15 is refused with an error: such renderers always go through AddAsRenderNode.
bool RegisterRendererTypeCallbacks(int rendererType, RendererMainThreadAddCallback mainThreadAdd,
                                   RendererJobAddCallback jobAdd, RendererPerThreadDataCreate create,
                                   RendererPerThreadDataDestroy destroy);

// A run of renderers of one type that waits for the main thread: count entries of one visible list.
struct RenderNodeDeferredRun
{
    int32_t list;
    int32_t first;
    int32_t count;
};

struct RenderNodeQueueBuildContext;

// What a node job hands to the renderer types' job callbacks.
struct RenderNodeJobContext
{
    RenderNodeQueueBuildContext* build;
    RenderNodeQueue* queue;
    uint32_t flags;
    int32_t jobIndex;
    size_t outputStart;
    int32_t written;
    PagedLinearBuffer pagedBuffer;
    dynamic_array<RenderNodeDeferredRun> deferredRuns;
    // The renderer the job is at (for AddDeferredRun).
    int32_t currentList;
    int32_t currentIndex;
    int32_t currentType;
    // Per-thread data of each renderer type, made for this build.
    void* const* perThreadData;
    // The references the job's nodes take on shared material and mesh data, added up at the job's
    // end: the workers' nodes share few such objects.
    SharedReferenceBatch references;
};

// Defers the renderer the job is at to the main-thread pass.
void AddDeferredRun(RenderNodeJobContext& context);

// The visible lists of a cull with the node and bounds arrays they index.
struct RenderNodeQueueSource
{
    const CullingNodeList* lists;  // kCullingListCount lists
    const IndexList* visible;      // kCullingListCount lists
    const LODMaskSet* lodData;     // LOD fades of the camera, per LOD data set
    int32_t lodDataCount;
};

// Starts the parallel build (about 128 visible renderers a job, at most 16 jobs); null when nothing is
// visible.
RenderNodeQueueBuildContext* PrepareRenderNodeQueue(RenderNodeQueue& queue, const RenderNodeQueueSource& source,
                                                    uint32_t flags);
// Waits for the jobs, runs the deferred renderers on the main thread, sets the final count and frees
// the context. Null does nothing.
void FinishRenderNodeQueue(RenderNodeQueueBuildContext* context);
void BuildRenderNodeQueue(RenderNodeQueue& queue, const RenderNodeQueueSource& source, uint32_t flags);

constexpr int kRenderNodeQueueMinimumRenderersPerJob = 128;
