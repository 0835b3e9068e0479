/*
 * Keeps drawable components in the renderer scene and fills the record the render loops read:
 * world matrix, bounds, materials, flags and sorting key. Activation, loading and enabling queue a
 * renderer on shared lists, and a processing pass later adds it to the scene and refreshes its
 * node, while removal happens at once. Transform and layer messages set dirty state or write to
 * the node, and UpdateTransformInfo does the recomputation later. That refresh leans on cached
 * object links, which are compared with global edit counters before use. Stored fields pass
 * through one Transfer template, and OnAfterLoad then rebuilds what was derived from them.
 */
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/LODSelectionManager.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(Renderer, 25, .isAbstract = true, .initialize = &Renderer::InitializeClass,
                       .cleanup = &Renderer::CleanupClass)

namespace
{
// The two scene-update lists: circular, headed by these sentinels.
struct PendingLists
{
    RendererListNode pending;
    RendererListNode deferred;
    PendingLists()
    {
        pending.InitAsHead();
        deferred.InitAsHead();
    }
};

// The function-local static is built on the first call, so both sentinels are linked to themselves
// before anything can be pushed or spliced.
PendingLists& Lists()
{
    static PendingLists s_Lists;
    return s_Lists;
}

// The element must be unlinked beforehand. Its own links are set first, and head.next is
// overwritten last because the old first element is still reached through it.
void PushFront(ListElement& head, ListElement& element)
{
    element.next = head.next;
    element.prev = &head;
    head.next->prev = &element;
    head.next = &element;
}

// By instance id: the shutdown's destruction of all remaining objects may take it first.
int32_t s_IdentityGameObjectID = 0;

constexpr unsigned kIdentityHideFlags = 125;
constexpr uint32_t kNotificationWillRenderObject = 1u << 4;
// Flips the top bit of a signed 16-bit value so that its unsigned order matches its signed order.
constexpr uint16_t kSortingBias = 0x8000;

// The cull's and the frame step's entries.
void ProcessPendingWithDeferred()
{
    Renderer::ProcessPendingSceneUpdates(true);
}
void ProcessPendingAtCull(bool takeDeferred)
{
    Renderer::ProcessPendingSceneUpdates(takeDeferred);
}
} // namespace

// The centre goes through the whole matrix, while the extent goes through the absolute values of
// the three axis columns and takes no translation. A quarter turn about z takes extent (1, 2, 3)
// to (2, 1, 3).
AABB TransformAABBAffine(const AABB& local, const Matrix4x4f& m)
{
    // Column by column, four rows at once: each row sums its terms in the order and with the operands
    // of the plain row-by-row form, so the bounds keep their bits. The fourth lane is ignored.
    using F = Float4Native;
    const float* columns = m.GetPtr();
    const F::V c0 = F::Load(columns), c1 = F::Load(columns + 4), c2 = F::Load(columns + 8), c3 = F::Load(columns + 12);
    const Vector3f& c = local.m_Center;
    const Vector3f& e = local.m_Extent;
    const F::V center =
        F::Add(F::Add(F::Add(F::Mul(c0, F::Splat(c.x)), F::Mul(c1, F::Splat(c.y))), F::Mul(c2, F::Splat(c.z))), c3);
    // Without the absolute values, negative terms would shrink or flip the box: a scale of -2 on x
    // with extent 1 must give 2, not -2.
    const F::V extent = F::Add(F::Add(F::Mul(F::Abs(c0), F::Splat(e.x)), F::Mul(F::Abs(c1), F::Splat(e.y))),
                               F::Mul(F::Abs(c2), F::Splat(e.z)));
    AABB result;
    F::Store3(&result.m_Center, center);
    F::Store3(&result.m_Extent, extent);
    return result;
}

// --- Class ---

void Renderer::InitializeClass()
{
    // Handlers go into the table only once the message identifiers exist.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    GetPlayerLoopCallbacks().entries[kLoopRendererSceneUpdate] = &ProcessPendingWithDeferred;
    SetPendingRendererUpdatesFunction(&ProcessPendingAtCull);
    CreateLODSelectionManager();
    RegisterRendererAnimationBindings();
}

