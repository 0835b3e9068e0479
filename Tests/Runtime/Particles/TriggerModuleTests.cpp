// The trigger module against real box colliders: actions, lists, kills and the inside bits over two
// tests; which shapes count; the script message's guard and the lists' delivery.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Particles/Modules/TriggerModule.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
// One time step for each particle of a group. The list has four entries, so a smaller group size
// would not compile and a larger one would leave the extra steps at zero.
constexpr float kSteps[kParticleGroupSize] = {kStep, kStep, kStep, kStep};
const Vector3f kInBox(0.0f, 0.0f, 0.0f);
const Vector3f kOutOfBox(5.0f, 0.0f, 0.0f);

// Copies the engine array into a std::vector so that the expectations can compare it with a braced
// list and print both on failure.
std::vector<int> ListOf(const dynamic_array<int32_t>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// What a test script attached to the system's object does with "OnParticleTrigger".
std::function<void(Tavix::Component*)> g_TriggerHandler;

// The dispatch table takes a plain function pointer, which cannot capture a test's locals, so the
// call goes on through the global. An empty std::function would throw when called, hence the
// check.
void OnParticleTriggerHandler(Tavix::Component* receiver, int, MessageData*)
{
    if (g_TriggerHandler)
        g_TriggerHandler(receiver);
}

std::function<void(Tavix::Component*)> g_CollisionHandler;

void OnParticleCollisionHandler(Tavix::Component* receiver, int, MessageData*)
{
    if (g_CollisionHandler)
        g_CollisionHandler(receiver);
}

class TriggerModuleTests : public ParticleSystemTest
{
protected:
    // The physics manager goes into its slot before the system or any collider is made. Positions
    // are in world space here, so a test's coordinates can be compared directly with the box, and
    // the small radius scale leaves the result to position rather than particle size.
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        m_Physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, m_Physics);
        system = MakeSystem();
        system->GetSettings().moveWithTransform = kParticleSpaceWorld;
        trigger = &system->GetTriggerModule();
        trigger->enabled = true;
        trigger->radiusScale = TriggerModule::kMinRadiusScale;
    }
    // The handlers go first because their lambdas refer to locals of a test body that has already
    // returned. Colliders and the system are destroyed while the physics manager is still in its
    // slot; the slot is cleared before the manager itself goes.
    void TearDown() override
    {
        g_TriggerHandler = nullptr;
        g_CollisionHandler = nullptr;
        // Objects are kept by instance ID, not by pointer, because a test may have destroyed one
        // already; the lookup then gives null and the entry is skipped.
        for (int32_t id : m_Objects)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        ParticleSystemTest::TearDown();
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyObjectChecked(m_Physics, true);
    }
    // A unit box collider at the origin.
    BoxCollider* MakeBox(const char* name = "Volume")
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform", "BoxCollider"});
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject->GetComponent<BoxCollider>();
    }
    // The first call creates the particles; later calls only move them and set their age back to
    // 0, which undoes an earlier kill. Velocities and inside bits carry over, which the two-step
    // tests need. A later call must not pass more positions than the first, since the storage does
    // not grow.
    void SetParticles(const std::vector<Vector3f>& positions)
    {
        ParticleStorage& storage = system->GetStorage();
        if (storage.Count() == 0)
        {
            std::vector<TestParticle> particles(positions.size());
            AddTestParticles(storage, particles);
        }
        for (size_t i = 0; i < positions.size(); ++i)
        {
            storage.positionX[i] = positions[i].x;
            storage.positionY[i] = positions[i].y;
            storage.positionZ[i] = positions[i].z;
            storage.agePercent[i] = 0.0f;
        }
    }
    // The main thread's resolve before the update job, then the job's step.
    void Resolve() { trigger->ResolveColliders(system->GetState().triggerColliders); }
    // Reads only the collider list that Resolve() left in the state, so calling it alone tests
    // against the shapes as they were at that resolve.
    void ProcessResolved() { trigger->ProcessTriggers(system->GetSettings(), system->GetState(), system->GetStorage(), 0, kSteps); }
    void Process()
    {
        Resolve();
        ProcessResolved();
    }
    // A trigger kill shows as an age at or past the maximum. The particle stays in its slot, so
    // the indices returned are those given to SetParticles().
    std::vector<int> Killed() const
    {
        std::vector<int> killed;
        const ParticleStorage& storage = system->GetStorage();
        for (int i = 0; i < storage.Count(); ++i)
            if (storage.agePercent[static_cast<size_t>(i)] >= kParticleMaxAgePercent)
                killed.push_back(i);
        return killed;
    }
    std::vector<int> InsideBits() const
    {
        std::vector<int> set;
        const ParticleStorage& storage = system->GetStorage();
        // With the bits switched off there is nothing to read, so an empty result means either
        // that no bits are kept or that none is set.
        if (!storage.usesTriggerInsideBits)
            return set;
        for (int i = 0; i < storage.Count(); ++i)
            if (storage.triggerInsideBits.Get(i))
                set.push_back(i);
        return set;
    }

    ParticleSystem* system = nullptr;
    TriggerModule* trigger = nullptr;

