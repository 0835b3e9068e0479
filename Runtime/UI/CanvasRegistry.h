#pragma once

#include <functional>
#include <map>
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

namespace UI
{
class Canvas;
class CanvasRenderer;

// Renderers of one canvas whose state changed since the canvas last synchronised its elements,
// ordered by address.
using PendingRendererSet = std::set<CanvasRenderer*, std::less<CanvasRenderer*>, LabelAllocator<CanvasRenderer*>>;

// Every active root canvas (and every active nested canvas that overrides sorting) in drawing order,
// and the pending renderers of each canvas. An active canvas stands in exactly one place: this root
// list when it has no parent canvas or overrides sorting, else its parent's child list. One process
// instance, made when the Canvas class initialises (label Renderer). Main thread only.
class CanvasRegistry
{
public:
    CanvasRegistry();
    ~CanvasRegistry();
    CanvasRegistry(const CanvasRegistry&) = delete;
    CanvasRegistry& operator=(const CanvasRegistry&) = delete;

    static void Create();
    static void Destroy();

    // Nothing when present. An overlay canvas goes before the first listed canvas whose sorting canvas
    // has a larger sorting order than its own; any other canvas is appended.
    void AddRootCanvas(Canvas* canvas);
    // Keeps the order of the rest and drops the canvas's pending set.
    void RemoveRootCanvas(Canvas* canvas);
    bool ContainsRootCanvas(const Canvas* canvas) const;
    // Stable, with CompareRootCanvases.
    void SortRootCanvases();
    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    // Adds the renderer to the canvas's pending set when the canvas is not null and its game object is
    // active in the hierarchy; a second insertion keeps one entry.
    void MarkRendererPending(Canvas* canvas, CanvasRenderer* renderer);
    // Removes the renderer from the canvas's set; nothing for a null canvas. The canvas is only a key
    // here: it may be gone already.
    void ForgetRenderer(const Canvas* canvas, CanvasRenderer* renderer);
    PendingRendererSet& GetPendingRenderers(Canvas* canvas);
    // Null when the canvas has no set.
    const PendingRendererSet* FindPendingRenderers(const Canvas* canvas) const;
    void DropPendingRenderers(const Canvas* canvas);

private:
    using PendingMap = std::map<const Canvas*, PendingRendererSet, std::less<const Canvas*>,
                                LabelAllocator<std::pair<const Canvas* const, PendingRendererSet>>>;

    dynamic_array<Canvas*> m_RootCanvases;
    PendingMap m_Pending;
};

// Null outside the Canvas class's lifetime.
CanvasRegistry* GetCanvasRegistry();

// True when a is drawn before b among root canvases: by effective render mode (overlay, camera, world
// space), then camera canvases by larger plane distance, overlay canvases by smaller sorting order of
// their sorting canvases, then by the smaller instance id.
bool CompareRootCanvases(const Canvas* a, const Canvas* b);
// True when a goes before b among the child canvases of one parent: sorting layer index (not for
// overlays) and sorting order of the sorting canvases, then the order in the parent (-1 last).
bool CompareChildCanvases(const Canvas* a, const Canvas* b);
} // namespace UI