// Undoes InitializeClass in roughly the reverse order, then destroys the identity object and
// empties both lists.
void Renderer::CleanupClass()
{
    UnregisterRendererAnimationBindings();
    DestroyLODSelectionManager();
    SetPendingRendererUpdatesFunction(nullptr);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slot is cleared only while it still holds this entry, so a callback installed there by
    // someone else survives.
    if (loop.entries[kLoopRendererSceneUpdate] == &ProcessPendingWithDeferred)
        loop.entries[kLoopRendererSceneUpdate] = nullptr;
    // The lookup by id gives null if the object is already gone, which makes this step harmless
    // after a general teardown.
    if (GameObject* gameObject = DynamicObjectCast<GameObject>(FindRegisteredObject(s_IdentityGameObjectID)))
    {
        // The transform is found through the game object, so it has to be destroyed while the game
        // object still exists.
        DestroyAndFreeObject(gameObject->FindTransform());
        DestroyAndFreeObject(gameObject);
    }
    s_IdentityGameObjectID = 0;
    // Renderers still queued are unlinked one at a time, so that their nodes report not being in a
    // list and the sentinels end up empty.
    PendingLists& lists = Lists();
    while (!lists.pending.IsEmptyHead())
        lists.pending.next->RemoveFromList();
    while (!lists.deferred.IsEmptyHead())
        lists.deferred.next->RemoveFromList();
}

void Renderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Renderer>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<Renderer>(), EngineMessages::OnLayersChanged, &OnLayersChangedHandler, nullptr);
}

void Renderer::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    // The cast relies on the registration above, which ties the handler to the Renderer type.
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void Renderer::OnLayersChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Renderer*>(receiver)->WriteLayerToSceneNode();
}

// Resolves the stored id on each call and creates the object again if it no longer exists, so
// callers should not hold on to the pointer. Returns null if creation fails.
Transform* Renderer::GetIdentityTransform()
{
    GameObject* gameObject = DynamicObjectCast<GameObject>(FindRegisteredObject(s_IdentityGameObjectID));
    if (gameObject == nullptr)
    {
        gameObject = CreateGameObjectWithTransform("InternalIdentityTransform");
        if (gameObject == nullptr)
            return nullptr;
        gameObject->SetHideFlags(kIdentityHideFlags);
        s_IdentityGameObjectID = gameObject->GetInstanceID();
    }
    return gameObject->FindTransform();
}

// --- Construction ---

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode, int rendererType)
    : Tavix::Component(label, mode)
    , BaseRenderer(rendererType)
    , m_Materials(label)
{
    // Assigns the whole byte, so it must come before SetReflectionProbeUsage, which merges its own
    // bits into that same byte. In the other order the reflection bits would be lost.
    m_RendererData.m_LightProbeUsage = kLightProbeUsageBlendProbes;
    SetReflectionProbeUsage(m_ReflectionProbeUsage);
    // The processing pass gets from a list node back to its renderer through this pointer.
    m_PendingNode.owner = this;
}

