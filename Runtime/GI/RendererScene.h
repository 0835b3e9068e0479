#pragma once

#include <cstdint>

#include "Runtime/Cameras/IntermediateRendererList.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/GI/SceneNode.h"

class BaseRenderer;
class RendererCullingInterface;

// Bits of a node's visibility byte.
enum SceneVisibilityBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// The one registry of renderers that take part in camera culling: parallel node, bounds and
// visibility arrays indexed by the renderer's scene handle, which stays valid until it leaves. The
// first static-count nodes belong to the loaded occlusion data (none in this engine: no occlusion
// module exists); the rest are dynamic. While the busy count is above 0 (cameras render, renderer
// callbacks run) additions are refused and removals deferred, so indices held by jobs and render code
// stay valid. Mutations on the main thread only; cull jobs only read nodes and bounds.
class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new handle, or -1 (with an error naming the renderer) while busy.
    int32_t AddRenderer(BaseRenderer& renderer);
    // The node's renderer (null for an invalid handle, with "Invalid SceneHandle"). While busy the
    // node is only marked and skipped by culling until ApplyPendingRemovals.
    BaseRenderer* RemoveRenderer(int32_t handle);
    void SetDirtyAABB(int32_t handle);
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsBusy() const { return m_BusyCount != 0; }
    int32_t GetBusyCount() const { return m_BusyCount; }
    // Highest handle first, so the nodes moved into the holes are never pending themselves.
    void ApplyPendingRemovals();
    void RecalculateDirtyBounds();

    // Per-node setters for renderers; nothing for a handle outside the nodes.
    void SetRendererLayer(int32_t handle, uint32_t layer);
    void SetRendererLODGroup(int32_t handle, uint16_t lodGroupIndex, uint32_t lodMask);
    void SetWillRenderObject(int32_t handle, bool handlesMessage);
    // Re-reads the renderer's bounds into the bounds array and clears the dirty bit; the layer is read
    // again from the renderer.
    void UpdateRendererBounds(int32_t handle);

    // The culling-finished callback: marks the listed nodes (static: absolute handles; dynamic:
    // relative to the static count) seen, then sends BecameVisible once per frame to newly seen ones.
    void NotifyVisibleRenderers(const IndexList& staticVisible, const IndexList& dynamicVisible);
    // Once per rendering frame before any camera renders: BecameInvisible to the nodes seen in the
    // previous frame but not the last one, then the history rolls. The scene stays busy meanwhile;
    // removals made by the handlers are applied afterwards.
    void NotifyInvisibleRenderers();
    void CopyPreviousWorldMatrices();

    // Global intermediate renderers (owned; deleted at the end of the frame).
    void AddIntermediateRenderer(BaseRenderer* renderer, const AABB& worldBounds);
    void ClearIntermediateRenderers(size_t firstIndex);

    const dynamic_array<SceneNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<AABB>& GetBounds() const { return m_Bounds; }
    const dynamic_array<uint8_t>& GetVisibility() const { return m_Visibility; }
    const dynamic_array<int32_t>& GetDirtyList() const { return m_DirtyBounds; }
    const dynamic_array<int32_t>& GetPendingRemovals() const { return m_PendingRemovals; }
    int32_t GetRendererCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    int32_t GetStaticCount() const { return m_StaticCount; }
    int32_t GetDynamicCount() const { return GetRendererCount() - m_StaticCount; }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticCount; }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    const dynamic_array<SceneNode>& GetIntermediateNodes() const { return m_IntermediateRenderers.GetNodes(); }
    const dynamic_array<AABB>& GetIntermediateBounds() const { return m_IntermediateRenderers.GetBounds(); }
    int32_t GetIntermediateCount() const { return static_cast<int32_t>(m_IntermediateRenderers.GetCount()); }
    // The static part, the dynamic part and the global intermediate renderers as cull lists 0-2.
    void FillCullingLists(SceneCullingParameters& parameters) const;

    uintptr_t GetOcclusionData() const { return m_OcclusionData; }
    void* GetOcclusionVisibilityBuffer() const { return m_OcclusionVisibilityBuffer; }
    bool IsStaticRebuildRequested() const { return m_StaticRebuildRequested; }
    void RequestStaticRebuild() { m_StaticRebuildRequested = true; }
    // Runs the requested rebuild when the occlusion module exists; clears the request.
    void RebuildStaticPartIfRequested();
    // Drops the static part: no data, no buffer, every node dynamic, placeholders removed.
    void ReleaseStaticPart();
    // Binds the nodes to occlusion data: object i of the module names an index into instanceIDs;
    // a live renderer of that id in the scene gets static index i, else a placeholder stands there.
    // The nodes are then ordered so that static index s stands at handle s.
    void BindStaticPart(RendererCullingInterface& module, uintptr_t data, const int32_t* instanceIDs,
                        int32_t instanceIDCount);

