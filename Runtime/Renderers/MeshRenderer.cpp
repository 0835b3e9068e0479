/*
 * Resolves a mesh id and an optional additional-streams mesh into cached pointers, derives the
 * local bounds from them and fills render nodes. UpdateCachedMesh is the place where new meshes
 * enter: loading and both setters go through it, and it keeps the two user nodes in the lists of
 * the cached meshes. Nodes are made either on the main thread, which may upload changed meshes, or
 * in a job, which hands the renderer back whenever something would have to be written first. Both
 * ways finish in CompleteRenderNode.
 */
#include "Runtime/Renderers/MeshRenderer.h"

#include <algorithm>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(MeshRenderer, 23, .initialize = &MeshRenderer::InitializeClass, .cleanup = &MeshRenderer::CleanupClass)

namespace
{
constexpr TransferMetaFlags kHideInEditor = 1;

// The record's memory belongs to the paged buffer, so this releases what the record holds and does
// not free it. Clearing the pointer makes a second call do nothing.
void ReleaseMeshNode(RendererSnapshot& node)
{
    if (node.extraData != nullptr)
        MeshRenderData::Release(*static_cast<MeshRenderData*>(node.extraData));
    node.extraData = nullptr;
}

// Moves a user node from its list to the head of mesh's (nothing for null).
void MoveUser(MeshUser& user, Mesh* mesh)
{
    Mesh::RemoveUser(user);
    if (mesh != nullptr)
        mesh->AddUser(user);
}

// Works on corners and converts back to centre and half size. Along x, centre 0 with extent 1 and
// centre 4 with extent 1 give corners -1 and 5, so centre 2 and extent 3.
AABB EnclosingBox(const AABB& a, const AABB& b)
{
    const Vector3f lo(std::min(a.m_Center.x - a.m_Extent.x, b.m_Center.x - b.m_Extent.x),
                      std::min(a.m_Center.y - a.m_Extent.y, b.m_Center.y - b.m_Extent.y),
                      std::min(a.m_Center.z - a.m_Extent.z, b.m_Center.z - b.m_Extent.z));
    const Vector3f hi(std::max(a.m_Center.x + a.m_Extent.x, b.m_Center.x + b.m_Extent.x),
                      std::max(a.m_Center.y + a.m_Extent.y, b.m_Center.y + b.m_Extent.y),
                      std::max(a.m_Center.z + a.m_Extent.z, b.m_Center.z + b.m_Extent.z));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}
} // namespace

// The node callbacks are registered even if the mesh messages are not valid yet.
void MeshRenderer::InitializeClass()
{
    if (EngineMessages::OnDidModifyMesh.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    RegisterRendererTypeCallbacks(kRendererTypeMesh, &PrepareRenderNode, &PrepareRenderNodeInJob, nullptr, nullptr);
}

void MeshRenderer::CleanupClass()
{
    RegisterRendererTypeCallbacks(kRendererTypeMesh, nullptr, nullptr, nullptr, nullptr);
}

void MeshRenderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    // Changed bounds and changed contents share one handler, since either can make the renderer's
    // box out of date.
    table.AddMessageCallback(TypeOf<MeshRenderer>(), EngineMessages::OnDidModifyMeshBounds, &OnDidModifyMeshHandler, nullptr);
    table.AddMessageCallback(TypeOf<MeshRenderer>(), EngineMessages::OnDidModifyMesh, &OnDidModifyMeshHandler, nullptr);
    table.AddMessageCallback(TypeOf<MeshRenderer>(), EngineMessages::OnDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler,
                             EngineMessages::OnDidModifyMeshDelete.parameterType);
}

void MeshRenderer::OnDidModifyMeshHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->TransformChanged();
}

// The id and the additional-streams reference are kept, so a later UpdateCachedMesh looks both up
// again. Until then AddAsRenderNode makes no node and UpdateLocalAABB yields a zero box.
void MeshRenderer::OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, MessageData*)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    renderer.m_CachedMesh = nullptr;
    renderer.m_CachedAdditionalMesh = nullptr;
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeMesh)
{
    // The user nodes are members that get linked into the meshes' lists; the owner leads from a
    // node back to this renderer.
    m_MeshUser.owner = this;
    m_AdditionalMeshUser.owner = this;
}

// Mesh lists may point into this object, so both nodes must be out before its memory goes.
MeshRenderer::~MeshRenderer()
{
    Mesh::RemoveUser(m_MeshUser);
    Mesh::RemoveUser(m_AdditionalMeshUser);
}

void MeshRenderer::CleanupBeforeDestroy()
{
    Mesh::RemoveUser(m_MeshUser);
    Mesh::RemoveUser(m_AdditionalMeshUser);
    Super::CleanupBeforeDestroy();
}

// m_MeshID is not in Transfer; it arrives through SetSharedMeshID, for instance from the mesh
// filter. Either may load first, since both calls end in UpdateCachedMesh.
void MeshRenderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
}

void MeshRenderer::SetSharedMeshID(int32_t id)
{
    m_MeshID = id;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMesh();
}