Renderer::~Renderer()
{
    m_PendingNode.RemoveFromList();
    // A renderer freed without going through CleanupBeforeDestroy must not leave its pointer behind
    // in the scene either: the next cull would hand it to the render-node jobs.
    if (m_SceneHandle != -1)
    {
        // The scene is told directly instead of through RemoveFromScene, so no invisibility
        // message or event is sent from a half-destroyed object.
        if (RendererScene* scene = GetRendererScene())
            scene->RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
    // Gives up this renderer's reference to the sheet; other holders of a shared sheet keep
    // theirs.
    ClearPropertyBlock();
}

void Renderer::CleanupBeforeDestroy()
{
    m_PendingNode.RemoveFromList();
    // Destroyed while still registered (freed directly rather than deactivated first): leave the
    // scene now, or its node keeps a pointer to freed memory.
    RemoveFromScene();
    // The group must drop its entry while this renderer is still whole. Clearing the pointer
    // afterwards keeps later code from reaching the group.
    if (m_LodGroup != nullptr)
        RemoveRendererFromLODGroup(*m_LodGroup, *this);
    m_LodGroup = nullptr;
    Super::CleanupBeforeDestroy();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    // A batch cannot cover more sub-meshes than there are materials: 5 sub-meshes with 3 materials
    // become 3. With no materials the count becomes 0, which makes the renderer count as not
    // batched.
    batch.subMeshCount = std::min(batch.subMeshCount, static_cast<uint16_t>(m_Materials.size() & 0xFFFF));
}

void Renderer::ApplyCreationDefaults()
{
    SetMaterialCount(1);
}

void Renderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // For loads other than from disk, the flags may have changed on a live renderer, so membership
    // is evaluated again. This can take it out of the scene immediately.
    if ((modeFlags & kAfterLoadFromDisk) == 0)
        SetRenderable(m_IsRenderable);
    if ((modeFlags & (kAfterLoadFromDisk | kAfterLoadCreated | kAfterLoadActivated)) != 0)
    {
        Object* tags = GetManagerBySlot(kTagManagerSlot);
        // Only the layer's unique id is stored, so its index is looked up again here. Without a
        // tag manager the index falls back to 0.
        m_SortingLayer = static_cast<int16_t>(tags != nullptr ? GetTagManager().SortingLayerIndexForUniqueID(m_SortingLayerID) : 0);
    }
    const GameObject* gameObject = GetGameObjectPtr();
    // Only the active state is tested here; the enabled and renderable flags are checked when the
    // queue is processed. An inactive object is unlinked from whichever list holds it.
    SetPendingSceneUpdate(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    ApplySortingKey();
}

void Renderer::OnNotificationMaskChanged(unsigned)
{
    // Nothing is lost by returning here, since RefreshSceneNode reads the mask again when the
    // renderer joins the scene.
    if (!IsInScene())
        return;
    if (RendererScene* scene = GetRendererScene())
    {
        const GameObject* gameObject = GetGameObjectPtr();
        scene->SetWillRenderObject(m_SceneHandle, gameObject != nullptr && (gameObject->GetNotificationMask() & kNotificationWillRenderObject) != 0);
    }
}

void Renderer::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    RemoveFromScene();
    // Unlinked after leaving the scene, because leaving can send OnBecameInvisible, and anything a
    // handler queues for this renderer is then dropped too.
    m_PendingNode.RemoveFromList();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passes the renderable flag back unchanged, just to have membership evaluated against the new
    // enabled state.
    SetRenderable(m_IsRenderable);
}

// --- Scene membership ---

void Renderer::SetRenderable(bool renderable)
{
    m_IsRenderable = renderable;
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled && m_IsRenderable && gameObject != nullptr)
    {
        const bool active = gameObject->IsActiveInHierarchy();
        // Scene state and active state already agree, so there is nothing to do. If they differ,
        // an active renderer is queued below, and an inactive one that is still in the scene falls
        // through to the removal.
        if (IsInScene() == active)
            return;
        if (active)
        {
            SetPendingSceneUpdate(true);
            return;
        }
    }
    // A renderer disabled while merely queued stays linked. The pass will find it disabled and
    // leave it out of the scene.
    if (!IsInScene())
        return;
    RemoveFromScene();
    m_PendingNode.RemoveFromList();
    if (EventManager* events = GetEventManagerPtr())
        events->FireEvent(this, kRendererEventLeftScene);
}

void Renderer::SetPendingSceneUpdate(bool pending)
{
    if (!pending)
    {
        m_PendingNode.RemoveFromList();
        return;
    }
    // The check covers any list, because linking a node that is already linked would corrupt both
    // its old neighbours and the new list.
    if (!m_PendingNode.IsInList())
        PushFront(Lists().pending, m_PendingNode);
}

// Works through a private list so that a pass is finite: a renderer queued while another is being
// updated waits instead of extending the loop.
void Renderer::ProcessPendingSceneUpdates(bool takeDeferred)
{
    PendingLists& lists = Lists();
    if (takeDeferred)
        lists.pending.SpliceBack(lists.deferred);
    // The pass owns what is queued now; anything queued during it lands in the emptied pending list.
    RendererListNode pass;
    pass.InitAsHead();
    pass.SpliceBack(lists.pending);
    while (!pass.IsEmptyHead())
    {
        RendererListNode* node = static_cast<RendererListNode*>(pass.next);
        // Unlinked before the update, so the update may queue the same renderer again or destroy
        // it. The loop restarts from the head each time, so other nodes may also leave the list
        // meanwhile.
        node->RemoveFromList();
        node->owner->UpdateSceneRegistration();
    }
    // Renderers queued during the pass are parked here. A following pass with takeDeferred false
    // leaves them alone, and one with true picks them up.
    lists.deferred.SpliceBack(lists.pending);
}

