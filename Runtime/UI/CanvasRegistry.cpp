/*
 * Keeps the root canvases in drawing order and, per canvas, the renderers waiting to be copied
 * into its elements. A renderer joins a set through MarkRendererPending and leaves it when it is
 * forgotten, when the set is dropped, or when TakePendingRenderers hands the whole set over. The
 * slot inside the renderer and its position in the set must agree, so code that moves an entry
 * also writes the slot. AddRootCanvas places a canvas by sorting order at most; SortRootCanvases
 * applies the full comparison.
 */
#include "Runtime/UI/CanvasRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasRegistry* g_CanvasRegistry = nullptr;

// Answers the list's size when the canvas is absent, so callers test the result against size()
// before using it as a position.
size_t IndexOf(const dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == canvas)
            return i;
    }
    return list.size();
}

// A NaN distance (stored data) sorts as the nearest, so that the order stays a strict weak one.
float OrderedDistance(float distance)
{
    return std::isnan(distance) ? -std::numeric_limits<float>::infinity() : distance;
}
} // namespace

CanvasRegistry::CanvasRegistry()
    : m_RootCanvases(MemoryLabel::Renderer),
      m_Pending(std::less<const Canvas*>(),
                LabelAllocator<std::pair<const Canvas* const, PendingRendererSet>>(MemoryLabel::Renderer)),
      m_Taken(MemoryLabel::Renderer)
{
}

CanvasRegistry::~CanvasRegistry() = default;

void CanvasRegistry::Create()
{
    if (g_CanvasRegistry != nullptr)
        return;
    g_CanvasRegistry = TAVIX_NEW(CanvasRegistry, MemoryLabel::Renderer);
    InstallCanvasFrameHooks();
}

void CanvasRegistry::Destroy()
{
    // The hooks come out before the delete, so that no hook entry outlives the registry it works
    // on.
    if (g_CanvasRegistry != nullptr)
        UninstallCanvasFrameHooks();
    TAVIX_DELETE(g_CanvasRegistry, MemoryLabel::Renderer);
    g_CanvasRegistry = nullptr;
}

CanvasRegistry* GetCanvasRegistry()
{
    return g_CanvasRegistry;
}

void CanvasRegistry::AddRootCanvas(Canvas* canvas)
{
    if (canvas == nullptr || ContainsRootCanvas(canvas))
        return;
    if (canvas->GetRenderMode() != ScreenSpaceOverlay)
    {
        m_RootCanvases.push_back(canvas);
        return;
    }
    const int order = canvas->GetSortingCanvas()->GetStoredSortingOrder();
    size_t at = 0;
    // Equal orders are passed over, so a newcomer lands behind its equals: stored orders 0, 5, 9
    // and a new 5 give position 2.
    while (at < m_RootCanvases.size() && m_RootCanvases[at]->GetSortingCanvas()->GetStoredSortingOrder() <= order)
        ++at;
    m_RootCanvases.insert(at, canvas);
}

void CanvasRegistry::RemoveRootCanvas(Canvas* canvas)
{
    const size_t at = IndexOf(m_RootCanvases, canvas);
    if (at < m_RootCanvases.size())
        m_RootCanvases.erase(at, at + 1);
    // Runs even when the canvas was not listed, since a nested canvas that does not override
    // sorting can have a pending set too.
    DropPendingRenderers(canvas);
}

bool CanvasRegistry::ContainsRootCanvas(const Canvas* canvas) const
{
    return IndexOf(m_RootCanvases, canvas) < m_RootCanvases.size();
}

void CanvasRegistry::SortRootCanvases()
{
    std::stable_sort(m_RootCanvases.begin(), m_RootCanvases.end(), CompareRootCanvases);
}

void CanvasRegistry::MarkRendererPending(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    // An inactive canvas takes no new entries. The renderer then stays in whichever set held it
    // before, because the move only starts further down.
    const GameObject* gameObject = canvas->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    PendingRendererSlot& slot = renderer->GetPendingSlot();
    if (slot.canvas == canvas)
        return;
    // Leaving the old set first keeps a renderer in one set at most; its single slot could not
    // describe two places.
    RemoveFromSet(renderer);
    PendingMap::iterator found = m_Pending.find(canvas);
    if (found == m_Pending.end())
        found = m_Pending.emplace(canvas, PendingRendererSet(MemoryLabel::Renderer)).first;
    slot.canvas = canvas;
    slot.index = static_cast<int32_t>(found->second.size());
    found->second.push_back(renderer);
}

