/*
 * Fills a RenderNodeQueue with one snapshot per visible renderer, in a parallel pass followed by a
 * main-thread pass. PrepareRenderNodeQueue lays the visible lists end to end, splits the positions
 * among jobs and schedules them; a job writes only inside its own slice of the node array, so the
 * workers share no write index. Compaction then closes the gaps, and FinishRenderNodeQueue appends
 * the renderers the workers deferred. The build context carries all state between the two calls,
 * and the table of renderer-type callbacks decides which path a renderer takes.
 */
#include "Runtime/GI/RenderNodeQueue.h"

#include <algorithm>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/RendererPrefetch.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"

namespace
{
struct RendererTypeCallbacks
{
    RendererPerThreadDataCreate create;
    RendererPerThreadDataDestroy destroy;
    RendererMainThreadAddCallback mainThreadAdd;
    RendererJobAddCallback jobAdd;
};

// Workers read this table without a lock, and a build reads it again when it finishes, so
// registration must not overlap a build.
RendererTypeCallbacks s_RendererTypeCallbacks[kRendererTypeCallbackCount] = {};

// Types 16-63 exist (the type has 6 bits) but have no entry: they always take the plain path.
const RendererTypeCallbacks* CallbacksOfType(int type)
{
    // Null means the type has no entry. A non-null result can still hold null callbacks, so
    // callers test the callback as well.
    return type >= 0 && type < kRendererTypeCallbackCount ? &s_RendererTypeCallbacks[type] : nullptr;
}

// The shadow-casting bits sit above the 6 type bits: below 64 means the renderer casts no shadows.
constexpr int kShadowCastingTypeByteMinimum = 64;
} // namespace

// State of one build, alive from PrepareRenderNodeQueue to FinishRenderNodeQueue. listStart holds
// running totals of the visible counts, with one extra element for the end: visible counts 3, 0
// and 5 give 0, 3, 3, 8. A job's range is expressed in these joined positions, not in indices of a
// single list.
struct RenderNodeQueueBuildContext
{
    RenderNodeQueue* queue = nullptr;
    CullingNodeList lists[kCullingListCount];
    IndexList visible[kCullingListCount];
    size_t listStart[kCullingListCount + 1] = {};
    const LODMaskSet* lodData = nullptr;
    int32_t lodDataCount = 0;
    uint32_t flags = 0;
    int32_t jobCount = 0;
    JobRange ranges[kMaxJobsPerSplit] = {};
    RenderNodeJobContext jobs[kMaxJobsPerSplit];
    void* perThreadData[kRendererTypeCallbackCount] = {};
    JobTicket ticket;
};

