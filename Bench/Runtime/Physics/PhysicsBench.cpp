// Ray casts through the physics manager and shape creation for colliders, each beside the same work
// done on Bullet directly (the solver under the kit), on the same boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Runtime/Physics/BenchBoxColliders.h"
#include "Bench/Runtime/Physics/RaycastBenchGrid.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
using namespace RaycastBenchGrid;

// Registration comes before initialisation, and the callbacks come last. An existing behaviour
// manager means this has been done.
void EnsureObjectModel()
{
    if (GetBehaviourManagerPtr() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// 1,000 box colliders on their own game objects, with a physics manager in its slot.
struct ColliderScene
{
    ColliderScene()
    {
        EnsureObjectModel();
        ownManager = EnsureBenchPhysicsManager();
        for (int i = 0; i < kBoxCount; ++i)
            colliders.push_back(AddBenchBoxCollider(BoxPosition(i), gameObjects));
    }
    // The game objects are freed while the manager still exists. The pointers in colliders are not
    // freed separately and must not be used after this.
    ~ColliderScene()
    {
        FreeBenchGameObjects(gameObjects);
        ReleaseBenchPhysicsManager(ownManager);
    }
    PhysicsManager* ownManager = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<BoxCollider*> colliders;
};

// The same boxes as solver objects in a collision world of their own.
struct SolverScene
{
    // Shapes starts as 1,000 empty slots that AddBox fills by index, while objects starts empty
    // and grows.
    SolverScene() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), shapes(kBoxCount)
    {
        for (int i = 0; i < kBoxCount; ++i)
            AddBox(i);
    }
    ~SolverScene()
    {
        for (int i = 0; i < kBoxCount; ++i)
            RemoveBox(i);
    }
    // Objects are appended but later removed by index, so a fill has to start from an empty list
    // and run from 0 upward. Otherwise objects[i] and shapes[i] would not belong together.
    void AddBox(int i)
    {
        shapes[i] = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        shapes[i]->setMargin(0.0f);
        // The world stores the raw address. Since each object is allocated on its own, the vector
        // can grow without moving it.
        objects.emplace_back(std::make_unique<btCollisionObject>());
        btCollisionObject& object = *objects.back();
        object.setCollisionShape(shapes[i].get());
        const Vector3f p = BoxPosition(i);
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(&object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    void RemoveBox(int i)
    {
        world.removeCollisionObject(objects[i].get());
    }
    // Takes the objects out of the world, then destroys them, then the shapes they point to. The
    // destructor indexes all 1,000 objects, so a full refill has to follow before the scene ends.
    void Clear()
    {
        for (int i = 0; i < kBoxCount; ++i)
            RemoveBox(i);
        objects.clear();
        for (auto& shape : shapes)
            shape.reset();
    }

    // Declaration order matters: the world is built from the three members before it, and it is
    // destroyed after the shapes and objects but before those three.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

void BM_PhysicsManagerRaycast(benchmark::State& state)
{
    // Built before the kit check because its constructor sets up the types and the manager. On an
    // early return its destructor undoes the scene.
    ColliderScene scene;
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    const std::vector<Ray> rays = MakeRays();
    PhysicsManager& manager = *GetPhysicsManager();
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : rays)
        {
            RaycastHit hit;
            hits += manager.Raycast(ray, hit, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, 1000.0f) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsManagerRaycast)->Unit(benchmark::kMillisecond);

void BM_BulletClosestRaycast(benchmark::State& state)
{
    SolverScene scene;
    const std::vector<Ray> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // The unit direction times 1000 matches the range passed to the manager's Raycast.
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * 1000.0f;
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            scene.world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BulletClosestRaycast)->Unit(benchmark::kMillisecond);

// Each pass releases and creates the kit shapes (static actor, shape, filter data, pose, scene) of
// 1,000 box colliders.
void BM_ColliderShapeCreation(benchmark::State& state)
{
    ColliderScene scene;
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // The release is left out of the time, so only Create is measured. Each pass ends with the
        // shapes in place, ready for the next Cleanup.
        for (BoxCollider* box : scene.colliders)
            box->Cleanup();
        state.ResumeTiming();
        for (BoxCollider* box : scene.colliders)
            box->Create(nullptr);
    }
}
BENCHMARK(BM_ColliderShapeCreation)->Unit(benchmark::kMillisecond);

void BM_BulletObjectCreation(benchmark::State& state)
{
    SolverScene scene;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The scene starts full, so the first pass also clears 1,000 boxes. Clearing keeps the
        // vector's capacity, so the timed refill does not include regrowing it.
        scene.Clear();
        state.ResumeTiming();
        for (int i = 0; i < kBoxCount; ++i)
            scene.AddBox(i);
    }
}
BENCHMARK(BM_BulletObjectCreation)->Unit(benchmark::kMillisecond);
} // namespace
