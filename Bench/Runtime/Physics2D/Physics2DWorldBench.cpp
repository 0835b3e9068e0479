/*
 * ColumnX, RowY and the alternation of boxes and circles are shared by both scenes, so the engine
 * and the bare solver simulate the same fall. Each iteration builds a new scene, times only the
 * steps and destroys the scene with the timer paused. The engine scene puts its ground on the
 * context's long-lived ground body, so it has to take that collider off again when it ends. The
 * solver scene owns its whole world and needs no such cleanup.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Objects/TimeManager.h"

// 1,000 dynamic boxes and circles falling onto a static ground for 300 fixed steps of 0.02 s: once
// through the engine (Physics2DManager::Simulate, poses written back to the transforms), once with
// the solver package alone. Building and freeing the scenes is not timed.
namespace
{
constexpr int kBodyCount = 1000;
constexpr int kColumns = 50;
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;
constexpr float kHalfSize = 0.5f;
constexpr float kSpacing = 1.2f;

// Shapes are one unit wide at a pitch of 1.2, which leaves gaps of 0.2. Column 0 is at -30 and
// column 49 at 28.8, inside the ground's 100 units to either side.
float ColumnX(int i)
{
    return (static_cast<float>(i % kColumns) - 0.5f * kColumns) * kSpacing;
}
// The lowest row is centred at 1.0, so its shapes start 0.5 above the ground and land after about
// 0.32 s, or 16 steps. The other rows follow, up to 23.8 for the twentieth, so most of the 300
// steps include contacts.
float RowY(int i)
{
    return 1.0f + static_cast<float>(i / kColumns) * kSpacing;
}

Physics2DManager* EnsurePhysics2D()
{
    // Types are registered only if neither the physics context nor the behaviour manager exists,
    // since either one shows that another benchmark in the process has already done it. The
    // remaining steps run on each call.
    if (GetPhysics2DContext() == nullptr && GetBehaviourManagerPtr() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    Physics2DModuleStart();
    InitializePhysics2DManager();
    if (GetTimeManager() == nullptr)
        SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
    GetTimeManager()->SetFixedTimestep(kStep);
    return static_cast<Physics2DManager*>(GetPhysics2DManager());
}

struct EngineScene
{
    EngineScene()
    {
        Physics2DContext& context = *GetPhysics2DContext();
        b2ShapeGeometry ground;
        b2MakeBox(ground, 100.0f, 0.5f, b2Vector(0.0f, -0.5f), 0.0f);
        b2ColliderDef groundCollider;
        groundCollider.shape = &ground;
        groundCollider.density = 0.0f;
        // The collider is kept because the ground body belongs to the context and outlives this
        // scene; the destructor needs it to remove exactly this one.
        groundShape = context.groundBody->AddCollider(groundCollider);

        b2ShapeGeometry box;
        b2MakeBox(box, kHalfSize, kHalfSize, b2Vector(), 0.0f);
        b2ShapeGeometry circle;
        b2MakeCircle(circle, b2Vector(), kHalfSize);
        for (int i = 0; i < kBodyCount; ++i)
        {
            GameObject* gameObject = NewObject<GameObject>();
            gameObject->Reset();
            Transform* transform = NewObject<Transform>();
            gameObject->AttachComponent(transform);
            transform->SetPositionAndRotation(Vector3f(ColumnX(i), RowY(i), 0.0f), Quaternionf::identity);
            PhysicsBody2D* body = NewObject<PhysicsBody2D>();
            gameObject->AttachComponent(body);
            gameObject->SetActive(true);
            b2ColliderDef collider;
            // Since the number of columns is even, i and its column have the same parity: even
            // columns hold only boxes and odd ones only circles.
            collider.shape = i % 2 == 0 ? &box : &circle;
            collider.density = 1.0f;
            collider.owner = nullptr;
            // The shape goes straight onto the physics body, without a Collider2D component, and
            // has no owner. GetBody is dereferenced only after the object has been activated, so
            // keep that order.
            body->GetBody()->AddCollider(collider);
            gameObjects.push_back(gameObject);
        }
    }
    ~EngineScene()
    {
        for (GameObject* gameObject : gameObjects)
            gameObject->SetActive(false);
        FreeBenchGameObjects(gameObjects);
        // Without this, each iteration would leave one more ground collider on the shared body,
        // and later scenes would fall onto a stack of them.
        GetPhysics2DContext()->groundBody->RemoveCollider(groundShape, false);
    }
    std::vector<GameObject*> gameObjects;
    b2Collider* groundShape = nullptr;
};

void BM_Physics2DSimulateThroughTheEngine(benchmark::State& state)
{
    Physics2DManager* manager = EnsurePhysics2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Allocated on the heap so that the delete below can run while the timer is paused; a
        // local scene would be torn down after timing resumes.
        auto* scene = new EngineScene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager->Simulate();
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
    // An item is one fixed step, so the reported rate is steps per second and can be compared
    // directly with the solver's.
    state.SetItemsProcessed(state.iterations() * kSteps);
}

struct SolverScene
{
    SolverScene() : world(b2Vec2(0.0f, -9.81f))
    {
        // A default body definition is static, so the ground needs no type; its top face is at y =
        // 0, as in the engine scene.
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape groundBox;
        groundBox.SetAsBox(100.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
        ground->CreateFixture(&groundBox, 0.0f);

        b2PolygonShape box;
        box.SetAsBox(kHalfSize, kHalfSize);
        b2CircleShape circle;
        circle.m_radius = kHalfSize;
        for (int i = 0; i < kBodyCount; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position.Set(ColumnX(i), RowY(i));
            definition.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&definition);
            // The cast gives both branches a common type, as pointers to two unrelated shape
            // classes cannot be mixed in a conditional. CreateFixture clones the shape, so the two
            // local shapes can serve all 1,000 bodies.
            body->CreateFixture(i % 2 == 0 ? static_cast<const b2Shape*>(&box) : &circle, 1.0f);
        }
    }
    b2World world;
};

void BM_Physics2DSolverAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* scene = new SolverScene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            scene->world.Step(kStep, 8, 3);
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
} // namespace

BENCHMARK(BM_Physics2DSimulateThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics2DSolverAlone)->Unit(benchmark::kMillisecond);