namespace
{
// Looks up the node's fade in the camera's LOD data. The answer is 0 when the node has no LOD
// group (index 0), its mask is empty, or its data set or group lies beyond the arrays supplied.
float LODFadeOfNode(const RenderNodeQueueBuildContext& build, const SceneNode& node)
{
    if (node.lodGroupIndex == 0 || node.lodMask == 0 || build.lodData == nullptr || node.lodDataIndex >= build.lodDataCount)
        return 0.0f;
    const LODMaskSet& set = build.lodData[node.lodDataIndex];
    if (set.fades == nullptr || node.lodGroupIndex >= set.count)
        return 0.0f;
    return set.fades[node.lodGroupIndex];
}

// Walks one range of joined positions. Renderers whose type has a job callback are written at
// once; the rest are recorded as deferred runs for the main thread, and nodes without a renderer
// are dropped.
void RenderNodeJob(void* userData, unsigned jobIndex)
{
    RenderNodeQueueBuildContext& build = *static_cast<RenderNodeQueueBuildContext*>(userData);
    RenderNodeJobContext& job = build.jobs[jobIndex];
    job.pagedBuffer.Init(&build.queue->GetPageAllocator());
    // The range is still the input range here; RenderNodeCompactionJob later reuses its count for
    // the number of nodes written.
    const size_t end = build.ranges[jobIndex].start + build.ranges[jobIndex].count;
    int list = 0;
    for (size_t position = build.ranges[jobIndex].start; position < end; ++position)
    {
        // A range may continue over the end of a list into the next one.
        while (position >= build.listStart[list + 1])
            ++list;
        const int32_t listIndex = static_cast<int32_t>(position - build.listStart[list]);
        PrefetchRenderersAhead(static_cast<size_t>(listIndex), static_cast<size_t>(build.visible[list].count),
                               [&build, list](size_t i) { return build.lists[list].nodes[build.visible[list].indices[i]].renderer; });
        const SceneNode& node = build.lists[list].nodes[build.visible[list].indices[listIndex]];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        // AddDeferredRun reads these three fields, also when a job callback calls it, so they must
        // be set before either path is taken.
        job.currentList = list;
        job.currentIndex = listIndex;
        job.currentType = renderer->GetRendererType();
        const RendererTypeCallbacks* callbacks = CallbacksOfType(job.currentType);
        if (callbacks == nullptr || callbacks->jobAdd == nullptr)
        {
            AddDeferredRun(job);
            continue;
        }
        // The output index advances only when a node was written, so it never passes the input
        // position and stays inside this job's slice. A callback that answers false leaves the
        // index to the next renderer.
        const RenderNodeCullEntry entry{renderer, LODFadeOfNode(build, node),
                                        static_cast<uint32_t>(job.outputStart + static_cast<size_t>(job.written)),
                                        &job.pagedBuffer};
        if (callbacks->jobAdd(job, entry))
            ++job.written;
    }
    // The nodes' shared references are gathered during the loop and applied here in one go, before
    // the job counts as done.
    job.references.Flush();
}

// Each job wrote its nodes from its range start; the holes left by renderers that wrote none are
// filled from the back with the last nodes of later ranges.
void RenderNodeCompactionJob(void* userData)
{
    // Runs as the completion step of the parallel pass, when each job's written count is final.
    // Example: ranges starting at 0 and 4 with 2 and 3 nodes written leave slots 2 and 3 empty;
    // node 6 moves to 2 and node 5 to 3, and the final count is 5. Node order is therefore not the
    // visible order.
    RenderNodeQueueBuildContext& build = *static_cast<RenderNodeQueueBuildContext*>(userData);
    RendererSnapshot* nodes = build.queue->GetNodes();
    for (int i = 0; i < build.jobCount; ++i)
        build.ranges[i].count = static_cast<size_t>(build.jobs[i].written);
    // The last range needs no filling: nothing follows it, so its unused tail simply falls outside
    // the final count.
    for (int i = 0; i + 1 < build.jobCount; ++i)
    {
        JobRange& range = build.ranges[i];
        const size_t holeEnd = build.ranges[i + 1].start;
        while (range.start + range.count < holeEnd)
        {
            // Taking an item also shortens the range it came from, so no node is moved twice. A
            // negative result means the later ranges are empty and the remaining hole is the end
            // of the array.
            const ptrdiff_t taken = PopLastJobRangeItem(build.ranges, build.jobCount, i);
            if (taken < 0)
                break;
            nodes[range.start + range.count] = nodes[taken];
            ++range.count;
        }
    }
    build.queue->SetFinalNodeCount(static_cast<int32_t>(JobRangesEnd(build.ranges, build.jobCount)));
}
} // namespace

// --- Queue ---

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : m_Label(label), m_PageAllocator("RenderNodeQueue", label) {}

// Releases what the nodes hold, for the final node count only; slots beyond it were reserved but
// hold no valid node.
RenderNodeQueue::~RenderNodeQueue()
{
    for (int32_t i = 0; i < m_FinalNodeCount; ++i)
    {
        RendererSnapshot& node = m_Nodes[i];
        // The node's own clean-up runs first, while its property sheet and materials are still
        // referenced.
        if (node.rendererSpecificCleanup != nullptr)
            node.rendererSpecificCleanup(node);
        if (node.customProperties != nullptr)
            node.customProperties->Release();
        if (node.materials != nullptr)
        {
            for (int32_t m = 0; m < node.materialCount; ++m)
            {
                if (SharedMaterialData* data = node.materials[m].sharedMaterialData)
                    data->Release();
            }
        }
    }
    // The top bit of the capacity marks storage the queue does not own, which must not be freed
    // here.
    if ((m_Capacity & kNotOwnedBit) == 0)
        TAVIX_FREE(m_Label, m_Nodes);
}

