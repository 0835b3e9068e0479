// A 32 x 32 cloth pinned along one edge above two collision spheres: 600 frames through the cloth
// module (hand-over, step and read-back) beside the same soft body stepped in Bullet alone, with the
// same particles, links and iterations per frame. The difference is the kit's own passes and the
// component's per-frame work.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <vector>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothModule.h"
#include "Runtime/Physics/Kit/KitCloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Vertices per side. The grid has 32 * 32 = 1024 vertices and 31 * 31 * 2 = 1922 triangles. Its
// largest index, 1023, has to fit the 16-bit indices of GridTriangles, which hold up to 256
// vertices a side.
constexpr int kSide = 32;
constexpr int kFrameCount = 600;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 0.1f;
// Per second of simulated time: at 60 frames a second, 120 gives two iterations a frame, the count
// the Bullet row works out for itself.
constexpr float kSolverFrequency = 120.0f;
constexpr float kSphereRadius = 0.4f;
// Read by the Bullet row alone. The module row is not handed it here, so changing it changes only
// one side of the comparison.
constexpr float kGravity = -9.81f;

// The types, the job system and the cloth module are each set up only when absent, so it does not
// matter which row runs first. StartUp, in contrast, is called on each pass, including the one
// from every ClothScene.
void EnsureEngine()
{
    if (GetBehaviourManagerPtr() == nullptr)
    {
        // The order counts: types are registered, then initialised, and the callbacks run on
        // initialised types.
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    if (!JobSystemExists())
        CreateJobSystem();
    if (GetICloth() == nullptr)
        SetICloth(new ClothModule());
    GetICloth()->StartUp();
}

// Columns run along x and rows along z, so vertex 33 lies at (0.1, 0, 0.1). Vertices 0 to 31 form
// the edge at z = 0, which both rows hold fixed by testing i < kSide.
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % kSide) * kSpacing, 0.0f, float(i / kSide) * kSpacing);
}

std::vector<uint16_t> GridTriangles()
{
    std::vector<uint16_t> triangles;
    for (int z = 0; z + 1 < kSide; ++z)
    {
        for (int x = 0; x + 1 < kSide; ++x)
        {
            const uint16_t i = uint16_t(z * kSide + x);
            // Cell 0 gives (0, 32, 1) and (1, 32, 33). Both wind so that their normals point along
            // +y, in line with the normals ClothScene sets on the mesh.
            triangles.insert(triangles.end(), {i, uint16_t(i + kSide), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + kSide), uint16_t(i + kSide + 1)});
        }
    }
    return triangles;
}

// With a 3.2 span the centres are (0.96, -0.6, 1.92) and (2.24, -0.6, 1.92). At radius 0.4 the
// spheres top out at y = -0.2, so they start clear of the flat cloth at y = 0 and of each other.
Vector3f SpherePosition(int which)
{
    return Vector3f(kSpacing * kSide * (which == 0 ? 0.3f : 0.7f), -0.6f, kSpacing * kSide * 0.6f);
}