void CanvasRegistry::RemoveFromSet(CanvasRenderer* renderer)
{
    PendingRendererSlot& slot = renderer->GetPendingSlot();
    if (slot.canvas == nullptr)
        return;
    const PendingMap::iterator found = m_Pending.find(slot.canvas);
    if (found != m_Pending.end())
    {
        // The last renderer takes the freed place.
        PendingRendererSet& set = found->second;
        const size_t at = static_cast<size_t>(slot.index);
        // Taking A out of [A, B, C] writes C to position 0, sets C's slot index to 0 and pops the
        // end, leaving [C, B]. A renderer that is itself the last one overwrites itself and is
        // popped.
        if (at < set.size() && set[at] == renderer)
        {
            set[at] = set.back();
            set[at]->GetPendingSlot().index = slot.index;
            set.pop_back();
        }
    }
    slot = PendingRendererSlot();
}

void CanvasRegistry::ForgetRenderer(const Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas != nullptr && renderer->GetPendingSlot().canvas == canvas)
        RemoveFromSet(renderer);
}

void CanvasRegistry::ForgetRendererEverywhere(CanvasRenderer* renderer)
{
    RemoveFromSet(renderer);
}

bool CanvasRegistry::IsRendererPending(const Canvas* canvas, const CanvasRenderer* renderer) const
{
    // Without the null test, a null canvas would match the empty slot of a renderer that is in no
    // set, and the answer would be true.
    return canvas != nullptr && renderer->GetPendingSlot().canvas == canvas;
}

const dynamic_array<CanvasRenderer*>& CanvasRegistry::TakePendingRenderers(const Canvas* canvas)
{
    m_Taken.clear();
    const PendingMap::iterator found = m_Pending.find(canvas);
    if (found == m_Pending.end())
        return m_Taken;
    // m_Taken was emptied above, so the map keeps an empty set under this canvas. A renderer
    // marked while the caller walks the answer joins that set, not the array being walked.
    std::swap(m_Taken, found->second);
    for (CanvasRenderer* renderer : m_Taken)
        renderer->GetPendingSlot() = PendingRendererSlot();
    // Moving entries does no harm here, as no slot refers to a position in this array any more.
    std::sort(m_Taken.begin(), m_Taken.end(), std::less<CanvasRenderer*>());
    return m_Taken;
}

void CanvasRegistry::DropPendingRenderers(const Canvas* canvas)
{
    const PendingMap::iterator found = m_Pending.find(canvas);
    if (found == m_Pending.end())
        return;
    // A slot still naming this canvas would make the next MarkRendererPending for it return early,
    // and the renderer would not be queued again.
    for (CanvasRenderer* renderer : found->second)
        renderer->GetPendingSlot() = PendingRendererSlot();
    m_Pending.erase(found);
}

bool CompareRootCanvases(const Canvas* a, const Canvas* b)
{
    const CanvasRenderMode modeA = a->GetRenderMode();
    const CanvasRenderMode modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == ScreenSpaceCamera)
    {
        const float distanceA = OrderedDistance(a->GetPlaneDistance());
        const float distanceB = OrderedDistance(b->GetPlaneDistance());
        if (distanceA != distanceB)
            return distanceA > distanceB; // farther canvases are drawn first
    }
    if (modeA == ScreenSpaceOverlay)
    {
        const int orderA = a->GetSortingOrder();
        const int orderB = b->GetSortingOrder();
        if (orderA != orderB)
            return orderA < orderB;
    }
    // Settles the remaining ties, and is the only rule after the mode for world-space canvases.
    return a->GetInstanceID() < b->GetInstanceID();
}

bool CompareChildCanvases(const Canvas* a, const Canvas* b)
{
    if (a->GetRenderMode() != ScreenSpaceOverlay)
    {
        const int16_t layerA = a->GetSortingLayerIndex();
        const int16_t layerB = b->GetSortingLayerIndex();
        if (layerA != layerB)
            return layerA < layerB;
    }
    const int orderA = a->GetSortingOrder();
    const int orderB = b->GetSortingOrder();
    if (orderA != orderB)
        return orderA < orderB;
    // A canvas at -1 precedes nothing, although -1 would be numerically smaller than 0. With a at
    // 2 and b at -1, 2 < -1 fails and the last test puts a first. Two canvases at -1 compare as
    // equal, which keeps the order strict.
    if (a->GetOrderInParent() == -1.0f)
        return false;
    return a->GetOrderInParent() < b->GetOrderInParent() || b->GetOrderInParent() == -1.0f;
}
} // namespace UI
