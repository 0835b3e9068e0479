// The fixed step with rigid bodies: 1,000 boxes falling onto a static ground, 300 steps through the
// physics manager (write-back and report dispatch included) beside the same world stepped in Bullet
// alone; and the interpolation pass beside blending the same poses in a plain loop and writing them
// to the transforms directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
constexpr int kBodyCount = 1000;
constexpr int kGridSide = 32;
constexpr float kSpacing = 2.0f;
constexpr float kDropHeight = 2.0f;
constexpr int kStepCount = 300;
constexpr float kStep = 0.02f;
constexpr float kGroundHalfSize = 80.0f;

void EnsureEngine()
{
    if (GetBehaviourManagerPtr() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    MessageDispatchTable& table = GetMessageDispatchTable();
    if (!EngineMessages::OnTransformChanged.IsValid())
    {
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Collider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
    if (!JobSystemExists())
        CreateJobSystem();
}

Vector3f BodyPosition(int i)
{
    return Vector3f(static_cast<float>(i % kGridSide) * kSpacing, kDropHeight, static_cast<float>(i / kGridSide) * kSpacing);
}

// The boxes and the ground as engine objects, with a physics and a time manager in their slots. The
// ground's shape asks for enter and exit reports, so every landing is recorded and dispatched.
struct BodyScene
{
    explicit BodyScene(bool interpolate)
    {
        EnsureEngine();
        if (GetTimeManager() == nullptr)
        {
            time = NewObject<TimeManager>();
            SetManagerBySlot(kTimeManagerSlot, time);
        }
        if (GetPhysicsManager() == nullptr)
        {
            manager = NewObject<PhysicsManager>();
            SetManagerBySlot(kPhysicsManagerSlot, manager);
        }
        GameObject* ground = CreateGameObject("Ground", {"Transform"});
        ground->FindTransform()->SetPosition(Vector3f(0, -0.5f, 0));
        BoxCollider* box = static_cast<BoxCollider*>(AddComponentByName(ground, "BoxCollider", nullptr));
        box->SetSize(Vector3f(2 * kGroundHalfSize, 1, 2 * kGroundHalfSize));
        PhysicsKit::FilterData data = box->GetShape()->getSimulationFilterData();
        data.word0 |= Collider::kReportEnterExitBits;
        box->GetShape()->setSimulationFilterData(data);
        roots.push_back(ground);
        for (int i = 0; i < kBodyCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("Box", {"Transform"});
            gameObject->FindTransform()->SetPosition(BodyPosition(i));
            Rigidbody* body = static_cast<Rigidbody*>(AddComponentByName(gameObject, "Rigidbody", nullptr));
            AddComponentByName(gameObject, "BoxCollider", nullptr);
            if (interpolate)
                body->SetInterpolation(Rigidbody::kInterpolate);
            bodies.push_back(body);
            roots.push_back(gameObject);
        }
    }
    ~BodyScene()
    {
        for (GameObject* root : roots)
            DestroyGameObjectHierarchy(*root);
        if (manager != nullptr)
        {
            SetManagerBySlot(kPhysicsManagerSlot, nullptr);
            DestroyAndFreeObject(manager);
        }
        if (time != nullptr)
        {
            SetManagerBySlot(kTimeManagerSlot, nullptr);
            DestroyAndFreeObject(time);
        }
    }
    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Rigidbody*> bodies;
};

void BM_PhysicsManagerSimulateFallingBoxes(benchmark::State& state)
{
    EnsureEngine();
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<BodyScene>(false);
        PhysicsManager* manager = GetPhysicsManager();
        state.ResumeTiming();
        for (int i = 0; i < kStepCount; ++i)
            manager->Simulate();
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->bodies[0]->GetTransform()->GetPosition());
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsManagerSimulateFallingBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same boxes and ground as solver bodies in a world of their own, stepped alone. The world sleeps as
// the engine's does: the bodies' default sleep threshold as the solver's velocity thresholds, the
// scene's wake counter as the deactivation time (a process-wide value, so the row does not depend on
// which row ran before) and the scene's solver batch size; with the solver's own defaults the boxes
// fall asleep sooner and the row would step a lighter world.
void BM_BulletStepFallingBoxes(benchmark::State& state)
{
    const PhysicsKit::SceneDesc engineScene = MakeEngineSceneDesc(PhysicsKit::TolerancesScale());
    const float sleepVelocity = std::sqrt(2.0f * PhysicsKit::RigidDynamic::kDefaultSleepThreshold);
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_minimumSolverBatchSize = static_cast<int>(engineScene.solverBatchSize);
        gDeactivationTime = engineScene.wakeCounterResetValue;
        btBoxShape groundShape(btVector3(kGroundHalfSize, 0.5f, kGroundHalfSize));
        groundShape.setMargin(0.0f);
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        boxShape.setMargin(0.0f);
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBodyCount; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_linearSleepingThreshold = sleepVelocity;
            info.m_angularSleepingThreshold = sleepVelocity;
            bodies.emplace_back(std::make_unique<btRigidBody>(info));
            const Vector3f p = BodyPosition(i);
            bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        for (int i = 0; i < kStepCount; ++i)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        benchmark::DoNotOptimize(bodies[0]->getWorldTransform());
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&ground);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletStepFallingBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

// One interpolation pass over 1,000 moving bodies, halfway between two steps.
void BM_PhysicsManagerPostFixedUpdate(benchmark::State& state)
{
    EnsureEngine();
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    BodyScene scene(true);
    PhysicsManager* manager = GetPhysicsManager();
    manager->Simulate();
    TimeManager* time = GetTimeManager();
    time->SetFixedStepTime(1.0);
    time->SetFrameTime(1.0 + 0.5 * time->GetFixedTimestep());
    for (auto _ : state)
        manager->PostFixedUpdate();
}
BENCHMARK(BM_PhysicsManagerPostFixedUpdate)->Unit(benchmark::kMicrosecond);

// The same transforms given the same poses halfway between the two steps, each blended in a plain
// loop from its pose before the step (kept in an array) and the body's pose read after it (the
// position's mix and the rotation's slerp the interpolation does), then set directly.
void BM_TransformsSetPosesDirectly(benchmark::State& state)
{
    EnsureEngine();
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    BodyScene scene(true);
    std::vector<Transform*> transforms;
    std::vector<PhysicsKit::Pose> before;
    for (Rigidbody* body : scene.bodies)
    {
        transforms.push_back(body->GetTransform());
        before.push_back(body->GetActor()->getGlobalPose());
    }
    GetPhysicsManager()->Simulate();
    std::vector<const PhysicsKit::RigidDynamic*> actors;
    for (Rigidbody* body : scene.bodies)
        actors.push_back(body->GetActor());
    const float f = 0.5f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            const PhysicsKit::Pose after = actors[i]->getGlobalPose();
            const Vector3f position = after.p * f + before[i].p * (1.0f - f);
            transforms[i]->SetPositionAndRotation(position, Slerp(before[i].q, after.q, f));
        }
    }
}
BENCHMARK(BM_TransformsSetPosesDirectly)->Unit(benchmark::kMicrosecond);
} // namespace