// The cloth on a skinned renderer of the grid, its first row fixed, with two sphere colliders.
struct ClothScene
{
    ClothScene()
    {
        EnsureEngine();
        // A manager already in the slot is used as it is. The member then stays null, which tells
        // the destructor to leave that manager alone.
        if (GetPhysicsManager() == nullptr)
        {
            manager = NewObject<PhysicsManager>();
            SetManagerBySlot(kPhysicsManagerSlot, manager);
        }
        mesh = NewObject<Mesh>();
        std::vector<Vector3f> positions, normals;
        for (int i = 0; i < kSide * kSide; ++i)
        {
            positions.push_back(GridPosition(i));
            normals.push_back(Vector3f(0, 1, 0));
        }
        const std::vector<uint16_t> triangles16 = GridTriangles();
        const std::vector<int32_t> triangles(triangles16.begin(), triangles16.end());
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetNormals(normals.data(), uint32_t(normals.size()));
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0);
        GameObject* owner = CreateGameObject("Cloth", {"Transform"});
        roots.push_back(owner);
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponentByName(owner, "SkinnedMeshRenderer", nullptr));
        renderer->SetSharedMesh(mesh);
        cloth = static_cast<Tavix::Cloth*>(AddComponentByName(owner, "Cloth", nullptr));
        dynamic_array<Tavix::ClothConstrainCoefficients> coefficients(MemoryLabel::TempAlloc);
        // The first row gets 0 and the others FLT_MAX as their first value, the counterpart of the
        // zero inverse masses that pin the same row in the Bullet row.
        for (int i = 0; i < kSide * kSide; ++i)
            coefficients.push_back(Tavix::ClothConstrainCoefficients{i < kSide ? 0.0f : FLT_MAX, FLT_MAX});
        cloth->SetCoefficients(coefficients);
        for (int which = 0; which < 2; ++which)
        {
            GameObject* ball = CreateGameObject("Ball", {"Transform"});
            ball->FindTransform()->SetPosition(SpherePosition(which));
            SphereCollider* sphere = static_cast<SphereCollider*>(AddComponentByName(ball, "SphereCollider", nullptr));
            sphere->SetRadius(kSphereRadius);
            roots.push_back(ball);
            spheres.push_back(sphere);
        }
        cloth->GetSphereColliders().push_back({spheres[0], spheres[1]});
        cloth->SetSolverFrequency(kSolverFrequency);
        // Rebuilt last, once the mesh, coefficients, sphere pair and solver frequency are all in
        // place.
        cloth->Cleanup();
        cloth->Create();
        // Interleaved: vertex i has its position at 2i and its normal at 2i + 1. The frame loop
        // depends on this when it passes &skin[0], &skin[1] and a stride of two vectors.
        skin.resize(positions.size() * 2);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            skin[i * 2] = positions[i];
            skin[i * 2 + 1] = normals[i];
        }
    }
    // The game objects go before the mesh their components use, and the manager goes last. Its
    // slot is emptied first so that nothing can fetch a freed manager from it.
    ~ClothScene()
    {
        for (GameObject* root : roots)
            DestroyGameObjectHierarchy(*root);
        DestroyAndFreeObject(mesh);
        if (manager != nullptr)
        {
            SetManagerBySlot(kPhysicsManagerSlot, nullptr);
            DestroyAndFreeObject(manager);
        }
    }
    PhysicsManager* manager = nullptr;
    Mesh* mesh = nullptr;
    Tavix::Cloth* cloth = nullptr;
    std::vector<SphereCollider*> spheres;
    std::vector<GameObject*> roots;
    std::vector<Vector3f> skin; // position, normal per vertex
};

void BM_ClothModuleFrames(benchmark::State& state)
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
        // A new scene for each iteration, so that every run of 600 frames starts from the flat
        // cloth and not from where the last run left it.
        auto scene = std::make_unique<ClothScene>();
        if (scene->cloth->GetKitCloth() == nullptr)
        {
            state.SkipWithError("the cloth was not created");
            return;
        }
        ICloth& module = *GetICloth();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrameCount; ++frame)
        {
            module.UpdateSkinnedCloth(scene->cloth, &scene->skin[0], &scene->skin[1], nullptr, 2 * sizeof(Vector3f), false);
            ClothUpdateBegin(kFrame);
            scene->cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->skin.back());
        // Torn down explicitly while the timer is paused; left to the end of the loop body, the
        // destruction would fall after ResumeTiming and be counted.
        scene.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because each iteration is already 600 frames with a costly untimed setup
