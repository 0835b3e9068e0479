// The Collision module's post-integration pass: detection into records, then the response.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr float kRadiusFromSize = 0.5f;
constexpr size_t kInitialRecordReserve = 32;
constexpr float kAgePercentFull = 100.0f;
// Steps whose normal travel is shorter than this cannot be tested for a crossing.
constexpr float kMinCrossingTravel = 1.1920929e-07f;

Vector3f Load(const float v[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

void Store(float out[3], const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector3f ParticlePosition(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.positionX[i], particles.positionY[i], particles.positionZ[i]);
}

Vector3f ModuleVelocity(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.moduleVelocityX[i], particles.moduleVelocityY[i], particles.moduleVelocityZ[i]);
}

Vector3f ParticleVelocity(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.velocityX[i], particles.velocityY[i], particles.velocityZ[i]);
}

float CollisionSize(const ParticleStorage& particles, size_t i)
{
    const float x = particles.sizeX[i];
    return particles.size3D ? std::max({x, particles.sizeY[i], particles.sizeZ[i]}) : x;
}

// The age percent of a particle the kill pass removes: the float just above full.
const float kKilledAgePercent = std::nextafter(kAgePercentFull, 2.0f * kAgePercentFull);
} // namespace

ParticleCollisionRecord& AppendCollisionRecord(ParticleCollisionList& list)
{
    list.push_back(ParticleCollisionRecord{});
    return list[list.size() - 1];
}

void CollisionModule::DetectPlaneCollisions(const CollisionPlane* planes, int planeCount, const ParticleStorage& particles, int first, float radiusFactor,
                                            ParticleCollisionList& records)
{
    const int count = particles.Count();
    for (int particle = std::max(first, 0); particle < count; ++particle)
    {
        const size_t i = static_cast<size_t>(particle);
        const Vector3f p = ParticlePosition(particles, i);
        const Vector3f v = ParticleVelocity(particles, i) + ModuleVelocity(particles, i);
        const float r = CollisionSize(particles, i) * radiusFactor;
        for (int k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planes[k];
            const float d = Dot(plane.normal, p) + plane.distance;
            if (d > r)
                continue;
            // Moving away still collides: the response turns the particle back.
            const float vn = Dot(plane.normal, v);
            if (vn == 0.0f)
                continue;
            ParticleCollisionRecord& record = AppendCollisionRecord(records);
            record.index = particle;
            Store(record.position, p);
            Store(record.velocity, v);
            Store(record.normal, plane.normal);
            Store(record.hit, p + v * (-(d - r) / vn));
            record.collider = record.receiver = plane.instanceID;
            break;
        }
    }
}

void CollisionModule::RespondToCollisions(ParticleSystem* system, const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                          ParticleStorage& particles, const ParticleCollisionList& records, const float steps[4], bool crossingTest)
{
    const int countAtStart = particles.Count();
    const size_t recordCount = records.size();
    const size_t slots = (recordCount + 3) / 4 * 4;
    // Per record: A = 1 - bounce, L = lifetime loss, D = 1 - dampen.
    dynamic_array<float> factors(slots * 3, MemoryLabel::TempAlloc);
    float* const keep = factors.data();
    float* const loss = keep + slots;
    float* const damping = loss + slots;
    for (size_t group = 0; group < slots; group += 4)
    {
        float bounceDraw[4], lossDraw[4], dampenDraw[4];
        random.GetFloat(bounceDraw);
        random.GetFloat(lossDraw);
        random.GetFloat(dampenDraw);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            keep[group + lane] = 1.0f - m_Bounce.Evaluate(0.0f, bounceDraw[lane]);
            loss[group + lane] = m_EnergyLossOnCollision.Evaluate(0.0f, lossDraw[lane]);
            damping[group + lane] = 1.0f - m_Dampen.Evaluate(0.0f, dampenDraw[lane]);
        }
    }

    const float minKillSpeedSquared = minKillSpeed * minKillSpeed;
    const float maxKillSpeedSquared = maxKillSpeed * maxKillSpeed;
    const bool localSimulation = settings.moveWithTransform != kParticleSpaceWorld;
    const float dt = steps[0];
    for (size_t k = recordCount; k-- > 0;)
    {
        const ParticleCollisionRecord& record = records[k];
        if (record.index < 0 || record.index >= countAtStart)
            continue;
        const size_t i = static_cast<size_t>(record.index);
        const Vector3f p = ParticlePosition(particles, i);
        const Vector3f a = ModuleVelocity(particles, i);
        const Vector3f v = ParticleVelocity(particles, i) + a;
        const Vector3f n = Load(record.normal);
        Vector3f h = Load(record.hit);
        if (crossingTest)
        {
            // A cached surface answers only a step that crosses it, entering from the front.
            const float s = Dot(n, v * dt);
            if (s >= 0.0f || std::fabs(s) < kMinCrossingTravel)
                continue;
            const Vector3f previous = p - v * dt;
            const float f = -(Dot(n, previous) - Dot(n, h)) / s;
            if (!(f >= 0.0f && f <= 1.0f))
                continue;
            h = previous + v * dt * f;
        }

        const float age = particles.agePercent[i] + loss[k] * kAgePercentFull;
        const float speedSquared = SqrMagnitude(v);
        particles.agePercent[i] = (age > kAgePercentFull || speedSquared < minKillSpeedSquared || speedSquared > maxKillSpeedSquared) ? kKilledAgePercent : age;

        const Vector3f d = p - h;
        const Vector3f d1 = damping[k] * (d - 2.0f * Dot(d, n) * n);
        const Vector3f position = h + d1 - keep[k] * n * Dot(n, d1);
        const Vector3f w = damping[k] * (v - 2.0f * Dot(v, n) * n);
        const Vector3f velocity = w - keep[k] * n * Dot(n, w) - a;
        particles.positionX[i] = position.x;
        particles.positionY[i] = position.y;
        particles.positionZ[i] = position.z;
        particles.velocityX[i] = velocity.x;
        particles.velocityY[i] = velocity.y;
        particles.velocityZ[i] = velocity.z;

        if (system != nullptr)
            system->QueueCollisionSubEmissions(record.index);

        if (particles.collectCollisionEvents && record.collider != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = localSimulation ? state.simulationMatrix.MultiplyPoint3(h) : h;
            event.normal = localSimulation ? state.simulationMatrix.MultiplyVector3(n) : n;
            event.velocity = localSimulation ? state.simulationMatrix.MultiplyVector3(v) : v;
            event.colliderInstanceID = record.collider;
            event.moduleValue = static_cast<uint32_t>(record.receiver);
            particles.collisionEvents.push_back(event);
        }
    }
    if (particles.Count() != countAtStart)
        particles.Resize(countAtStart);
}

void CollisionModule::Update(ParticleSystem* system, const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleStorage& particles,
                             int first, const float steps[4])
{
    const int count = particles.Count();
    if (first >= count)
        return;
    particles.SetCollectCollisionEvents(collisionMessages);
    ParticleCollisionList records(MemoryLabel::TempAlloc);
    records.reserve(std::min(static_cast<size_t>(count), kInitialRecordReserve));
    // The world query window and its voxel cache are not built yet: world mode detects nothing.
    if (type == kTypePlanes)
        DetectPlaneCollisions(state.collisionPlanes, state.collisionPlaneCount, particles, first, radiusScale * kRadiusFromSize, records);
    if (records.size() == 0)
        return;
    RespondToCollisions(system, settings, state, particles, records, steps, false);
    if (particles.collectCollisionEvents)
        particles.SortCollisionEvents();
}
