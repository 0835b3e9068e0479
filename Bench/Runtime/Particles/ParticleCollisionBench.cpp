// Plane collision of 10,000 particles inside a box of six planes (the module's detection into records
// and its response) against a plain loop of the same first-plane tests and bounced reflections.
// World collision of 10,000 particles against 100 box colliders: the module at quality 0 against the
// same swept spheres issued one by one through the scene query, and the module at quality 1 with a
// budget of 1,000. Each iteration starts from the same fresh particles on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchObjectModel.h"
#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Bench/Runtime/Physics/BenchBoxColliders.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Each benchmark that moves particles keeps one untouched set and copies its changing channels
// over a working storage at the start of every iteration, so no pass sees the results of the one
// before. The plane pair hands six walls to the module through the runtime state, or loops over
// them directly. The world benchmarks first build a grid of colliders, then need the KitRaycast
// scene query and skip with an error without it. The one-by-one sweep has no response, so it reads
// the untouched set and restores nothing.
constexpr int kParticleCount = 10000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kHalfBox = 5.0f;
// Turns a size, which is a diameter, into a radius: size 1 gives 0.5.
constexpr float kRadiusFactor = 0.5f;
constexpr float kBounce = 0.8f;
constexpr float kDampen = 0.1f;
constexpr float kLoss = 0.05f;
// Far above the speeds used here, so the speed test runs but these particles don't die by it.
constexpr float kMaxKillSpeed = 10000.0f;
constexpr float kAgePercentFull = 100.0f;

// The walls of the box [-5, 5] on each axis, facing in.
std::vector<CollisionPlane> BoxPlanes()
{
    // Distance is Dot(normal, p) + 5, positive inside. For the normal +x the wall is x = -5: a
    // point at x = -4.8 is 0.2 inside it. The order is +x, -x, +y, -y, +z, -z, and it matters,
    // because the plain loop stops at the first plane that hits.
    std::vector<CollisionPlane> planes;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f})
        {
            CollisionPlane plane;
            plane.normal = Vector3f(0.0f, 0.0f, 0.0f);
            plane.normal[axis] = side;
            plane.distance = kHalfBox;
            // IDs run from 1 to 6, so none is 0.
            plane.instanceID = 1 + static_cast<int>(planes.size());
            planes.push_back(plane);
        }
    return planes;
}

// The moving channels of `into` back to the fresh values of `from`.
void RestoreMovingChannels(const ParticleStorage& from, ParticleStorage& into)
{
    // The length comes from `from`, so `into` must hold at least as many particles; the callers
    // build both with kParticleCount.
    const size_t bytes = sizeof(float) * static_cast<size_t>(from.Count());
    // Sizes, rotations and module velocities are left out, so whatever the working storage got at
    // setup stays. Age is in the list because collisions add to it, and without the reset
    // particles would grow older from one iteration to the next.
    const dynamic_array<float> ParticleStorage::*channels[] = {&ParticleStorage::positionX, &ParticleStorage::positionY, &ParticleStorage::positionZ,
                                                               &ParticleStorage::velocityX, &ParticleStorage::velocityY, &ParticleStorage::velocityZ,
                                                               &ParticleStorage::agePercent};
    for (auto channel : channels)
        std::memcpy(const_cast<float*>((into.*channel).data()), (from.*channel).data(), bytes);
}

// Particles spread through the box on a fixed pseudo-random walk, each moving at up to 3 units a second.
struct FreshParticles
{
    ParticleStorage storage;

    FreshParticles()
    {
        uint32_t s = 12345u;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        AddStillBenchParticles(
            storage, kParticleCount, [&](int) { return Vector3f(next() * 10.0f - 5.0f, next() * 10.0f - 5.0f, next() * 10.0f - 5.0f); },
            [](int) { return 0.0f; });
        for (int i = 0; i < storage.Count(); ++i)
        {
            // Drawn after all the positions, replacing the helper's zero velocities. The range is
            // [-3, 3) on each axis, so the speed itself can reach about 5.2.
            storage.velocityX[i] = next() * 6.0f - 3.0f;
            storage.velocityY[i] = next() * 6.0f - 3.0f;
            storage.velocityZ[i] = next() * 6.0f - 3.0f;
        }
    }
    void Restore(ParticleStorage& into) const { RestoreMovingChannels(storage, into); }
};

