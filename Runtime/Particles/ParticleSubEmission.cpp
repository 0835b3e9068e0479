// Sub-emitters: the per-update sub-emitter data and pending-record array prepared before the job,
// and the spawning of the recorded sub-emissions into their systems after it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The pending-record array of one update never holds more than this many records.
constexpr int kMaxPendingSubEmissions = 1024;
// Records beyond the live particles the estimate leaves room for, per sub-emitter.
constexpr int kSubEmissionHeadroom = 5;
constexpr float kMinimumSubEmissionStep = 0.0001f;
// Velocities not longer than this give no direction.
constexpr float kMinimumDirectionLength = 0.00001f;

// Death and collision sub-emissions start their particles this far into the target's cycle.
constexpr float kTriggeredSubEmissionTime = 0.0001f;
// The cycle length collision and death sub-emissions pass.
constexpr float kTriggeredSubEmissionLength = 1.0f;

// p + (r mod (q - p)) towards q, q excluded; p when they are equal.
int RandomRange(uint32_t r, int p, int q)
{
    if (p < q)
        return p + static_cast<int>(r % static_cast<uint32_t>(q - p));
    if (p > q)
        return p - static_cast<int>(r % static_cast<uint32_t>(p - q));
    return p;
}

// The sub-emitters of the module, in its order (birth, collision, death).
int CollectSystems(const SubModule& sub, dynamic_array<ParticleSystem*>& systems, dynamic_array<int>* properties, int counts[3])
{
    systems.resize_uninitialized(sub.subEmitters.size());
    if (properties != nullptr)
        properties->resize_uninitialized(sub.subEmitters.size());
    return sub.GetSubEmitters(systems.data(), properties != nullptr ? properties->data() : nullptr, &counts[0], &counts[1], &counts[2]);
}
} // namespace

int ParticleSystem::BuildSubEmitterSnapshots()
{
    ParticleSystemRuntimeState& state = *m_State;
    dynamic_array<ParticleSystem*> systems(MemoryLabel::TempAlloc);
    dynamic_array<int> properties(MemoryLabel::TempAlloc);
    int counts[3] = {0, 0, 0};
    const int total = CollectSystems(*m_SubModule, systems, &properties, counts);
    if (total == 0)
        return 0;
    state.subEmitterSnapshots = static_cast<SubEmitterEmissionSnapshot*>(TAVIX_MALLOC_ALIGNED(
        MemoryLabel::TempJobAlloc, sizeof(SubEmitterEmissionSnapshot) * static_cast<size_t>(total), alignof(SubEmitterEmissionSnapshot)));
    for (int i = 0; i < total; ++i)
        new (&state.subEmitterSnapshots[i]) SubEmitterEmissionSnapshot();
    state.subEmitterCount = total;
    state.birthSubEmitterCount = counts[0];
    state.collisionSubEmitterCount = counts[1];
    state.deathSubEmitterCount = counts[2];
    for (int i = 0; i < total; ++i)
    {
        ParticleSystem& sub = *systems[static_cast<size_t>(i)];
        SubEmitterEmissionSnapshot& data = state.subEmitterSnapshots[i];
        data.system = &sub;
        if (i < counts[0])
        {
            const ParticleSystemMainSettings& settings = *sub.m_Settings;
            // The child's delay as its own first update would draw it.
            data.startDelay = settings.startDelay.Evaluate(0.0f, ParticleRandomValue(settings.randomSeed, 0));
            data.duration = settings.looping ? std::numeric_limits<float>::max() : settings.lengthInSec;
            data.startLifetime = sub.m_InitialModule->startLifetime.scalar;
        }
        EmissionModule::CopyToSubEmitterSnapshot(data, sub, properties[static_cast<size_t>(i)]);
    }
    return total;
}

int ParticleSystem::EstimateSubEmissionCapacity(bool fixedStep, int subEmitterTotal, float dt) const
{
    const ParticleSystemMainSettings& settings = *m_Settings;
    const ParticleSystemRuntimeState& state = *m_State;
    const float step = GetParticleTimeStep(fixedStep, dt) * settings.simulationSpeed;
    if (!(step >= kMinimumSubEmissionStep) || subEmitterTotal <= 0)
        return 0;
    int64_t count = m_Storage->Count();
    int64_t sum = 0;
    if (m_EmissionModule.enabled)
    {
        // What the emission will add over dt, counted on a copy of the emission state.
        ParticleEmissionState emission;
        emission.Reset(settings.randomSeed);
        const float start = state.time;
        float remaining = dt;
        float t = start;
        while (remaining >= step && sum * subEmitterTotal < kMaxPendingSubEmissions)
        {
            remaining -= step;
            // Each sub-step ends (dt - remaining) after the frame's start time.
            float t1 = start + (dt - remaining);
            const float span = settings.looping ? step : std::min(settings.lengthInSec, t1) - t;
            t1 = settings.looping ? std::fmod(t1, settings.lengthInSec) : std::min(settings.lengthInSec, t1);
            int rateCount = 0;
            count += m_EmissionModule.CountRateOverDistance(emission, state.emitterVelocity, t1, span, settings.lengthInSec);
            count += m_EmissionModule.CountRateOverTime(emission, rateCount, t, t1, settings.lengthInSec);
            sum += count;
            t = t1;
        }
    }
    return static_cast<int>(std::min<int64_t>((count + sum + kSubEmissionHeadroom) * subEmitterTotal, kMaxPendingSubEmissions));
}

