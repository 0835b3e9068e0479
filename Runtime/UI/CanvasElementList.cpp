// A canvas's element list: gathering it depth-first from the hierarchy, the absolute depths, and
// copying pending renderer changes into the elements bit by bit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
namespace
{
// Elements this close to the canvas plane count as flat.
constexpr float kFlatTolerance = 0.001f;

void ReleaseElementMesh(CanvasElement& element)
{
    if (element.meshData != nullptr)
        element.meshData->Release();
    element.meshData = nullptr;
}

bool IsEmpty(const MinMaxAABB& box)
{
    return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z);
}
} // namespace

void UpdateElementBounds(CanvasElement& element)
{
    // An empty box has no corners to transform; it stays empty rather than turning into NaN.
    if (IsEmpty(element.localBounds))
        element.canvasBounds = MinMaxAABB();
    else
        TransformMinMaxAABBByCorners(element.localBounds, element.matrix, element.canvasBounds);
    const Vector3f& lo = element.canvasBounds.min;
    const Vector3f& hi = element.canvasBounds.max;
    element.rectLow = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
    element.rectHigh = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    element.flat = std::fabs(lo.z) <= kFlatTolerance && std::fabs(hi.z) <= kFlatTolerance;
}

// --- Canvas side ---

void Canvas::DetachAllElements()
{
    WaitForJobs(m_BatchData.m_JobTicket);
    for (CanvasElementLink* link : m_Links)
    {
        if (link != nullptr && link->canvas == this)
            link->Reset();
    }
    m_Links.clear();
    for (CanvasElement& element : m_Elements)
        ReleaseElementMesh(element);
    m_Elements.clear();
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}

void Canvas::FreeElementList()
{
    DetachAllElements();
    m_Links.clear_dealloc();
    m_Elements.clear_dealloc();
}

void Canvas::AdjustTotals(int64_t vertexDelta, int64_t indexDelta)
{
    auto saturate = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    m_VertexTotal = saturate(int64_t(m_VertexTotal) + vertexDelta);
    m_IndexTotal = saturate(int64_t(m_IndexTotal) + indexDelta);
}

void Canvas::ClearLinkSlot(int32_t linkIndex)
{
    if (linkIndex >= 0 && static_cast<size_t>(linkIndex) < m_Links.size())
        m_Links[static_cast<size_t>(linkIndex)] = nullptr;
}

void Canvas::AppendElement(CanvasElementLink* link)
{
    if (link != nullptr)
    {
        link->elementIndex = static_cast<int32_t>(m_Elements.size());
        link->linkIndex = static_cast<int32_t>(m_Links.size());
        link->canvas = this;
        m_Links.push_back(link);
    }
    static const CanvasElement kDefaultElement;
    m_Elements.push_back(kDefaultElement);
    SetDirty(RebuildBatches | RebuildElements);
}

// 1. Detach everything; every child canvas waits for its place again.
// 2. Walk the hierarchy depth-first from the canvas's own transform.
// 3. Order the child canvases, then number every element of the sorting canvas's tree.
void Canvas::RebuildElementList()
{
    DetachAllElements();
    for (Canvas* child : m_ChildCanvases)
        child->m_OrderInParent = -1.0f;
    int counter = 0;
    if (Transform* transform = GetTransform())
        GatherElements(*transform, counter);
    if (!m_ChildCanvases.empty())
        std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(), CompareChildCanvases);
    AssignAbsoluteDepths();
    ClearDirty(RebuildElements);
    SetDirty(RebuildBatches);
}

namespace
{
// One transform of the walk: its nearest canvas (the first one on the path from this canvas's game
// object down to it), the next child to visit and the renderer whose pop element follows its subtree.
struct GatherFrame
{
    Transform* transform;
    Canvas* nearest;
    size_t nextChild;
    CanvasRenderer* popRenderer;
};
} // namespace

// Depth-first with an explicit stack: hierarchies as deep as stored data makes them cost no call
// stack. The nearest canvas travels down the walk, so that no renderer searches its ancestors.
void Canvas::GatherElements(Transform& start, int& counter)
{
    dynamic_array<GatherFrame> stack(MemoryLabel::TempAlloc);
    auto enter = [&](Transform& transform, Canvas* nearest) {
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        if (Canvas* own = gameObject->GetComponent<Canvas>())
            nearest = own;
        CanvasRenderer* renderer = gameObject->GetComponent<CanvasRenderer>();
        CanvasRenderer* popRenderer = nullptr;
        if (renderer != nullptr && gameObject->IsActiveInHierarchy())
        {
            if (nearest == this)
            {
                renderer->AttachToCanvas(CanvasRenderer::kMainLink, this);
                popRenderer = renderer;
            }
            else if (nearest != nullptr && GatherNestedCanvas(*nearest, counter))
            {
                return; // the nested canvas gathers this subtree
            }
        }
        stack.push_back(GatherFrame{&transform, nearest, 0, popRenderer});
    };

    enter(start, this);
    while (!stack.empty())
    {
        GatherFrame& frame = stack.back();
        if (frame.nextChild < frame.transform->GetChildrenCount())
        {
            Transform* child = frame.transform->GetChild(frame.nextChild++);
            enter(*child, frame.nearest); // may grow the stack: frame is not used after this
            continue;
        }
        CanvasRenderer* popRenderer = frame.popRenderer;
        stack.pop_back();
        if (popRenderer != nullptr && popRenderer->GetHasPopInstruction())
        {
            const GameObject* gameObject = popRenderer->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
                popRenderer->AttachToCanvas(CanvasRenderer::kPopLink, this);
        }
    }
}