void BM_PlaneCollision10kSixPlanes(benchmark::State& state)
{
    const FreshParticles fresh;
    ParticleStorage storage;
    // The zero positions are placeholders that Restore overwrites; the call is here for the count,
    // the sizes and the zero module velocities.
    AddStillBenchParticles(storage, kParticleCount, [](int) { return Vector3f(0, 0, 0); }, [](int) { return 0.0f; });
    std::vector<CollisionPlane> planes = BoxPlanes();
    CollisionModule module;
    module.enabled = true;
    module.m_Bounce.scalar = kBounce;
    module.m_Dampen.scalar = kDampen;
    module.m_EnergyLossOnCollision.scalar = kLoss;
    // The scalars above are written directly, so each curve's cache is brought up to date by hand
    // afterwards.
    module.m_Bounce.UpdatePolynomialCache();
    module.m_Dampen.UpdatePolynomialCache();
    module.m_EnergyLossOnCollision.UpdatePolynomialCache();
    module.maxKillSpeed = kMaxKillSpeed;
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState runtime;
    // A borrowed pointer: `planes` must stay alive and keep its size until the pointer is cleared
    // after the loop.
    runtime.collisionPlanes = planes.data();
    runtime.collisionPlaneCount = static_cast<int>(planes.size());
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        // Timed, but the plain loop pays for the same copy: seven channels of 40,000 bytes.
        fresh.Restore(storage);
        module.Update(nullptr, settings, runtime, storage, 0, steps);
        benchmark::DoNotOptimize(storage.positionX.data());
        benchmark::ClobberMemory();
    }
    // The list is the caller's here, not the job allocator's.
    runtime.collisionPlanes = nullptr;
    runtime.collisionPlaneCount = 0;
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlaneCollision10kSixPlanes);

