// Making particles: a batch at once through the birth pass, the start speed, and the scripts'
// immediate emission; the modules' generators reset at a restart.
#include <algorithm>
#include <cstdint>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The stream constant of the start speed's random value.
constexpr uint32_t kStartSpeedStream = 0x96AA4DE3u;
constexpr float kAgeFromPercent = 0.01f;
// The flush's storage grows in whole blocks of this many particles.
constexpr int kFlushReserveBlock = 32;
} // namespace

// On entry the velocities hold the directions from the birth pass, and the start speed scales
// them, so this must run once per new particle. All of them read the speed curve at the same
// system time t1.
void ParticleSystem::ApplyStartSpeedAndInheritVelocity(ParticleStorage& storage, int first, float t1, const Vector3f& emitterVelocity,
                                                       bool inheritAtBirth)
{
    const MinMaxCurve& startSpeed = m_InitialModule->startSpeed;
    const float normalizedTime = t1 / m_Settings->lengthInSec;
    const int count = storage.Count();
    const bool randomSpeed = startSpeed.UsesRandomValue();
    for (int i = first; i < count; ++i)
    {
        // The value depends only on the particle's seed and the stream, so FlushDeferredEmissions
        // finds the same speed for the same seed.
        const float r = randomSpeed ? ParticleRandomValue(storage.randomSeed[i], kStartSpeedStream) : 0.0f;
        const float speed = startSpeed.Evaluate(normalizedTime, r);
        storage.velocityX[i] *= speed;
        storage.velocityY[i] *= speed;
        storage.velocityZ[i] *= speed;
    }
    // Comes after the scaling; otherwise the start speed would multiply the inherited velocity
    // too.
    if (inheritAtBirth && m_InheritVelocityModule->enabled)
        m_InheritVelocityModule->ApplyBirthContribution(storage, first, normalizedTime, emitterVelocity);
}

// Of `total` particles the first `rateCount` come from the rate. AddParticles may grant fewer than
// asked because of the particle limit.
void ParticleSystem::EmitParticles(ParticleStorage& storage, int rateCount, int total, float t1, float dt, float backSteps)
{
    if (total <= 0)
        return;
    const ParticleSystemRuntimeState& state = *m_State;
    int granted = total;
    int oldCount = 0;
    const int first = storage.AddParticles(m_InitialModule->maxNumParticles, granted, oldCount);
    if (granted > 0)
    {
        // Only a world-space emitter's own motion is handed to its particles.
        const bool isWorld = m_Settings->moveWithTransform == kParticleSpaceWorld;
        // Local-space particles are stored in the emitter's own frame, so their birth needs no
        // conversion.
        const Matrix4x4f birthMatrix = m_Settings->moveWithTransform == kParticleSpaceLocal ? Matrix4x4f::identity : state.simulationMatrix;
        // The rate part cannot exceed what was granted: a rate count of 10 with 8 granted makes
        // all 8 rate particles.
        InitializeNewParticles(storage, m_State->emissionState, isWorld, state.emitterVelocity, birthMatrix, first, std::min(rateCount, granted),
                               granted, dt, t1, backSteps);
    }
    // Completes what AddParticles began, so it runs even when nothing was granted.
    storage.CloseGap(first, oldCount, granted);
}

// Stores an emission as a record instead of making particles; FlushDeferredEmissions creates them
// later from the values saved here.
void ParticleSystem::QueueDeferredEmission(int rateCount, int total, float t1, float dt)
{
    dynamic_array<TimedEmissionRecord>& queue = m_State->deferredEmissions;
    const int64_t queued = m_State->deferredParticleCount;
    const int64_t room = std::max<int64_t>(m_InitialModule->maxNumParticles, 0);
    // Cuts the request to the free room: a limit of 100 with 90 queued and 30 asked leaves 10. If
    // the limit has dropped below the queued number, the result is negative and nothing is added.
    // The 64-bit sum cannot overflow.
    const int64_t n = std::min<int64_t>(room, queued + std::max(total, 0)) - queued;
    if (n <= 0)
        return;
    const ParticleEmissionState& emission = m_State->emissionState;
    TimedEmissionRecord record;
    record.time = t1;
    record.elapsed = 0.0f;
    // The record starts at the current clock, so time that passed before it was queued does not
    // age it.
    record.agedTo = m_State->deferredClock;
    // Copied now, because the emission state may have moved on by the time of the flush.
    record.spacingOffset = emission.fraction;
    record.spacing = emission.spacingFactor * dt;
    record.count = static_cast<uint32_t>(n);
    record.spacedCount = static_cast<uint64_t>(std::clamp<int64_t>(rateCount, 0, n));
    if (queue.size() == queue.capacity())
        queue.reserve(std::max<size_t>(1, queue.capacity() * 2));
    queue.push_back(record);
    m_State->deferredParticleCount += n;
}

