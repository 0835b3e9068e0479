// The event system's casting and the touch module's frame against the same work written out.
// Casting: one physics raycaster over 1,000 box colliders lined up along its ray, through
// CastAllRaycasters, against Physics.RaycastAll called directly and its hits sorted by distance (goal:
// within 1.3x). Frame: ten held touches, each moving between two receivers every frame, through the
// touch module's ProcessFrame, against the cast and the hover and drag calls made directly (goal: within
// 1.5x, and the managed bytes per frame once warm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/PhysicsRaycasters.h"
#include "Scripts/UI/EventSystem/TouchInputModule.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"

namespace UiInputBench
{
using namespace TavixEngine::EventSystems;
using Node = TavixEngine::GameObject;

// The runtime start and the class registrations at the end all use this one image name, so it must
// change in one place only.
constexpr const char* kImage = "UiInputBench.dll";
constexpr int kBoxes = 1000;
constexpr float kFirstBoxDistance = 5.0f;
constexpr float kBoxSpacing = 1.5f; // unit boxes, apart: every one is its own hit
constexpr float kNearClip = 0.5f;
constexpr float kFarClip = 2000.0f;
constexpr int kTouches = 10;
constexpr float kColumnWidth = 100.0f;
constexpr float kTouchY = 10.0f;

// Touches as the frame's script sets them.
class FrameInput : public UiInputSource
{
    VORTAN_CLASS(FrameInput, UiInputSource)

public:
    // With no mouse and touch reported as supported, the fake input describes a touch-only device.
    bool get_mousePresent() { return false; }
    bool get_touchSupported() { return true; }
    int32_t get_touchCount() { return m_TouchCount; }
    // The index is not checked: callers must stay below get_touchCount(), which SetTouches never
    // sets above kTouches.
    TavixEngine::Touch GetTouch(int32_t index) { return m_Touches[index]; }

    TavixEngine::Touch m_Touches[kTouches] = {};
    int32_t m_TouchCount = 0;
};

// Finds the receiver whose column (from x 0) holds the pointer, so that the frame rows measure the
// module and not a physics query.
class ColumnCaster : public UiRaycasterBase
{
    VORTAN_CLASS(ColumnCaster, UiRaycasterBase)

public:
    ColumnCaster() : m_Columns(System::Collections::Generic::List<Node*>::New()) {}

    void CastPointer(PointerEventRecord* record, HitList* results)
    {
        // The test is written as a negated >= so that a NaN position is turned away along with
        // negative ones. A plain x < 0 would let NaN through to the integer conversion below,
        // where the result is undefined.
        const float x = record->screenPoint.x;
        if (!(x >= 0.0f))
            return;
        // Truncation picks the column: x = 750 gives 7, and x = 799 still gives 7. With 20
        // columns, x = 2000 gives 20, which is past the end and finds nothing.
        const int32_t column = static_cast<int32_t>(x / kColumnWidth);
        if (column >= m_Columns->get_Count())
            return;
        RaycastResult hit{};
        hit.m_GameObject = m_Columns->get_Item(column);
        hit.raycaster = this;
        // The index is read before the Add, so the first hit in an empty list gets 0. Hits are
        // appended and earlier ones are kept, so a caller that wants only this cast's hits must
        // clear the list first.
        hit.hitIndex = static_cast<float>(results->get_Count());
        hit.screenPoint = record->screenPoint;
        results->Add(hit);
    }
    TavixEngine::Camera* get_castCamera() { return nullptr; }

    System::Collections::Generic::List<Node*>* m_Columns;
};

// Hovers, presses and drags; counts what reaches it.
class TouchTarget : public UiBehaviourBase
{
    VORTAN_CLASS(TouchTarget, UiBehaviourBase)

public:
    void HoverEntered(PointerEventRecord*) { ++m_Events; }
    void HoverExited(PointerEventRecord*) { ++m_Events; }
    void Pressed(PointerEventRecord*) { ++m_Events; }
    void Released(PointerEventRecord*) { ++m_Events; }
    void Clicked(PointerEventRecord*) { ++m_Events; }
    void DragArmed(PointerEventRecord*) { ++m_Events; }
    void DragStarted(PointerEventRecord*) { ++m_Events; }
    void Dragged(PointerEventRecord*) { ++m_Events; }
    void DragEnded(PointerEventRecord*) { ++m_Events; }