private:
    PhysicsManager* m_Physics = nullptr;
    std::vector<int32_t> m_Objects;
};
} // namespace

// Particle 0 stays inside, 1 stays outside, 2 enters, 3 leaves between the two tests.
TEST_F(TriggerModuleTests, ActionsFillListsKillAndKeepBitsOverTwoTests)
{
    constexpr int I = TriggerModule::kActionIgnore, K = TriggerModule::kActionKill, C = TriggerModule::kActionCallback;
    // Each row gives the four actions, then what the second test must leave. With callback
    // everywhere, particle 2 is in both the inside and the enter list, and 3 in both the outside
    // and the exit list. Bits are expected only in the rows where enter is callback or exit is not
    // ignore, as those need to know where a particle was before.
    const struct
    {
        int inside, outside, enter, exit;
        std::vector<int> insideList, outsideList, enterList, exitList, killed, bits;
    } cases[] = {
        {K, I, I, I, {}, {}, {}, {}, {0, 2}, {}},
        {C, C, C, C, {0, 2}, {1, 3}, {2}, {3}, {}, {0, 2}},
        // Enter as kill takes every particle inside, not only the new ones.
        {I, I, K, I, {}, {}, {}, {}, {0, 2}, {}},
        {I, I, I, K, {}, {}, {}, {}, {3}, {0, 2}},
        {I, K, I, I, {}, {}, {}, {}, {1, 3}, {}},
        {I, I, C, I, {}, {}, {2}, {}, {}, {0, 2}},
        {I, I, I, I, {}, {}, {}, {}, {}, {}},
    };
    BoxCollider* box = MakeBox();
    trigger->collisionShapes[0] = box;
    for (const auto& c : cases)
    {
        trigger->inside = c.inside;
        trigger->outside = c.outside;
        trigger->enter = c.enter;
        trigger->exit = c.exit;
        ParticleStorage& storage = system->GetStorage();
        // The rows share one storage, so each begins with the bits off; what InsideBits() reports
        // then comes from this row's own two tests.
        storage.SetUsesTriggerInsideBits(false);
        SetParticles({kInBox, kOutOfBox, kOutOfBox, kInBox});
        Process();
        // Drops what the first test listed. With callback everywhere, particles 0 and 3 enter
        // there, and must not be mistaken for results of the second test.
        storage.ClearTriggerLists();
        storage.triggerInside.push_back(99); // left from an earlier update: always emptied
        SetParticles({kInBox, kOutOfBox, kInBox, kOutOfBox});
        Process();
        const std::string label = std::to_string(c.inside) + std::to_string(c.outside) + std::to_string(c.enter) + std::to_string(c.exit);
        EXPECT_EQ(ListOf(storage.triggerInside), c.insideList) << label;
        EXPECT_EQ(ListOf(storage.triggerOutside), c.outsideList) << label;
        EXPECT_EQ(ListOf(storage.triggerEnter), c.enterList) << label;
        EXPECT_EQ(ListOf(storage.triggerExit), c.exitList) << label;
        EXPECT_EQ(Killed(), c.killed) << label;
        EXPECT_EQ(InsideBits(), c.bits) << label;
        storage.ClearTriggerLists();
    }
}

// A particle without an inside bit counts as having been outside, so one that starts in the box
// enters at once. The second test finds its bit set and lists nothing.
TEST_F(TriggerModuleTests, ABirthInsideEntersAtItsFirstTestAndStayingInsideIsListedOnce)
{
    trigger->collisionShapes[0] = MakeBox();
    // The default action kills a particle that is inside; ignoring it here leaves only the enter
    // action at work.
    trigger->inside = TriggerModule::kActionIgnore;
    trigger->enter = TriggerModule::kActionCallback;
    SetParticles({kInBox, kOutOfBox});
    Process();
    EXPECT_EQ(ListOf(system->GetStorage().triggerEnter), std::vector<int>{0});
    system->GetStorage().ClearTriggerLists();
    Process();
    EXPECT_TRUE(system->GetStorage().triggerEnter.empty());
}