void BM_PlainPlaneCollisionLoop(benchmark::State& state)
{
    const FreshParticles fresh;
    ParticleStorage storage;
    AddStillBenchParticles(storage, kParticleCount, [](int) { return Vector3f(0, 0, 0); }, [](int) { return 0.0f; });
    const std::vector<CollisionPlane> planes = BoxPlanes();
    // Shares used by the response: 0.2 of the reflected normal part is taken away, and 0.9 of the
    // whole is kept.
    const float keep = 1.0f - kBounce, damping = 1.0f - kDampen;
    const float maxSquared = kMaxKillSpeed * kMaxKillSpeed;
    // The next float above 100, so a killed particle's age is strictly past the end of its life.
    const float killed = std::nextafter(kAgePercentFull, 2.0f * kAgePercentFull);
    for (auto _ : state)
    {
        fresh.Restore(storage);
        for (size_t i = 0; i < static_cast<size_t>(storage.Count()); ++i)
        {
            const Vector3f p(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
            // Module velocity counts towards the motion that is tested and reflected, then is
            // subtracted again before storing, so the particle's own velocity doesn't absorb it.
            const Vector3f a(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
            const Vector3f v = Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]) + a;
            const float r = storage.sizeX[i] * kRadiusFactor;
            for (const CollisionPlane& plane : planes)
            {
                const Vector3f& n = plane.normal;
                const float d = Dot(n, p) + plane.distance;
                const float vn = Dot(n, v);
                // Skips a sphere that doesn't reach the wall. The zero test also protects the
                // division by vn below.
                if (d > r || vn == 0.0f)
                    continue;
                // Moves the centre along its path to where the sphere just touches. With the wall
                // x = -5, p.x = -4.8, v.x = -3 and r = 0.5: d = 0.2, the time is -0.1 s and h.x =
                // -4.5.
                const Vector3f h = p + v * (-(d - r) / vn);
                // The loss is a share of the whole lifetime, not of what remains: age 10 becomes
                // 15.
                const float age = storage.agePercent[i] + kLoss * kAgePercentFull;
                const float speedSquared = SqrMagnitude(v);
                storage.agePercent[i] = (age > kAgePercentFull || speedSquared > maxSquared) ? killed : age;
                const Vector3f dp = p - h;
                // Reflects the overshoot past the contact point, damps it, then takes the kept
                // share off its normal part. In the example above, dp.x = -0.3 turns to 0.3, then
                // 0.27, then 0.216, so the particle ends at x = -4.284.
                const Vector3f d1 = damping * (dp - 2.0f * Dot(dp, n) * n);
                const Vector3f position = h + d1 - keep * n * Dot(n, d1);
                // The same steps for velocity: -3 becomes 3, 2.7 and finally 2.16. Motion along
                // the wall is only damped.
                const Vector3f w = damping * (v - 2.0f * Dot(v, n) * n);
                const Vector3f velocity = w - keep * n * Dot(n, w) - a;
                storage.positionX[i] = position.x;
                storage.positionY[i] = position.y;
                storage.positionZ[i] = position.z;
                storage.velocityX[i] = velocity.x;
                storage.velocityY[i] = velocity.y;
                storage.velocityZ[i] = velocity.z;
                // One response per particle and pass, even in a corner where several walls are in
                // reach.
                break;
            }
        }
        benchmark::DoNotOptimize(storage.positionX.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlainPlaneCollisionLoop);

// 100 unit boxes on a 10 x 10 grid two units apart, and 10,000 particles falling onto the grid from
// up to a unit above it at 3 units a second: a fraction touch a box each step.
constexpr int kBoxSide = 10;
constexpr float kBoxSpacing = 2.0f;
constexpr int kWorldBudget = 1000;
constexpr float kFallSpeed = 3.0f;
constexpr float kWorldParticleSize = 0.2f;

// Owns the scene for one benchmark. The object model and physics manager must exist before any
// collider is added, and the colliders go before the manager is released. Box i stands at column i
// % 10 and row i / 10, so box 37 is at x = 14, z = 6.
struct BoxGrid
{
    BoxGrid()
    {
        EnsureBenchObjectModel(ClassID::kBoxCollider);
        ownManager = EnsureBenchPhysicsManager();
        for (int i = 0; i < kBoxSide * kBoxSide; ++i)
            AddBenchBoxCollider(Vector3f(static_cast<float>(i % kBoxSide) * kBoxSpacing, 0.0f, static_cast<float>(i / kBoxSide) * kBoxSpacing), gameObjects);
    }
    ~BoxGrid()
    {
        FreeBenchGameObjects(gameObjects);
        ReleaseBenchPhysicsManager(ownManager);
    }
    // Kept only to be passed back to the release call.
    PhysicsManager* ownManager = nullptr;
    std::vector<GameObject*> gameObjects;
};

// Heights start in [0.5, 1.5), from the box tops upwards. x and z cover 0 to 18, the span between
// the outer box centres, and about a quarter of that area has a box beneath it. A step moves a
// particle 0.05, half its 0.1 radius.
struct FallingParticles
{
    ParticleStorage storage;

    FallingParticles()
    {
        uint32_t s = 54321u;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        const float extent = static_cast<float>(kBoxSide - 1) * kBoxSpacing;
        AddStillBenchParticles(
            storage, kParticleCount, [&](int) { return Vector3f(next() * extent, 0.5f + next(), next() * extent); }, [](int) { return 0.0f; });
        for (int i = 0; i < storage.Count(); ++i)
        {
            storage.velocityY[static_cast<size_t>(i)] = -kFallSpeed;
            storage.sizeX[static_cast<size_t>(i)] = kWorldParticleSize;
        }
    }
    void Restore(ParticleStorage& into) const { RestoreMovingChannels(storage, into); }
};

// The module in world mode over the grid at the given quality; the budget is restored each frame.
void RunWorldCollision(benchmark::State& state, int quality, int64_t budget)
{
    // Declared before everything else that uses the scene, so it is destroyed last, on the early
    // return too.
    const BoxGrid grid;
    // The cast gives null both when there is no query interface and when it is another type. The
    // return must come before the timing loop is entered.
    if (dynamic_cast<KitRaycast*>(GetIRaycast()) == nullptr)
    {
        state.SkipWithError("no scene query");
        return;
    }
    const FallingParticles fresh;
    ParticleStorage storage;
    AddStillBenchParticles(storage, kParticleCount, [](int) { return Vector3f(0, 0, 0); }, [](int) { return 0.0f; });
    // The module never changes sizes: the fresh ones are set once, so both sides sweep the same spheres.
    storage.sizeX = fresh.storage.sizeX;
    CollisionModule module;
    module.enabled = true;
    module.type = CollisionModule::kTypeWorld;
    module.quality = quality;
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState runtime;
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        fresh.Restore(storage);
        // The budget lives in the runtime state, so setting it here gives each Update the same
        // allowance.
        runtime.collisionBudget = budget;
        module.Update(nullptr, settings, runtime, storage, 0, steps);
        benchmark::DoNotOptimize(storage.velocityY.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}

void BM_WorldCollision10kQuality0(benchmark::State& state)
{
    // A budget of one query per particle.
    RunWorldCollision(state, CollisionModule::kQualityHigh, kParticleCount);
}
BENCHMARK(BM_WorldCollision10kQuality0)->Unit(benchmark::kMicrosecond);

void BM_WorldCollision10kQuality1Budget1000(benchmark::State& state)
{
    // One quality level down, with queries for a tenth of the particles. The rate still counts all
    // 10,000.
    RunWorldCollision(state, CollisionModule::kQualityHigh + 1, kWorldBudget);
}
BENCHMARK(BM_WorldCollision10kQuality1Budget1000)->Unit(benchmark::kMicrosecond);

// The same swept spheres, one single-lane query per particle, with no response.
void BM_SweptSpheresOneByOne10k(benchmark::State& state)
{
    const BoxGrid grid;
    auto* raycast = dynamic_cast<KitRaycast*>(GetIRaycast());
    if (raycast == nullptr)
    {
        state.SkipWithError("no scene query");
        return;
    }
    const FallingParticles fresh;
    const ParticleStorage& p = fresh.storage;
    dynamic_array<ParticleQueryPacket> packet(1, MemoryLabel::TempAlloc);
    dynamic_array<ParticleSceneHit> hits(MemoryLabel::TempAlloc);
    // Never updated: it only supplies the default radius scale and filters, which the module runs
    // leave unchanged as well.
    const CollisionModule defaults;
    size_t found = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter reports the hits of a single pass instead of a sum
        // that grows with the iteration count.
        found = 0;
        for (size_t i = 0; i < static_cast<size_t>(p.Count()); ++i)
        {
            // The segment the module sweeps at quality 0: from where the step began to where it ends.
            const Vector3f end(p.positionX[i], p.positionY[i], p.positionZ[i]);
            // Steps back from the stored position: a particle at y = 1 falling at 3 is swept from
            // 1.05 to 1.
            const Vector3f start = end - Vector3f(p.velocityX[i], p.velocityY[i], p.velocityZ[i]) * kStep;
            ParticleQueryPacket& q = packet[0];
            // All lanes get the same segment and radius, so none keeps values from the previous
            // particle; only the index tells them apart.
            for (int lane = 0; lane < kParticleGroupSize; ++lane)
            {
                // Lane 0 is the particle; the others are spare.
                q.SetInt(ParticleQueryPacket::kIndexRow, lane, lane == 0 ? 0 : 1);
                for (int axis = 0; axis < 3; ++axis)
                {
                    q.rows[ParticleQueryPacket::kStartRow + axis].lanes[lane] = start[axis];
                    q.rows[ParticleQueryPacket::kEndRow + axis].lanes[lane] = end[axis];
                }
                q.rows[ParticleQueryPacket::kRadiusRow].lanes[lane] = p.sizeX[i] * defaults.radiusScale * kRadiusFactor;
            }
            // Emptied before each query, so the size added to `found` belongs to this particle
            // alone.
            hits.resize_uninitialized(0);
            raycast->SweepParticlesAgainstScene(packet, 1, hits, defaults.collidesWith, defaults.collidesWithDynamic, defaults.maxCollisionShapes,
                                                QueryTriggerInteraction::UseGlobal, defaults.interiorCollisions);
            found += hits.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_SweptSpheresOneByOne10k)->Unit(benchmark::kMicrosecond);
} // namespace
