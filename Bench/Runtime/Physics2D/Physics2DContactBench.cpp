/*
 * Both scenes place box i with ColumnX and RowY, so the engine and the bare solver start from the
 * same layout. Each iteration builds a fresh scene with the timer paused, runs the steps with it
 * running, reads the event count and destroys the scene with the timer paused again. The engine
 * side counts in the shared global g_Messages, which therefore has to be zeroed after the scene is
 * built and read before it is deleted. The solver side counts in a listener owned by the scene,
 * which starts at zero with each new one.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "Bench/Runtime/Physics2D/Physics2DBenchScene.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Objects/TimeManager.h"

// A pile of 500 touching unit boxes on a static ground, 300 fixed steps of 0.02 s: once through the
// engine (Physics2DManager::Simulate with the collision listener, the contact filter and a handler of
// the collision messages on every collider), once in the solver package alone with a listener that
// counts begin and end events. Building and freeing the scenes is not timed.
namespace
{
using namespace Physics2DBench;

constexpr int kBoxCount = 500;
constexpr int kColumns = 25;
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;
constexpr float kHalfSize = 0.5f;
constexpr float kGroundHalfWidth = 40.0f;

// Centre of the box's column. Boxes are one unit wide and columns one unit apart, so neighbours
// touch: i = 0 gives -12.5 and i = 24 gives 11.5, well inside the ground's 40 units to either
// side.
float ColumnX(int i)
{
    return (static_cast<float>(i % kColumns) - 0.5f * kColumns) * 2.0f * kHalfSize;
}
// Integer division picks the row. Row 0 is centred at 0.5, resting exactly on the ground's top at
// y = 0, and box 499 is in row 19 at 19.5, so there is no fall before first contact.
float RowY(int i)
{
    return kHalfSize + static_cast<float>(i / kColumns) * 2.0f * kHalfSize;
}

struct EngineScene
{
    EngineScene()
    {
        // The ground gets a collider but no PhysicsBody2D, which is what sets it apart from the
        // boxes below. Its centre lies half a unit down so that its top face is y = 0.
        GameObject* ground = MakeObject(Vector3f(0.0f, -kHalfSize, 0.0f));
        BenchBoxCollider2D* groundBox = MakeCollider();
        groundBox->halfSize = b2Vector(kGroundHalfWidth, kHalfSize);
        ground->AttachComponent(groundBox);
        ground->SetActive(true);
        gameObjects.push_back(ground);
        for (int i = 0; i < kBoxCount; ++i)
        {
            GameObject* gameObject = MakeObject(Vector3f(ColumnX(i), RowY(i), 0.0f));
            gameObject->AttachComponent(NewObject<PhysicsBody2D>());
            gameObject->AttachComponent(MakeCollider());
            gameObject->SetActive(true);
            gameObjects.push_back(gameObject);
        }
    }
    ~EngineScene()
    {
        // The whole pile is deactivated before the first object is freed, so no box is still
        // active while others are being destroyed.
        for (GameObject* gameObject : gameObjects)
            gameObject->SetActive(false);
        FreeBenchGameObjects(gameObjects);
        // Runs after the benchmark has copied g_Messages, and the next iteration zeroes the
        // counter again, so messages sent from here do not reach the reported figure.
        GetPhysics2DContext()->listener.DispatchCollisionMessages(nullptr);
    }
    std::vector<GameObject*> gameObjects;
};

void BM_Physics2DContactsThroughTheEngine(benchmark::State& state)
{
    Physics2DManager* manager = EnsureEngine(kStep);
    long messages = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Held by pointer so that destruction can happen while the timer is paused; a local object
        // would be destroyed at the end of the loop body, after timing has resumed.
        auto* scene = new EngineScene();
        g_Messages = 0;
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager->Simulate();
        state.PauseTiming();
        messages = g_Messages;
        delete scene;
        state.ResumeTiming();
    }
    // Shows the last iteration's count, not a sum. It includes stay messages as well as enter and
    // exit, so it is not comparable with the solver benchmark's "events", which has only begins
    // and ends.
    state.counters["messages"] = static_cast<double>(messages);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

struct CountingListener final : b2ContactListener
{
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
    long begins = 0;
    long ends = 0;
};

struct SolverScene
{
    SolverScene() : world(b2Vec2(0.0f, -9.81f))
    {
        world.SetContactListener(&listener);
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape groundBox;
        groundBox.SetAsBox(kGroundHalfWidth, kHalfSize, b2Vec2(0.0f, -kHalfSize), 0.0f);
        ground->CreateFixture(&groundBox, 0.0f);
        // One shape serves all 500 fixtures, because CreateFixture clones the shape it is given.
        b2PolygonShape box;
        box.SetAsBox(kHalfSize, kHalfSize);
        for (int i = 0; i < kBoxCount; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position.Set(ColumnX(i), RowY(i));
            // Damping and friction are set explicitly because Box2D's own defaults differ (0 and
            // 0.2).
            definition.angularDamping = 0.05f;
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            world.CreateBody(&definition)->CreateFixture(&fixture);
        }
    }
    // Declared before the world, which keeps a bare pointer to it: members are destroyed in
    // reverse order, so the world goes first.
    CountingListener listener;
    b2World world;
};

void BM_Physics2DContactsSolverAlone(benchmark::State& state)
{
    long events = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* scene = new SolverScene();
        state.ResumeTiming();
        // 8 velocity and 3 position iterations per step; 300 steps of 0.02 s simulate 6 seconds.
        for (int step = 0; step < kSteps; ++step)
            scene->world.Step(kStep, 8, 3);
        state.PauseTiming();
        events = scene->listener.begins + scene->listener.ends;
        delete scene;
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events);
    state.SetItemsProcessed(state.iterations() * kSteps);
}
} // namespace

BENCHMARK(BM_Physics2DContactsThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics2DContactsSolverAlone)->Unit(benchmark::kMillisecond);
