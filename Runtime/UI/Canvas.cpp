/*
 * Links each registered canvas to its nearest registered ancestor canvas and marks what must be
 * rebuilt when that tree, a transform or a setting changes. A canvas is listed either among the
 * registry's roots or among its parent's children; a nested one that overrides sorting is listed
 * as a root yet keeps its parent pointer. Joining, leaving and sorting changes are broadcast down
 * the subtree, and registered receivers look up their parent again. Scale and render mode belong
 * to the topmost canvas, reached through the parent pointers. Settings changed by a property write
 * are caught up in OnAfterLoad by comparing them with the m_Applied copies.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(Canvas, 223, .classNamespace = "UI", .initialize = &Canvas::InitializeClass,
                       .cleanup = &Canvas::CleanupClass)

namespace
{
constexpr int kCanvasClassVersion = 2;
constexpr float kDefaultPlaneDistance = 100.0f;
constexpr float kDefaultReferencePixelsPerUnit = 100.0f;
// After-load mode bits that react (see OnAfterLoad).
// OnTransformChanged mask bits the canvas reacts to.
constexpr uint32_t kParentChanged = 0x40;
constexpr uint32_t kSiblingOrderChanged = 0x100;

bool Contains(const dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    return std::find(list.begin(), list.end(), canvas) != list.end();
}

// A new rect transform that takes the place of the plain transform, keeping its pose and place.
void AddRectTransform(GameObject& gameObject)
{
    // The new transform is reset before it is attached and gets its creation defaults after;
    // EnsureUniqueTransform comes last because until then the object holds both transforms.
    RectTransform* rect = NewObject<RectTransform>();
    if (rect == nullptr)
        return;
    rect->Reset();
    gameObject.AttachComponent(rect);
    rect->ApplyCreationDefaults();
    gameObject.EnsureUniqueTransform(false, false);
}

// Follows the child lists only. A nested canvas that overrides sorting is in no child list, so a
// caller that wants it too has to start from the registry's root list, where it stands.
void SetRebuildElementsRecursive(Canvas& canvas)
{
    canvas.SetDirty(Canvas::RebuildElements);
    for (Canvas* child : canvas.GetChildCanvases())
        SetRebuildElementsRecursive(*child);
}
} // namespace

void Canvas::InitializeClass()
{
    CanvasRegistry::Create();
    // One message stands for both here: if it is not valid yet, neither handler is registered by
    // this call.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void Canvas::CleanupClass()
{
    CanvasRegistry::Destroy();
}

void Canvas::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Canvas>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<Canvas>(), EngineMessages::OnCanvasHierarchyChanged,
                             &OnCanvasHierarchyChangedHandler, nullptr);
}

void Canvas::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // A message without data counts as mask 0, which still refreshes the matrix and marks the
    // canvas dirty but does not look for a new parent.
    static_cast<Canvas*>(receiver)->OnTransformChanged(data != nullptr ? static_cast<uint32_t>(data->GetInt()) : 0u);
}

void Canvas::OnCanvasHierarchyChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

// The m_Applied copies start equal to the defaults of the settings they mirror, so a first
// property write reacts only to values that differ from those defaults. The bounds start dirty so
// that the first query computes them.
Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(WorldSpace),
      m_OverlayProjection(Matrix4x4f::identity),
      m_RootWorldToLocal(Matrix4x4f::identity),
      m_Links(MemoryLabel::DynamicArray),
      m_Elements(MemoryLabel::DynamicArray),
      m_VertexTotal(0),
      m_IndexTotal(0),
      m_DirtyFlags(0),
      m_ParentCanvas(nullptr),
      m_OrderInParent(0.0f),
      m_ScaleFactor(1.0f),
      m_ReferencePixelsPerUnit(kDefaultReferencePixelsPerUnit),
      m_PixelPerfect(false),
      m_OverridePixelPerfect(false),
      m_ReceivesEvents(true),
      m_PlaneDistance(kDefaultPlaneDistance),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_TargetDisplay(0),
      m_OverrideSorting(false),
      m_HierarchyBoundsDirty(true),
      m_SortingBucketNormalizedSize(0.0f),
      m_AppliedPlaneDistance(kDefaultPlaneDistance),
      m_AppliedPixelPerfect(false),
      m_AppliedOverrideSorting(false),
      m_AppliedBucketSize(0.0f),
      m_SortingLayerIndex(0),
      m_ChildCanvases(MemoryLabel::DynamicArray)
{
}

Canvas::~Canvas()
{
    // A canvas freed without its clean-up still lets go of the meshes its elements hold.
    for (CanvasElement& element : m_Elements)
    {
        if (element.meshData != nullptr)
            element.meshData->Release();
    }
}

// The order of the fields is the order in which they are stored. Scale factor and reference pixels
// per unit are not among them, so a newly constructed canvas that is then loaded starts with 1 and
// 100 until they are set.
template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kCanvasClassVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    TransferAlign(transfer);
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
}

TAVIX_IMPLEMENT_TRANSFER(Canvas)
TAVIX_IMPLEMENT_JSON_TRANSFER(Canvas)

// --- Lifecycle ---

void Canvas::AddToCanvasSystem()
{
    // Entering the root list comes first. For a canvas with no canvas above it, UpdateParentCanvas
    // finds null, equal to the current parent, and returns early; without this step such a canvas
    // would stand in no list. The handler links only when IsAddedToManager is already true.
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->AddRootCanvas(this);
    // Our own handler re-links us under a parent canvas when there is one.
    BroadcastToSubtree(EngineMessages::OnCanvasHierarchyChanged);
    RefreshRootWorldToLocal();
    SetDirty(RebuildBatches | RebuildElements);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty(RebuildBatches | RebuildElements);
}

void Canvas::RemoveFromCanvasSystem()
{
    // Membership goes first, while m_ParentCanvas still names the list to leave. The broadcast
    // then lets the canvases below relink past this one, which works only if IsAddedToManager
    // already reads false for it.
    LeaveMembership();
    BroadcastToSubtree(EngineMessages::OnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    FreeElementList();
}

// Tries both lists without asking which one holds the canvas. It leaves m_ParentCanvas as it was,
// so the caller has to reset or replace the pointer afterwards.
void Canvas::LeaveMembership()
{
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->RemoveRootCanvas(this);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChildCanvas(this);
}

void Canvas::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy(); // leaves the canvas system while registered
    DropRenderersOfThisCanvas();
    // Nothing may keep pointing at a canvas that goes.
    LeaveMembership();
    CanvasRegistry* registry = GetCanvasRegistry();
    // Children still linked here become roots if they are registered, so they stay in a list.
    // Their pointers are cleared directly because RemoveChildCanvas would erase from the list
    // being walked.
    for (Canvas* child : m_ChildCanvases)
    {
        child->m_ParentCanvas = nullptr;
        if (registry != nullptr && child->IsAddedToManager())
            registry->AddRootCanvas(child);
    }
    m_ChildCanvases.clear_dealloc();
    m_ParentCanvas = nullptr;

    // The ticket is waited for before elements and batch data are released, since jobs behind it
    // may still be using them.
    WaitForJobs(m_BatchData.m_JobTicket);
    FreeElementList();
    // The batch renderers let go of their references and forget the canvas.
    m_BatchRendererUsers.NotifyAndClear(ListenerList::kObjectDeleted);
    m_BatchData.ReleaseResources();
}

void Canvas::WillDestroyGameObject()
{
    Super::WillDestroyGameObject();
    DropRenderersOfThisCanvas();
}

void Canvas::DropRenderersOfThisCanvas()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransform();
    // The walk matters when the canvas component goes but its game object, and the renderers under
    // it, live on.
    if (gameObject == nullptr || transform == nullptr || gameObject->IsBeingDestroyed())
        return;
    bool dropped = false;
    dynamic_array<Transform*> stack(MemoryLabel::TempAlloc);
    stack.push_back(transform);
    while (!stack.empty())
    {
        Transform* current = stack.back();
        stack.pop_back();
        if (GameObject* owner = current->GetGameObjectPtr())
        {
            CanvasRenderer* renderer = owner->GetComponent<CanvasRenderer>();
            // The walk goes through the whole subtree, nested canvases included, so the pointer
            // comparison is what keeps renderers of other canvases untouched.
            if (renderer != nullptr && renderer->GetCanvas() == this)
            {
                renderer->DropCanvas();
                dropped = true;
            }
        }
        for (size_t i = 0; i < current->GetChildrenCount(); ++i)
            stack.push_back(current->GetChild(i));
    }
    // The canvas above takes the renderers in at its next gather.
    const GameObject* above = transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
    // The search starts at the parent object because this canvas may still be attached to its own
    // and would be found first.
    if (dropped && above != nullptr)
    {
        if (Canvas* canvas = FindCanvasInParents(*above))
            canvas->MarkChainForRebuild();
    }
}

void Canvas::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    SetDirty(RebuildBatches | RebuildElements);
    if ((modeFlags & (kAfterLoadFromDisk | kAfterLoadCreated)) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        BroadcastToSubtree(EngineMessages::OnRectTransformDimensionsChange);
    }
    if ((modeFlags & (kAfterLoadFromDisk | kAfterLoadCreated | kAfterLoadActivated)) != 0)
        RefreshSortingLayerIndex();
    // What follows serves property writes, which store fields without going through the setters.
    // Each setting is compared with its applied copy, so an unchanged one triggers no sort,
    // broadcast or rebuild.
    if ((modeFlags & kAfterLoadPropertyWrite) == 0)
        return;
    if (m_PlaneDistance != m_AppliedPlaneDistance)
    {
        m_AppliedPlaneDistance = m_PlaneDistance;
        if (CanvasRegistry* registry = GetCanvasRegistry())
            registry->SortRootCanvases();
    }
    if (m_PixelPerfect != m_AppliedPixelPerfect)
    {
        m_AppliedPixelPerfect = m_PixelPerfect;
        BroadcastToSubtree(EngineMessages::OnRectTransformDimensionsChange);
    }
    // UpdateSortingMembership records the applied value itself.
    if (m_OverrideSorting != m_AppliedOverrideSorting)
        UpdateSortingMembership();
    // The clamped value is written back, and a rebuild follows only if it differs from the applied
    // one. With 1 applied, writing 1.5 stores 1 and marks nothing for this setting; writing 0.5
    // stores 0.5 and marks the canvas.
    if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
    {
        // NaN counts as 0.
        const float clamped = m_SortingBucketNormalizedSize > 0.0f ? std::min(m_SortingBucketNormalizedSize, 1.0f) : 0.0f;
        m_SortingBucketNormalizedSize = clamped;
        if (clamped != m_AppliedBucketSize)
        {
            m_AppliedBucketSize = clamped;
            SetDirty(RebuildBatches | RebuildElements);
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, for which a plain less-than test would be false.
    if (!(m_ScaleFactor >= kMinimumConsistentScaleFactor))
        m_ScaleFactor = kMinimumConsistentScaleFactor;
    CanvasRegistry* registry = GetCanvasRegistry();
    if (m_ParentCanvas != nullptr && registry != nullptr)
    {
        // A directly written override flag can disagree with the list the canvas is in. With the
        // flag set, the canvas moves from the child list to the roots; with it clear, the other
        // way. If both agree, nothing moves.
        const bool inChildList = Contains(m_ParentCanvas->m_ChildCanvases, this);
        if (m_OverrideSorting && inChildList)
        {
            m_ParentCanvas->RemoveChildCanvas(this);
            registry->AddRootCanvas(this);
        }
        else if (!m_OverrideSorting && !inChildList)
        {
            m_ParentCanvas->AddChildCanvas(this);
            registry->RemoveRootCanvas(this);
        }
    }
    if (registry != nullptr && GetRenderMode() == ScreenSpaceOverlay)
        registry->SortRootCanvases();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->GetComponent<RectTransform>() == nullptr)
        AddRectTransform(*gameObject);
    SetDirty(RebuildBatches | RebuildElements);
}

void Canvas::ReleaseBatchData()
{
    // Same order as in CleanupBeforeDestroy: wait, let the batch renderers go, then release. The
    // canvas itself lives on, so it is marked dirty to have its batches built again.
    WaitForJobs(m_BatchData.m_JobTicket);
    m_BatchRendererUsers.NotifyAndClear(ListenerList::kObjectDeleted);
    m_BatchData.ReleaseResources();
    SetDirty(RebuildBatches | RebuildElements);
}

// --- Queries ---

Canvas* FindCanvasInParents(const GameObject& gameObject)
{
    // The search includes the given object itself and does not check whether the canvas is
    // registered; UpdateParentCanvas adds that check.
    for (const GameObject* current = &gameObject; current != nullptr;)
    {
        if (Canvas* canvas = current->GetComponent<Canvas>())
            return canvas;
        const Transform* transform = current->FindTransform();
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

Transform* Canvas::GetTransform() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
}

RectTransform* Canvas::GetRectTransform() const
{
    return DynamicObjectCast<RectTransform>(GetTransform());
}

// Follows parent pointers and ignores sorting overrides, so a nested canvas listed as a root in
// the registry still resolves to the topmost one.
Canvas* Canvas::GetRootCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return const_cast<Canvas*>(canvas);
}

// Only the topmost canvas's camera counts; one stored on a nested canvas is not consulted.
Camera* Canvas::GetWorldCameraResolved() const
{
    return GetRootCanvas()->m_Camera;
}

// Camera mode without a camera reads as overlay, so callers should ask here and not read
// m_RenderMode. A stored value beyond ScreenSpaceCamera reads as world space and one below it as
// overlay, so an out-of-range number still gives a known mode.
CanvasRenderMode Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == ScreenSpaceCamera)
        return root->GetWorldCameraResolved() != nullptr ? ScreenSpaceCamera : ScreenSpaceOverlay;
    return root->m_RenderMode > ScreenSpaceCamera ? WorldSpace : ScreenSpaceOverlay;
}

// Stops at the nearest canvas that overrides sorting, starting with this one, or else at the
// topmost. GetPixelPerfect walks the same way by its own override flag, so the two may end at
// different canvases.
Canvas* Canvas::GetSortingCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return const_cast<Canvas*>(canvas);
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

// The position in the registry's sorted root list. A canvas outside that list gets the list's
// length: with three roots, a plain nested canvas returns 3.
int Canvas::GetRenderOrder() const
{
    const CanvasRegistry* registry = GetCanvasRegistry();
    if (registry == nullptr)
        return 0;
    const dynamic_array<Canvas*>& roots = registry->GetRootCanvases();
    const auto found = std::find(roots.begin(), roots.end(), this);
    return static_cast<int>(found - roots.begin());
}

Matrix4x4f Canvas::GetRootWorldToLocal() const
{
    Transform* transform = GetRootCanvas()->GetTransform();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootLocalToWorld() const
{
    Transform* transform = GetRootCanvas()->GetTransform();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

// Joins the canvas's own batch bounds with those of its child list, and each child caches its own
// result on the way. Nested canvases that override sorting are not in that list and do not count.
MinMaxAABB Canvas::GetHierarchyBounds()
{
    if (!m_HierarchyBoundsDirty)
        return m_HierarchyBounds;
    MinMaxAABB bounds;
    bounds.min = m_BatchData.m_BoundsMin;
    bounds.max = m_BatchData.m_BoundsMax;
    for (Canvas* child : m_ChildCanvases)
    {
        const MinMaxAABB childBounds = child->GetHierarchyBounds();
        bounds.min = Min(bounds.min, childBounds.min);
        bounds.max = Max(bounds.max, childBounds.max);
    }
    m_HierarchyBounds = bounds;
    m_HierarchyBoundsDirty = false;
    return bounds;
}

// Goes all the way up because each ancestor may have cached a union that contains this canvas;
// stopping early would leave an old result above.
void Canvas::MarkHierarchyBoundsDirty()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_HierarchyBoundsDirty = true;
}

// Marks ancestors up to and including the first that has elements. If the parent has none, the
// grandparent has some and a further canvas stands above, the first two are marked and the last is
// not.
void Canvas::MarkChainForRebuild()
{
    SetDirty(RebuildElements);
    for (Canvas* ancestor = m_ParentCanvas; ancestor != nullptr; ancestor = ancestor->m_ParentCanvas)
    {
        ancestor->SetDirty(RebuildElements);
        if (!ancestor->m_Elements.empty())
            break;
    }
}

// --- Setters ---

void Canvas::SetStoredCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
}

void Canvas::SetScaleFactor(float value)
{
    // NaN has to be refused here, because std::max with it as first argument would return it
    // unchanged.
    if (std::isnan(value))
        return;
    Canvas* root = GetRootCanvas();
    // Clamping before the comparison makes two different values below the minimum count as the
    // same, so the second one causes no layout work.
    value = std::max(value, kMinimumScaleFactor);
    if (value == root->m_ScaleFactor)
        return;
    // The new factor is stored before the rect is updated and the subtree told, so that both work
    // from it.
    root->m_ScaleFactor = value;
    root->UpdateCanvasRectTransform(true);
    root->BroadcastToSubtree(EngineMessages::OnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    if (std::isnan(value))
        return;
    Canvas* root = GetRootCanvas();
    value = std::max(value, kMinimumScaleFactor);
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    root->BroadcastToSubtree(EngineMessages::OnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool value)
{
    // Without a parent the flag has nothing to override, so the call is ignored and the field
    // keeps its value.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    UpdateSortingMembership();
}

void Canvas::SetSortingOrder(int order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // The order is kept in 16 bits, so 40000 ends up as -25536. A nested canvas without the
    // override takes its order from above and does not get here.
    m_SortingOrder = static_cast<int16_t>(order);
    if (GetRenderMode() == ScreenSpaceOverlay)
    {
        if (CanvasRegistry* registry = GetCanvasRegistry())
            registry->SortRootCanvases();
    }
}

void Canvas::SetSortingLayerID(int id)
{
    if (GetRenderMode() == ScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot));
    // An unknown layer turns into 0 before the comparison, so asking for one while the layer is
    // already 0 changes nothing.
    if (tags == nullptr || !tags->IsValidSortingLayerUniqueID(id))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerIndex();
}

void Canvas::RefreshSortingLayerIndex()
{
    const TagManager* tags = static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot));
    // The index is a cached lookup of the id and has to be refreshed whenever the id changes;
    // without a tag manager it is 0.
    m_SortingLayerIndex = tags != nullptr ? static_cast<int16_t>(tags->SortingLayerIndexForUniqueID(m_SortingLayerID)) : 0;
}

// --- Membership ---

void Canvas::AddChildCanvas(Canvas* child)
{
    // Adding a child twice keeps one entry, but the elements are marked for rebuild either way.
    if (!Contains(m_ChildCanvases, child))
        m_ChildCanvases.push_back(child);
    SetDirty(RebuildElements);
}

void Canvas::RemoveChildCanvas(Canvas* child)
{
    // The child's m_ParentCanvas is left alone, since a canvas that starts to override sorting
    // leaves this list but keeps its parent. A child that is not listed is no error.
    const auto found = std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), child);
    if (found != m_ChildCanvases.end())
    {
        const size_t at = static_cast<size_t>(found - m_ChildCanvases.begin());
        m_ChildCanvases.erase(at, at + 1);
    }
    SetDirty(RebuildElements);
    // Renderers waiting under the child in the registry are dropped as well, even if the child was
    // not in the list.
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->DropPendingRenderers(child);
}

// The nearest ancestor canvas that stands in the canvas system. A canvas that is not registered
// (disabled, or leaving) is passed over: linking under it would leave this canvas drawn nowhere and
// pointing at a canvas that no list tells about its children.
void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* transform = GetTransform();
    Transform* searchFrom = transform != nullptr ? transform->GetParent() : nullptr;
    while (searchFrom != nullptr)
    {
        const GameObject* gameObject = searchFrom->GetGameObjectPtr();
        if (gameObject == nullptr)
            break;
        Canvas* candidate = FindCanvasInParents(*gameObject);
        if (candidate == nullptr)
            break;
        if (candidate->IsAddedToManager())
        {
            found = candidate;
            break;
        }
        // The next search starts above the rejected candidate; starting at its own object would
        // find it again and the loop would not end.
        Transform* candidateTransform = candidate->GetTransform();
        searchFrom = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    // This early return lets repeated hierarchy broadcasts pass without touching the lists or
    // starting a new round of changes.
    if (found == m_ParentCanvas)
        return;

    // Old and new ancestors both need new bounds, one side losing this canvas and the other
    // gaining it. The old chain is marked while its pointer is still held.
    if (m_ParentCanvas != nullptr)
    {
        m_HierarchyBoundsDirty = true;
        m_ParentCanvas->MarkHierarchyBoundsDirty();
    }
    if (found != nullptr)
        found->MarkHierarchyBoundsDirty();
    // Must run before m_ParentCanvas is replaced, or the old parent would keep this canvas in its
    // child list.
    LeaveMembership();
    m_ParentCanvas = found;
    // An overriding canvas goes to the root list to be sorted on its own, but the parent set above
    // stays, so scale, camera and render mode still come from the topmost canvas.
    if (found == nullptr || m_OverrideSorting)
    {
        if (CanvasRegistry* registry = GetCanvasRegistry())
            registry->AddRootCanvas(this);
    }
    else
    {
        found->AddChildCanvas(this);
    }
    RefreshRootWorldToLocal();
    SetDirty(RebuildBatches | RebuildElements);
}

void Canvas::UpdateSortingMembership()
{
    // Recorded before the parent check, so that a later property write on a canvas without a
    // parent sees no difference left to apply.
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasRegistry* registry = GetCanvasRegistry();
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveChildCanvas(this);
        if (registry != nullptr)
            registry->AddRootCanvas(this);
    }
    else
    {
        m_ParentCanvas->AddChildCanvas(this);
        if (registry != nullptr)
            registry->RemoveRootCanvas(this);
    }
    // This canvas receives the broadcast too, but its parent has not changed, so
    // UpdateParentCanvas returns early and the list chosen above stands.
    BroadcastToSubtree(EngineMessages::OnCanvasHierarchyChanged);
    RefreshRootWorldToLocal();
    SetDirty(RebuildBatches | RebuildElements);
}

// --- Messages ---

void Canvas::BroadcastToSubtree(const EngineMessage& message)
{
    if (Transform* transform = GetTransform())
        transform->DispatchMessageToSubtree(message, nullptr);
}

void Canvas::OnTransformChanged(uint32_t mask)
{
    if (!IsAddedToManager())
        return;
    // Relinking precedes the sibling check, so a mask of 0x140, which has both bits, marks the new
    // parent and not the old one. The matrix is refreshed after it because it depends on the
    // topmost canvas.
    if ((mask & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty(RebuildElements);
    MarkRenderersHierarchyChanged();
    RefreshRootWorldToLocal();
    SetDirty(RebuildBatches | RebuildElements);
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasRegistry* registry = GetCanvasRegistry())
    {
        // The loop over the roots finishes before UpdateParentCanvas runs, since that call can add
        // to or remove from the same list.
        for (Canvas* root : registry->GetRootCanvases())
            SetRebuildElementsRecursive(*root);
    }
    if (IsAddedToManager())
        UpdateParentCanvas();
}

void Canvas::MarkRenderersHierarchyChanged()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    dynamic_array<Transform*> stack(MemoryLabel::TempAlloc);
    stack.push_back(transform);
    while (!stack.empty())
    {
        Transform* current = stack.back();
        stack.pop_back();
        const GameObject* gameObject = current->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        // The renderer on a nested canvas's own object is marked too, as this comes before the
        // check that stops the descent there.
        if (CanvasRenderer* renderer = gameObject->GetComponent<CanvasRenderer>())
            renderer->SetHierarchyChanged(true);
        if (current != transform)
        {
            const Canvas* other = gameObject->GetComponent<Canvas>();
            // Renderers below another canvas are left out; the walk goes on with the remaining
            // siblings.
            if (other != nullptr && other != this)
                continue;
        }
        // Children are pushed last to first, so the stack hands them back in sibling order: A, B,
        // C are pushed as C, B, A and visited as A, B, C.
        for (size_t i = current->GetChildrenCount(); i > 0; --i)
            stack.push_back(current->GetChild(i - 1));
    }
}
} // namespace UI
