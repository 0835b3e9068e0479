/*
 * Keeps the renderers that cameras cull in three parallel arrays (nodes, bounds, visibility bytes)
 * and turns them into visible index lists. Renderers enter and leave by handle. Moved ones are
 * queued and refreshed by RecalculateDirtyBounds, and FillCullingLists hands the raw arrays to the
 * culling jobs. Those jobs filter ranges of a list, and a combine step packs the survivors
 * together. The culling-finished callback feeds the lists back into the visibility bytes, from
 * which BecameVisible and BecameInvisible are sent. The busy count ties this together: while it is
 * above zero no node may move, because jobs and loops hold indices and pointers into the arrays.
 */
#include "Runtime/GI/RendererScene.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Cameras/RendererPrefetch.h"
#include "Runtime/GI/OcclusionCulling.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/InstanceIDMap.h"

namespace
{
RendererScene* s_RendererScene = nullptr;

// Bounds given to static placeholders, which have no renderer to supply any.
const AABB kZeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void InitRendererScene(void*)
{
    CreateRendererScene();
}

void CleanupRendererScene(void*)
{
    DestroyRendererScene();
}

// Constructing this object hands both steps to the start-up system, so the scene exists only
// between them and callers of GetRendererScene must expect null outside.
const InitCleanupRegistrar s_RendererSceneRegistrar(&InitRendererScene, &CleanupRendererScene, 0);

// The component behind a renderer, when it is one (transient renderers are not).
const Tavix::Component* RendererComponent(const BaseRenderer& renderer)
{
    return dynamic_cast<const Tavix::Component*>(&renderer);
}

// Layer and type are copied into the node so that culling can test them without touching the
// renderer. The copy does not follow the renderer by itself: a later layer change reaches it
// through SetRendererLayer or UpdateRendererBounds.
SceneNode MakeNode(BaseRenderer& renderer)
{
    SceneNode node;
    node.renderer = &renderer;
    node.layer = static_cast<uint32_t>(renderer.GetLayer());
    node.rendererType = static_cast<uint8_t>(renderer.GetRendererType());
    return node;
}
} // namespace

RendererScene::RendererScene()
    : m_PendingRemovals(MemoryLabel::DynamicArray)
    , m_Nodes(MemoryLabel::DynamicArray)
    , m_Bounds(MemoryLabel::DynamicArray)
    , m_Visibility(MemoryLabel::DynamicArray)
    , m_DirtyBounds(MemoryLabel::DynamicArray)
{
}

// Releases what the scene owns: the intermediate renderers and the occlusion visibility buffer.
// Renderers added by AddRenderer are only pointed to and are left alone.
RendererScene::~RendererScene()
{
    ClearIntermediateRenderers(0);
    ReleaseStaticPart();
}

// The new node goes to the end of the arrays, so its handle is the count before the append. The
// handle is only returned, not set on the renderer. The caller has to store it there, since
// MoveNode and BindStaticPart later update that stored value.
int32_t RendererScene::AddRenderer(BaseRenderer& renderer)
{
    // An append could reallocate the arrays under jobs or loops that hold pointers into them, so
    // it is refused rather than queued.
    if (m_BusyCount != 0)
    {
        const Tavix::Component* component = RendererComponent(renderer);
        const bool hasGameObject = component != nullptr && component->GetGameObjectPtr() != nullptr;
        ErrorStringObject(Format("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' "
                                 "will not be added.",
                                 hasGameObject ? component->GetName() : "<null>"),
                          component != nullptr ? component->GetInstanceID() : 0);
        return -1;
    }
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    // Gives the renderer a previous world matrix from the start, before the first
    // CopyPreviousWorldMatrices reaches it.
    renderer.CopyWorldMatrix();
    const int32_t handle = GetRendererCount();
    AppendNode(MakeNode(renderer), bounds);
    return handle;
}

// Inline: the add and remove paths are hot in scenes that enable and disable renderers every frame.
[[gnu::always_inline]] inline void RendererScene::AppendNode(const SceneNode& node, const AABB& bounds)
{
    // The three arrays must grow and shrink together, because one handle indexes them all. Zero
    // visibility means neither seen nor told, so the first listing sends BecameVisible.
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
}

// When the scene is idle the node goes at once and another renderer's handle may change with it.
// When busy, only a flag is set and the handle is queued, so the node keeps its place and its
// renderer pointer until ApplyPendingRemovals.
BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= GetRendererCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    BaseRenderer* renderer = node.renderer;
    if (m_BusyCount != 0)
    {
        // Queued once: a second removal of the same handle would remove whatever moves in later.
        if ((node.flags & kSceneNodePendingRemoval) == 0)
        {
            node.flags |= kSceneNodePendingRemoval;
            m_PendingRemovals.push_back(handle);
        }
        return renderer;
    }
    RemoveNodeAt(handle);
    return renderer;
}

