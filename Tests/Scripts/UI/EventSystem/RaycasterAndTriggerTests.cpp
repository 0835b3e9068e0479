/*
 * Checks the physics raycasters, the ranking and registration of raycasters, and the event
 * trigger, without needing a physics world. The fixture swaps the two query functions in the
 * shared cache for ones with fixed answers, so a cast runs the raycaster's own code on known hits,
 * and puts the former functions back afterwards. The trigger tests send events through the
 * dispatcher and read the trace that listeners and recorders write. Tests outside the fixture
 * destroy their own objects at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/UI/EventSystem/EventTrigger.h"
#include "Scripts/UI/EventSystem/PhysicsRaycasters.h"
#include "Scripts/UI/PhysicsQueryCache.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;
using TavixEngine::UI::PhysicsQueryCache;

namespace
{
using Strings = std::vector<std::string>;

// The 3D query a test answers: hits out of distance order, and what the raycaster asked for.
::Camera& NativeCamera(TavixEngine::Camera* camera)
{
    // The static cast relies on the wrapper having a native camera behind it.
    return *static_cast<::Camera*>(ScriptingObjectToNative(camera));
}

// The query functions are free functions with no fixture to write to, so they leave what they were
// asked here. SetUp clears the call count; the distance and mask keep the values of the last 3D
// query.
int s_QueryCalls = 0;
float s_AskedDistance = 0.0f;
int32_t s_AskedMask = 0;
System::ArrayOf<TavixEngine::RaycastHit>* ShuffledHits(TavixEngine::Ray, float maxDistance, int32_t layerMask)
{
    ++s_QueryCalls;
    s_AskedDistance = maxDistance;
    s_AskedMask = layerMask;
    auto* hits = System::ArrayOf<TavixEngine::RaycastHit>::New(3);
    // Neither rising nor falling, so keeping this order or just reversing it would not give 2, 4,
    // 7.
    const float distances[] = {7.0f, 2.0f, 4.0f};
    for (int i = 0; i < 3; ++i)
        hits->Data()[i].m_Distance = distances[i];
    return hits;
}

// The 2D query's answer: two points, farther first, as the query returns them.
System::ArrayOf<TavixEngine::RaycastHit2D>* TwoPoints(TavixEngine::Ray, float, int32_t)
{
    ++s_QueryCalls;
    auto* hits = System::ArrayOf<TavixEngine::RaycastHit2D>::New(2);
    // No distance is filled in for either hit, so the distances in the results have to be worked
    // out from the points.
    hits->Data()[0].m_Point = TavixEngine::Vector2(0.0f, 8.0f);
    hits->Data()[0].m_Normal = TavixEngine::Vector2(0.0f, 1.0f);
    hits->Data()[1].m_Point = TavixEngine::Vector2(3.0f, 0.0f);
    return hits;
}

class Raycasters : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cache is one shared instance, so its functions are saved before they are replaced.
        // Some tests also set a pointer to null, and TearDown undoes that too.
        m_Real3D = PhysicsQueryCache::Instance()->RaycastAll3D;
        m_Real2D = PhysicsQueryCache::Instance()->RayIntersectionAll2D;
        PhysicsQueryCache::Instance()->RaycastAll3D = &ShuffledHits;
        PhysicsQueryCache::Instance()->RayIntersectionAll2D = &TwoPoints;
        s_QueryCalls = 0;
    }
    void TearDown() override
    {
        PhysicsQueryCache::Instance()->RaycastAll3D = m_Real3D;
        PhysicsQueryCache::Instance()->RayIntersectionAll2D = m_Real2D;
        DestroyMadeObjects();
    }
    TavixEngine::Camera* NewCamera(const char* name, float depth)
    {
        auto* camera = NewObject(name)->AddComponentOfType<TavixEngine::Camera>();
        camera->set_depth(depth);
        // 0.5 and 100.5 leave a clip range of exactly 100, which tells a cast over the range apart
        // from one over the far distance.
        NativeCamera(camera).SetNear(0.5f);
        NativeCamera(camera).SetFar(100.5f);
        return camera;
    }
    PointerEventRecord* Record(float x, float y)
    {
        auto* record = VortanNew<PointerEventRecord>(nullptr);
        record->screenPoint = TavixEngine::Vector2(x, y);
        return record;
    }

    PhysicsQueryCache::RaycastAll3DCall m_Real3D = nullptr;
    PhysicsQueryCache::RayIntersectionAll2DCall m_Real2D = nullptr;
};
} // namespace

TEST_F(Raycasters, PhysicsHitsArriveNearestFirstWithIndicesAfterTheEntriesAlreadyThere)
{
    TavixEngine::Camera* camera = NewCamera("Eye", 0.0f);
    camera->set_cullingMask(0b0110);
    auto* raycaster = camera->get_gameObject()->AddComponentOfType<PhysicsRaycaster>();
    // 0b0110 & 0b0011 leaves 0b0010, the one layer that both masks contain.
    raycaster->set_hitLayerMask(0b0011);
    HitList* results = HitList::New();
    // With one entry already in the list, the new hits have to be appended and numbered from 1,
    // not from 0.
    results->Add(RaycastResult{});
    raycaster->CastPointer(Record(10.0f, 10.0f), results);
    ASSERT_EQ(results->get_Count(), 4);
    const float expected[] = {2.0f, 4.0f, 7.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(results->get_Item(i + 1).hitDistance, expected[i]);
        EXPECT_EQ(results->get_Item(i + 1).hitIndex, static_cast<float>(i + 1));
        EXPECT_EQ(results->get_Item(i + 1).raycaster, raycaster);
    }
    EXPECT_FLOAT_EQ(s_AskedDistance, 100.0f) << "far minus near";
    EXPECT_EQ(s_AskedMask, 0b0010) << "the camera's culling mask limits the raycaster's own";
    EXPECT_EQ(raycaster->get_castCamera(), camera);
}

TEST_F(Raycasters, AnEmptyOrNonFiniteClipRangeOrMissingPhysicsCastsNothing)
{
    HitList* results = HitList::New();
    TavixEngine::Camera* camera = NewCamera("Eye", 0.0f);
    auto* raycaster = camera->get_gameObject()->AddComponentOfType<PhysicsRaycaster>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // In turn: an empty range, a backwards one, a NaN near, an infinite far, and a usable
        // range with a NaN pointer x.
        float nearClip, farClip, x;
    } bad[] = {{1.0f, 1.0f, 10.0f}, {5.0f, 1.0f, 10.0f}, {nan, 10.0f, 10.0f},
               {0.3f, std::numeric_limits<float>::infinity(), 10.0f}, {0.3f, 100.0f, nan}};
    for (const auto& c : bad)
    {
        NativeCamera(camera).SetNear(c.nearClip);
        NativeCamera(camera).SetFar(c.farClip);
        raycaster->CastPointer(Record(c.x, 10.0f), results);
        EXPECT_EQ(s_QueryCalls, 0) << c.nearClip << " .. " << c.farClip << " at " << c.x;
    }
    EXPECT_EQ(s_QueryCalls, 0) << "physics is never asked for a backwards or NaN range";
    // The range is usable again, so the absent query function is the one reason left for finding
    // nothing.
    NativeCamera(camera).SetNear(0.3f);
    NativeCamera(camera).SetFar(100.0f);
    PhysicsQueryCache::Instance()->RaycastAll3D = nullptr;
    raycaster->CastPointer(Record(10.0f, 10.0f), results);
    // The loop above used the same list, so a count of 0 covers its casts as well.
    EXPECT_EQ(results->get_Count(), 0) << "and without the physics call nothing is found";
}

TEST_F(Raycasters, TwoDimensionalHitsKeepTheQueryOrderAndMeasureFromTheCamera)
{
    TavixEngine::Camera* camera = NewCamera("Eye", 0.0f);
    // The camera stands 4 away from the plane z = 0 where the points lie: (0, 8) is sqrt(64 + 16),
    // about 8.94, from it and (3, 0) is sqrt(9 + 16) = 5. The farther point stays first.
    camera->get_transform()->set_position(TavixEngine::Vector3(0.0f, 0.0f, -4.0f));
    auto* raycaster = camera->get_gameObject()->AddComponentOfType<Physics2DRaycaster>();
    HitList* results = HitList::New();
    raycaster->CastPointer(Record(10.0f, 10.0f), results);
    ASSERT_EQ(results->get_Count(), 2);
    EXPECT_FLOAT_EQ(results->get_Item(0).hitDistance, std::sqrt(64.0f + 16.0f)) << "not sorted: the query's order";
    EXPECT_FLOAT_EQ(results->get_Item(1).hitDistance, 5.0f);
    EXPECT_EQ(results->get_Item(1).hitIndex, 1.0f);
    EXPECT_EQ(results->get_Item(0).worldNormal.y, 1.0f);
    EXPECT_EQ(results->get_Item(0).worldPosition.z, 0.0f);
    EXPECT_EQ(results->get_Item(0).sortLayerId, 0) << "no renderer: layer and order 0";
    EXPECT_EQ(results->get_Item(0).sortOrderInLayer, 0);
    PhysicsQueryCache::Instance()->RayIntersectionAll2D = nullptr;
    raycaster->CastPointer(Record(10.0f, 10.0f), results);
    // A cast appends and doesn't clear the list, so the two hits from the first cast are still
    // there.
    EXPECT_EQ(results->get_Count(), 2) << "without 2D physics nothing more is found";
}

TEST_F(Raycasters, HitsOfTwoCamerasRankTheDeeperCameraFirst)
{
    auto* front = NewCamera("Front", 2.0f)->get_gameObject()->AddComponentOfType<PhysicsRaycaster>();
    auto* back = NewCamera("Back", -1.0f)->get_gameObject()->AddComponentOfType<PhysicsRaycaster>();
    RaycastResult nearOnBack{};
    nearOnBack.m_GameObject = back->get_gameObject();
    nearOnBack.raycaster = back;
    nearOnBack.hitDistance = 1.0f;
    // A copy, so the two hits differ in object, raycaster and distance and in nothing else.
    RaycastResult farOnFront = nearOnBack;
    farOnFront.m_GameObject = front->get_gameObject();
    farOnFront.raycaster = front;
    farOnFront.hitDistance = 50.0f;
    // A negative result puts the first argument ahead. The front camera's depth of 2 beats the
    // back camera's -1 even though its hit is 50 away against 1, so depth counts before distance.
    // Swapping the arguments has to flip the sign.
    EXPECT_LT(EventSystem::CompareHits(farOnFront, nearOnBack), 0);
    EXPECT_GT(EventSystem::CompareHits(nearOnBack, farOnFront), 0);
    EXPECT_EQ(front->get_CameraDepthOrder(), 2);
}

TEST(RaycasterRegistryUse, AnEnabledRaycasterIsRegisteredOnceAndLeavesWhenDisabled)
{
    auto* raycaster = NewObject("Caster")->AddComponentOfType<PhysicsRaycaster>();
    // Counts the entries for this raycaster and not the registry's size, so other registered
    // raycasters don't affect the result.
    auto count = [&] {
        int n = 0;
        for (UiRaycasterBase* entry : *RaycasterRegistry::All())
            n += entry == raycaster ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(), 1);
    // Adding the component has registered it already; registering again must not make a second
    // entry, or it would be cast twice.
    RaycasterRegistry::Register(raycaster);
    EXPECT_EQ(count(), 1);
    raycaster->set_enabled(false);
    EXPECT_EQ(count(), 0);
    // Disabling has taken it out already, so this removal finds nothing and has to leave the
    // registry as it is.
    RaycasterRegistry::Unregister(raycaster);
    EXPECT_EQ(count(), 0);
    DestroyMadeObjects();
}

// --- the trigger -----------------------------------------------------------------------------------------
namespace
{
using Action = TavixEngine::Events::ScriptActionOf<UiEventRecord*>;

// Appends a binding whose listener writes the given text to the trace. The text is captured as a
// pointer and has to outlive the binding; the tests pass literals. A null record would add a
// suffix, so an exact comparison of the trace also shows that the record arrived.
TriggerBinding* Bind(EventTrigger* trigger, TriggerKind kind, const char* said)
{
    auto* binding = VortanNew<TriggerBinding>();
    binding->kind = static_cast<int32_t>(kind);
    binding->callback->AddListener(VortanDelegateForCallable<Action, void, UiEventRecord*>(
        [said](UiEventRecord* record) { Trace().push_back(std::string(said) + (record != nullptr ? "" : " without record")); }));
    trigger->get_triggers()->Add(binding);
    return binding;
}
} // namespace

TEST(EventTriggerUse, EveryKindReachesOnlyItsBindingsInListOrder)
{
    Node* object = NewObject("Target");
    auto* trigger = object->AddComponentOfType<EventTrigger>();
    EXPECT_EQ(VortanNew<TriggerBinding>()->kind, 4) << "a new binding reacts to clicks";
    Bind(trigger, TriggerKind::Click, "first click");
    Bind(trigger, TriggerKind::DragStart, "drag start");
    // This null binding and the next one, which has a null callback and reacts to clicks by
    // default, stand before the second click binding. That one is heard only if the walk passes
    // over both.
    trigger->get_triggers()->Add(nullptr);
    TriggerBinding* silent = VortanNew<TriggerBinding>();
    silent->callback = nullptr;
    trigger->get_triggers()->Add(silent);
    Bind(trigger, TriggerKind::Click, "second click");
    auto* record = VortanNew<PointerEventRecord>(nullptr);
    // The trace follows the order of the sends: both click bindings answer before the drag start
    // is sent, although its binding stands between them in the list. Drag end has no binding and
    // adds nothing.
    UiEventDispatch::SendTo(object, record, UiEventDispatch::ClickCall());
    UiEventDispatch::SendTo(object, record, UiEventDispatch::DragStartCall());
    UiEventDispatch::SendTo(object, record, UiEventDispatch::DragEndCall());
    EXPECT_EQ(Trace(), (Strings{"first click", "second click", "drag start"}));
    DestroyMadeObjects();
}

TEST(EventTriggerUse, ATriggerStopsSearchesUpTheHierarchyForEveryPointerReceiver)
{
    Node* parent = NewObject("Parent");
    parent->AddComponentOfType<Recorder>();
    Node* child = NewObject("Child", parent);
    // The trigger has no bindings, yet it counts as a receiver of the three kinds tried below. The
    // search ends at the child, and the click is not passed on to the parent.
    child->AddComponentOfType<EventTrigger>();
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<ClickReceiver>(child), child);
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<DropReceiver>(child), child);
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<ScrollReceiver>(child), child);
    UiEventDispatch::SendUpHierarchy(child, VortanNew<PointerEventRecord>(nullptr), UiEventDispatch::ClickCall());
    EXPECT_TRUE(Trace().empty()) << "the parent's receiver gets nothing";
    DestroyMadeObjects();
}

TEST(EventTriggerUse, AListenerThatRemovesBindingsEndsTheWalkWithALoggedIndexFailure)
{
    Node* object = NewObject("Target");
    auto* trigger = object->AddComponentOfType<EventTrigger>();
    auto* clearing = VortanNew<TriggerBinding>();
    // Runs while the trigger is walking its bindings and empties the list under it, so the next
    // index, 1, is out of range and the second binding is not called.
    clearing->callback->AddListener(VortanDelegateForCallable<Action, void, UiEventRecord*>([trigger](UiEventRecord*) {
        Trace().push_back("clearing");
        trigger->get_triggers()->Clear();
    }));
    trigger->get_triggers()->Add(clearing);
    Bind(trigger, TriggerKind::Click, "never reached");
    // Sits on the same object as the trigger, to show that the failure ends the trigger's own walk
    // and not the sending of the event.
    object->AddComponentOfType<Recorder>();
    // In place before the send, so that the failure logged during it is counted.
    LogCapture log;
    UiEventDispatch::SendTo(object, VortanNew<PointerEventRecord>(nullptr), UiEventDispatch::ClickCall());
    EXPECT_EQ(Trace(), (Strings{"clearing", "Target:click"})) << "the object's other receiver still runs";
    EXPECT_EQ(log.CountContaining("ArgumentOutOfRange"), 1u);
    DestroyMadeObjects();
}