// Grows to exactly count nodes, without spare room. Storage the queue does not own is replaced
// even when it is large enough.
void RenderNodeQueue::Reserve(size_t count)
{
    if (count <= GetCapacity() && (m_Capacity & kNotOwnedBit) == 0)
        return;
    RendererSnapshot* nodes = static_cast<RendererSnapshot*>(
        TAVIX_MALLOC_ALIGNED(m_Label, std::max<size_t>(count, 1) * sizeof(RendererSnapshot), alignof(RendererSnapshot)));
    // The nodes are copied as they are and the old array is freed without releasing anything, so
    // their references pass to the new array.
    if (m_Nodes != nullptr && m_FinalNodeCount > 0)
        std::copy(m_Nodes, m_Nodes + m_FinalNodeCount, nodes);
    if ((m_Capacity & kNotOwnedBit) == 0)
        TAVIX_FREE(m_Label, m_Nodes);
    m_Nodes = nodes;
    // Storing the plain count also clears the not-owned bit: from here on the queue frees the
    // array itself.
    m_Capacity = count;
}

// --- Callbacks ---

bool RegisterRendererTypeCallbacks(int rendererType, RendererMainThreadAddCallback mainThreadAdd,
                                   RendererJobAddCallback jobAdd, RendererPerThreadDataCreate create,
                                   RendererPerThreadDataDestroy destroy)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCallbackCount)
    {
        ErrorString(Format("Renderer type %d has no render node callbacks; types 0-%d do", rendererType,
                           kRendererTypeCallbackCount - 1));
        return false;
    }
    // The table's field order differs from the parameter order: create and destroy come first.
    // Registering a type again replaces its entry.
    s_RendererTypeCallbacks[rendererType] = {create, destroy, mainThreadAdd, jobAdd};
    return true;
}

// Extends the last run when the current renderer directly follows it in the same list and has the
// same type; otherwise starts a new one. Entries 4, 5 and 6 of one type become the single run
// {list, 4, 3}, while a renderer written by the job in between splits it.
void AddDeferredRun(RenderNodeJobContext& context)
{
    if (!context.deferredRuns.empty())
    {
        RenderNodeDeferredRun& last = context.deferredRuns.back();
        const RenderNodeQueueBuildContext& build = *context.build;
        // A run stores no type of its own, so the type is taken from its first renderer.
        const SceneNode& first = build.lists[last.list].nodes[build.visible[last.list].indices[last.first]];
        if (last.list == context.currentList && last.first + last.count == context.currentIndex &&
            first.renderer->GetRendererType() == context.currentType)
        {
            ++last.count;
            return;
        }
    }
    context.deferredRuns.push_back({context.currentList, context.currentIndex, 1});
}

// --- Building ---

RenderNodeQueueBuildContext* PrepareRenderNodeQueue(RenderNodeQueue& queue, const RenderNodeQueueSource& source,
                                                    uint32_t flags)
{
    size_t total = 0;
    // Negative counts are treated as empty here and again when the lists are copied, so the total
    // and listStart agree.
    for (int list = 0; list < kCullingListCount; ++list)
        total += static_cast<size_t>(std::max(source.visible[list].count, 0));
    // This returns before the queue is touched, so its storage and node count stay as they were.
    if (total == 0)
        return nullptr;

    RenderNodeQueueBuildContext* build = TAVIX_NEW(RenderNodeQueueBuildContext, MemoryLabel::TempJobAlloc);
    build->queue = &queue;
    build->flags = flags;
    build->lodData = source.lodData;
    build->lodDataCount = source.lodDataCount;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        build->lists[list] = source.lists[list];
        build->visible[list] = source.visible[list];
        build->visible[list].count = std::max(build->visible[list].count, 0);
        build->listStart[list + 1] = build->listStart[list] + static_cast<size_t>(build->visible[list].count);
    }
    // Per-thread data is made on the calling thread before scheduling, because the jobs read the
    // pointers as soon as they start.
    for (int type = 0; type < kRendererTypeCallbackCount; ++type)
    {
        if (s_RendererTypeCallbacks[type].create != nullptr)
            build->perThreadData[type] = s_RendererTypeCallbacks[type].create();
    }
    // Room for every visible renderer covers both passes: each one ends up as at most one node,
    // written by a job or appended later.
    queue.Reserve(total);
    queue.SetReservedCount(static_cast<int32_t>(total));
    queue.SetFinalNodeCount(0);
    build->jobCount = SplitRangeForJobs(build->ranges, static_cast<int>(total), kRenderNodeQueueMinimumRenderersPerJob);
    for (int i = 0; i < build->jobCount; ++i)
    {
        RenderNodeJobContext& job = build->jobs[i];
        job.build = build;
        job.queue = &queue;
        job.flags = flags;
        job.jobIndex = i;
        job.outputStart = build->ranges[i].start;
        job.written = 0;
        job.deferredRuns.set_label(MemoryLabel::TempJobAlloc);
        job.perThreadData = build->perThreadData;
    }
    // Jobs may start inside this call, so every job context must be complete by now.
    ScheduleParallelFor(build->ticket, &RenderNodeJob, build, build->jobCount, &RenderNodeCompactionJob);
    return build;
}