// Compares the resolved pointers with the cached ones, so a repeated call with the same meshes
// leaves lists, bounds and batch data alone.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = PPtr<Mesh>(m_MeshID);
    if (mesh != m_CachedMesh)
    {
        // A renderer without a cached mesh keeps its static batch range when it gets one.
        // Replacing a mesh, also by none, clears the range, because it names submeshes of the mesh
        // being dropped.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        TransformChanged();
        MoveUser(m_MeshUser, mesh);
    }
    Mesh* additional = m_AdditionalVertexStreams;
    if (additional != m_CachedAdditionalMesh)
    {
        // No TransformChanged is needed here, as the local box is taken from the main mesh alone.
        m_CachedAdditionalMesh = additional;
        MoveUser(m_AdditionalMeshUser, additional);
    }
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && GetStaticBatchInfo().subMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_RendererData.m_LocalAABB;
    const Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const StaticBatchInfo& batch = GetStaticBatchInfo();
    if (batch.subMeshCount == 0)
    {
        local = mesh->GetLocalAABB();
        return;
    }
    // A stored range may name submeshes the mesh no longer has: only those it has count.
    const int count = mesh->GetSubMeshCount();
    // With first 2 and a stored count of 3, a mesh of 4 submeshes gives last = min(5, 4) = 4, so
    // submeshes 2 and 3 count. A mesh of 2 gives last = 2 and an empty range.
    const int first = batch.firstSubMesh;
    const int last = std::min(first + static_cast<int>(batch.subMeshCount), count);
    if (first >= last)
    {
        local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // Starts from a real submesh box, since starting from a zero box would pull the origin into
    // the result.
    AABB box = mesh->GetSubMesh(first).localAABB;
    for (int i = first + 1; i < last; ++i)
        box = EnclosingBox(box, mesh->GetSubMesh(i).localAABB);
    local = box;
}

void MeshRenderer::PrefetchTransformInfo(int stage) const
{
    if (stage == kRendererPrefetchObject)
        PrefetchBytes(this, this + 1);
    else
        Renderer::PrefetchTransformInfo(stage);
}

bool MeshRenderer::HasPendingMeshChanges() const
{
    return (m_CachedMesh != nullptr && m_CachedMesh->GetChangeFlags() != 0) ||
           (m_CachedAdditionalMesh != nullptr && m_CachedAdditionalMesh->GetChangeFlags() != 0);
}

// Needs a cached mesh, and the snapshot must be filled first because the batching flags read the
// node's static batch range. When the buffer has no room, the node is left without a record and
// these callbacks.
bool MeshRenderer::CompleteRenderNode(RendererSnapshot& node, PagedLinearBuffer& buffer, SharedReferenceBatch* references) const
{
    node.meshID = m_CachedMesh->GetMeshHandle();
    MeshRenderData* record = static_cast<MeshRenderData*>(buffer.Allocate(sizeof(MeshRenderData)));
    if (record == nullptr)
        return false;
    new (record) MeshRenderData();
    MeshRenderData::Init(*record, *m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID(), nullptr, nullptr, references);
    node.extraData = record;
    // The two flags are independent: a renderer excluded from batching can still be instanced,
    // while one with a static batch range cannot, since it draws its own part of a mesh.
    node.batchFlags = (m_ExcludeFromBatching ? 0u : static_cast<uint32_t>(kRenderNodeCanShareRun)) |
                      (node.staticBatchInfo.subMeshCount == 0 ? static_cast<uint32_t>(kRenderNodeCanInstance) : 0u);
    node.singleDrawCallback = &DrawMeshRenderNode;
    node.batchDrawCallback = &DrawMeshRenderNodes;
    node.rendererSpecificCleanup = &ReleaseMeshNode;
    return true;
}

bool MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    if (m_CachedMesh == nullptr)
        return false;
    // Uploads come first, so the render data below is set up from meshes whose pending changes
    // were already handed over.
    if (m_CachedMesh->GetChangeFlags() != 0)
        m_CachedMesh->UploadToGfxDevice();
    if (m_CachedAdditionalMesh != nullptr && m_CachedAdditionalMesh->GetChangeFlags() != 0)
        m_CachedAdditionalMesh->UploadToGfxDevice();
    FillRendererSnapshot(queue.GetNodes(), entry);
    // Without its mesh data the node still holds its sheet and materials: the queue releases them.
    CompleteRenderNode(queue.GetNode(static_cast<int32_t>(entry.nodeIndex)), *entry.pagedBuffer);
    return true;
}

bool MeshRenderer::PrepareRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t flags)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(entry.renderer);
    // A queue of shadow casters leaves out renderers whose shadow casting is off.
    if ((flags & kRenderNodeQueueShadowCasters) != 0 && renderer.GetCastShadows() == 0)
        return false;
    if (renderer.m_CachedMesh == nullptr)
        return false;
    return renderer.AddAsRenderNode(queue, entry);
}

// False has two meanings here: the renderer has nothing to add, or it was put on the deferred list
// with AddDeferredRun. The cheap rejections come first, so renderers that would not be drawn are
// not deferred.
bool MeshRenderer::PrepareRenderNodeInJob(RenderNodeJobContext& context, const RenderNodeCullEntry& entry)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(entry.renderer);
    if ((context.flags & kRenderNodeQueueShadowCasters) != 0 && renderer.GetCastShadows() == 0)
        return false;
    if (renderer.m_CachedMesh == nullptr)
        return false;
    // Uploads and transform refreshes write the renderer and its meshes: the main thread does them.
    if (renderer.HasPendingMeshChanges() || renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        AddDeferredRun(context);
        return false;
    }
    RendererSnapshot* nodes = context.queue->GetNodes();
    // The job version of the snapshot can refuse as well, and the renderer is then deferred in the
    // same way.
    if (!renderer.FillRendererSnapshotForJob(nodes, entry, &context.references))
    {
        AddDeferredRun(context);
        return false;
    }
    // References go into the job's own batch here, whereas AddAsRenderNode passes none. The result
    // is ignored because the filled snapshot still counts as a node.
    renderer.CompleteRenderNode(nodes[entry.nodeIndex], *entry.pagedBuffer, &context.references);
    return true;
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The cached pointers are not stored; OnAfterLoad resolves them again from this reference and
    // the mesh id.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditor);
}

TAVIX_IMPLEMENT_TRANSFER(MeshRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(MeshRenderer)
