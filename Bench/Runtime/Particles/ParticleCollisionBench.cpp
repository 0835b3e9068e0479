// Plane collision of 10,000 particles inside a box of six planes (the module's detection into records
// and its response) against a plain loop of the same first-plane tests and bounced reflections.
// Each iteration starts from the same fresh particles on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr int kParticleCount = 10000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kHalfBox = 5.0f;
constexpr float kRadiusFactor = 0.5f;
constexpr float kBounce = 0.8f;
constexpr float kDampen = 0.1f;
constexpr float kLoss = 0.05f;
constexpr float kMaxKillSpeed = 10000.0f;
constexpr float kAgePercentFull = 100.0f;

// The walls of the box [-5, 5] on each axis, facing in.
std::vector<CollisionPlane> BoxPlanes()
{
    std::vector<CollisionPlane> planes;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f})
        {
            CollisionPlane plane;
            plane.normal = Vector3f(0.0f, 0.0f, 0.0f);
            plane.normal[axis] = side;
            plane.distance = kHalfBox;
            plane.instanceID = 1 + static_cast<int>(planes.size());
            planes.push_back(plane);
        }
    return planes;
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
            storage.velocityX[i] = next() * 6.0f - 3.0f;
            storage.velocityY[i] = next() * 6.0f - 3.0f;
            storage.velocityZ[i] = next() * 6.0f - 3.0f;
        }
    }
    // The moving channels back to their fresh values.
    void Restore(ParticleStorage& into) const
    {
        const size_t bytes = sizeof(float) * static_cast<size_t>(storage.Count());
        const dynamic_array<float> ParticleStorage::*channels[] = {&ParticleStorage::positionX, &ParticleStorage::positionY, &ParticleStorage::positionZ,
                                                                   &ParticleStorage::velocityX, &ParticleStorage::velocityY, &ParticleStorage::velocityZ,
                                                                   &ParticleStorage::agePercent};
        for (auto channel : channels)
            std::memcpy(const_cast<float*>((into.*channel).data()), (storage.*channel).data(), bytes);
    }
};

void BM_PlaneCollision10kSixPlanes(benchmark::State& state)
{
    const FreshParticles fresh;
    ParticleStorage storage;
    AddStillBenchParticles(storage, kParticleCount, [](int) { return Vector3f(0, 0, 0); }, [](int) { return 0.0f; });
    std::vector<CollisionPlane> planes = BoxPlanes();
    CollisionModule module;
    module.enabled = true;
    module.m_Bounce.scalar = kBounce;
    module.m_Dampen.scalar = kDampen;
    module.m_EnergyLossOnCollision.scalar = kLoss;
    module.m_Bounce.UpdatePolynomialCache();
    module.m_Dampen.UpdatePolynomialCache();
    module.m_EnergyLossOnCollision.UpdatePolynomialCache();
    module.maxKillSpeed = kMaxKillSpeed;
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState runtime;
    runtime.collisionPlanes = planes.data();
    runtime.collisionPlaneCount = static_cast<int>(planes.size());
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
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
    const float keep = 1.0f - kBounce, damping = 1.0f - kDampen;
    const float maxSquared = kMaxKillSpeed * kMaxKillSpeed;
    const float killed = std::nextafter(kAgePercentFull, 2.0f * kAgePercentFull);
    for (auto _ : state)
    {
        fresh.Restore(storage);
        for (size_t i = 0; i < static_cast<size_t>(storage.Count()); ++i)
        {
            const Vector3f p(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
            const Vector3f a(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
            const Vector3f v = Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]) + a;
            const float r = storage.sizeX[i] * kRadiusFactor;
            for (const CollisionPlane& plane : planes)
            {
                const Vector3f& n = plane.normal;
                const float d = Dot(n, p) + plane.distance;
                const float vn = Dot(n, v);
                if (d > r || vn == 0.0f)
                    continue;
                const Vector3f h = p + v * (-(d - r) / vn);
                const float age = storage.agePercent[i] + kLoss * kAgePercentFull;
                const float speedSquared = SqrMagnitude(v);
                storage.agePercent[i] = (age > kAgePercentFull || speedSquared > maxSquared) ? killed : age;
                const Vector3f dp = p - h;
                const Vector3f d1 = damping * (dp - 2.0f * Dot(dp, n) * n);
                const Vector3f position = h + d1 - keep * n * Dot(n, d1);
                const Vector3f w = damping * (v - 2.0f * Dot(v, n) * n);
                const Vector3f velocity = w - keep * n * Dot(n, w) - a;
                storage.positionX[i] = position.x;
                storage.positionY[i] = position.y;
                storage.positionZ[i] = position.z;
                storage.velocityX[i] = velocity.x;
                storage.velocityY[i] = velocity.y;
                storage.velocityZ[i] = velocity.z;
                break;
            }
        }
        benchmark::DoNotOptimize(storage.positionX.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlainPlaneCollisionLoop);
} // namespace