void FinishRenderNodeQueue(RenderNodeQueueBuildContext* build)
{
    if (build == nullptr)
        return;
    // Nothing below may run earlier: the node count, the deferred runs and the jobs' paged buffers
    // belong to the workers until then.
    WaitForJobs(build->ticket);
    RenderNodeQueue& queue = *build->queue;
    int32_t count = queue.GetNodeCount();
    const int32_t capacity = static_cast<int32_t>(queue.GetCapacity());
    for (int i = 0; i < build->jobCount; ++i)
    {
        RenderNodeJobContext& job = build->jobs[i];
        // Deferred nodes are appended behind the compacted ones, job by job and in the order each
        // job met them.
        for (const RenderNodeDeferredRun& run : job.deferredRuns)
        {
            for (int32_t k = 0; k < run.count && count < capacity; ++k)
            {
                const SceneNode& node = build->lists[run.list].nodes[build->visible[run.list].indices[run.first + k]];
                BaseRenderer* renderer = node.renderer;
                // The low byte of the flags holds the type in 6 bits with the shadow-casting bits
                // above. Type 5 without shadows is 5 and is skipped; with the lowest shadow bit
                // set it is 69 and passes.
                if ((build->flags & kRenderNodeQueueShadowCasters) != 0 &&
                    (renderer->GetRendererData().m_Flags & 0xFF) < kShadowCastingTypeByteMinimum)
                    continue;
                const RenderNodeCullEntry entry{renderer, LODFadeOfNode(*build, node), static_cast<uint32_t>(count),
                                                &job.pagedBuffer};
                // Without a main-thread callback, or for a type outside the table, the renderer
                // writes its node through its own AddAsRenderNode.
                const RendererTypeCallbacks* callbacks = CallbacksOfType(renderer->GetRendererType());
                const bool wrote = callbacks != nullptr && callbacks->mainThreadAdd != nullptr
                                       ? callbacks->mainThreadAdd(queue, entry, build->flags)
                                       : renderer->AddAsRenderNode(queue, entry);
                if (wrote)
                    ++count;
            }
        }
    }
    queue.SetFinalNodeCount(count);
    queue.SetReservedCount(count);
    // Workers read the per-thread data, so it is destroyed only now that they are done.
    for (int type = 0; type < kRendererTypeCallbackCount; ++type)
    {
        if (build->perThreadData[type] != nullptr && s_RendererTypeCallbacks[type].destroy != nullptr)
            s_RendererTypeCallbacks[type].destroy(build->perThreadData[type]);
    }
    TAVIX_DELETE(build, MemoryLabel::TempJobAlloc);
}

void BuildRenderNodeQueue(RenderNodeQueue& queue, const RenderNodeQueueSource& source, uint32_t flags)
{
    // When nothing is visible the context is null and the finish step does nothing.
    FinishRenderNodeQueue(PrepareRenderNodeQueue(queue, source, flags));
}