// The step has to run even with no colliders left: particles 0 and 2 still have their bits set,
// and returning early would lose their exit. That pass also clears the bits, so the third one
// lists nothing.
TEST_F(TriggerModuleTests, RemovingEveryShapeListsEachParticleThatWasInsideAsLeavingOnce)
{
    trigger->collisionShapes[0] = MakeBox();
    trigger->inside = TriggerModule::kActionIgnore;
    trigger->exit = TriggerModule::kActionCallback;
    SetParticles({kInBox, kOutOfBox, kInBox});
    Process();
    trigger->collisionShapes[0] = nullptr;
    Process();
    ParticleStorage& storage = system->GetStorage();
    EXPECT_EQ(ListOf(storage.triggerExit), (std::vector<int>{0, 2}));
    EXPECT_TRUE(InsideBits().empty());
    storage.ClearTriggerLists();
    Process();
    EXPECT_TRUE(storage.triggerExit.empty());
}

TEST_F(TriggerModuleTests, OnlyActiveCollidersOfTheShapesGameObjectsCount)
{
    // Any component of the collider's object names it; a component on an object without one, or a
    // collider whose object is inactive, names nothing.
    BoxCollider* box = MakeBox("Named by its transform");
    BoxCollider* inactive = MakeBox("Switched off");
    inactive->GetGameObjectPtr()->SetActive(false);
    const struct
    {
        Tavix::Component* shape;
        bool killed;
    } cases[] = {
        {box->GetGameObjectPtr()->FindTransform(), true},
        {system->GetGameObjectPtr()->FindTransform(), false},
        {inactive, false},
    };
    for (const auto& c : cases)
    {
        // Uses slot 3 with the slots before it empty, so a null entry must be skipped and not end
        // the search.
        trigger->collisionShapes[3] = c.shape;
        // Also resets the age, so a kill from the previous row does not count in this one.
        SetParticles({kInBox});
        Process();
        EXPECT_EQ(Killed().size(), c.killed ? 1u : 0u) << c.shape->GetGameObjectPtr()->GetName();
    }
}

// The resolved list is a snapshot. The job works from it and does not look at collisionShapes
// again.
TEST_F(TriggerModuleTests, TheJobTestsTheCollidersResolvedBeforeItAndAGoneShapeCountsAtTheNextResolve)
{
    BoxCollider* box = MakeBox();
    trigger->collisionShapes[2] = box;
    SetParticles({kInBox});
    Resolve();
    // Changes after the resolve do not reach this update's job.
    trigger->collisionShapes[2] = nullptr;
    ProcessResolved();
    EXPECT_EQ(Killed(), (std::vector<int>{0}));

    trigger->collisionShapes[2] = box;
    const int32_t id = box->GetGameObjectPtr()->GetInstanceID();
    DestroyObjectChecked(box->GetGameObjectPtr(), true);
    // Makes sure the object is really gone, so that the empty result below comes from a destroyed
    // shape and not from a delayed destroy.
    ASSERT_EQ(FindRegisteredObject(id), nullptr);
    // Brings the particle back to age 0; otherwise the kill from the first half would still be
    // reported.
    SetParticles({kInBox});
    Process();
    EXPECT_TRUE(Killed().empty());
    EXPECT_TRUE(system->GetState().triggerColliders.Empty());
}

// Runs the whole update instead of the two steps by hand. The list must be empty afterwards,
// because a collider could be destroyed before the next update and leave a stale entry.
TEST_F(TriggerModuleTests, AnUpdateResolvesTheShapesBeforeItsStepAndEmptiesTheListAfter)
{
    trigger->collisionShapes[0] = MakeBox();
    system->Play();
    SetParticles({kInBox, kOutOfBox});
    system->UpdateImmediate(0, 0, 0.02f);
    EXPECT_EQ(Killed(), (std::vector<int>{0}));
    EXPECT_TRUE(system->GetState().triggerColliders.Empty());
}