void Renderer::UpdateSceneRegistration()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled && m_IsRenderable && gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        // A renderer that already has a handle keeps it and is only refreshed. If the scene gives
        // no handle, RefreshSceneNode returns without doing anything.
        AddToScene();
        RefreshSceneNode();
    }
    else
    {
        RemoveFromScene();
    }
}

void Renderer::AddToScene()
{
    if (m_SceneHandle != -1)
        return;
    if (RendererScene* scene = GetRendererScene())
        m_SceneHandle = scene->AddRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Read before the handle is given up, since the answer is needed after the node is gone.
    const bool wasVisible = IsVisibleInScene();
    if (RendererScene* scene = GetRendererScene())
        scene->RemoveRenderer(m_SceneHandle);
    // Cleared before BecameInvisible runs, so handlers see the renderer as out of the scene and a
    // nested call to RemoveFromScene returns at once.
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    RendererScene* scene = GetRendererScene();
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    // Bounds (refreshed when dirty), the dirty bit and the layer.
    scene->UpdateRendererBounds(m_SceneHandle);
    const GameObject* gameObject = GetGameObjectPtr();
    scene->SetWillRenderObject(m_SceneHandle, gameObject != nullptr && (gameObject->GetNotificationMask() & kNotificationWillRenderObject) != 0);
    scene->SetRendererLayer(m_SceneHandle, static_cast<uint32_t>(GetLayer()));
    // Without a LOD group the node gets index 0 and an empty mask, which also overwrites the entry
    // of a group it has left.
    uint16_t groupIndex = 0;
    uint32_t mask = 0;
    if (m_LodGroup != nullptr)
        GetLODGroupMembership(m_LodGroup, *this, groupIndex, mask);
    scene->SetRendererLODGroup(m_SceneHandle, groupIndex, mask);
}

void Renderer::WriteLayerToSceneNode()
{
    if (RendererScene* scene = GetRendererScene(); scene != nullptr && IsInScene())
        scene->SetRendererLayer(m_SceneHandle, static_cast<uint32_t>(GetLayer()));
}

// --- Visibility ---

void Renderer::BecameVisible()
{
    // The base call comes first so that listeners already see the renderer as visible.
    BaseRenderer::BecameVisible();
    if (EventManager* events = GetEventManagerPtr())
        events->FireEvent(this, kRendererEventBecameVisible);
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->DispatchMessage(EngineMessages::OnBecameVisible);
}

void Renderer::BecameInvisible()
{
    BaseRenderer::BecameInvisible();
    // The message goes out before the event here, the reverse of BecameVisible.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->DispatchMessage(EngineMessages::OnBecameInvisible);
    if (EventManager* events = GetEventManagerPtr())
        events->FireEvent(this, kRendererEventLeftScene);
}

void Renderer::SetLightProbeVolumeOverride(GameObject* object)
{
    m_LightProbeVolumeOverride = PPtr<GameObject>(object);
}

int32_t Renderer::GetLightProbeProxyIndex() const
{
    // The leading :: picks the free function; the member of the same name would otherwise hide it.
    return ::GetLightProbeProxyIndex(GetProbeProxyVolumeManager(), *this);
}

int Renderer::GetLayer() const
{
    // The cached layer spares a read of the game object while the links hold; otherwise the object
    // is asked directly and the cache is left as it is.
    if (AreObjectLinksCurrent())
        return m_ObjectLinks.layer;
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// The two counters are global, not per object, so a component list edit or layer write anywhere
// makes the links of all renderers stale. That costs an occasional extra refresh but lets the
// check be a few compares. Default links fail on the null game object.
bool Renderer::AreObjectLinksCurrent() const
{
    return m_ObjectLinks.gameObject != nullptr && m_ObjectLinks.gameObject == GetGameObjectPtr() &&
           m_ObjectLinks.listEdits == ComponentListEdits() && m_ObjectLinks.layerWrites == GameObject::LayerWrites();
}

void Renderer::RefreshObjectLinks()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        // Resets the hierarchy addresses as well, so a detached renderer keeps no pointers into a
        // former object.
        m_ObjectLinks = ObjectLinks{};
        return;
    }
    // Only the object part is rewritten. The hierarchy fields may remain from before, which is why
    // AreTransformArraysCurrent tests them against the transform before they are used.
    m_ObjectLinks.listEdits = ComponentListEdits();
    m_ObjectLinks.layerWrites = GameObject::LayerWrites();
    m_ObjectLinks.gameObject = gameObject;
    m_ObjectLinks.transform = gameObject->FindTransform();
    m_ObjectLinks.layer = static_cast<int32_t>(gameObject->GetLayer());
}

