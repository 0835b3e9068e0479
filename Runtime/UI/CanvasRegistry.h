#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

class Camera;

namespace UI
{
class Canvas;

// EmitCameraBatches' flag: which of the camera registry's lists it serves.
constexpr int kEmitOnScreenCameras = 1;
constexpr int kEmitOffScreenCameras = 2;
class CanvasRenderer;

// Renderers of one canvas whose state changed since the canvas last synchronised its elements: each
// at most once, visited in address order. Kept unsorted between synchronisations; every renderer
// remembers where it stands (PendingRendererSlot), so insertion and removal cost no search.
using PendingRendererSet = dynamic_array<CanvasRenderer*>;

// The set that holds a renderer and its position there; (null, -1) while it is in none.
struct PendingRendererSlot
{
    const Canvas* canvas = nullptr;
    int32_t index = -1;
};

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

    // Create also fills the canvas entries of the player-loop hook table; Destroy clears them.
    static void Create();
    static void Destroy();

    // --- Frame hooks (CanvasDrawing.cpp) ---
    // Slots 22 and 63: every root canvas's rectangle.
    static void UpdateRects();
    // Slot 64, first: camera canvases move in front of their cameras.
    static void AlignCameraCanvases();
    // Slot 64, second: the script side hears "SendWillRenderCanvases", then every root canvas updates
    // its elements and batches.
    static void WillRenderCanvases();
    // After the cameras of display d: the overlay canvases that target it.
    static void RenderOverlays(int display);
    // Slot 79: the batches of camera and world-space canvases handed, as canvas batch renderers, to
    // every camera of the camera registry's off-screen (flag kEmitOffScreenCameras) or on-screen list
    // that draws them, with one sort index counting across all of them.
    static void EmitCameraBatches(int flag);
    // A camera rendered on demand: the same for that camera alone, enabled or not.
    static void EmitBatchesForCamera(Camera* camera);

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
    // Removes the renderer from whichever set holds it (a renderer that goes).
    void ForgetRendererEverywhere(CanvasRenderer* renderer);
    bool IsRendererPending(const Canvas* canvas, const CanvasRenderer* renderer) const;
    // Empties the canvas's set and answers its renderers in address order; the array is the registry's
    // and stays valid until the next call.
    const dynamic_array<CanvasRenderer*>& TakePendingRenderers(const Canvas* canvas);
    void DropPendingRenderers(const Canvas* canvas);

private:
    using PendingMap = std::map<const Canvas*, PendingRendererSet, std::less<const Canvas*>,
                                LabelAllocator<std::pair<const Canvas* const, PendingRendererSet>>>;

    void RemoveFromSet(CanvasRenderer* renderer);

    dynamic_array<Canvas*> m_RootCanvases;
    PendingMap m_Pending;
    // What the last TakePendingRenderers handed over; its storage moves back and forth with the sets'.
    dynamic_array<CanvasRenderer*> m_Taken;
};

// Null outside the Canvas class's lifetime.
CanvasRegistry* GetCanvasRegistry();

// The canvas entries of the player-loop hook table and the device-event callback (CanvasDrawing.cpp);
// the registry's creation and destruction call them.
void InstallCanvasFrameHooks();
void UninstallCanvasFrameHooks();

// True when a is drawn before b among root canvases: by effective render mode (overlay, camera, world
// space), then camera canvases by larger plane distance, overlay canvases by smaller sorting order of
// their sorting canvases, then by the smaller instance id.
bool CompareRootCanvases(const Canvas* a, const Canvas* b);
// True when a goes before b among the child canvases of one parent: sorting layer index (not for
// overlays) and sorting order of the sorting canvases, then the order in the parent (-1 last).
bool CompareChildCanvases(const Canvas* a, const Canvas* b);
} // namespace UI
