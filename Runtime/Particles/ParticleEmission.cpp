// Making particles: a batch at once through the birth pass, the start speed, and the scripts'
// immediate emission; the modules' generators reset at a restart.
#include <algorithm>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The stream constant of the start speed's random value.
constexpr uint32_t kStartSpeedStream = 0x96AA4DE3u;
} // namespace

void ParticleSystem::ApplyStartSpeedAndInheritVelocity(ParticleStorage& storage, int first, float t1)
{
    const MinMaxCurve& startSpeed = m_InitialModule->startSpeed;
    const float normalizedTime = t1 / m_Settings->lengthInSec;
    const int count = storage.Count();
    for (int i = first; i < count; ++i)
    {
        const float speed = startSpeed.Evaluate(normalizedTime, ParticleRandomValue(storage.randomSeed[i], kStartSpeedStream));
        storage.velocityX[i] *= speed;
        storage.velocityY[i] *= speed;
        storage.velocityZ[i] *= speed;
    }
    // The inherited share of the emitter's velocity joins here with the inherit-velocity module.
}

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
        const bool isWorld = m_Settings->moveWithTransform == kParticleSpaceWorld;
        const Matrix4x4f birthMatrix = m_Settings->moveWithTransform == kParticleSpaceLocal ? Matrix4x4f::identity : state.simulationMatrix;
        InitializeNewParticles(storage, m_State->emissionState, isWorld, state.emitterVelocity, birthMatrix, first, std::min(rateCount, granted),
                               granted, dt, t1, backSteps);
    }
    storage.CloseGap(first, oldCount, granted);
}

void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    StartAsSubEmitter();
    ParticleSystemRuntimeState& state = *m_State;
    const Matrix4x4f emitterMatrix = state.emitterMatrix;
    const Matrix4x4f worldToEmitter = state.worldToEmitter;
    const Matrix3x3f emitterRotation = state.emitterRotation;
    const Vector3f emitterScale = state.emitterScale;
    const Vector3f particleScale = state.particleScale;
    // Born from the emitter's pose now; the simulation matrix keeps the new pose.
    UpdateEmitterMatrices();
    EmitParticles(*m_Storage, 0, count, state.time, 0.0f, 0.0f);
    state.emitterMatrix = emitterMatrix;
    state.worldToEmitter = worldToEmitter;
    state.emitterRotation = emitterRotation;
    state.emitterScale = emitterScale;
    state.particleScale = particleScale;
}

void ParticleSystem::ResetModuleRuntimeState()
{
    m_InitialModule->SeedRandom(*m_Settings);
    SubModule& sub = *m_SubModule;
    if (sub.subEmitters.empty())
        return;
    dynamic_array<ParticleSystem*> systems(sub.subEmitters.size(), MemoryLabel::TempAlloc);
    int birth = 0, collision = 0, death = 0;
    const int total = sub.CollectSubEmitters(systems.data(), nullptr, &birth, &collision, &death);
    for (int i = 0; i < total; ++i)
    {
        // A sub-emitter that lists its parent (or itself) is reset once, not again through the cycle.
        if (systems[static_cast<size_t>(i)] != this)
            systems[static_cast<size_t>(i)]->m_InitialModule->SeedRandom(*systems[static_cast<size_t>(i)]->m_Settings);
    }
}