bool Renderer::AreTransformArraysCurrent(const Transform& transform) const
{
    const ObjectLinks& links = m_ObjectLinks;
    // The transform first: a hierarchy it has left may be freed.
    if (links.hierarchy == nullptr || transform.GetHierarchyInternal() != links.hierarchy ||
        transform.GetHierarchyIndexInternal() != links.hierarchyIndex)
        return false;
    // The same hierarchy can hold its data at new addresses, for example after its arrays are
    // reallocated, so matching the hierarchy and index is not enough.
    return links.hierarchy->localTRS == links.localTRS && links.hierarchy->parentIndices == links.parentIndices &&
           links.hierarchy->transformTypes == links.transformTypes;
}

// --- Transform and bounds ---

void Renderer::PrefetchTransformInfo(int stage) const
{
    // The first stage fetches this object alone; the second reads its members to find further
    // addresses and so pays off once the first has had time to arrive.
    if (stage == kRendererPrefetchObject)
    {
        PrefetchBytes(this, this + 1);
        return;
    }
    const ObjectLinks& links = m_ObjectLinks;
    __builtin_prefetch(m_Materials.data());
    if (links.transform != nullptr)
        __builtin_prefetch(links.transform);
    if (links.hierarchy != nullptr)
    {
        __builtin_prefetch(links.hierarchy);
        // Addresses come from the copies in the links, so the hierarchy itself is not read. Stale
        // links need no check, because a prefetch of a bad address does not fault.
        __builtin_prefetch(links.localTRS + links.hierarchyIndex);
        __builtin_prefetch(links.parentIndices + links.hierarchyIndex);
        __builtin_prefetch(links.transformTypes + links.hierarchyIndex);
    }
}

bool Renderer::IsTransformRefreshReadOnly() const
{
    // Stale links would make UpdateTransformInfo rewrite them, which is reserved for the main
    // thread.
    if (m_RendererData.m_StaticBatchInfo.subMeshCount != 0 || !AreObjectLinksCurrent())
        return false;
    // Without a hierarchy the transform would build one (EnsureHierarchy) while it is read.
    const Transform* transform = m_ObjectLinks.transform;
    // No transform at all is fine: the refresh then uses the identity matrix and reads nothing
    // else.
    return transform == nullptr || transform->GetHierarchyInternal() != nullptr;
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    // The world box depends on the matrix, so a moved renderer needs its bounds refreshed as well.
    BoundsChanged();
}

void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    // Outside the scene there is no node to mark; the dirty flag stays set and the bounds are
    // brought up to date after joining.
    if (m_SceneHandle != -1)
    {
        if (RendererScene* scene = GetRendererScene())
            scene->SetDirtyAABB(m_SceneHandle);
    }
}

Transform* Renderer::GetRenderTransform() const
{
    if (m_RendererData.m_StaticBatchInfo.subMeshCount == 0)
    {
        if (AreObjectLinksCurrent())
            return m_ObjectLinks.transform;
        const GameObject* gameObject = GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    }
    // The conversion resolves the reference; null means the root is unset or cannot be found, and
    // the identity transform stands in.
    if (Transform* root = m_StaticBatchRoot)
        return root;
    return GetIdentityTransform();
}