// A renderer drawn by another canvas: the nested canvas directly below this one that draws it gets its
// marker where its first renderer stands. False when no canvas below this one draws it (a renderer of
// a canvas linked nowhere, such as a disabled one, is drawn by nobody).
bool Canvas::GatherNestedCanvas(Canvas& owner, int& counter)
{
    Canvas* nested = &owner;
    while (nested != nullptr && nested->m_ParentCanvas != this)
        nested = nested->m_ParentCanvas;
    if (nested == nullptr)
        return false;
    // A nested canvas that sorts itself is no element here at all.
    if (nested->m_OverrideSorting || nested->m_OrderInParent != -1.0f)
        return true;
    CanvasElement marker;
    marker.childCanvasMarker = true;
    marker.index = static_cast<int32_t>(m_Elements.size());
    if (Transform* nestedTransform = nested->GetTransform())
        marker.matrix = nested->GetRootWorldToLocal() * nestedTransform->GetLocalToWorldMatrix();
    Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* rectTransform = nested->GetRectTransform())
        rect = rectTransform->GetRect();
    marker.localBounds.min = Vector3f(std::min(rect.x, rect.x + rect.width), std::min(rect.y, rect.y + rect.height), 0.0f);
    marker.localBounds.max = Vector3f(std::max(rect.x, rect.x + rect.width), std::max(rect.y, rect.y + rect.height), 0.0f);
    UpdateElementBounds(marker);
    m_Elements.push_back(marker);
    nested->m_OrderInParent = static_cast<float>(counter++);
    return true;
}

void Canvas::AssignAbsoluteDepths()
{
    int depth = 0;
    GetSortingCanvas()->NumberAbsoluteDepths(depth);
}

// Links are in registration order; a child canvas is numbered where its marker stands, which is
// found by counting link slots and numbered children against each link's element index.
void Canvas::NumberAbsoluteDepths(int& depth)
{
    int position = -1;
    size_t nextChild = 0;
    for (CanvasElementLink* link : m_Links)
    {
        ++position;
        if (link == nullptr)
            continue;
        while (position < link->elementIndex && nextChild < m_ChildCanvases.size())
        {
            m_ChildCanvases[nextChild++]->NumberAbsoluteDepths(depth);
            ++position;
        }
        link->absoluteDepth = depth++;
    }
    while (nextChild < m_ChildCanvases.size())
        m_ChildCanvases[nextChild++]->NumberAbsoluteDepths(depth);
}

void Canvas::SyncPendingRenderers()
{
    CanvasRegistry* registry = GetCanvasRegistry();
    if (registry == nullptr)
        return;
    for (CanvasRenderer* renderer : registry->TakePendingRenderers(this))
        renderer->SyncToElements();
}

// --- Renderer side ---

void CanvasRenderer::AttachToCanvas(WhichLink which, Canvas* canvas)
{
    CanvasRegistry* registry = GetCanvasRegistry();
    if (m_Canvas != canvas && registry != nullptr)
        registry->ForgetRenderer(m_Canvas, this);
    m_Canvas = canvas;
    canvas->AppendElement(&LinkOf(which));
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    m_ChangeBits = static_cast<uint16_t>(m_ChangeBits | kCanvasRendererAllChangesOnAttach);
    if (registry != nullptr)
        registry->MarkRendererPending(canvas, this);
}

void CanvasRenderer::DetachFromCanvas(WhichLink which)
{
    CanvasElementLink& link = LinkOf(which);
    if (link.IsAttached())
    {
        Canvas* canvas = link.canvas;
        dynamic_array<CanvasElement>& elements = canvas->GetElementsInternal();
        if (link.elementIndex >= 0 && static_cast<size_t>(link.elementIndex) < elements.size())
            ReleaseElementMesh(elements[static_cast<size_t>(link.elementIndex)]);
        canvas->ClearLinkSlot(link.linkIndex);
        link.Reset();
    }
    if (m_Canvas != nullptr)
        m_Canvas->SetDirty(Canvas::RebuildBatches | Canvas::RebuildElements);
}