TEST_F(TriggerModuleTests, LocalSpaceParticlesAreTestedWhereTheEmitterPutsThem)
{
    trigger->collisionShapes[0] = MakeBox();
    system->GetSettings().moveWithTransform = kParticleSpaceLocal;
    Matrix4x4f emitter = Matrix4x4f::identity;
    // With the emitter at x = -5, local x = 5 lands at world 0, inside the box, and local 0 lands
    // at -5, outside. Testing the raw local positions would kill particle 1 instead of 0.
    emitter.SetTranslate(Vector3f(-5.0f, 0.0f, 0.0f));
    system->GetState().emitterMatrix = emitter;
    SetParticles({kOutOfBox, kInBox});
    Process();
    EXPECT_EQ(Killed(), std::vector<int>{0});
}

TEST_F(TriggerModuleTests, TheSweptSphereFromThePreviousStepCounts)
{
    // Moving fast enough to cross the box within one step: inside by the sweep, not by either end.
    trigger->collisionShapes[0] = MakeBox();
    SetParticles({Vector3f(5.0f, 0.0f, 0.0f), Vector3f(5.0f, 3.0f, 0.0f)});
    ParticleStorage& storage = system->GetStorage();
    // The position is where the step ends, and the start is found by going back along the
    // velocity: 10 / kStep times kStep is 10 units, so the sweep runs from x = -5 to 5. Particle 0
    // crosses the box at y = 0; particle 1 passes it at y = 3.
    storage.velocityX[0] = storage.velocityX[1] = 10.0f / kStep;
    Process();
    EXPECT_EQ(Killed(), std::vector<int>{0});
}

TEST_F(TriggerModuleTests, InsideBitsMoveWithTheirParticleAndFreedSlotsStartClear)
{
    ParticleStorage& storage = system->GetStorage();
    SetParticles({kInBox, kOutOfBox, kInBox});
    storage.SetUsesTriggerInsideBits(true);
    storage.triggerInsideBits.Set(2, true);
    // Killing slot 0 of 3 moves the last particle, and its set bit, into slot 0. The count changes
    // only with the Resize() that follows.
    storage.KillParticle(0, 3);
    storage.Resize(2);
    EXPECT_EQ(InsideBits(), std::vector<int>{0});
    // The new particle takes slot 2, whose bit was set before the kill. It must start clear, or a
    // newborn would count as having been inside already.
    AddTestParticles(storage, {TestParticle{}});
    EXPECT_EQ(InsideBits(), std::vector<int>{0});
}

TEST_F(TriggerModuleTests, TheMessageIsGuardedAndTheListsAreEmptiedAfterDelivery)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.AddMessageCallback(TypeOf<SphereCollider>(), EngineMessages::OnParticleTrigger, &OnParticleTriggerHandler, nullptr);
    // The handled bits are derived from the registered callbacks, so they are rebuilt after adding
    // one and before any message is sent.
    table.BuildHandledBits();
    GameObject* gameObject = system->GetGameObjectPtr();
    AddComponentByName(gameObject, "SphereCollider", nullptr);
    ParticleStorage& storage = system->GetStorage();
    SetParticles({kInBox});
    // The list entry and the age are written by hand; no trigger test runs here, only the
    // delivery.
    storage.triggerEnter.push_back(0);
    storage.agePercent[0] = 250.0f;

    int delivered = 0;
    uint32_t guardSeen = 0;
    g_TriggerHandler = [&](Tavix::Component*) {
        ++delivered;
        guardSeen = GetScriptCallbackGuard();
        // While the guard is up, an immediate destroy is refused: it returns 0 and logs an error,
        // and the system survives its own message.
        EXPECT_EQ(DestroyObjectChecked(gameObject, false), 0);
        throw std::runtime_error("handler failed");
    };
    LogCapture log;
    const uint32_t before = GetScriptCallbackGuard();
    EXPECT_THROW(system->SendScriptMessages(), std::runtime_error);
    EXPECT_EQ(delivered, 1);
    EXPECT_NE(guardSeen & kDisallowImmediateDestroy, 0u);
    // The guard must return to its earlier value even when the handler throws, or later destroys
    // outside any callback would be refused too.
    EXPECT_EQ(GetScriptCallbackGuard(), before);
    EXPECT_EQ(log.CountContaining("Destroying GameObjects immediately is not permitted"), 1u);
    ASSERT_EQ(FindRegisteredObject(system->GetInstanceID()), system);

    // Delivered also with empty lists; ages a script raised past death stay just past it.
    g_TriggerHandler = [&](Tavix::Component*) { ++delivered; };
    system->SendScriptMessages();
    EXPECT_EQ(delivered, 2);
    EXPECT_TRUE(storage.triggerEnter.empty());
    // 250 is brought down to the first float above 100, so the particle still counts as dead.
    EXPECT_FLOAT_EQ(storage.agePercent[0], 100.00001f);
}