// Brings matrix, type and local box up to date where they are dirty, then derives the world box.
// The links are checked first because both the transform choice and the fast path depend on them.
void Renderer::UpdateTransformInfo()
{
    RendererData& data = m_RendererData;
    if (!AreObjectLinksCurrent())
        RefreshObjectLinks();
    if (m_TransformDirty)
    {
        const bool ownTransform = data.m_StaticBatchInfo.subMeshCount == 0;
        Transform* transform = ownTransform ? m_ObjectLinks.transform : GetRenderTransform();
        // Fast path: the cached array addresses are confirmed, so type and matrix are computed
        // straight from them. A batched renderer is excluded because the links describe its own
        // object's transform, not the batch root.
        if (transform != nullptr && ownTransform && AreTransformArraysCurrent(*transform))
        {
            const ObjectLinks& links = m_ObjectLinks;
            data.m_TransformType = TransformHierarchy::ComputeTransformType(links.transformTypes, links.parentIndices, links.hierarchyIndex);
            data.m_WorldMatrix = TransformHierarchy::ComputeLocalToWorldMatrix(links.localTRS, links.parentIndices, links.hierarchyIndex);
        }
        else if (transform != nullptr)
        {
            const TransformAccess access = transform->GetTransformAccess();
            data.m_TransformType = access.hierarchy != nullptr ? TransformHierarchy::ComputeTransformType(*access.hierarchy, access.index) : 0;
            data.m_WorldMatrix = transform->GetLocalToWorldMatrix();
            // Records where the arrays are so that the next refresh can take the fast path. Only
            // the renderer's own transform may be recorded in the links.
            if (ownTransform && access.hierarchy != nullptr)
            {
                m_ObjectLinks.hierarchyIndex = access.index;
                m_ObjectLinks.hierarchy = access.hierarchy;
                m_ObjectLinks.localTRS = access.hierarchy->localTRS;
                m_ObjectLinks.parentIndices = access.hierarchy->parentIndices;
                m_ObjectLinks.transformTypes = access.hierarchy->transformTypes;
            }
        }
        else
        {
            // With no transform the world box equals the local box.
            data.m_TransformType = 0;
            data.m_WorldMatrix = Matrix4x4f::identity;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Runs on every call, after both refreshes, because a change in either the matrix or the local
    // box alters the result.
    data.m_WorldAABB = TransformAABBAffine(data.m_LocalAABB, data.m_WorldMatrix);
}

// --- Materials ---

int Renderer::GetMaterialCount() const
{
    return static_cast<int>(m_Materials.size());
}

PPtr<Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject(Format("Material index %d is out of range (%d materials)", index, GetMaterialCount()), GetInstanceID());
        return PPtr<Material>();
    }
    return m_Materials[static_cast<size_t>(index)];
}

// With firstSubMesh 4 and subMeshCount 2, materials 0 and 1 draw sub-meshes 4 and 5, and material
// 7 also draws 5. The extra materials thus redraw the last sub-mesh instead of reaching into a
// neighbour's part of the batch.
int Renderer::GetSubsetIndex(int materialIndex) const
{
    const StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    if (batch.subMeshCount != 0 && materialIndex >= static_cast<int>(batch.subMeshCount))
        return batch.firstSubMesh + batch.subMeshCount - 1;
    return batch.firstSubMesh + materialIndex;
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject(Format("Material count %d is negative", count), GetInstanceID());
        return;
    }
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), PPtr<Material>(), true);
    // The size reached, should memory have refused the growth.
    StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    // Shrinking the array shrinks the batch range with it, while growing leaves the range alone: 4
    // sub-meshes stay 4 when 4 materials become 6.
    batch.subMeshCount = std::min(static_cast<uint16_t>(m_Materials.size() & 0xFFFF), batch.subMeshCount);
    BoundsChanged();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject(Format("Material index %d is out of range (%d materials)", index, GetMaterialCount()), GetInstanceID());
        return;
    }
    m_Materials[static_cast<size_t>(index)] = material;
}

// Makes the slot hold a material instantiated for this renderer, so that edits to it stay off the
// shared one. A negative index gives null without a log entry.
Material* Renderer::GetMaterialInstance(int index)
{
    if (index < 0)
        return nullptr;
    const int count = GetMaterialCount();
    Material* instance;
    if (index < count)
    {
        Material* shared = m_Materials[static_cast<size_t>(index)];
        instance = Material::GetInstantiatedMaterial(shared, *this, true);
        // The same pointer back means the slot already holds the right material, so nothing is
        // stored.
        if (instance == shared)
            return instance;
    }
    else
    {
        instance = Material::GetInstantiatedMaterial(nullptr, *this, true);
    }
    // A no-op for an index within the array. With 2 materials and index 4 the array grows to 5,
    // leaving slots 2 and 3 null.
    SetMaterialCount(std::max(count, index + 1));
    // Tested again because the growth may have been refused for lack of memory; the write would
    // then land outside the array.
    if (static_cast<size_t>(index) < m_Materials.size())
        m_Materials[static_cast<size_t>(index)] = PPtr<Material>(instance);
    return instance;
}

