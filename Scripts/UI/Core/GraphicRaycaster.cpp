/*
 * Finds the graphics of one canvas that lie under a pointer and appends them, topmost first, to a
 * hit list shared with other raycasters. CastPointer drives the work: it settles display and
 * camera, drops points outside the viewport, asks BlockingLimit how far the ray gets before
 * physics stops it, then lets CollectHits gather and sort candidates. What survives the facing and
 * distance checks becomes a result. The camera may be null throughout, which means that points are
 * plain screen coordinates. Candidate list and sort buffer are reused between casts, so casts must
 * not overlap.
 */
#include "Scripts/UI/Core/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/PhysicsQueryCache.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;
using TavixEngine::EventSystems::HitList;
using TavixEngine::EventSystems::PointerEventRecord;
using TavixEngine::EventSystems::RaycastResult;

VORTAN_ENUM_BEGIN(BlockerKind, kImage, "TavixEngine.UI", "BlockerKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(BlockNothing);
    VORTAN_ENUM_VALUE(BlockPhysics2D);
    VORTAN_ENUM_VALUE(BlockPhysics3D);
    VORTAN_ENUM_VALUE(BlockAllPhysics);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(GraphicRaycaster, kImage, "TavixEngine.UI", "GraphicRaycaster", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Graphic Raycaster");
    // GetCanvas looks on this same game object, so the requirement is what normally lets it
    // succeed; callers still check, because a canvas can be destroyed.
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Canvas::StaticClass());
    VORTAN_FIELD(ignoreReversedGraphics, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(blockingObjects, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(blockerLayers, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    // These two carry no SerializeField because they are rebuilt while running: the canvas is
    // looked up again when needed and the list is refilled by each cast.
    VORTAN_FIELD(m_Canvas, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_RaycastResults, kVortanFieldAttrPrivate);
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
    VORTAN_METHOD(get_castCamera, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_renderOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetCanvas, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_ignoreReversedGraphics, kVortanMethodProperty);
    VORTAN_METHOD(set_ignoreReversedGraphics, kVortanMethodProperty);
    VORTAN_METHOD(get_blockingObjects, kVortanMethodProperty);
    VORTAN_METHOD(set_blockingObjects, kVortanMethodProperty);
    VORTAN_METHOD(CollectHits, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

namespace
{
// Stands in for the camera's view direction when there is no camera, so an unrotated graphic
// counts as facing the viewer.
const TavixEngine::Vector3 kForward(0.0f, 0.0f, 1.0f);

// Shared by every graphic raycaster; they run one after another on the main thread. The graphics
// in it stay referenced by the graphic table while it is filled and emptied within one cast.
std::vector<Graphic*>& SortScratch()
{
    // HitTest overrides run while this is being filled, so one that started another cast would
    // clear the list under the loop.
    static std::vector<Graphic*> s_Scratch;
    return s_Scratch;
}
} // namespace

GraphicRaycaster::GraphicRaycaster() : m_RaycastResults(System::Collections::Generic::List<Graphic*>::New()) {}

TavixEngine::Canvas* GraphicRaycaster::GetCanvas()
{
    // IsAlive also turns down a canvas that was destroyed after being cached, which a bare null
    // check could miss. The lookup may find nothing, so the result can still be null.
    if (!TavixEngine::Object::IsAlive(m_Canvas))
        m_Canvas = get_gameObject()->GetComponentOfType<Canvas>();
    return m_Canvas;
}

TavixEngine::Camera* GraphicRaycaster::get_castCamera()
{
    Canvas* canvas = GetCanvas();
    if (!TavixEngine::Object::IsAlive(canvas))
        return nullptr;
    const int32_t mode = canvas->get_renderMode();
    Camera* worldCamera = canvas->get_worldCamera();
    const bool hasWorldCamera = TavixEngine::Object::IsAlive(worldCamera);
    // Overlay canvases, and camera canvases that have no camera assigned, are tested in screen
    // space, hence null. The remaining modes fall back to the main camera.
    if (mode == kOverlayRenderMode || (mode == kCameraRenderMode && !hasWorldCamera))
        return nullptr;
    return hasWorldCamera ? worldCamera : Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* canvas = GetCanvas();
    if (TavixEngine::Object::IsAlive(canvas) && canvas->get_renderMode() == kOverlayRenderMode)
        return canvas->get_sortingOrder();
    // Only overlay canvases compete by sorting order here; others report the lowest priority, and
    // so does a raycaster without a live canvas.
    return kLowestPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* canvas = GetCanvas();
    if (TavixEngine::Object::IsAlive(canvas) && canvas->get_renderMode() == kOverlayRenderMode)
        return canvas->get_renderOrder();
    return kLowestPriority;
}

bool GraphicRaycaster::InsideViewport(Canvas* canvas, Camera* eventCamera, Vector3 point)
{
    Vector2 viewport;
    if (TavixEngine::Object::IsAlive(eventCamera))
    {
        const Vector3 position = eventCamera->ScreenToViewportPoint(point);
        viewport = Vector2(position.x, position.y);
    }
    else
    {
        // Without a camera the pixel position is divided by the display size: (960, 540) on 1920
        // by 1080 becomes (0.5, 0.5). The main screen's size serves for display 0 and for an index
        // beyond the known displays.
        float width = static_cast<float>(Screen::get_width());
        float height = static_cast<float>(Screen::get_height());
        const int32_t display = canvas->get_targetDisplay();
        System::ArrayOf<Display*>* displays = Display::AllDisplays();
        if (display > 0 && displays != nullptr && display < displays->Length())
        {
            width = static_cast<float>(displays->Data()[display]->GetSystemWidth());
            height = static_cast<float>(displays->Data()[display]->GetSystemHeight());
        }
        // A display without size has no point inside it.
        if (!(width > 0.0f) || !(height > 0.0f))
            return false;
        viewport = Vector2(point.x / width, point.y / height);
    }
    // Written so that a NaN from a camera viewport without size is outside.
    return viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f;
}

float GraphicRaycaster::BlockingLimit(Canvas* canvas, Camera* eventCamera, const Ray& ray)
{
    // The largest float means that nothing blocks, since ordinary hit distances stay below it.
    float limit = std::numeric_limits<float>::max();
    if (canvas->get_renderMode() == kOverlayRenderMode || blockingObjects == BlockerKind::BlockNothing)
        return limit;
    // The ray is searched over the camera's clip depth: planes at 0.3 and 1000 give 999.7.
    float distance = kBlockDistanceWithoutCamera;
    if (TavixEngine::Object::IsAlive(eventCamera))
        distance = eventCamera->get_farClipPlane() - eventCamera->get_nearClipPlane();
    PhysicsQueryCache* physics = PhysicsQueryCache::Instance();
    const bool blocks3D = blockingObjects == BlockerKind::BlockPhysics3D || blockingObjects == BlockerKind::BlockAllPhysics;
    const bool blocks2D = blockingObjects == BlockerKind::BlockPhysics2D || blockingObjects == BlockerKind::BlockAllPhysics;
    // The query is a function pointer that may be null; that kind of physics then blocks nothing.
    if (blocks3D && physics->FirstHit3D != nullptr)
    {
        RaycastHit hit{};
        if (physics->FirstHit3D(ray, hit, distance, blockerLayers.m_Mask))
            limit = hit.m_Distance;
    }
    if (blocks2D && physics->FirstHit2D != nullptr)
    {
        const RaycastHit2D hit = physics->FirstHit2D(Vector2(ray.m_Origin.x, ray.m_Origin.y),
                                                     Vector2(ray.m_Direction.x, ray.m_Direction.y), distance,
                                                     blockerLayers.m_Mask);
        // The 2D hit reports a fraction of the searched length, so it is scaled back to a
        // distance: 0.25 of 999.7 is about 249.9.
        if (hit.m_Collider != nullptr)
            limit = hit.m_Fraction * distance;
    }
    return limit;
}

void GraphicRaycaster::CastPointer(PointerEventRecord* record, HitList* results)
{
    Canvas* canvas = GetCanvas();
    if (!TavixEngine::Object::IsAlive(canvas))
        return;
    const Vector2 screenPoint = VortanNotNull(record)->screenPoint;
    // The returned z holds the display index, not a depth, which is why it is compared with the
    // canvas's target display.
    Vector3 point = Display::RelativeMousePosition(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    if (static_cast<int32_t>(point.z) != canvas->get_targetDisplay())
        return; // the pointer is on another display
    // Index 0 also comes back when there is no display-relative position to use, so the original
    // screen point is taken.
    if (point.z == 0.0f)
        point = Vector3(screenPoint.x, screenPoint.y, 0.0f);
    // Called through the slot so that a subclass can supply its own camera.
    Camera* eventCamera = VortanCallVirtual<&GraphicRaycaster::get_castCamera>(this);
    const bool hasCamera = TavixEngine::Object::IsAlive(eventCamera);
    if (!InsideViewport(canvas, hasCamera ? eventCamera : nullptr, point))
        return;
    Ray ray{};
    if (hasCamera)
        ray = eventCamera->ScreenPointToRay(point);
    const float limit = BlockingLimit(canvas, hasCamera ? eventCamera : nullptr, ray);

    // CollectHits appends, so hits left from the previous cast must go first.
    m_RaycastResults->Clear();
    const Vector2 flatPoint(point.x, point.y);
    CollectHits(canvas, hasCamera ? eventCamera : nullptr, flatPoint, m_RaycastResults);
    const bool overlay = canvas->get_renderMode() == kOverlayRenderMode;
    const Vector3 viewDirection = hasCamera ? eventCamera->get_transform()->GetForwardAxis() : kForward;
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Graphic* graphic = m_RaycastResults->get_Item(i);
        Transform* transform = graphic->get_gameObject()->get_transform();
        const Vector3 facing = transform->GetForwardAxis();
        // Graphics turned away or seen exactly edge-on are skipped: a turn of 60 degrees gives 0.5
        // and passes, 180 degrees gives -1 and fails. The negated test also drops NaN.
        if (ignoreReversedGraphics && !(Vector3::Dot(viewDirection, facing) > 0.0f))
            continue;
        float distance = 0.0f;
        if (hasCamera && !overlay)
        {
            // Distance along the ray to the graphic's plane. With the origin at zero, a plane at z
            // 10 facing (0, 0, 1) and direction (0.6, 0, 0.8), it is 10 / 0.8 = 12.5.
            distance = Vector3::Dot(facing, transform->get_position() - ray.m_Origin) / Vector3::Dot(facing, ray.m_Direction);
            if (distance < 0.0f)
                continue; // behind the camera
        }
        if (distance >= limit)
            continue; // hidden by a physics object
        RaycastResult hit{};
        hit.m_GameObject = graphic->get_gameObject();
        hit.raycaster = this;
        hit.hitDistance = distance;
        hit.screenPoint = flatPoint;
        // Taken before the add, so it equals the entry's position in the shared list and keeps
        // counting across raycasters.
        hit.hitIndex = static_cast<float>(results->get_Count());
        hit.drawDepth = graphic->GetDepth();
        hit.sortLayerId = canvas->get_sortingLayerID();
        hit.sortOrderInLayer = canvas->get_sortingOrder();
        results->Add(hit);
    }
}

void GraphicRaycaster::CollectHits(Canvas* canvas, Camera* eventCamera, Vector2 point,
                                   System::Collections::Generic::List<Graphic*>* hits)
{
    GraphicList* graphics = GraphicTable::GetGraphicsOf(canvas);
    std::vector<Graphic*>& sorted = SortScratch();
    sorted.clear();
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Graphic* graphic = graphics->get_Item(i);
        // The cheap checks run first. The raycast flag is read through its slot, so a subclass can
        // decide it.
        if (graphic->GetDepth() == kUndrawnDepth || !VortanCallVirtual<&Graphic::GetAcceptsRaycasts>(graphic))
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->GetRectTransform(), point, eventCamera))
            continue;
        // Runs only for points inside the rectangle, so an override can narrow the hit area but
        // not extend it.
        if (!VortanCallVirtual<&Graphic::HitTest>(graphic, point, eventCamera))
            continue;
        sorted.push_back(graphic);
    }
    // The graphic drawn last lies on top and comes first.
    std::sort(sorted.begin(), sorted.end(), [](Graphic* a, Graphic* b) { return a->GetDepth() > b->GetDepth(); });
    // Depths 3, 7, 5 arrive as 7, 5, 3. Graphics of equal depth come in no fixed order, since
    // std::sort is not stable.
    for (Graphic* graphic : sorted)
        hits->Add(graphic);
    // Leaves no graphic pointers behind after the cast, while the vector keeps its capacity for
    // the next one.
    sorted.clear();
}