// One clock ages all records, so the cost does not grow with the queue; each record picks up its
// share at the flush.
void ParticleSystem::AgeDeferredEmissions(float dt)
{
    m_State->deferredClock += dt;
}

// Rebuilds the storage from index 0 out of the queued records, replacing what it held, and brings
// each particle to its present age in closed form. Records that made particles stay queued, so a
// later flush can build them again at a greater age.
void ParticleSystem::FlushDeferredEmissions(ParticleStorage& storage)
{
    dynamic_array<TimedEmissionRecord>& queue = m_State->deferredEmissions;
    if (queue.empty())
        return;
    const ParticleSystemMainSettings& settings = *m_Settings;
    const ParticleSystemRuntimeState& state = *m_State;
    const bool isWorld = settings.moveWithTransform == kParticleSpaceWorld;
    Vector3f gravity = m_InitialModule->GetGravity() * m_InitialModule->gravityModifier.scalar;
    // Particles outside world space live in the emitter's frame, so world gravity is turned into
    // that frame.
    if (!isWorld)
        gravity = state.worldToEmitter.MultiplyVector3(gravity);
    const Matrix4x4f birthMatrix = isWorld ? state.simulationMatrix : Matrix4x4f::identity;

    for (TimedEmissionRecord& record : queue)
    {
        // A clock of 5 and a record aged to 3 add 2 seconds; moving agedTo up to the clock keeps
        // the next flush from adding them again.
        record.elapsed += static_cast<float>(state.deferredClock - record.agedTo);
        record.agedTo = state.deferredClock;
    }
    const int64_t total = state.deferredParticleCount;
    // Rounds up to whole blocks: 70 particles give (70 + 31) / 32 = 3 blocks, so 96.
    const int reserved = static_cast<int>((total + kFlushReserveBlock - 1) / kFlushReserveBlock * kFlushReserveBlock);
    storage.Reserve(reserved);
    storage.Resize(static_cast<int>(total));
    // Where each record's particles start; the speed step needs each particle's record time.
    dynamic_array<int> firsts(queue.size(), MemoryLabel::TempAlloc);
    int index = 0;
    for (size_t k = 0; k < queue.size(); ++k)
    {
        // EmitTimedParticles advances `index` past the particles it made, which can be fewer than
        // the record asks for. The Resize after the loop therefore uses `index`, not the total.
        firsts[k] = index;
        m_InitialModule->EmitTimedParticles(settings, storage, birthMatrix, state.emitterVelocity, queue[k], index);
    }
    storage.Resize(index);
    // Must run before the speed loop, which takes the velocities as directions and moves the
    // particles on from their birth positions.
    if (m_ShapeModule.enabled)
        m_ShapeModule.EmitBatch(state, storage, birthMatrix, 0, true);
    if (m_LightsModule->enabled)
        m_LightsModule->PickLitParticles(storage, 0, index);

    const MinMaxCurve& startSpeed = m_InitialModule->startSpeed;
    const bool randomSpeed = startSpeed.UsesRandomValue();
    for (size_t k = 0; k < queue.size(); ++k)
    {
        // A record's particles end where the next record's begin; the last one ends at the total
        // made.
        const int end = k + 1 < queue.size() ? firsts[k + 1] : index;
        const float normalizedTime = queue[k].time / settings.lengthInSec;
        for (int i = firsts[k]; i < end; ++i)
        {
            const float r = randomSpeed ? ParticleRandomValue(storage.randomSeed[i], kStartSpeedStream) : 0.0f;
            const float speed = startSpeed.Evaluate(normalizedTime, r);
            // Age in seconds: 25 percent of a 4 second lifetime is 25 * 0.01 / 0.25 = 1.
            const float age = storage.agePercent[i] * kAgeFromPercent / storage.inverseLifetime[i];
            const Vector3f direction(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]);
            const Vector3f velocity = direction * speed;
            // Motion under constant gravity: after 2 seconds at speed 3 along x with gravity -10
            // along y, the particle has moved 6 in x and -20 in y, and its velocity is (3, -20).
            const Vector3f moved = velocity * age + gravity * (0.5f * age * age);
            storage.positionX[i] += moved.x;
            storage.positionY[i] += moved.y;
            storage.positionZ[i] += moved.z;
            storage.velocityX[i] = velocity.x + gravity.x * age;
            storage.velocityY[i] = velocity.y + gravity.y * age;
            storage.velocityZ[i] = velocity.z + gravity.z * age;
        }
    }
    // Records that made nothing (each one after them made nothing either) leave the queue.
    for (size_t k = queue.size(); k-- > 0;)
    {
        // A start equal to the total means that the record made nothing. Going from the back, the
        // later ones are already gone, so record k is itself the last and the order stays. Its
        // count is given back as free room.
        if (firsts[k] == index)
        {
            m_State->deferredParticleCount -= queue[k].count;
            queue[k] = queue.back();
            queue.pop_back();
        }
    }
    int count = index;
    // Waits until the record loop is done, since removals reorder the particles and break the
    // ranges in `firsts`. The index stays put after a kill, because the slot then holds the former
    // last particle.
    for (int i = 0; i < count;)
    {
        if (storage.agePercent[i] > kParticleMaxAgePercent)
            KillWithDeathSubEmitters(storage, i, count--);
        else
            ++i;
    }
    storage.Resize(count);
    const float direction = m_InitialModule->randomizeRotationDirection;
    // The rotation step takes one value per lane; here all four are the same.
    const float directionLanes[kParticleGroupSize] = {direction, direction, direction, direction};
    if (m_RotationModule->enabled)
        m_RotationModule->UpdateProcedural(state, storage, directionLanes);
    if (m_VelocityModule->enabled)
        m_VelocityModule->IntegrateDisplacement(settings, state, storage);
    if (m_ForceModule->enabled)
        m_ForceModule->IntegrateProcedural(settings, state, storage);
}