void ParticleSystem::EmitPendingSubEmissions()
{
    ParticleSystemRuntimeState& state = *m_State;
    dynamic_array<ParticleSystem*> systems(MemoryLabel::TempAlloc);
    int counts[3] = {0, 0, 0};
    const int total = CollectSystems(*m_SubModule, systems, nullptr, counts);
    // The queue closes while it is emptied: a child that leads back here (itself, or through others
    // whose queues are already emptied) has its catch-up steps queue nothing more this frame.
    const int pending = state.pendingSubEmissionCount;
    state.pendingSubEmissionCapacity = pending;
    for (int i = 0; i < pending; ++i)
    {
        const PendingSubEmission& record = state.pendingSubEmissions[i];
        if (record.subEmitterIndex < 0 || record.subEmitterIndex >= total)
            continue;
        ParticleSystem& target = *systems[static_cast<size_t>(record.subEmitterIndex)];
        // The child's own end of update may have given its mesh back already; the parent's release follows.
        if (target.m_ShapeModule.enabled)
            target.m_ShapeModule.AcquireMeshData(target.m_State->worldToEmitter);
        EmitPendingSubEmission(target, record);
    }
    state.pendingSubEmissionCount = 0;
}

void ParticleSystem::EmitPendingSubEmission(ParticleSystem& target, const PendingSubEmission& record)
{
    if (record.particleCount <= 0)
        return;
    ParticleSystemRuntimeState& state = *target.m_State;
    const ParticleSystemMainSettings& settings = *target.m_Settings;

    // Turned to the parent's direction of motion and placed where the parent particle was.
    const float speed = Magnitude(record.velocity);
    const Vector3f direction = speed > kMinimumDirectionLength ? record.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float t = std::fabs(direction.z);
    Matrix3x3f orientation;
    if (!LookRotationToMatrix(direction, Vector3f(0.0f, t, 1.0f - t), orientation))
        orientation = Matrix3x3f::identity;
    Matrix4x4f birthMatrix(orientation * state.emitterRotation);
    birthMatrix.SetPosition(record.position);
    Vector3f velocity = record.velocity;
    if (settings.moveWithTransform != kParticleSpaceWorld)
    {
        birthMatrix = state.worldToEmitter * birthMatrix;
        velocity = state.worldToEmitter.MultiplyVector3(velocity);
    }
    float emissionTime = record.emissionTime;
    if (settings.looping)
        emissionTime = std::fmod(emissionTime, settings.lengthInSec);

    InitialModule& initial = *target.m_InitialModule;
    initial.SetStartOverrides(record.color, record.size, record.rotation, record.rotationAxis);
    ParticleStorage& storage = *target.m_Storage;
    int created = record.particleCount;
    int oldCount = 0;
    const int first = storage.AddParticles(initial.maxNumParticles, created, oldCount);
    ParticleEmissionState emission;
    emission.fraction = record.emissionCarry;
    emission.random = record.random;
    if (created > 0)
    {
        // The parent particle's velocity is handed down whatever the child's space.
        target.InitializeNewParticles(storage, emission, true, velocity, birthMatrix, first,
                                      std::min(record.rateCount, created), created, 0.0f, emissionTime, 0.0f);
    }
    initial.ResetStartOverrides();

    if (first == 0)
    {
        target.StartAsSubEmitter();
        state.emissionStopped = true;
        const TimeManager* time = GetTimeManager();
        state.stopTime = time != nullptr ? time->GetCurTime() : 0.0;
    }
    // The record waited for the rest of its parent's update: its particles catch up in fixed steps.
    const TimeManager* time = GetTimeManager();
    const float step = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    if (step > kMinimumSubEmissionStep && record.age >= step)
    {
        // The child's own update already moved its noise scroll and collision window over this
        // frame: the catch-up brings only the new particles along.
        NoiseModule& noise = *target.m_NoiseModule;
        const float scroll = noise.scrollOffset;
        const int64_t queryIndex = state.nextCollisionQueryIndex;
        for (float age = record.age; age >= step && created > 0; age -= step)
            target.StepParticles(storage, first, &created, step);
        noise.scrollOffset = scroll;
        state.nextCollisionQueryIndex = queryIndex;
    }
    storage.CloseGap(first, oldCount, created);
}