// --- Custom properties ---

ShaderPropertySheet* Renderer::GetPropertyBlockForWrite()
{
    ShaderPropertySheet*& sheet = m_RendererData.m_CustomProperties;
    // A reference count of 1 means no one else holds the sheet, so it can be changed in place.
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return sheet;
    ShaderPropertySheet* own = sheet != nullptr
                                   ? TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, GetMemoryLabel(), *sheet)
                                   : TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, GetMemoryLabel());
    // Released only after the copy has been made from it, since this may be what frees it.
    if (sheet != nullptr)
        sheet->Release();
    sheet = own;
    return sheet;
}

void Renderer::ClearPropertyBlock()
{
    if (m_RendererData.m_CustomProperties != nullptr)
        m_RendererData.m_CustomProperties->Release();
    m_RendererData.m_CustomProperties = nullptr;
}

// --- Settings ---

void Renderer::ClearStaticBatchInfo()
{
    m_RendererData.m_StaticBatchInfo = {0, 0};
    BoundsChanged();
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_RendererData.m_StaticBatchInfo = {firstSubMesh, subMeshCount};
    // A nonzero count changes which transform GetRenderTransform returns, so the matrix has to be
    // read again along with the bounds.
    TransformChanged();
}

void Renderer::SetCastShadows(int mode)
{
    // The mode occupies bits 6 and 7 and the other flags are kept. It is cut to two bits so it
    // cannot spill over: 3 sets 0xC0, and 5 is stored as 1, 0x40.
    m_RendererData.m_Flags = static_cast<uint16_t>((m_RendererData.m_Flags & ~kRendererShadowCastingMask) | ((mode & 3) << 6));
}

void Renderer::SetReceiveShadows(bool receive)
{
    m_RendererData.m_Flags = static_cast<uint16_t>(receive ? (m_RendererData.m_Flags | kRendererReceiveShadows)
                                                           : (m_RendererData.m_Flags & ~kRendererReceiveShadows));
}

void Renderer::SetSortingLayerID(int id)
{
    m_SortingLayerID = id;
    Object* tags = GetManagerBySlot(kTagManagerSlot);
    // The index is looked up now and cached; SetSortingOrder reuses it without asking the tag
    // manager.
    m_SortingLayer = static_cast<int16_t>(tags != nullptr ? GetTagManager().SortingLayerIndexForUniqueID(id) : 0);
    ApplySortingKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    m_SortingOrder = order;
    ApplySortingKey();
}

// Must run after any change to the layer index or order, because the render loops' record holds
// only the biased copies. Layer -1 becomes 0x7FFF, 0 becomes 0x8000 and 1 becomes 0x8001.
void Renderer::ApplySortingKey()
{
    m_RendererData.m_SortingLayer = static_cast<uint16_t>(static_cast<uint16_t>(m_SortingLayer) ^ kSortingBias);
    // Adding the bias modulo 65536 has the same effect as the XOR above: -1 is 0xFFFF, the sum
    // 0x17FFF is cut to 0x7FFF.
    m_RendererData.m_SortingOrder = static_cast<uint16_t>(static_cast<uint16_t>(m_SortingOrder) + kSortingBias);
}

uint32_t Renderer::GetSortingKey() const
{
    // The layer in the high half outweighs any order: layer 1 with order -1 gives 0x80017FFF,
    // above layer 0 with order 32767 at 0x8000FFFF.
    return (static_cast<uint32_t>(m_RendererData.m_SortingLayer) << 16) | m_RendererData.m_SortingOrder;
}

// --- Stored form ---

