// Mesh colliders beside Bullet alone: cooking a 20,000-triangle mesh into a kit triangle mesh (extraction,
// weld, our blob written and read back, the tree built) against building the same BVH triangle mesh
// from the same arrays; and 10,000 ray casts on a mesh collider against the same tree queried directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
// 101 × 101 vertices: 100 × 100 cells of two triangles.
constexpr int kGridVertices = 101;
// 100 cells of 0.5 make a 50 x 50 terrain. Its heights stay between -1 and 1, well below the rays'
// start at y = 10.
constexpr float kCellSize = 0.5f;
constexpr int kRayCount = 10000;

// An existing behaviour manager is taken as the sign that the types are set up, so registration is
// not repeated.
void EnsureObjectModel()
{
    if (GetBehaviourManagerPtr() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    // Static because SetIPhysics is given its address, which has to stay valid after this function
    // returns.
    static PhysicsModule module;
    if (GetIPhysics() == nullptr)
        SetIPhysics(&module);
}

// A rolling terrain of 20,000 triangles.
struct GridArrays
{
    GridArrays()
    {
        for (int z = 0; z < kGridVertices; ++z)
        {
            // Filled row by row, so vertex (x, z) has index z * 101 + x, the formula the index
            // loop uses.
            for (int x = 0; x < kGridVertices; ++x)
                positions.push_back(Vector3f(x * kCellSize, std::sin(x * 0.3f) * std::cos(z * 0.2f), z * kCellSize));
        }
        for (int z = 0; z + 1 < kGridVertices; ++z)
        {
            for (int x = 0; x + 1 < kGridVertices; ++x)
            {
                const int32_t i = z * kGridVertices + x;
                // Cell 0 gives (0, 101, 102) and (0, 102, 1), wound so that the normals point up.
                // The Bullet ray row filters back faces, so the opposite winding would lose its
                // hits from above.
                indices.insert(indices.end(), {i, i + kGridVertices, i + kGridVertices + 1, i, i + kGridVertices + 1, i + 1});
            }
        }
        // Narrowing loses nothing here, as the largest index is 10,200. A grid of more than 256
        // vertices a side would wrap.
        indices16.assign(indices.begin(), indices.end());
    }
    std::vector<Vector3f> positions;
    std::vector<int32_t> indices;
    std::vector<uint16_t> indices16;
};

// The caller has to free the mesh. It takes the 32-bit indices, while SolverMesh reads the 16-bit
// copy of the same triangles.
Mesh* MakeGridMesh(const GridArrays& grid)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetVertices(grid.positions.data(), static_cast<uint32_t>(grid.positions.size()));
    mesh->SetIndices(grid.indices.data(), static_cast<uint32_t>(grid.indices.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

// Rays from above, slightly tilted, by a fixed sequence; nearly all hit the terrain.
std::vector<Ray> MakeRays()
{
    std::vector<Ray> rays;
    uint32_t state = 12345;
    // The state wraps modulo 2^32. Its upper 24 bits fit a float exactly, so dividing by 2^24
    // gives a value from 0 up to but never reaching 1.
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    const float side = (kGridVertices - 1) * kCellSize;
    for (int i = 0; i < kRayCount; ++i)
    {
        const Vector3f origin(next() * side, 10.0f, next() * side);
        // For each 4 units down a ray moves at most 0.5 sideways per axis, so a drop of 10 drifts
        // 1.25 at most and only rays starting near the border can miss. Unit length makes the cast
        // range of 1000 a true distance.
        rays.push_back(Ray{origin, Normalize(Vector3f(next() - 0.5f, -4.0f, next() - 0.5f))});
    }
    return rays;
}

// The solver's tree over arrays kept alive beside it.
struct SolverMesh
{
    // Bullet keeps the pointers into the grid and does not copy the arrays, so the grid has to
    // outlive this object.
    explicit SolverMesh(const GridArrays& grid)
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(grid.indices16.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(grid.indices16.data());
        part.m_triangleIndexStride = 3 * sizeof(uint16_t);
        part.m_numVertices = static_cast<int>(grid.positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(grid.positions.data());
        part.m_vertexStride = sizeof(Vector3f);
        part.m_indexType = PHY_SHORT;
        arrays.addIndexedMesh(part, PHY_SHORT);
        // The flags ask for quantized bounds and for the tree to be built at once, so the whole
        // build cost falls in this constructor.
        shape = std::make_unique<btBvhTriangleMeshShape>(&arrays, true, true);
    }
    // Declared before the shape, which points at it, so that the shape is destroyed first. For the
    // same reason a SolverMesh must not be moved once built.
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

void BM_CreateKitTriangleMesh(benchmark::State& state)
{
    EnsureObjectModel();
    if (!IsPhysicsKitUp() && GetPhysicsManager() == nullptr)
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    const GridArrays grid;
    Mesh* mesh = MakeGridMesh(grid);
    uint32_t triangles = 0;
    for (auto _ : state)
    {
        auto* kitMesh = static_cast<PhysicsKit::TriangleMesh*>(CreateKitMesh(*mesh, false, false, Matrix4x4f::identity, 0, 0.0f));
        if (kitMesh == nullptr)
        {
            state.SkipWithError("cooking failed");
            // Breaks instead of returning, so that the source mesh is still freed below.
            break;
        }
        triangles = kitMesh->getNbTriangles();
        // Release is inside the timed loop, just as the Bullet row also times the destruction of
        // its SolverMesh.
        kitMesh->release();
    }
    state.counters["triangles"] = triangles;
    DestroyAndFreeObject(mesh);
}
BENCHMARK(BM_CreateKitTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_BulletBvhTriangleMesh(benchmark::State& state)
{
    const GridArrays grid;
    for (auto _ : state)
    {
        SolverMesh solver(grid);
        benchmark::DoNotOptimize(solver.shape.get());
    }
}
BENCHMARK(BM_BulletBvhTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_MeshColliderRaycast(benchmark::State& state)
{
    EnsureObjectModel();
    // Stays null when a manager is already in the slot, and the cleanup at the end then leaves
    // that one in place.
    PhysicsManager* ownManager = nullptr;
    if (GetPhysicsManager() == nullptr)
    {
        ownManager = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, ownManager);
    }
    const GridArrays grid;
    Mesh* mesh = MakeGridMesh(grid);
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->AttachComponent(NewObject<Transform>());
    gameObject->SetActive(true);
    MeshCollider* collider = NewObject<MeshCollider>();
    gameObject->AttachComponent(collider);
    collider->SetSharedMesh(PPtr<Mesh>(mesh));
    // No return here: after SkipWithError the loop below runs no passes, and control still reaches
    // the cleanup.
    if (collider->GetShape() == nullptr)
        state.SkipWithError("the mesh collider has no shape");
    const std::vector<Ray> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : rays)
        {
            RaycastHit hit;
            hits += GetPhysicsManager()->Raycast(ray, hit, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, 1000.0f) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    // Hits per pass, comparable with the Bullet row's counter. The lower bound of 1 avoids a
    // division by zero when the row was skipped.
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    // The collider goes before the mesh it refers to, and the manager last.
    FreeBenchGameObjects({gameObject});
    DestroyAndFreeObject(mesh);
    if (ownManager != nullptr)
    {
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyAndFreeObject(ownManager);
    }
}
BENCHMARK(BM_MeshColliderRaycast)->Unit(benchmark::kMillisecond);

// The same tree as the one static object of a collision world, closest hit with back faces filtered as
// the collider's queries do by default.
void BM_BulletMeshRaycast(benchmark::State& state)
{
    const GridArrays grid;
    SolverMesh solver(grid);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(solver.shape.get());
    object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // The mask leaves out only the static group. A ray callback has the default group, so it still
    // passes the filter.
    world.addCollisionObject(&object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    const std::vector<Ray> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // The direction has unit length, so this segment covers the same 1000 units as the
            // range given to the manager's Raycast.
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * 1000.0f;
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            // Without this flag a ray could also hit triangles from behind, and the two rows would
            // do different work.
            callback.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    // The object is destroyed before the world, which would otherwise be left with a dangling
    // pointer.
    world.removeCollisionObject(&object);
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_BulletMeshRaycast)->Unit(benchmark::kMillisecond);
} // namespace