void GetParticleWorldState(Vector3f& position, Vector3f& velocity, const ParticleSystemMainSettings& settings,
                           const ParticleSystemRuntimeState& state, const ParticleStorage& storage, int index)
{
    const size_t i = static_cast<size_t>(index);
    position = Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
    velocity = Vector3f(storage.velocityX[i] + storage.moduleVelocityX[i], storage.velocityY[i] + storage.moduleVelocityY[i],
                        storage.velocityZ[i] + storage.moduleVelocityZ[i]);
    if (settings.moveWithTransform != kParticleSpaceWorld)
    {
        position = state.emitterMatrix.MultiplyPoint3(position);
        velocity = state.emitterMatrix.MultiplyVector3(velocity);
    }
}

ParticleEmissionState FreshSubEmissionState(const ParticleSystemRuntimeState& state)
{
    ParticleEmissionState emission;
    emission.Reset(state.emissionState.random.x);
    return emission;
}

void EmitSubEmitterParticles(ParticleEmissionState& emission, const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                             const ParticleStorage& particles, int kind, int number, int index, float t, float step, float duration)
{
    int entry = number;
    if (kind != kSubEmitterBirth)
        entry += state.birthSubEmitterCount + (kind == kSubEmitterDeath ? state.collisionSubEmitterCount : 0);
    if (entry < 0 || entry >= state.subEmitterCount)
        return;
    const SubEmitterEmissionSnapshot& snapshot = state.subEmitterSnapshots[entry];

    PendingSubEmission record;
    GetParticleWorldState(record.position, record.velocity, settings, state, particles, index);
    int count = 0;
    if (kind == kSubEmitterBirth)
    {
        const float start = std::max(t - step, 0.0f);
        const int overDistance = CountSubEmitterRateOverDistance(snapshot, emission, record.velocity, t, step, duration);
        int rateCount = 0;
        const int overTime = CountSubEmitterRateOverTime(snapshot, emission, rateCount, start, t, duration);
        count = static_cast<int>(std::min<int64_t>(int64_t(overDistance) + overTime, std::numeric_limits<int>::max()));
        record.rateCount = static_cast<int>(std::min<int64_t>(int64_t(rateCount) + overDistance, std::numeric_limits<int>::max()));
    }
    else
    {
        if (snapshot.burstCount <= 0)
            return;
        count = RandomRange(emission.random.Get(), snapshot.burstMinCount[0], snapshot.burstMaxCount[0] + 1);
    }
    if (count == 0 || state.pendingSubEmissionCount >= state.pendingSubEmissionCapacity)
        return;

    const size_t i = static_cast<size_t>(index);
    record.emissionCarry = emission.fraction;
    record.random = emission.random;
    if ((snapshot.properties & kSubEmitterInheritColor) != 0)
        record.color = particles.color[i];
    if ((snapshot.properties & kSubEmitterInheritSize) != 0)
        record.size = particles.size3D ? Vector3f(particles.sizeX[i], particles.sizeY[i], particles.sizeZ[i])
                                       : Vector3f(particles.sizeX[i], particles.sizeX[i], particles.sizeX[i]);
    if ((snapshot.properties & kSubEmitterInheritRotation) != 0)
    {
        record.rotation = particles.rotation3D ? Vector3f(particles.rotationX[i], particles.rotationY[i], particles.rotationZ[i])
                                               : Vector3f(particles.rotationZ[i], particles.rotationZ[i], particles.rotationZ[i]);
        if (particles.hasRotationAxis)
            record.rotationAxis = Vector3f(particles.rotationAxisX[i], particles.rotationAxisY[i], particles.rotationAxisZ[i]);
    }
    record.subEmitterIndex = entry;
    record.particleCount = count;
    // The parent particle already moved over this step: only later steps count as waiting.
    record.age = 0.0f;
    record.emissionTime = t;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
}

void ParticleSystem::QueueTriggeredSubEmissions(int kind, int index)
{
    ParticleSystemRuntimeState& state = *m_State;
    const int children = kind == kSubEmitterCollision ? state.collisionSubEmitterCount : state.deathSubEmitterCount;
    for (int n = 0; n < children; ++n)
    {
        // Each event draws from an emission state of its own, so the system's own never advances here.
        ParticleEmissionState emission = FreshSubEmissionState(state);
        EmitSubEmitterParticles(emission, *m_Settings, state, *m_Storage, kind, n, index, kTriggeredSubEmissionTime, kTriggeredSubEmissionTime,
                                kTriggeredSubEmissionLength);
    }
}

void ParticleSystem::QueueCollisionSubEmissions(int index)
{
    QueueTriggeredSubEmissions(kSubEmitterCollision, index);
}

void ParticleSystem::KillWithDeathSubEmitters(ParticleStorage& storage, int index, int count)
{
    QueueTriggeredSubEmissions(kSubEmitterDeath, index);
    storage.KillParticle(index, count);
}
