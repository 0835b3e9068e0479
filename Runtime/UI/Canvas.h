#pragma once

// The root of a tree of UI elements. Spread over:
//   Canvas.cpp                  fields, stored form, lifecycle, queries, setters, membership, messages
//   CanvasRectTransform.cpp     the screen-space rectangle and the alignment in front of the camera
//   CanvasElementList.cpp       the element list: gathering, depths, synchronising pending renderers
//   CanvasGroup.cpp             Canvas::GetGroupAlpha
//   CanvasRegistry.h            the root list, the pending renderers and the two orders
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Meshes/ListenerList.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/CanvasBatchBuilding.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Runtime/UI/CanvasElement.h"

class Camera;
class GameObject;
class Material;
class MessageDispatchTable;
class Transform;
struct MessageData;

namespace UI
{
class CanvasRenderer;
class RectTransform;

// The space a canvas's elements live in.
enum CanvasRenderMode
{
    ScreenSpaceOverlay = 0, // drawn over the display after all cameras
    ScreenSpaceCamera = 1,  // placed in front of a camera and drawn by it
    WorldSpace = 2,         // an ordinary object of the scene
};

// A canvas collects the canvas renderers below it into its element list, orders itself against the
// other canvases and, in screen space, drives its own rect transform to cover the display or the
// camera view. Nested canvases take render mode, camera, scale and display from their root and are
// drawn as part of their parent unless they override sorting. Main thread only; anything that touches
// the element list or the batch data waits for the batch job first.
class Canvas : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Canvas, Behaviour)
    TAVIX_DECLARE_TRANSFER(Canvas)