    // The count is never reset. Rows read it before and after their timed loop and report the
    // difference.
    int64_t m_Events = 0;
};

// Runs once for each scene built, so up to three times in one process: StartUiBenchRuntime has to
// accept repeated calls.
void StartRuntime()
{
    UiBench::StartUiBenchRuntime(kImage);
}

Node* NewNode(const char* name)
{
    return VortanNew<Node>(System::String::New(name));
}

// --- casting ---------------------------------------------------------------------------------------------
struct CastScene
{
    // Holds pointers to managed objects, which is why TheCastScene puts it in collector-traced
    // memory instead of a plain static.
    EventSystem* system = nullptr;
    TavixEngine::Camera* camera = nullptr;
    PhysicsRaycaster* raycaster = nullptr;
    PointerEventRecord* record = nullptr;
    HitList* results = nullptr;
    // Null means the scene can be measured. Otherwise it is the message both casting rows skip
    // with.
    const char* error = nullptr;
};

// The boxes go where the camera's ray through the pointer runs, whatever the screen's size.
CastScene& TheCastScene()
{
    // Built on the first call and then shared, so both casting rows meet the same boxes, camera
    // and pointer position.
    static CastScene* s_Scene = [] {
        StartRuntime();
        if (GetPhysicsManager() == nullptr)
            SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
        // The allocation is raw memory; the placement new after it applies the member defaults, so
        // error and the pointers start as null.
        auto* scene = static_cast<CastScene*>(VortanCollectorAllocateTraced(sizeof(CastScene)));
        new (scene) CastScene();
        scene->system = NewNode("Events")->AddComponentOfType<EventSystem>();
        scene->camera = NewNode("Eye")->AddComponentOfType<TavixEngine::Camera>();
        // The clip planes are set on the native camera behind the script wrapper. The direct row
        // computes its reach from the same two constants, so both must keep using them.
        auto& native = *static_cast<::Camera*>(ScriptingObjectToNative(scene->camera));
        native.SetNear(kNearClip);
        native.SetFar(kFarClip);
        scene->raycaster = scene->camera->get_gameObject()->AddComponentOfType<PhysicsRaycaster>();
        scene->record = VortanNew<PointerEventRecord>(scene->system);
        // The point (20, 20) appears three times: here, in the ray that places the boxes, and in
        // the direct row's ray. If one moves without the others, the boxes no longer lie on the
        // ray being cast.
        scene->record->screenPoint = TavixEngine::Vector2(20.0f, 20.0f);
        scene->results = HitList::New();
        const TavixEngine::Ray ray = scene->camera->ScreenPointToRay(TavixEngine::Vector3(20.0f, 20.0f, 0.0f));
        // Without this test a NaN or infinite direction would go into every box position. The
        // scene is returned with no boxes but with an error set, so the rows skip instead of
        // timing an empty cast.
        if (!std::isfinite(ray.m_Direction.x) || !std::isfinite(ray.m_Direction.y) || !std::isfinite(ray.m_Direction.z))
        {
            scene->error = "the camera gives no ray through the pointer";
            return scene;
        }
        for (int i = 0; i < kBoxes; ++i)
        {
            Node* box = NewNode("Box");
            // Distances are multiples of the ray's direction from its origin: box 0 at 5, box 1 at
            // 6.5, box 999 at 1503.5. Each centre lies on the ray itself.
            const float along = kFirstBoxDistance + kBoxSpacing * static_cast<float>(i);
            box->get_transform()->set_position(ray.m_Origin + ray.m_Direction * along);
            box->AddComponentOfType<TavixEngine::BoxCollider>();
        }
        return scene;
    }();
    return *s_Scene;
}

// Call before touching the scene in a row. The kit is asked on every call, but a failure is stored
// in the shared scene, so later rows skip with it too. It also replaces an earlier ray error.
bool CastSceneUsable(benchmark::State& state, CastScene& scene)
{
    if (!IsPhysicsKitUp())
        scene.error = "the physics kit is not up";
    if (scene.error != nullptr)
    {
        state.SkipWithError(scene.error);
        return false;
    }
    return true;
}

void BM_CastAllRaycastersThousandBoxes(benchmark::State& state)
{
    CastScene& scene = TheCastScene();
    if (!CastSceneUsable(state, scene))
        return;
    // An untimed cast proves that the row measures the full load. The benchmark library may run
    // this function several times with the same results list, so the check also relies on the cast
    // replacing old hits: appended ones would give 2,000 and skip the row.
    scene.system->CastAllRaycasters(scene.record, scene.results);
    if (scene.results->get_Count() != kBoxes)
    {
        state.SkipWithError("the raycaster does not find every box");
        return;
    }
    for (auto _ : state)
    {
        scene.system->CastAllRaycasters(scene.record, scene.results);
        benchmark::DoNotOptimize(scene.results->get_Item(0).m_GameObject);
    }
    // One item is one box, so the item rate reads as boxes per second in both casting rows.
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_CastAllRaycastersThousandBoxes)->Unit(benchmark::kMicrosecond);

void BM_RaycastAllSortedThousandBoxes(benchmark::State& state)
{
    CastScene& scene = TheCastScene();
    if (!CastSceneUsable(state, scene))
        return;
    // The camera's culling mask and the clip range are worked out once, outside the timing. The
    // reach is 2000 - 0.5 = 1999.5, beyond the last box at 1503.5.
    const int32_t mask = scene.camera->get_cullingMask() & PhysicsRaycaster::kEveryLayer;
    const float maxDistance = kFarClip - kNearClip;
    for (auto _ : state)
    {
        // The ray is made anew each round, so the screen conversion counts towards this row's time
        // as well.
        const TavixEngine::Ray ray = scene.camera->ScreenPointToRay(TavixEngine::Vector3(20.0f, 20.0f, 0.0f));
        System::ArrayOf<TavixEngine::RaycastHit>* hits = TavixEngine::Physics::RaycastAll(ray, maxDistance, mask);
        // Nearest first. std::sort keeps no order between equal distances, but the boxes are
        // spaced apart along the ray, so ties do not arise here.
        std::sort(hits->begin(), hits->end(),
                  [](const TavixEngine::RaycastHit& a, const TavixEngine::RaycastHit& b) { return a.m_Distance < b.m_Distance; });
        benchmark::DoNotOptimize(hits->begin());
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_RaycastAllSortedThousandBoxes)->Unit(benchmark::kMicrosecond);

// --- a frame of ten touches ------------------------------------------------------------------------------
struct TouchScene
{
    EventSystem* system = nullptr;
    FrameInput* input = nullptr;
    TouchInputModule* module = nullptr;
    ColumnCaster* caster = nullptr;
    // Two receivers for each touch, in column order: targets[k] is the receiver of column k.
    TouchTarget* targets[2 * kTouches] = {};
    // Only its parity decides where the touches are. It keeps counting across repeated runs of a
    // row, so a run may begin on an odd frame.
    int frame = 0;
};

// Touch i holds over columns 2i and 2i+1 and changes column every frame.
TavixEngine::Touch TouchAt(int finger, int frame, TavixEngine::TouchPhase phase)
{
    TavixEngine::Touch touch{};
    touch.m_FingerId = finger;
    // Finger 3 is in column 6 on even frames and 7 on odd ones, at x = 650 and 750. The half
    // column added puts it mid-column, clear of rounding at the edges, and each frame moves it by
    // exactly 100.
    const int column = 2 * finger + (frame % 2);
    touch.m_Position = TavixEngine::Vector2(kColumnWidth * static_cast<float>(column) + kColumnWidth / 2.0f, kTouchY);
    touch.m_Phase = phase;
    touch.m_Type = TavixEngine::TouchType::Direct;
    return touch;
}

// Positions come from scene.frame, so advance the frame before calling this; otherwise the touches
// stay in their columns and no hover changes.
void SetTouches(TouchScene& scene, TavixEngine::TouchPhase phase)
{
    scene.input->m_TouchCount = kTouches;
    for (int finger = 0; finger < kTouches; ++finger)
        scene.input->m_Touches[finger] = TouchAt(finger, scene.frame, phase);
}

// Each side gets its own scene, so that one side's records and hover state never serve the other.
TouchScene* NewTouchScene()
{
    StartRuntime();
    auto* scene = static_cast<TouchScene*>(VortanCollectorAllocateTraced(sizeof(TouchScene)));
    new (scene) TouchScene();
    Node* host = NewNode("Events");
    scene->system = host->AddComponentOfType<EventSystem>();
    scene->input = host->AddComponentOfType<FrameInput>();
    scene->module = host->AddComponentOfType<TouchInputModule>();
    // Makes the module read the scripted touches instead of real input.
    scene->module->defaultInput = scene->input;
    scene->caster = NewNode("Caster")->AddComponentOfType<ColumnCaster>();
    for (TouchTarget*& target : scene->targets)
    {
        // The order matters: the caster finds a receiver by its place in m_Columns, and that has
        // to match its index in targets.
        target = NewNode("Target")->AddComponentOfType<TouchTarget>();
        scene->caster->m_Columns->Add(target->get_gameObject());
    }
    return scene;
}

int64_t EventsReceived(const TouchScene& scene)
{
    int64_t events = 0;
    for (const TouchTarget* target : scene.targets)
        events += target->m_Events;
    return events;
}

void BM_TouchModuleFrameTenTouches(benchmark::State& state)
{
    // The scene outlives the call, so a repeated run goes on with its frame number and event
    // totals.
    static TouchScene* s_Scene = NewTouchScene();
    TouchScene& scene = *s_Scene;
    // The touches must begin before they can move: this frame gives the module the fingers that
    // later Moved frames refer to.
    SetTouches(scene, TavixEngine::TouchPhase::Began);
    scene.module->ProcessFrame();
    for (int i = 0; i < 10; ++i) // warm: drags started, pools and lookups filled
    {
        ++scene.frame;
        SetTouches(scene, TavixEngine::TouchPhase::Moved);
        scene.module->ProcessFrame();
    }
    // Both snapshots come after the warm-up, so the counters leave out the first frames' events
    // and allocations.
    const int64_t eventsBefore = EventsReceived(scene);
    const size_t bytesBefore = VortanApiGCGetTotalAllocatedBytes();
    for (auto _ : state)
    {
        ++scene.frame;
        SetTouches(scene, TavixEngine::TouchPhase::Moved);
        scene.module->ProcessFrame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["bytes/frame"] = static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - bytesBefore) / frames;
    state.counters["events/frame"] = static_cast<double>(EventsReceived(scene) - eventsBefore) / frames;
    // One item is a whole frame of ten touches, not a single touch.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchModuleFrameTenTouches)->Unit(benchmark::kMicrosecond);

// The same frame by hand: per touch the record's move, the cast, the exit from the column it leaves,
// the enter into the one it reaches and the drag on the receiver it pressed.
void BM_DirectDispatchFrameTenTouches(benchmark::State& state)
{
    static TouchScene* s_Scene = NewTouchScene();
    TouchScene& scene = *s_Scene;
    // Cast by hand below: kept out of the registry, so that the module side casts only its own.
    scene.caster->set_enabled(false);
    HitList* hits = HitList::New();
    PointerEventRecord* records[kTouches] = {};
    // The records start in the state a drag has already reached, with press and hover on the even
    // column's receiver. If an earlier run left an odd frame number, the first warm-up frame moves
    // onto that receiver and sends no exit or enter; from then on every frame changes column.
    for (int finger = 0; finger < kTouches; ++finger)
    {
        records[finger] = VortanNew<PointerEventRecord>(scene.system);
        records[finger]->screenPoint = TouchAt(finger, scene.frame, TavixEngine::TouchPhase::Began).m_Position;
        records[finger]->dragTarget = scene.targets[2 * finger]->get_gameObject();
        records[finger]->hoverTarget = records[finger]->dragTarget;
        records[finger]->isDragging = true;
    }
    const auto frame = [&] {
        ++scene.frame;
        for (int finger = 0; finger < kTouches; ++finger)
        {
            PointerEventRecord* record = records[finger];
            const TavixEngine::Vector2 position = TouchAt(finger, scene.frame, TavixEngine::TouchPhase::Moved).m_Position;
            record->ClearConsumed();
            // Must come before screenPoint is overwritten, or the delta would be zero. Here it is
            // 100 or -100 in x and 0 in y.
            record->moveDelta = position - record->screenPoint;
            record->screenPoint = position;
            // CastPointer appends, so without this the first entry would stay the first finger's
            // receiver for all the others.
            hits->Clear();
            scene.caster->CastPointer(record, hits);
            Node* under = hits->get_Count() > 0 ? hits->get_Item(0).m_GameObject : nullptr;
            if (under != record->hoverTarget)
            {
                // The exit goes out before the enter, and hoverTarget is replaced only after both,
                // so the record still names the old receiver during the two calls.
                UiEventDispatch::SendTo(record->hoverTarget, record, UiEventDispatch::HoverExitCall());
                UiEventDispatch::SendTo(under, record, UiEventDispatch::HoverEnterCall());
                record->hoverTarget = under;
            }
            // The drag stays with the pressed receiver even while the touch is over its neighbour.
            // With the exit and the enter, that makes three calls for each touch, 30 for a
            // measured frame.
            UiEventDispatch::SendTo(record->dragTarget, record, UiEventDispatch::DragCall());
        }
    };
    for (int i = 0; i < 10; ++i)
        frame();
    const int64_t eventsBefore = EventsReceived(scene);
    const size_t bytesBefore = VortanApiGCGetTotalAllocatedBytes();
    for (auto _ : state)
        frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["bytes/frame"] = static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - bytesBefore) / frames;
    state.counters["events/frame"] = static_cast<double>(EventsReceived(scene) - eventsBefore) / frames;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectDispatchFrameTenTouches)->Unit(benchmark::kMicrosecond);
} // namespace UiInputBench

using namespace UiInputBench;

// Only the accessors are registered for this class; the touch array and its count are plain values
// that SetTouches writes directly from C++.
VORTAN_CLASS_BEGIN(FrameInput, kImage, "UiInputBench", "FrameInput", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_mousePresent, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_touchSupported, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_touchCount, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetTouch, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ColumnCaster, kImage, "UiInputBench", "ColumnCaster", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Columns, kVortanFieldAttrPublic);
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
    VORTAN_METHOD(get_castCamera, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TouchTarget, kImage, "UiInputBench", "TouchTarget", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // Each receiver interface goes with one handler registered below, such as HoverEnterReceiver
    // with HoverEntered. A new event needs both entries as well as the method in the class.
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(HoverExitReceiver);
    VORTAN_IMPLEMENTS(PressReceiver);
    VORTAN_IMPLEMENTS(ReleaseReceiver);
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragEndReceiver);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
    VORTAN_METHOD(HoverExited, kVortanMethodSlot);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
    VORTAN_METHOD(Released, kVortanMethodSlot);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(DragArmed, kVortanMethodSlot);
    VORTAN_METHOD(DragStarted, kVortanMethodSlot);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
    VORTAN_METHOD(DragEnded, kVortanMethodSlot);
    VORTAN_FIELD(m_Events, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