// Emits at once from the emitter's present pose, without waiting for an update. A count below 1
// does nothing, not even start the system.
void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    StartAsSubEmitter();
    if (m_Storage->Count() == 0)
        EnsureParticleChannels();
    ParticleSystemRuntimeState& state = *m_State;
    // These five are put back at the end, so the state again shows the pose it had before the
    // call.
    const Matrix4x4f emitterMatrix = state.emitterMatrix;
    const Matrix4x4f worldToEmitter = state.worldToEmitter;
    const Matrix3x3f emitterRotation = state.emitterRotation;
    const Vector3f emitterScale = state.emitterScale;
    const Vector3f particleScale = state.particleScale;
    // Born from the emitter's pose now; the simulation matrix keeps the new pose.
    UpdateEmitterMatrices();
    // The mesh data is acquired, and later released, only if nobody holds it yet; releasing
    // another holder's data would take it away during its use.
    const bool holdsMesh = m_ShapeModule.enabled && m_ShapeModule.GetAcquiredMeshData() == nullptr;
    if (holdsMesh)
        m_ShapeModule.AcquireMeshData(state.worldToEmitter);
    // A rate count of 0 and a step of 0 make the whole batch appear at this very moment, with no
    // spacing over time.
    EmitParticles(*m_Storage, 0, count, state.time, 0.0f, 0.0f);
    if (holdsMesh)
        m_ShapeModule.ReleaseMeshData();
    state.emitterMatrix = emitterMatrix;
    state.worldToEmitter = worldToEmitter;
    state.emitterRotation = emitterRotation;
    state.emitterScale = emitterScale;
    state.particleScale = particleScale;
}

// Puts the modules' random generators back to the values derived from the system's seed, so a
// restart with the same seed draws the same sequences.
void ParticleSystem::ResetModuleGenerators()
{
    // Four-lane generators take the +367 lane offsets from the system's seed.
    const uint32_t seed = m_Settings->randomSeed;
    m_InitialModule->SeedRandom(*m_Settings);
    m_ShapeModule.SeedRandom(*m_Settings);
    RandomState4::Seed(m_CollisionModule->random, seed);
    m_ForceModule->SeedRandom(*m_Settings);
    RandomState::Seed(m_LightsModule->random, seed);
    // The accumulator carries over between emissions, so it has to restart with the generator for
    // the same particles to be lit again.
    m_LightsModule->ratioAccumulator = 0.0f;
    m_NoiseModule->ResetScroll();
}

// Resets this system first and then the sub-emitters, whose own subs are not visited from the
// callback.
void ParticleSystem::ResetModuleRuntimeState()
{
    ResetModuleGenerators();
    // A sub-emitter that lists its parent (or itself) is reset once, not again through the cycle.
    ForEachSubEmitter([](ParticleSystem& sub) { sub.ResetModuleGenerators(); });
}