TEST_F(TriggerModuleTests, CollisionMessagesReachEveryColliderWhenAHandlerClearsTheSystemOrDestroysACollider)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.AddMessageCallback(TypeOf<BoxCollider>(), EngineMessages::OnParticleCollision, &OnParticleCollisionHandler, nullptr);
    table.BuildHandledBits();
    BoxCollider* first = MakeBox("First");
    BoxCollider* second = MakeBox("Second");
    CollisionModule& collision = system->GetCollisionModule();
    collision.enabled = true;
    collision.collisionMessages = true;
    ParticleStorage& storage = system->GetStorage();
    // Two events for the first box and one for the second: a receiver gets one message however
    // many events it has.
    for (const BoxCollider* box : {first, first, second})
    {
        ParticleCollisionEvent event;
        event.colliderInstanceID = event.receiverInstanceID = box->GetInstanceID();
        storage.collisionEvents.push_back(event);
    }
    std::vector<Tavix::Component*> receivers;
    g_CollisionHandler = [&](Tavix::Component* receiver) {
        receivers.push_back(receiver);
        if (receivers.size() > 1)
            return;
        // The first handler empties the system's events and tries to take its collider away now.
        system->Clear();
        // Frees the event array during delivery. The second box is still told, so the receivers
        // must be collected before the first handler runs; reading on from the array would touch
        // freed memory.
        storage.collisionEvents.clear_dealloc();
        EXPECT_EQ(DestroyObjectChecked(receiver, false), 0);
    };
    LogCapture log;
    system->SendScriptMessages();
    EXPECT_EQ(receivers, (std::vector<Tavix::Component*>{first, second}));
    EXPECT_EQ(FindRegisteredObject(first->GetInstanceID()), first);
    EXPECT_EQ(log.CountContaining("Destroying components immediately is not permitted"), 1u);
}

// An event names both the collider hit and the receiver, which is the rigidbody when there is one.
// The message goes to the receiver's game object, where the box is the component with a callback,
// so the handler sees bodyBox and not the body.
TEST_F(TriggerModuleTests, CollisionMessagesGoOncePerReceiverToTheBodysObject)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.AddMessageCallback(TypeOf<BoxCollider>(), EngineMessages::OnParticleCollision, &OnParticleCollisionHandler, nullptr);
    table.BuildHandledBits();
    BoxCollider* bodyBox = MakeBox("Body");
    auto* body = static_cast<Rigidbody*>(AddComponentByName(bodyBox->GetGameObjectPtr(), TypeOf<Rigidbody>()->className, nullptr));
    ASSERT_NE(body, nullptr);
    BoxCollider* child = MakeBox("Child");
    child->GetGameObjectPtr()->FindTransform()->SetParent(bodyBox->GetGameObjectPtr()->FindTransform());
    BoxCollider* alone = MakeBox("Alone");
    CollisionModule& collision = system->GetCollisionModule();
    collision.enabled = true;
    collision.collisionMessages = true;
    ParticleStorage& storage = system->GetStorage();
    const std::pair<Tavix::Component*, Tavix::Component*> hits[] = {{child, body}, {alone, alone}, {bodyBox, body}};
    for (const auto& [collider, receiver] : hits)
    {
        ParticleCollisionEvent event;
        event.colliderInstanceID = collider->GetInstanceID();
        event.receiverInstanceID = receiver->GetInstanceID();
        storage.collisionEvents.push_back(event);
    }
    // The hits arrive as body, alone, body. Sorting brings the two body events together, so that
    // they make one message.
    storage.SortCollisionEvents();
    std::vector<Tavix::Component*> told;
    g_CollisionHandler = [&](Tavix::Component* receiver) { told.push_back(receiver); };
    system->SendScriptMessages();
    std::vector<Tavix::Component*> expected = {bodyBox, alone};
    // Delivery follows ascending receiver instance ID, so the expected order depends on which of
    // the two IDs is lower.
    if (alone->GetInstanceID() < body->GetInstanceID())
        std::swap(expected[0], expected[1]);
    EXPECT_EQ(told, expected) << "the child box is told nothing; the body's object once";
}