// Overwrites the target entry in all three arrays and tells the moved renderer its new handle. The
// source entry stays behind as a duplicate, which the caller must pop.
inline void RendererScene::MoveNode(int32_t from, int32_t to)
{
    m_Nodes[static_cast<size_t>(to)] = m_Nodes[static_cast<size_t>(from)];
    m_Bounds[static_cast<size_t>(to)] = m_Bounds[static_cast<size_t>(from)];
    m_Visibility[static_cast<size_t>(to)] = m_Visibility[static_cast<size_t>(from)];
    if (BaseRenderer* moved = m_Nodes[static_cast<size_t>(to)].renderer)
        moved->SetSceneHandle(to);
}

// Static and dynamic nodes leave differently. A static node's position is tied to the occlusion
// data, so it becomes an empty placeholder and the count stays the same. A dynamic node is
// overwritten by the last one, which keeps removal at constant cost but does not preserve order.
inline void RendererScene::RemoveNodeAt(int32_t handle)
{
    if (handle < m_StaticCount)
    {
        SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        // Without this reset a placeholder would carry the visibility history of the renderer that
        // left.
        m_Visibility[static_cast<size_t>(handle)] = 0;
        node.renderer = nullptr;
        node.flags = static_cast<uint8_t>(node.flags & ~(kSceneNodeDirtyBounds | kSceneNodePendingRemoval));
        return;
    }
    // The last node is dynamic here, since the handle is at or past the static count and the last
    // one is not before it. Filling the hole therefore never pulls a node out of the static part.
    const int32_t last = GetRendererCount() - 1;
    if (handle != last)
    {
        MoveNode(last, handle);
        // The dirty list holds handles, not renderers. The moved node's old entry now points past
        // the end or at some later newcomer, so it is queued again under its new handle or its
        // refresh would be lost.
        if ((m_Nodes[static_cast<size_t>(handle)].flags & kSceneNodeDirtyBounds) != 0)
            m_DirtyBounds.push_back(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

// Must run only while the scene is idle, as it moves nodes. Releasing the busy count does not call
// it; NotifyInvisibleRenderers does so after its own release.
void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    // Order matters. With five dynamic nodes and handles 1 and 4 pending, 4 is popped first and
    // then node 3 fills place 1. In ascending order the pending node 4 would move into place 1,
    // and handle 4 would then be out of range, leaving that node in the scene.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        const int32_t handle = m_PendingRemovals[i];
        if (handle < GetRendererCount())
            RemoveNodeAt(handle);
    }
    m_PendingRemovals.clear_dealloc();
}

// Only queues the handle; the bounds stay stale until RecalculateDirtyBounds or
// UpdateRendererBounds runs. The dirty bit keeps repeated moves of one renderer from adding an
// entry each time.
void RendererScene::SetDirtyAABB(int32_t handle)
{
    if (handle < 0 || handle >= GetRendererCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if ((node.flags & kSceneNodeDirtyBounds) != 0)
        return;
    node.flags |= kSceneNodeDirtyBounds;
    m_DirtyBounds.push_back(handle);
}

// An immediate refresh for one node. A queued entry may stay in the dirty list, but with the bit
// cleared RecalculateDirtyBounds skips it.
void RendererScene::UpdateRendererBounds(int32_t handle)
{
    if (handle < 0 || handle >= GetRendererCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if (node.renderer == nullptr)
        return;
    node.renderer->GetWorldAABB(m_Bounds[static_cast<size_t>(handle)]);
    node.flags &= static_cast<uint8_t>(~kSceneNodeDirtyBounds);
    node.layer = static_cast<uint32_t>(node.renderer->GetLayer());
}

namespace
{
// The dirty renderers' refreshes split over jobs: each renderer's world matrix and bounds are its
// own, and a job writes only its handles' bounds entries.
struct DirtyBoundsJobData
{
    int32_t* handles;
    const SceneNode* nodes;
    AABB* bounds;
    int jobCount;
    // A job's renderers that must refresh on the main thread, kept at the front of its range.
    JobRange ranges[kMaxJobsPerSplit];
};

// Refreshes the renderers that allow it off the main thread and hands the others back through its
// range. Only its own stretch of the handle list and its own handles' bounds are written, so jobs
// need no lock between them.
void DirtyBoundsJob(void* userData, unsigned jobIndex)
{
    DirtyBoundsJobData& job = *static_cast<DirtyBoundsJobData*>(userData);
    JobRange& range = job.ranges[jobIndex];
    const size_t end = range.start + range.count;
    auto rendererAt = [&job](size_t i) { return job.nodes[job.handles[i]].renderer; };
    size_t kept = 0;
    for (size_t i = range.start; i < end; ++i)
    {
        PrefetchRenderersAhead(i, end, rendererAt);
        const int32_t handle = job.handles[i];
        BaseRenderer& renderer = *job.nodes[handle].renderer;
        // A handle kept back is written at or before the slot being read, so no unread handle is
        // lost. For a range starting at 256 whose third and fifth renderers must wait, slots 256
        // and 257 receive them and the count becomes 2.
        if (renderer.CanUpdateTransformInfoInJob())
            renderer.GetWorldAABB(job.bounds[handle]);
        else
            job.handles[range.start + kept++] = handle;
    }
    range.count = kept;
}
} // namespace

// Works in three steps: filter the queue down to live, still dirty handles, refresh them on jobs
// if there are enough, then finish on the calling thread what the jobs handed back. Layers are not
// read again here, unlike in UpdateRendererBounds.
void RendererScene::RecalculateDirtyBounds()
{
    // A handle may be queued twice (a moved dirty node is queued again at its new place): each is
    // refreshed once, the first time its dirty bit is seen.
    size_t queued = 0;
    // The list is filtered in place. The write position never passes the read position, so the
    // loop can safely overwrite the entries it has already read.
    for (const int32_t handle : m_DirtyBounds)
    {
        // Nodes removed since the handle was queued can leave it past the end.
        if (handle >= GetRendererCount())
            continue;
        SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        if ((node.flags & kSceneNodeDirtyBounds) == 0)
            continue;
        // Cleared before any job starts, so the jobs only read nodes. Clearing it here also makes
        // a second entry for the same handle fail the test above.
        node.flags &= static_cast<uint8_t>(~kSceneNodeDirtyBounds);
        // A node waiting for removal may name a renderer that is gone.
        if (node.renderer != nullptr && (node.flags & kSceneNodePendingRemoval) == 0)
            m_DirtyBounds[queued++] = handle;
    }
    const int queuedCount = static_cast<int>(queued);
    DirtyBoundsJobData job{m_DirtyBounds.data(), m_Nodes.data(), m_Bounds.data(), 0, {}};
    // Jobs are considered from 512 renderers on, twice the minimum of 256. Below that, or without
    // a job system, the job count stays 0 and the branch below puts everything in one range.
    if (JobSystemExists() && queuedCount >= 2 * kDirtyBoundsMinimumRenderersPerJob)
        job.jobCount = SplitRangeForJobs(job.ranges, queuedCount, kDirtyBoundsMinimumRenderersPerJob);
    if (job.jobCount > 1)
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, &DirtyBoundsJob, &job, job.jobCount);
        // The job data lives on this stack frame and the loop below reads the ranges' new counts,
        // so the jobs have to be finished first.
        WaitForJobs(ticket);
    }
    else
    {
        job.jobCount = FillJobRanges(job.ranges, queuedCount, 1);
    }
    // After jobs, a range's count covers only the handles they kept back; without jobs the single
    // range still covers the whole queue. The same loop serves both cases.
    for (int j = 0; j < job.jobCount; ++j)
    {
        const JobRange& range = job.ranges[j];
        for (size_t i = range.start; i < range.start + range.count; ++i)
        {
            const int32_t handle = m_DirtyBounds[i];
            m_Nodes[static_cast<size_t>(handle)].renderer->GetWorldAABB(m_Bounds[static_cast<size_t>(handle)]);
        }
    }
    m_DirtyBounds.clear();
}

void RendererScene::SetRendererLayer(int32_t handle, uint32_t layer)
{
    if (handle >= 0 && handle < GetRendererCount())
        m_Nodes[static_cast<size_t>(handle)].layer = layer;
}

// The LOD data index is reset as well, so no index chosen under the former group stays with the
// new one.
void RendererScene::SetRendererLODGroup(int32_t handle, uint16_t lodGroupIndex, uint32_t lodMask)
{
    if (handle < 0 || handle >= GetRendererCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    node.lodDataIndex = 0;
    node.lodGroupIndex = lodGroupIndex;
    node.lodMask = lodMask;
}

void RendererScene::SetWillRenderObject(int32_t handle, bool handlesMessage)
{
    if (handle < 0 || handle >= GetRendererCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if (handlesMessage)
        node.flags |= kSceneNodeWillRenderObject;
    else
        node.flags &= static_cast<uint8_t>(~kSceneNodeWillRenderObject);
}

// A counter rather than a switch, so holds can nest: the scene is idle again only when the last
// holder lets go. Letting go does not apply queued removals.
void RendererScene::SetPreventAddRemoveRenderer(bool prevent)
{
    // An unmatched release would leave the scene refusing every addition from then on.
    if (!prevent && m_BusyCount == 0)
    {
        ErrorString("The renderer scene was released more often than it was held");
        return;
    }
    m_BusyCount += prevent ? 1 : -1;
}

// Can run several times in a frame, once per finished cull. Both lists are marked before any
// handler runs. Dynamic entries count from the end of the static part: with 10 static nodes,
// dynamic index 3 is handle 13.
void RendererScene::NotifyVisibleRenderers(const IndexList& staticVisible, const IndexList& dynamicVisible)
{
    const int32_t count = GetRendererCount();
    for (int32_t i = 0; i < staticVisible.count; ++i)
    {
        const int32_t handle = staticVisible.indices[i];
        if (handle >= 0 && handle < m_StaticCount)
            m_Visibility[static_cast<size_t>(handle)] |= kVisibleThisFrame;
    }
    // Handles outside the dynamic part are skipped, as this list may have been built before the
    // arrays changed.
    for (int32_t i = 0; i < dynamicVisible.count; ++i)
    {
        const int32_t handle = m_StaticCount + dynamicVisible.indices[i];
        if (handle >= m_StaticCount && handle < count)
            m_Visibility[static_cast<size_t>(handle)] |= kVisibleThisFrame;
    }
    // Only a listed node can read exactly "seen now, not before, not told": every other node seen this
    // frame was told when it was first listed.
    SetPreventAddRemoveRenderer(true);
    // The hold keeps the nodes in place while handlers run, as NotifyBecameVisible keeps
    // references into the arrays across its calls. Removals the handlers ask for stay queued after
    // the release.
    NotifyBecameVisible(staticVisible, 0, m_StaticCount);
    NotifyBecameVisible(dynamicVisible, m_StaticCount, count);
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::NotifyBecameVisible(const IndexList& visible, int32_t offset, int32_t end)
{
    for (int32_t i = 0; i < visible.count; ++i)
    {
        const int32_t handle = offset + visible.indices[i];
        if (handle < offset || handle >= end)
            continue;
        uint8_t& visibility = m_Visibility[static_cast<size_t>(handle)];
        const SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        // The byte must be exactly 1. A node also seen last frame reads 3, and one already told
        // this frame reads 5, so a second camera listing it sends nothing more.
        if (visibility != kVisibleThisFrame || node.renderer == nullptr || (node.flags & kSceneNodePendingRemoval) != 0)
            continue;
        // Set before the call, so that a handler which leads back here does not get the message
        // twice.
        visibility |= kBecameVisibleSent;
        node.renderer->BecameVisible();
    }
}

void RendererScene::NotifyInvisibleRenderers()
{
    // Busy while the handlers run: a handler that disables or destroys a renderer must not move
    // nodes under this loop, so its removal waits until the loop is done.
    SetPreventAddRemoveRenderer(true);
    const int32_t count = GetRendererCount();
    for (int32_t handle = 0; handle < count; ++handle)
    {
        const SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        // Exactly 2 means seen in the frame before but not listed since the last roll. A node seen
        // in both frames reads 3 and gets no message.
        if (m_Visibility[static_cast<size_t>(handle)] == kVisibleLastFrame && node.renderer != nullptr &&
            (node.flags & kSceneNodePendingRemoval) == 0)
        {
            node.renderer->BecameInvisible();
        }
    }
    // The seen-now bit becomes the seen-before bit and the rest is dropped. A node listed and told
    // reads 5 and rolls to 2. If nothing lists it in the next frame it is still 2 at the next
    // call, gets BecameInvisible and rolls to 0, ready to be told again.
    for (uint8_t& visibility : m_Visibility)
        visibility = static_cast<uint8_t>((visibility & kVisibleThisFrame) << 1);
    SetPreventAddRemoveRenderer(false);
    // An outer holder may still have indices in use, in which case the removals wait for a later
    // call. They come after the roll, so the moved nodes take their rolled history along.
    if (m_BusyCount == 0)
        ApplyPendingRemovals();
}

void RendererScene::CopyPreviousWorldMatrices()
{
    for (const SceneNode& node : m_Nodes)
    {
        if (node.renderer != nullptr && (node.flags & kSceneNodePendingRemoval) == 0)
            node.renderer->CopyWorldMatrix();
    }
}

void RendererScene::AddIntermediateRenderer(BaseRenderer* renderer, const AABB& worldBounds)
{
    m_IntermediateRenderers.Add(renderer, worldBounds);
}

void RendererScene::ClearIntermediateRenderers(size_t firstIndex)
{
    m_IntermediateRenderers.Clear(firstIndex);
}

// The lists point straight into the scene's arrays and copy nothing. They hold only until the next
// append or removal, so the scene has to stay busy while jobs use them. Other entries of the list
// array are not touched.
void RendererScene::FillCullingLists(SceneCullingParameters& parameters) const
{
    parameters.renderers[kCullStaticScene] = {m_Bounds.data(), m_Nodes.data(), m_StaticCount};
    parameters.renderers[kCullDynamicScene] = {GetDynamicBounds(), GetDynamicNodes(), GetDynamicCount()};
    parameters.renderers[kCullGlobalIntermediate] = {GetIntermediateBounds().data(), GetIntermediateNodes().data(),
                                                     GetIntermediateCount()};
}

// --- Static part ---

void RendererScene::ReleaseStaticPart()
{
    m_OcclusionData = 0;
    TAVIX_FREE(MemoryLabel::Culling, m_OcclusionVisibilityBuffer);
    m_OcclusionVisibilityBuffer = nullptr;
    // Zeroed before the placeholders go: RemoveNodeAt would otherwise take them for static nodes
    // and merely blank them again instead of shrinking the arrays.
    m_StaticCount = 0;
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    // Placeholders go from the back so every removal is a plain swap with a live node or a pop.
    for (int32_t handle = GetRendererCount(); handle-- > 0;)
    {
        if (m_Nodes[static_cast<size_t>(handle)].renderer == nullptr)
            RemoveNodeAt(handle);
    }
}

// The request is cleared even when there is no culling module, so it is not retried until someone
// asks again.
void RendererScene::RebuildStaticPartIfRequested()
{
    if (!m_StaticRebuildRequested)
        return;
    m_StaticRebuildRequested = false;
    if (GetRendererCullingInterface() == nullptr)
        return;
    // Empties the dirty list while its handles still match the nodes, before the release below
    // moves any.
    RecalculateDirtyBounds();
    ReleaseStaticPart();
    // The occlusion-culling settings that would name the data have no class in this engine: the
    // static part stays empty until such data can be loaded.
}

// First gives nodes their static indices, adding placeholders at the end where no renderer fits,
// then sorts the nodes into place. Existing nodes do not move during the first step, so the
// renderers' stored handles can be used to find them. With data 0 it ends up only releasing the
// old static part.
void RendererScene::BindStaticPart(RendererCullingInterface& module, uintptr_t data, const int32_t* instanceIDs,
                                   int32_t instanceIDCount)
{
    ReleaseStaticPart();
    if (data == 0)
        return;
    m_OcclusionData = data;
    const int objectCount = std::max(module.GetObjectCount(data), 0);
    for (int object = 0; object < objectCount; ++object)
    {
        const int mapIndex = module.GetObjectIndex(data, object);
        if (mapIndex < 0 || mapIndex >= instanceIDCount)
            continue;
        SceneNode* bound = nullptr;
        if (Object* found = FindRegisteredObject(instanceIDs[mapIndex]))
        {
            BaseRenderer* renderer = dynamic_cast<BaseRenderer*>(found);
            const int32_t handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
            // The stored handle is trusted only if the node there really names this renderer. A
            // node that already has a static index is not taken twice, so a second object naming
            // the same renderer gets a placeholder.
            if (handle >= 0 && handle < GetRendererCount() && m_Nodes[static_cast<size_t>(handle)].renderer == renderer &&
                m_Nodes[static_cast<size_t>(handle)].staticIndex < 0)
                bound = &m_Nodes[static_cast<size_t>(handle)];
        }
        if (bound == nullptr)
        {
            AppendNode(SceneNode(), kZeroBounds);
            // Fetched after the append, since growing the array can move the nodes.
            bound = &m_Nodes.back();
        }
        bound->staticIndex = static_cast<int32_t>(m_StaticCount++);
    }
    // Cycle by cycle: the node at position i belongs at its static index; swap it there until the
    // node at i is where it belongs or is dynamic.
    const int32_t count = GetRendererCount();
    for (int32_t i = 0; i < count; ++i)
    {
        for (;;)
        {
            const int32_t target = m_Nodes[static_cast<size_t>(i)].staticIndex;
            // With static indices -1, 0, 1 at positions 0 to 2, position 1 swaps with 0, giving 0,
            // -1, 1. Position 2 then swaps with 1, giving 0, 1, -1. Each swap settles one static
            // node for good, so the loop ends.
            if (target < 0 || target == i)
                break;
            std::swap(m_Nodes[static_cast<size_t>(i)], m_Nodes[static_cast<size_t>(target)]);
            std::swap(m_Bounds[static_cast<size_t>(i)], m_Bounds[static_cast<size_t>(target)]);
            std::swap(m_Visibility[static_cast<size_t>(i)], m_Visibility[static_cast<size_t>(target)]);
            if (BaseRenderer* renderer = m_Nodes[static_cast<size_t>(target)].renderer)
                renderer->SetSceneHandle(target);
        }
        // The node left at this position may have been swapped in from elsewhere, so its handle is
        // set even when it is dynamic. A later swap that displaces it sets the handle again.
        if (BaseRenderer* renderer = m_Nodes[static_cast<size_t>(i)].renderer)
            renderer->SetSceneHandle(i);
    }
    m_OcclusionVisibilityBuffer = module.CreateVisibilityBuffer(data);
}

// --- Global instance ---

RendererScene* GetRendererScene()
{
    return s_RendererScene;
}

void NotifyVisibleRenderersCallback(const IndexList* staticVisible, const IndexList* dynamicVisible)
{
    if (s_RendererScene != nullptr && staticVisible != nullptr && dynamicVisible != nullptr)
        s_RendererScene->NotifyVisibleRenderers(*staticVisible, *dynamicVisible);
}

void CreateRendererScene()
{
    if (s_RendererScene != nullptr)
        return;
    s_RendererScene = TAVIX_NEW(RendererScene, MemoryLabel::Renderer);
    EngineCallbackTable::Instance().cullingFinished().Register(&NotifyVisibleRenderersCallback, nullptr, nullptr);
}

// The callback is unregistered before the scene is deleted, so a finished cull cannot reach a
// scene being torn down.
void DestroyRendererScene()
{
    if (s_RendererScene == nullptr)
        return;
    EngineCallbackTable::Instance().cullingFinished().Unregister(&NotifyVisibleRenderersCallback, nullptr);
    TAVIX_DELETE(s_RendererScene, MemoryLabel::Renderer);
    s_RendererScene = nullptr;
}

void ClearIntermediateRenderers(RendererScene& scene, size_t firstIndex)
{
    scene.ClearIntermediateRenderers(firstIndex);
}

void RendererSceneInvisibilityHook()
{
    if (s_RendererScene != nullptr)
        s_RendererScene->NotifyInvisibleRenderers();
}

void RendererSceneEndOfFrameHook()
{
    if (s_RendererScene != nullptr)
        s_RendererScene->ClearIntermediateRenderers(0);
}

// Has to run before objects move in the new frame. Otherwise the stored matrices would equal the
// current ones and the motion would be lost.
void RendererSceneMotionVectorUpkeep()
{
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr || !registry->AnyCameraWantsMotionVectors())
        return;
    if (s_RendererScene != nullptr)
        s_RendererScene->CopyPreviousWorldMatrices();
    registry->StorePreviousMatrices();
}

// --- Culling jobs ---

namespace
{
// One list's cull: its ranges, written back with each range's survivor count.
struct RendererCullJobData
{
    const SceneCullingParameters* parameters;
    CullingOutput* output;
    void* occlusionQuery;
    int32_t listIndex;
    bool answeredByOcclusion; // the static list with occlusion in use
    int32_t jobCount;
    JobRange ranges[kMaxJobsPerSplit];
};

// Culls one range of a list. Survivors are written into the output array from the range's own
// first position, and there are never more of them than nodes in the range, so jobs share the
// array without overlapping. The indices count from the start of the list, not of the range.
void RendererCullJob(void* userData, unsigned jobIndex)
{
    RendererCullJobData& job = *static_cast<RendererCullJobData*>(userData);
    if (job.answeredByOcclusion)
        return;
    const SceneCullingParameters& parameters = *job.parameters;
    const CullingNodeList& list = parameters.renderers[job.listIndex];
    JobRange& range = job.ranges[jobIndex];
    const int first = static_cast<int>(range.start);
    const int end = first + static_cast<int>(range.count);
    IndexList survivors{job.output->visible[job.listIndex].indices + first, 0};
    // Read when the job runs, not when it is scheduled. If OcclusionVisibilityCompletion has
    // cleared the flag by then, the range gets the ordinary plane test instead.
    RendererCullingInterface* occlusion = job.output->useOcclusion ? GetRendererCullingInterface() : nullptr;
    if (occlusion != nullptr)
    {
        // The layer test goes first so the occlusion module gets fewer bounds to check. Its filter
        // takes the place of the plane test in the other branch.
        CullNodesByLayer(parameters, list.nodes, first, end, survivors);
        occlusion->FilterVisibleBounds(job.occlusionQuery, list.bounds, survivors);
        FilterByLayerDistance(parameters, list.nodes, list.bounds, survivors);
    }
    else
    {
        // The layer, plane and distance tests in one pass over the range.
        for (int i = first; i < end; ++i)
        {
            if (IsNodeVisibleByLayer(list.nodes[i], parameters) &&
                IntersectAABBOptimizedPlanes(list.bounds[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount) &&
                IsNodeInLayerDistance(list.nodes[i], list.bounds[i], parameters))
                survivors.indices[survivors.count++] = i;
        }
    }
    // Called once per range, possibly from several threads at the same time, so the callback must
    // not change shared state without its own protection. Whatever count it leaves in the
    // survivors is the one that is kept.
    if (parameters.cullingCallback != nullptr)
        parameters.cullingCallback(parameters, list.nodes, list.bounds, survivors, parameters.cullingCallbackUserData);
    range.count = static_cast<size_t>(survivors.count);
}

// Runs after the list's jobs and closes the gaps between their survivors, then frees the job data.
// For a list answered by occlusion the jobs did nothing, and the module fills the whole result
// here.
void RendererCullCombineJob(void* userData)
{
    RendererCullJobData* job = static_cast<RendererCullJobData*>(userData);
    IndexList& visible = job->output->visible[job->listIndex];
    if (job->answeredByOcclusion)
    {
        visible.count = 0;
        if (RendererCullingInterface* occlusion = GetRendererCullingInterface())
            occlusion->GatherStaticVisible(job->occlusionQuery, visible);
    }
    else
    {
        size_t written = job->ranges[0].count;
        for (int i = 1; i < job->jobCount; ++i)
        {
            const JobRange& range = job->ranges[i];
            // With ranges starting at 0 and 256 that kept 10 and 5 indices, the 5 move from 256 to
            // 10 and the count becomes 15. Source and target can overlap when little was culled,
            // which is why this is a memmove. The order of the ranges is kept.
            if (range.count != 0 && range.start != written)
                std::memmove(visible.indices + written, visible.indices + range.start, range.count * sizeof(int32_t));
            written += range.count;
        }
        visible.count = static_cast<int32_t>(written);
    }
    TAVIX_FREE(MemoryLabel::TempJobAlloc, job);
}

// Occlusion visibility: one query per job, merged once all are done.
struct OcclusionVisibilityJobData
{
    CullingOutput* output;
    void* query;
    void* sceneBuffer;
    int32_t jobCount;
    bool failed[kMaxJobsPerSplit];
    void* contexts[kMaxJobsPerSplit];
};

constexpr int kOcclusionVisibilityJobCount = 6;
constexpr int kMinimumWorkersForOcclusionJobs = 3;

void OcclusionVisibilityJob(void* userData, unsigned jobIndex)
{
    OcclusionVisibilityJobData& job = *static_cast<OcclusionVisibilityJobData*>(userData);
    // Each job writes only its own flag, so the results need no lock; the completion step reads
    // them once the jobs are done.
    job.failed[jobIndex] = !QueryOcclusionVisible(job.query, job.contexts[jobIndex], static_cast<int>(jobIndex), job.jobCount);
}

// Merges the jobs' results only if every query succeeded. A partial result could hide visible
// objects, so a single failure turns occlusion off for this output instead.
void OcclusionVisibilityCompletion(void* userData)
{
    OcclusionVisibilityJobData* job = static_cast<OcclusionVisibilityJobData*>(userData);
    RendererCullingInterface* occlusion = GetRendererCullingInterface();
    bool anyFailed = occlusion == nullptr;
    for (int i = 0; i < job->jobCount; ++i)
        anyFailed = anyFailed || job->failed[i];
    if (anyFailed)
        job->output->useOcclusion = false;
    else
        occlusion->MergeVisibility(job->query, job->contexts, job->jobCount, job->sceneBuffer);
    if (occlusion != nullptr)
    {
        // Starts at 1 because job 0 was given a null context and there is nothing of its own to
        // release.
        for (int i = 1; i < job->jobCount; ++i)
            occlusion->ReleaseJobContext(job->contexts[i]);
    }
    TAVIX_FREE(MemoryLabel::TempJobAlloc, job);
}
} // namespace

// Parameters and output are kept by pointer, so both must outlive the jobs, until the returned
// ticket has been waited for. Without a culling module the occlusion flag is cleared and the lists
// get the plane test.
JobTicket ScheduleRendererCullingJobs(const SceneCullingParameters& parameters, CullingOutput& output,
                                      const JobTicket& dependency)
{
    RendererCullingInterface* occlusion = output.useOcclusion ? GetRendererCullingInterface() : nullptr;
    if (occlusion == nullptr)
        output.useOcclusion = false;
    void* query = occlusion != nullptr ? occlusion->PrepareQuery(parameters, output) : nullptr;

    int listsToCull = 0;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        // Reset for all lists, so one that gets no job reads as empty.
        output.visible[list].count = 0;
        const CullingNodeList& nodes = parameters.renderers[list];
        // This test must select the same lists as the skip in the scheduling loop below, because
        // the group is told in advance how many to expect. A static list with no nodes still
        // counts when occlusion answers it.
        if (nodes.nodes != nullptr && (nodes.count > 0 || (list == kCullStaticScene && occlusion != nullptr)))
            ++listsToCull;
    }
    JobTicket group;
    if (listsToCull == 0)
        return group;
    BeginJobGroup(group, listsToCull);
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = parameters.renderers[list];
        const bool answeredByOcclusion = list == kCullStaticScene && occlusion != nullptr;
        if (nodes.nodes == nullptr || (nodes.count <= 0 && !answeredByOcclusion))
            continue;
        RendererCullJobData* job = static_cast<RendererCullJobData*>(
            TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(RendererCullJobData), alignof(RendererCullJobData)));
        job->parameters = &parameters;
        job->output = &output;
        job->occlusionQuery = query;
        job->listIndex = list;
        job->answeredByOcclusion = answeredByOcclusion;
        // One range is enough here, as the real work is done in the combine step.
        if (answeredByOcclusion)
            job->jobCount = FillJobRanges(job->ranges, nodes.count, 1);
        else
            job->jobCount = SplitRangeForJobs(job->ranges, nodes.count, kRendererCullingMinimumNodesPerJob);
        // The group already counts this list, so if the split gives no range, one is filled in its
        // place.
        if (job->jobCount < 1)
            job->jobCount = FillJobRanges(job->ranges, std::max(nodes.count, 0), 1);
        ScheduleParallelForInGroup(group, &RendererCullJob, job, job->jobCount, dependency, &RendererCullCombineJob);
    }
    EndJobGroup(group);
    return group;
}

// On the early return the ticket is empty and nothing was scheduled. Otherwise output must stay
// alive until the completion step has run, since that step may still clear its occlusion flag.
JobTicket ScheduleOcclusionVisibilityJobs(const SceneCullingParameters& parameters, CullingOutput& output, bool singleJob,
                                          const JobTicket& dependency)
{
    JobTicket ticket;
    RendererCullingInterface* occlusion = GetRendererCullingInterface();
    RendererScene* scene = GetRendererScene();
    if (occlusion == nullptr || scene == nullptr || !output.useOcclusion)
    {
        output.useOcclusion = false;
        return ticket;
    }
    OcclusionVisibilityJobData* job = static_cast<OcclusionVisibilityJobData*>(TAVIX_MALLOC_ALIGNED(
        MemoryLabel::TempJobAlloc, sizeof(OcclusionVisibilityJobData), alignof(OcclusionVisibilityJobData)));
    const bool oneJob = singleJob || GetJobWorkerCount() < kMinimumWorkersForOcclusionJobs;
    job->output = &output;
    job->query = parameters.occlusionContext;
    job->sceneBuffer = scene->GetOcclusionVisibilityBuffer();
    job->jobCount = oneJob ? 1 : kOcclusionVisibilityJobCount;
    for (int i = 0; i < job->jobCount; ++i)
    {
        job->failed[i] = false;
        // Extra contexts are made here on the scheduling thread, before any job starts; the
        // completion step releases them.
        job->contexts[i] = i == 0 ? nullptr : occlusion->CreateJobContext(job->query);
    }
    ScheduleParallelForAfter(ticket, &OcclusionVisibilityJob, job, job->jobCount, dependency, &OcclusionVisibilityCompletion);
    return ticket;
}

namespace
{
PendingRendererUpdatesFunction s_PendingRendererUpdates = nullptr;
} // namespace

// The pointer is not guarded by a lock, so it must not be changed while
// ProcessPendingRendererUpdates may be running on another thread.
void SetPendingRendererUpdatesFunction(PendingRendererUpdatesFunction function)
{
    s_PendingRendererUpdates = function;
}

void ProcessPendingRendererUpdates(bool takeDeferred)
{
    if (s_PendingRendererUpdates != nullptr)
        s_PendingRendererUpdates(takeDeferred);
}