private:
    void NotifyBecameVisible(const IndexList& visible, int32_t offset, int32_t end);
    void RemoveNodeAt(int32_t handle);
    void MoveNode(int32_t from, int32_t to);
    void AppendNode(const SceneNode& node, const AABB& bounds);

    IntermediateRendererList m_IntermediateRenderers;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_DirtyBounds;
    void* m_OcclusionVisibilityBuffer = nullptr;
    uintptr_t m_OcclusionData = 0;
    int32_t m_BusyCount = 0;
    int32_t m_StaticCount = 0;
    bool m_StaticRebuildRequested = false;
};

// The global scene: made by the start-up's init step (which also registers the culling-finished
// callback) and destroyed by its cleanup step; null outside. Exposed for tests of the life cycle.
RendererScene* GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();

// The renderer components' queued scene additions, which each camera's cull processes first (the
// renderer class installs the function; null clears it, and processing then does nothing).
using PendingRendererUpdatesFunction = void (*)(bool takeDeferred);
void SetPendingRendererUpdatesFunction(PendingRendererUpdatesFunction function);
void ProcessPendingRendererUpdates(bool takeDeferred);

// The culling-finished list's entry (static and dynamic visible lists).
void NotifyVisibleRenderersCallback(const IndexList* staticVisible, const IndexList* dynamicVisible);
// The player-loop hooks: the invisibility roll (rendering frames only) and the end-of-frame clearing
// of the global intermediate renderers.
void RendererSceneInvisibilityHook();
void RendererSceneEndOfFrameHook();
// Deletes the global intermediate renderers from firstIndex on.
void ClearIntermediateRenderers(RendererScene& scene, size_t firstIndex);
// At the start of a frame, when an enabled camera asks for motion vectors: every node's renderer keeps
// its world matrix as the previous one, then every camera its view-projection.
void RendererSceneMotionVectorUpkeep();

// Culling of the five lists of parameters.renderers into output.visible (arrays sized by the caller
// to the list counts): one parallel-for per list with nodes, about 256 nodes a job, each followed by
// a combine step that compacts the jobs' survivors. The result is complete once the returned ticket
// is waited for. The static list with occlusion in use is answered by the occlusion module.
JobTicket ScheduleRendererCullingJobs(const SceneCullingParameters& parameters, CullingOutput& output,
                                      const JobTicket& dependency);
// Occlusion visibility jobs (1, or 6 with 3 workers or more and no single-job request); clears
// output.useOcclusion when any job fails. Does nothing without the occlusion module.
JobTicket ScheduleOcclusionVisibilityJobs(const SceneCullingParameters& parameters, CullingOutput& output,
                                          bool singleJob, const JobTicket& dependency);

constexpr int kRendererCullingMinimumNodesPerJob = 256;
// Dirty bounds are refreshed on jobs from twice this many renderers on.
constexpr int kDirtyBoundsMinimumRenderersPerJob = 256;
