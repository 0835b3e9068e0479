// The ageing, integration and kill passes of the update step.
#include <algorithm>
#include <cmath>

#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Percent of the lifetime per second of age, per unit of inverse lifetime.
constexpr float kAgePercentScale = 100.0f;
// Where ageing stops: just above the death threshold, so every later pass still sees the particle dead.
constexpr float kAgePercentCeiling = 100.00001f;

// `count` is the end index, not a number of particles from `first`. The X and Y angles turn only
// while the storage has 3D rotation; otherwise Z alone does.
void IntegrateRotations(ParticleStorage& storage, int first, int count, float dt)
{
    if (!storage.hasAngularVelocity)
        return;
    for (int i = first; i < count; ++i)
    {
        storage.rotationZ[i] += storage.angularVelocityZ[i] * dt;
        if (storage.rotation3D)
        {
            storage.rotationX[i] += storage.angularVelocityX[i] * dt;
            storage.rotationY[i] += storage.angularVelocityY[i] * dt;
        }
    }
}
} // namespace

// The order of the tests matters: a non-finite dt gives 0 even in fixed mode, and fixed mode
// ignores both dt and the maximum.
float ParticleSystem::ComputeParticleTimeStep(bool useFixed, float dt, float fixedTimestep, float maximumStep)
{
    if (!std::isfinite(dt))
        return 0.0f;
    if (useFixed)
        return fixedTimestep;
    // Splits a long step into equal parts instead of full steps and a remainder: 0.1 with a
    // maximum of 0.03 needs 4 parts of 0.025. A maximum of 0 or less turns the split off.
    if (maximumStep > 0.0f && dt > maximumStep)
        return dt / std::ceil(dt / maximumStep);
    return dt;
}

// Without a time manager the defaults of the class stand in, so the result does not depend on one
// being present.
float ParticleSystem::GetParticleTimeStep(bool useFixed, float dt)
{
    const TimeManager* time = GetTimeManager();
    const float fixedTimestep = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    const float maximumStep = time != nullptr ? time->GetMaximumParticleDeltaTime() : TimeManager::kDefaultMaximumParticleDeltaTime;
    return ComputeParticleTimeStep(useFixed, dt, fixedTimestep, maximumStep);
}

// Ages, moves, kills and then rotates the particles from `first` on. Ageing comes first, so a
// particle that expires in this step is already known as dead when the later passes reach it.
void ParticleSystem::AgeParticles(ParticleStorage& storage, int first, float dt, int* counter, bool trailsOutliveParticles, ParticleSystem* owner)
{
    const int count = storage.Count();
    // A lifetime of 4 seconds has the inverse 0.25, so a step of 0.1 seconds adds 0.1 * 100 * 0.25
    // = 2.5 percent.
    for (int i = first; i < count; ++i)
        storage.agePercent[i] = std::min(storage.agePercent[i] + dt * kAgePercentScale * storage.inverseLifetime[i], kAgePercentCeiling);
    // Clearing both velocities before the move keeps a particle that dies in this step at its
    // position from before it. Without this mode it still makes its last move and is then removed.
    if (trailsOutliveParticles)
    {
        // A dead particle waiting for its trail to empty stays where it died.
        for (int i = first; i < count; ++i)
        {
            if (!(storage.agePercent[i] > kParticleMaxAgePercent))
                continue;
            storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
            storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
        }
    }
    for (int i = first; i < count; ++i)
    {
        storage.positionX[i] += (storage.velocityX[i] + storage.moduleVelocityX[i]) * dt;
        storage.positionY[i] += (storage.velocityY[i] + storage.moduleVelocityY[i]) * dt;
        storage.positionZ[i] += (storage.velocityZ[i] + storage.moduleVelocityZ[i]) * dt;
    }
    KillExpiredParticlesKeepingTrails(storage, first, counter, trailsOutliveParticles, owner);
    // The kill pass may have shrunk the storage, so the count is read again rather than taken from
    // above.
    IntegrateRotations(storage, first, storage.Count(), dt);
}

// With keepTrails false, expired particles go even if their trails still have points.
void ParticleSystem::KillExpiredParticles(ParticleStorage& storage, int first, int* counter)
{
    KillExpiredParticlesKeepingTrails(storage, first, counter, false);
}

// Removes expired particles by filling their slots from the end, so the order of the particles is
// not kept. The storage keeps its old size until the final Resize; up to then the local count is
// the valid one.
void ParticleSystem::KillExpiredParticlesKeepingTrails(ParticleStorage& storage, int first, int* counter, bool keepTrails, ParticleSystem* owner)
{
    const bool trailsHoldParticles = keepTrails && storage.hasTrailData;
    int count = storage.Count();
    int group = first;
    // A group is scanned again until a pass removes nothing. With groups of four and 6 particles,
    // killing slot 1 brings particle 5 into it and leaves 5; moving on at once would skip the
    // newcomer. Each repeat has removed at least one particle, so the loop ends.
    while (group < count)
    {
        bool removed = false;
        // From the last lane down, so a particle moved in from the end is examined on the next pass.
        const int groupEnd = std::min(group + kParticleGroupSize, count);
        for (int i = groupEnd - 1; i >= group; --i)
        {
            if (!(storage.agePercent[i] > kParticleMaxAgePercent))
                continue;
            // A particle beyond the trail block's capacity has no trail to wait for and dies at
            // once; the capacity test also has to come before PointCount reads its index.
            if (trailsHoldParticles && i < storage.trailData.ParticleCapacity() && storage.trailData.PointCount(i) != 0)
                continue;
            // Either call gets the count that still includes particle i; it drops only afterwards.
            if (owner != nullptr)
                owner->KillWithDeathSubEmitters(storage, i, count);
            else
                storage.KillParticle(i, count);
            --count;
            // The counter is optional and stops at 0, even when more particles die than it
            // counted.
            if (counter != nullptr && *counter > 0)
                --*counter;
            removed = true;
        }
        if (!removed)
            group += kParticleGroupSize;
    }
    storage.Resize(count);
}