namespace
{
constexpr TransferMetaFlags kHideInEditor = 1;
constexpr TransferMetaFlags kReceiveShadowsMeta = 256;
constexpr TransferMetaFlags kLightmapMeta = 0x800001;

// A stored enumeration byte into its bit field, masked to the field's width.
template <class TransferFunction>
void TransferFlagBits(TransferFunction& transfer, uint16_t& flags, int shift, int width, const char* name, TransferMetaFlags meta)
{
    // For shift 6 and width 2 the mask is 3 << 6, 0xC0.
    const uint16_t mask = static_cast<uint16_t>(((1u << width) - 1u) << shift);
    uint8_t value = static_cast<uint8_t>((flags & mask) >> shift);
    transfer.Transfer(value, name, meta);
    // Only a read changes the flags. An oversized stored byte is cut to the field: 5 at shift 6 is
    // 0x140, masked to 0x40, so it reads back as 1 and the neighbouring bits stay intact.
    if constexpr (kIsReadTransfer<TransferFunction>)
        flags = static_cast<uint16_t>((flags & ~mask) | ((value << shift) & mask));
}
} // namespace

// One body serves both reading and writing, so names and order here define the stored layout.
// Steps that must happen only on a read are guarded at compile time.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    RendererData& data = m_RendererData;
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditor);
    TransferFlagBits(transfer, data.m_Flags, 6, 2, "m_CastShadows", kNoTransferMetaFlags);
    TransferFlagBits(transfer, data.m_Flags, 8, 1, "m_ReceiveShadows", kReceiveShadowsMeta);
    TransferFlagBits(transfer, data.m_Flags, 10, 2, "m_MotionVectors", kNoTransferMetaFlags);
    // The record packs both probe usages into one byte, but they are stored as separate fields, so
    // each goes through a local of its own.
    uint8_t lightProbeUsage = data.m_LightProbeUsage & kLightProbeUsageMask;
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    uint8_t reflectionProbeUsage = m_ReflectionProbeUsage;
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        data.m_LightProbeUsage = static_cast<uint8_t>((data.m_LightProbeUsage & ~kLightProbeUsageMask) | (lightProbeUsage & kLightProbeUsageMask));
        // The setter updates the member and its copy in the record together; it leaves the light
        // probe bits merged just before untouched.
        SetReflectionProbeUsage(reflectionProbeUsage);
    }
    // Pads after the run of single-byte fields so that the next ones start aligned.
    TransferAlign(transfer);
    transfer.Transfer(data.m_LightmapIndex, "m_LightmapIndex", kLightmapMeta);
    transfer.Transfer(data.m_DynamicLightmapIndex, "m_LightmapIndexDynamic", kLightmapMeta);
    TransferNestedRecord(transfer, "m_LightmapTilingOffset", "Vector4f", &data.m_LightmapST, kLightmapMeta | kValueTypeTransferMetaFlag,
                         [&](auto& t) {
                             t.Transfer(data.m_LightmapST.x, "x");
                             t.Transfer(data.m_LightmapST.y, "y");
                             t.Transfer(data.m_LightmapST.z, "z");
                             t.Transfer(data.m_LightmapST.w, "w");
                         });
    TransferNestedRecord(transfer, "m_LightmapTilingOffsetDynamic", "Vector4f", &data.m_DynamicLightmapST,
                         kLightmapMeta | kValueTypeTransferMetaFlag, [&](auto& t) {
                             t.Transfer(data.m_DynamicLightmapST.x, "x");
                             t.Transfer(data.m_DynamicLightmapST.y, "y");
                             t.Transfer(data.m_DynamicLightmapST.z, "z");
                             t.Transfer(data.m_DynamicLightmapST.w, "w");
                         });
    transfer.Transfer(m_Materials, "m_Materials");
    TransferNestedRecord(transfer, "m_StaticBatchInfo", "StaticBatchInfo", &data.m_StaticBatchInfo, kHideInEditor, [&](auto& t) {
        t.Transfer(data.m_StaticBatchInfo.firstSubMesh, "firstSubMesh");
        t.Transfer(data.m_StaticBatchInfo.subMeshCount, "subMeshCount");
    });
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditor);
    // The anchor is held as a bare instance id, so it is wrapped in a typed reference for the
    // transfer and unwrapped afterwards.
    PPtr<Transform> anchor(m_ProbeAnchor);
    transfer.Transfer(anchor, "m_ProbeAnchor");
    m_ProbeAnchor = anchor.GetInstanceID();
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    TransferAlign(transfer);
    // The layer index and the biased key are not stored; OnAfterLoad derives them from this id and
    // the order.
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHideInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditor);
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(Renderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(Renderer)