public:
    // The dirty flags of the element list.
    enum DirtyFlags : uint16_t
    {
        RebuildBatches = 2,  // build batches and geometry again
        RebuildElements = 4, // gather the element list again
    };

    static constexpr float kMinimumScaleFactor = 0.0001f;
    static constexpr float kMinimumConsistentScaleFactor = 0.001f;

    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();
    // "OnTransformChanged" and "OnCanvasHierarchyChanged"; the class initialisation adds them when the
    // messages are built, tests with their own table call it themselves.
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    // Unregisters, detaches every renderer, releases the batch data and lets the batch renderers go.
    void CleanupBeforeDestroy() override;
    // A canvas destroyed on its own (not with its game object) lets the renderers below forget it.
    void WillDestroyGameObject() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override;
    // Releases the batch data; the next update builds everything again.
    virtual void ReleaseBatchData();

    // --- Queries (walk the parent chain; nothing cached) ---
    // The root's stored mode; a camera root without a live camera reports overlay.
    CanvasRenderMode GetRenderMode() const;
    Canvas* GetRootCanvas() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    // This canvas when it is a root or overrides sorting, else the parent's sorting canvas.
    Canvas* GetSortingCanvas() const;
    int GetSortingOrder() const { return GetSortingCanvas()->m_SortingOrder; }
    int GetSortingLayerID() const { return GetSortingCanvas()->m_SortingLayerID; }
    bool GetPixelPerfect() const;
    float GetScaleFactor() const { return GetRootCanvas()->m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas()->m_ReferencePixelsPerUnit; }
    int GetTargetDisplay() const { return GetRootCanvas()->m_TargetDisplay; }
    PPtr<Camera> GetWorldCamera() const { return GetRootCanvas()->m_Camera; }
    // The root's camera when it resolves; null otherwise.
    Camera* GetWorldCameraResolved() const;
    // Index in the registry's root list; the list size when the canvas is not in it.
    int GetRenderOrder() const;
    Matrix4x4f GetRootWorldToLocal() const;
    Matrix4x4f GetRootLocalToWorld() const;
    // The stored copy, refreshed on registration, re-linking, sorting changes and transform changes.
    const Matrix4x4f& GetCachedRootWorldToLocal() const { return m_RootWorldToLocal; }
    // Union of the batch bounds of this canvas and its child canvases, in root space; cached.
    MinMaxAABB GetHierarchyBounds();
    // Sets the hierarchy-bounds-dirty flag on this canvas and on every ancestor.
    void MarkHierarchyBoundsDirty();
    // The canvas-group alpha of the canvas (CanvasGroup.h).
    float GetGroupAlpha() const;

    // --- Own values ---
    int GetStoredRenderMode() const { return m_RenderMode; }
    PPtr<Camera> GetStoredCamera() const { return m_Camera; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOwnPixelPerfect() const { return m_PixelPerfect; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    int GetStoredSortingOrder() const { return m_SortingOrder; }
    int GetStoredSortingLayerID() const { return m_SortingLayerID; }
    int GetStoredTargetDisplay() const { return m_TargetDisplay; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int16_t GetSortingLayerIndex() const { return m_SortingLayerIndex; }
    float GetOwnScaleFactor() const { return m_ScaleFactor; }
    float GetOrderInParent() const { return m_OrderInParent; }
    void SetOrderInParent(float order) { m_OrderInParent = order; }
    const dynamic_array<Canvas*>& GetChildCanvases() const { return m_ChildCanvases; }

    // Stored values written as a property write does: they take effect with OnAfterLoad(kAfterLoadPropertyWrite) (plane
    // distance, pixel perfect, override sorting, bucket size) or at the next rectangle update.
    void SetStoredRenderMode(int mode) { m_RenderMode = mode; }
    void SetStoredCamera(Camera* camera);
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    void SetOwnPixelPerfect(bool pixelPerfect) { m_PixelPerfect = pixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    void SetStoredTargetDisplay(int display) { m_TargetDisplay = static_cast<int8_t>(display); }
    void SetSortingBucketNormalizedSize(float size) { m_SortingBucketNormalizedSize = size; }

    // --- Setters of the script interface ---
    // On the root: at least 0.0001; NaN or an unchanged value does nothing; else the rectangle is
    // updated and the root's subtree hears "OnRectTransformDimensionsChange".
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    // Only on a nested canvas and only when the value changes.
    void SetOverrideSorting(bool value);
    // Ignored on a nested canvas that does not override sorting.
    void SetSortingOrder(int order);
    // Ignored for overlays and on nested canvases that do not override sorting; unknown ids become 0.
    void SetSortingLayerID(int id);

    // --- Membership ---
    void AddChildCanvas(Canvas* child);
    void RemoveChildCanvas(Canvas* child);
    // Finds the nearest enabled ancestor canvas and moves this canvas to its place.
    void UpdateParentCanvas();
    // After m_OverrideSorting changed: between the parent's child list and the root list.
    void UpdateSortingMembership();

    // --- Rectangle (CanvasRectTransform.cpp) ---
    // Drives the rect transform of a screen-space root (size, anchors, pivot, position, scale), then
    // the same on every child canvas.
    void UpdateCanvasRectTransform(bool alignWithCamera);
    // A camera root moves in front of its camera and turns with it; the changes are sent.
    void AlignWithCamera();

    // --- Element list (CanvasElementList.cpp) ---
    void RebuildElementList();
    void SyncPendingRenderers();
    // Waits for the batch job, detaches every link, releases the elements' meshes, empties the list.
    void DetachAllElements();
    // DetachAllElements, then frees the storage of both arrays.
    void FreeElementList();
    // Appends a default element; with a link, the link is attached to it.
    void AppendElement(CanvasElementLink* link);
    void AssignAbsoluteDepths();
    const dynamic_array<CanvasElement>& GetElements() const { return m_Elements; }
    dynamic_array<CanvasElement>& GetElementsInternal() { return m_Elements; }
    const dynamic_array<CanvasElementLink*>& GetLinks() const { return m_Links; }
    // A renderer leaves: its slot in the links array becomes null.
    void ClearLinkSlot(int32_t linkIndex);
    int GetVertexTotal() const { return m_VertexTotal; }
    int GetIndexTotal() const { return m_IndexTotal; }
    // Saturates at the int32 range.
    void AdjustTotals(int64_t vertexDelta, int64_t indexDelta);

    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    bool IsDirty(DirtyFlags flag) const { return (m_DirtyFlags & flag) != 0; }
    void SetDirty(uint16_t flags) { m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags | flags); }
    void ClearDirty(uint16_t flags) { m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags & ~flags); }
    // RebuildElements on this canvas and on each ancestor in turn, stopping after the first ancestor
    // whose element list is not empty.
    void MarkChainForRebuild();

    // --- Batches and drawing (CanvasBatchBuilding.cpp, CanvasDrawing.cpp) ---
    // Replaces the batch data's result: schedules the prepare, sort and batch jobs and the geometry
    // job that writes the shared buffers. elements must stay unchanged until the batch job ticket
    // completes. Main thread.
    static void BuildBatches(CanvasBatchData& data, int elementCount, const CanvasElement* elements, int vertexTotal,
                             int indexTotal, const CanvasBuildParams& params, float canvasAlpha);
    // The per-frame step: the element list brought up to date and, when asked, the batches built;
    // then the same on every child canvas.
    void UpdateBatches(bool updateRect);
    // Waits for the batch job and ends the geometry job: the batch data may be read and drawn.
    void FinishBatchJobs();
    // The batches for camera c (null: the renderer scene), counting the shared sort index; nested
    // canvases at their markers. A camera that is not registered (disabled or inactive) gets nothing
    // unless it renders on demand.
    void EmitBatches(Camera* camera, uint16_t& counter, bool onDemand);
    // One batch as a canvas batch renderer with its sub-batches, under the sorting canvas's sorting
    // layer and order; nothing when the sorting canvas's hierarchy bounds are empty.
    void EmitBatch(const CanvasBatch& batch, const Matrix4x4f& matrix, int layer, Camera* camera, uint16_t counter);
    // Draws the batches with their materials in the overlay projection, nested canvases at their
    // markers.
    void DrawOverlay();
    void SetOverlayMatrices();
    void DrawBatchImmediate(const CanvasBatch& batch);
    // The orthographic projection of the target display times the root's local-to-world matrix.
    Matrix4x4f GetOverlayProjection() const;
    CanvasBuildParams GetBuildParams() const;
    // The nearest pixel-perfect canvas up the chain before the first one that is not.
    Canvas* GetTopPixelPerfectCanvas();
    // Made on first use on "UI/Default" and "UI/DefaultETC1" (the error shader when missing).
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    CanvasBatchData& GetBatchData() { return m_BatchData; }
    // The batch renderers that still use this canvas's buffers: told (and let go) when the canvas
    // releases its batch data or goes.
    ListenerList& GetBatchRendererUsers() { return m_BatchRendererUsers; }

    Transform* GetTransform() const;
    RectTransform* GetRectTransform() const;

protected:
    // The Behaviour register and unregister hooks.
    void RegisterWithUpdateManager() override { AddToCanvasSystem(); }
    void UnregisterFromUpdateManager() override { RemoveFromCanvasSystem(); }

private:
    static void OnTransformChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    static void OnCanvasHierarchyChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);

    void AddToCanvasSystem();
    void RemoveFromCanvasSystem();
    void OnTransformChanged(uint32_t mask);
    void OnCanvasHierarchyChanged();
    // Leaves whichever list holds the canvas.
    void LeaveMembership();
    void RefreshRootWorldToLocal() { m_RootWorldToLocal = GetRootWorldToLocal(); }
    void RefreshSortingLayerIndex();
    void BroadcastToSubtree(const struct EngineMessage& message);
    // Sets the hierarchy-changed byte of every renderer below, not below other canvases.
    void MarkRenderersHierarchyChanged();
    void GatherElements(Transform& start, int& counter);
    bool GatherNestedCanvas(Canvas& owner, int& counter);
    void NumberAbsoluteDepths(int& depth);
    // Renderers below that still name this canvas let go of it (a canvas destroyed while disabled).
    void DropRenderersOfThisCanvas();
    uint32_t AlignWithCameraNoted();

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_OverlayProjection;
    Matrix4x4f m_RootWorldToLocal;
    // Element list (CanvasElementList.cpp).
    dynamic_array<CanvasElementLink*> m_Links;
    dynamic_array<CanvasElement> m_Elements;
    int32_t m_VertexTotal;
    int32_t m_IndexTotal;
    uint16_t m_DirtyFlags;
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas;
    float m_OrderInParent;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;
    bool m_OverrideSorting;
    MinMaxAABB m_HierarchyBounds;
    bool m_HierarchyBoundsDirty;
    float m_SortingBucketNormalizedSize;
    float m_AppliedPlaneDistance;
    bool m_AppliedPixelPerfect;
    bool m_AppliedOverrideSorting;
    float m_AppliedBucketSize;
    int16_t m_SortingLayerIndex;
    dynamic_array<Canvas*> m_ChildCanvases;
    ListenerList m_BatchRendererUsers;
};
// The first canvas on the game object or on one of its ancestors, enabled or not; null when none.
Canvas* FindCanvasInParents(const GameObject& gameObject);

// The smallest cell of the canvas's depth grid: 120 without a rect transform, else the larger side of
// its size delta times the bucket size, at least 1.
int GetCanvasMinCellSize(const Canvas& canvas);
// Every canvas drops its batch data (a device event: buffers and declarations may be gone).
void ReleaseAllCanvasBatches(int eventType);
// The size of display d in pixels (1 <= d < display count), else the main screen's.
void GetDisplaySize(int display, float& width, float& height);

// Where screen-space canvases learn the size of a display other than the main screen. The player
// installs it (displays are the shell's); while none is installed, or when it answers false for a
// display it does not have, the screen manager's size is used.
using CanvasDisplaySizeSource = bool (*)(int display, int& width, int& height);
void SetCanvasDisplaySizeSource(CanvasDisplaySizeSource source);
} // namespace UI