void CanvasRenderer::UpdateContribution()
{
    if (m_Canvas == nullptr)
        return;
    // Counts of stored meshes may be anything: the sums saturate rather than wrap.
    int64_t vertices = 0;
    int64_t indices = 0;
    if (!m_Cull)
    {
        const size_t count = std::min(m_SubMeshes.size(), static_cast<size_t>(kMaxCanvasElementSubMeshes));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_SubMeshes[i].vertexCount;
            indices += m_SubMeshes[i].indexCount;
        }
    }
    if (m_HasPopInstruction)
    {
        vertices *= 2;
        indices *= 2;
    }
    const int32_t newVertices = static_cast<int32_t>(std::min<int64_t>(vertices, INT32_MAX));
    const int32_t newIndices = static_cast<int32_t>(std::min<int64_t>(indices, INT32_MAX));
    m_Canvas->AdjustTotals(int64_t(newVertices) - m_VertexContribution, int64_t(newIndices) - m_IndexContribution);
    m_VertexContribution = newVertices;
    m_IndexContribution = newIndices;
}

void CanvasRenderer::SyncToElements()
{
    if (!m_MainLink.IsAttached() || m_ChangeBits == 0)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (!active && (m_ChangeBits & kCanvasRendererApplyWhileInactive) == 0)
        return;
    const uint16_t bits = m_ChangeBits;
    if ((bits & (kCanvasRendererCull | kCanvasRendererMesh)) != 0)
        UpdateContribution();
    for (WhichLink which : {kMainLink, kPopLink})
    {
        const CanvasElementLink& link = LinkOf(which);
        if (!link.IsAttached())
            continue;
        dynamic_array<CanvasElement>& elements = link.canvas->GetElementsInternal();
        if (link.elementIndex < 0 || static_cast<size_t>(link.elementIndex) >= elements.size())
            continue;
        SyncElement(elements[static_cast<size_t>(link.elementIndex)], *link.canvas, link, which == kPopLink, bits);
    }
    m_ChangeBits = 0;
}

void CanvasRenderer::SyncElement(CanvasElement& element, Canvas& canvas, const CanvasElementLink& link, bool isPop,
                                 uint16_t bits)
{
    const bool rebuildsOnMove = (bits & kCanvasRendererRebuildsBatches) != 0;
    const dynamic_array<int32_t>& materials = isPop ? m_PopMaterials : m_Materials;
    const size_t subMeshLimit = std::min(std::min(m_SubMeshes.size(), materials.size()), static_cast<size_t>(kMaxCanvasElementSubMeshes));
    bool marks = false;
    if ((bits & kCanvasRendererElementOrder) != 0)
    {
        element.index = link.elementIndex;
        marks = true;
    }
    if ((bits & kCanvasRendererTransform) != 0)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        element.matrix = transform != nullptr ? canvas.GetCachedRootWorldToLocal() * transform->GetLocalToWorldMatrix()
                                              : canvas.GetCachedRootWorldToLocal();
        marks |= rebuildsOnMove;
    }
    if ((bits & kCanvasRendererCull) != 0)
    {
        element.culled = m_Cull;
        marks = true;
    }
    if ((bits & kCanvasRendererMesh) != 0)
    {
        if (m_MeshData != nullptr)
            m_MeshData->Retain();
        ReleaseElementMesh(element);
        element.meshData = m_MeshData;
        const size_t copied = std::min(m_SubMeshes.size(), static_cast<size_t>(kMaxCanvasElementSubMeshes));
        for (size_t i = 0; i < copied; ++i)
            element.subMeshes[i] = m_SubMeshes[i];
        element.subMeshCount = static_cast<int32_t>(subMeshLimit);
        marks = true;
    }
    if ((bits & kCanvasRendererLocalBounds) != 0)
    {
        element.localBounds = m_LocalBounds;
        marks = true;
    }
    if ((bits & kCanvasRendererBounds) != 0)
    {
        UpdateElementBounds(element);
        marks |= rebuildsOnMove;
    }
    if ((bits & kCanvasRendererClipping) != 0)
    {
        element.clipping = m_Clipping;
        element.clipRect = m_ClipRect;
        marks |= rebuildsOnMove;
    }
    if ((bits & kCanvasRendererColor) != 0)
    {
        element.color = m_Color;
        marks = true;
    }
    if ((bits & kCanvasRendererGroupAlpha) != 0)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        const Transform* stop = m_Canvas != nullptr ? m_Canvas->GetTransform() : nullptr;
        element.groupAlpha = transform != nullptr ? AccumulateGroupAlpha(transform, stop, 1.0f) : 1.0f;
        marks = true;
    }
    if ((bits & kCanvasRendererMaterials) != 0)
    {
        const size_t count = std::min(materials.size(), static_cast<size_t>(kMaxCanvasElementSubMeshes));
        for (size_t i = 0; i < static_cast<size_t>(kMaxCanvasElementSubMeshes); ++i)
            element.materials[i] = i < count ? materials[i] : 0;
        element.subMeshCount = static_cast<int32_t>(subMeshLimit);
        element.texture = m_Texture;
        element.alphaTexture = m_AlphaTexture;
        element.texelSize = m_TexelSize;
        element.sampleAdd = m_AlphaOnlyTexture;
        marks = true;
    }
    if (marks)
        canvas.SetDirty(Canvas::RebuildBatches);
}
} // namespace UI