// around it. The reported time is for 600 frames, not for one.
BENCHMARK(BM_ClothModuleFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same particles, links (the fabric's stretch and bending pairs) and iterations as a soft body
// in a soft-body world of its own, stepped alone; its two spheres are left to the soft body's own
// rigid contacts.
void BM_BulletSoftBodyAlone(benchmark::State& state)
{
    EnsureEngine();
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    std::vector<PhysicsKit::ClothParticle> particles;
    for (int i = 0; i < kSide * kSide; ++i)
        particles.push_back({GridPosition(i), i < kSide ? 0.0f : 1.0f});
    const std::vector<uint16_t> triangles = GridTriangles();
    PhysicsKit::ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = uint32_t(particles.size());
    desc.pointStride = sizeof(PhysicsKit::ClothParticle);
    // Positions and inverse masses lie in the same particle array, so both use the particle's size
    // as stride and the masses start at the first particle's invWeight.
    desc.invMasses = &particles[0].invWeight;
    desc.invMassStride = sizeof(PhysicsKit::ClothParticle);
    desc.triangles = triangles.data();
    desc.triangleCount = uint32_t(triangles.size() / 3);
    desc.triangleStride = 3 * sizeof(uint16_t);
    desc.flags = PhysicsKit::kClothMesh16BitIndices;
    // Cooked once, outside the timed loop, just to obtain the link pairs; the fabric itself is
    // never simulated here.
    PhysicsKit::ClothFabric* fabric = PhysicsKit::CookClothFabric(*physics, desc, Vector3f(0, -1, 0), true);
    // 120 / 60 = 2; adding 0.5 before the cast keeps a product slightly below 2 from being cut to
    // 1.
    const int iterations = int(kSolverFrequency * kFrame + 0.5f);
    for (auto _ : state)
    {
        state.PauseTiming();
        btSoftBodyRigidBodyCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, kGravity, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        // Soft bodies take gravity from this world info and not from the world's setGravity, so it
        // has to be set here too.
        info.m_gravity.setValue(0, kGravity, 0);
        info.m_sparsesdf.Initialize();
        std::vector<btVector3> x;
        std::vector<btScalar> m;
        for (const PhysicsKit::ClothParticle& p : particles)
        {
            x.emplace_back(p.pos.x, p.pos.y, p.pos.z);
            // Bullet expects masses, not inverse masses, and treats mass 0 as immovable. The
            // pinned row therefore passes 0 and the rest 1.
            m.push_back(p.invWeight > 0.0f ? 1.0f : 0.0f);
        }
        auto body = std::make_unique<btSoftBody>(&info, int(x.size()), x.data(), m.data());
        btSoftBody::Material* bend = body->appendMaterial();
        // Bending links get a stiffness of 0.0001, so they barely resist folding, while stretch
        // links use the body's default material.
        bend->m_kLST = 1e-4f;
        // The final false skips the search for an existing link, so a pair listed twice would
        // become two links. Rest lengths come from the node positions at this moment, the flat
        // grid.
        for (const PhysicsKit::ClothFabric::Link& link : fabric->getStretchLinks())
            body->appendLink(int(link.a), int(link.b), body->m_materials[0], false);
        for (const PhysicsKit::ClothFabric::Link& link : fabric->getBendLinks())
            body->appendLink(int(link.a), int(link.b), bend, false);
        body->m_cfg.piterations = iterations;
        // Contacts with rigid objects go through the signed distance field initialised above.
        body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
        world.addSoftBody(body.get());
        btSphereShape sphereShape(kSphereRadius);
        std::vector<std::unique_ptr<btCollisionObject>> balls;
        for (int which = 0; which < 2; ++which)
        {
            balls.emplace_back(std::make_unique<btCollisionObject>());
            const Vector3f p = SpherePosition(which);
            balls.back()->setCollisionShape(&sphereShape);
            balls.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(balls.back().get());
        }
        state.ResumeTiming();
        // Zero substeps makes Bullet advance by exactly one step of kFrame per call, with no time
        // carried over between calls.
        for (int frame = 0; frame < kFrameCount; ++frame)
            world.stepSimulation(kFrame, 0, kFrame);
        state.PauseTiming();
        benchmark::DoNotOptimize(body->m_nodes[body->m_nodes.size() - 1].m_x);
        // The world keeps raw pointers, and the balls and the body are destroyed before it, so
        // they have to be taken out first.
        for (auto& ball : balls)
            world.removeCollisionObject(ball.get());
        world.removeSoftBody(body.get());
        state.ResumeTiming();
    }
    fabric->release();
}
BENCHMARK(BM_BulletSoftBodyAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
