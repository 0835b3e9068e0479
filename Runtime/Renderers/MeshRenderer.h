#pragma once

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"

class RenderNodeQueue;
struct RenderNodeCullEntry;
struct RenderNodeJobContext;
class SharedReferenceBatch;

// Draws the mesh its game object's mesh filter names (or the one set by id), optionally with a second
// mesh supplying additional vertex streams. Caches both as a mesh user, so mesh changes mark it dirty
// and a deleted mesh drops out; each visible frame it becomes a render node carrying a MeshRenderData.
// Main thread, apart from the job variant of the node preparation.
class MeshRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(MeshRenderer, Renderer)
    TAVIX_DECLARE_TRANSFER(MeshRenderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    // Mesh messages and the render-node callbacks of renderer type 1.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Deactivate(int deactivateMode) override;

    // Local bounds from the mesh or from the static-batch submesh range (zero without a mesh).
    void UpdateLocalAABB() override;
    bool CanUpdateTransformInfoInJob() const override { return IsTransformRefreshReadOnly(); }
    // The whole object (the cached meshes lie past the renderer's part), else as a renderer.
    void PrefetchTransformInfo(int stage) const override;
    // The node at entry.nodeIndex (uploading a changed mesh first); false without a mesh.
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;
    // The cached mesh's instance id while statically batched, else 0.
    int32_t GetStaticBatchMeshID() const;

    int32_t GetSharedMeshID() const { return m_MeshID; }
    void SetSharedMeshID(int32_t id);
    // Resolves the mesh id and the additional-streams mesh; a change moves the user nodes.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);

    // The node preparation of renderer type 1 (registered by the class): main-thread and job variants.
    static bool PrepareRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t flags);
    static bool PrepareRenderNodeInJob(RenderNodeJobContext& context, const RenderNodeCullEntry& entry);

private:
    static void OnDidModifyMeshHandler(Tavix::Component* receiver, int, struct MessageData*);
    static void OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, struct MessageData*);
    bool HasPendingMeshChanges() const;
    // The mesh parts of the node: handle, render data from the frame's buffer, callbacks, batching.
    bool CompleteRenderNode(RendererSnapshot& node, PagedLinearBuffer& buffer, SharedReferenceBatch* references = nullptr) const;

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    bool m_ExcludeFromBatching = false;
    MeshUser m_MeshUser;
    MeshUser m_AdditionalMeshUser;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
