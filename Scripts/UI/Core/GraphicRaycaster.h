#pragma once

#include <cstdint>

#include "Scripts/EngineApi/LayerMask.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"

namespace TavixEngine::UI
{
// Which physics objects in front of a canvas hide its graphics from the pointer.
enum class BlockerKind : int32_t
{
    BlockNothing = 0,
    BlockPhysics2D = 1,
    BlockPhysics3D = 2,
    BlockAllPhysics = 3,
};
} // namespace TavixEngine::UI

VORTAN_DECLARE_ENUM(TavixEngine::UI::BlockerKind)

namespace TavixEngine::UI
{

// Finds the graphics of the canvas on its object under a pointer, front to back.
class GraphicRaycaster : public EventSystems::UiRaycasterBase
{
    VORTAN_CLASS(GraphicRaycaster, EventSystems::UiRaycasterBase)

public:
    static constexpr int32_t kOverlayRenderMode = 0;
    static constexpr int32_t kCameraRenderMode = 1;
    static constexpr int32_t kEveryLayer = -1;
    // How far blockers are searched when there is no camera to give a clip range.
    static constexpr float kBlockDistanceWithoutCamera = 100.0f;
    // A graphic the canvas has not drawn yet.
    static constexpr int32_t kUndrawnDepth = -1;

    GraphicRaycaster();

    void CastPointer(EventSystems::PointerEventRecord* record, EventSystems::HitList* results);
    Camera* get_castCamera();
    int32_t get_sortOrderPriority();
    int32_t get_renderOrderPriority();

    Canvas* GetCanvas();
    bool get_ignoreReversedGraphics() { return ignoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { ignoreReversedGraphics = value; }
    BlockerKind get_blockingObjects() { return blockingObjects; }
    void set_blockingObjects(BlockerKind value) { blockingObjects = value; }

    // The graphics of the canvas drawn, hittable and under the point, highest depth first.
    static void CollectHits(Canvas* canvas, Camera* eventCamera, Vector2 point,
                            System::Collections::Generic::List<Graphic*>* hits);

    bool ignoreReversedGraphics = true;
    BlockerKind blockingObjects = BlockerKind::BlockNothing;
    LayerMask blockerLayers{kEveryLayer};

    Canvas* m_Canvas = nullptr;
    System::Collections::Generic::List<Graphic*>* m_RaycastResults;

private:
    // The point as a fraction of the screen or the camera's viewport; false when it is outside or the
    // viewport has no size.
    static bool InsideViewport(Canvas* canvas, Camera* eventCamera, Vector3 point);
    // How far away the nearest blocking physics object is along the ray.
    float BlockingLimit(Canvas* canvas, Camera* eventCamera, const Ray& ray);
};
} // namespace TavixEngine::UI
