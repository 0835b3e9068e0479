// The frame of one system's update: the main-thread begin and end passes around the job body, the time
// loop, one simulation step, the birth pass, the bounds and the capacity estimate.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Steps shorter than this leave the system as it is.
constexpr float kMinimumParticleStep = 0.00001f;
// Below this frame delta the emitter velocity is left as it was.
constexpr float kMinimumVelocityDelta = 0.0001f;
// Backlogs above these many seconds are consumed in coarse sub-steps of up to the paired length.
constexpr float kLongBacklog = 10.0f;
constexpr float kLongBacklogStep = 1.0f;
constexpr float kMediumBacklog = 5.0f;
constexpr float kMediumBacklogStep = 0.2f;
constexpr float kAgePercentScale = 100.0f;
// Half the diagonal of a unit square, so a turned particle still fits in its margin.
constexpr float kSizeMarginFactor = 0.71f;
// The collision budget is rounded up to a multiple of this.
constexpr int kCollisionBudgetGranularity = 4;
// A stretched particle slower than this has no velocity term.
constexpr float kMinimumStretchSpeedSquared = 0.00001f;
constexpr float kMinimumStretchSpeed = 0.00001f;

float MaxComponent(const Vector3f& v)
{
    return std::max({v.x, v.y, v.z});
}

// Only the upper end of each curve's range counts, and y and z are looked at only when the
// module's axes are separate, so a single-axis module is judged by x alone.
float LargestAxisValue(const ParticleAxisCurvesModule& module, bool threeAxes)
{
    float largest = GetParameterRange(module.x).second;
    if (threeAxes)
        largest = std::max({largest, GetParameterRange(module.y).second, GetParameterRange(module.z).second});
    return largest;
}

// Lets a running start delay swallow time: dt becomes what is left after the delay.
void ConsumeStartDelay(float& delayLeft, float& dt)
{
    if (delayLeft <= 0.0f)
        return;
    // With 0.3 s of delay left and a dt of 0.5, delayLeft falls to -0.2, so dt becomes 0.2 and the
    // delay ends at 0. With 0.5 s left and a dt of 0.2, dt becomes 0 and 0.3 s remain.
    delayLeft -= dt;
    dt = delayLeft > 0.0f ? 0.0f : -delayLeft;
    delayLeft = std::max(delayLeft, 0.0f);
}
} // namespace

// Runs before Update and gathers what the job body reads: matrices, sub-emitter snapshots,
// collision planes, trigger colliders, wind, mesh data and the light template. EndUpdate gives
// these up again, so the two calls belong in pairs around Update.
void ParticleSystem::BeginUpdate(int flags, float dt)
{
    ParticleSystemRuntimeState& state = *m_State;
    // Taken before the matrices are refreshed, because Update derives the emitter velocity from
    // the difference between this position and the new one.
    state.previousPosition = state.emitterMatrix.GetPosition();
    UpdateEmitterMatrices();
    UpdateRigidbodyVelocity();
    state.ReleaseSubEmitterLists();
    if (m_SubModule->enabled)
    {
        const int total = BuildSubEmitterSnapshots();
        // The storage gets no more accumulators than kMaxEmitAccumulators, however many birth
        // sub-emitters there are.
        if (state.birthSubEmitterCount > 0)
            m_Storage->SetEmitAccumulatorCount(std::min(state.birthSubEmitterCount, kMaxEmitAccumulators));
        // A capacity of 0 skips the allocation below, so a system with no sub-emitters in its
        // snapshots takes no buffer.
        const int capacity = total > 0 ? EstimateSubEmissionCapacity((flags & kParticleUpdateUseFixedStep) != 0, total, dt) : 0;
        if (capacity > 0)
        {
            state.pendingSubEmissions = static_cast<PendingSubEmission*>(TAVIX_MALLOC_ALIGNED(
                MemoryLabel::TempJobAlloc, sizeof(PendingSubEmission) * static_cast<size_t>(capacity), alignof(PendingSubEmission)));
            state.pendingSubEmissionCapacity = capacity;
        }
    }
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreparePlanes(state);
    state.triggerColliders.Clear();
    if (m_TriggerModule->enabled)
        m_TriggerModule->ResolveColliders(state.triggerColliders);
    if (m_ExternalForcesModule->enabled)
    {
        m_ExternalForcesModule->PrepareWind();
        m_ExternalForcesModule->FillWind();
    }
    if (m_ShapeModule.enabled)
        m_ShapeModule.AcquireMeshData(state.worldToEmitter);
    if (m_LightsModule->enabled)
        m_LightsModule->PrepareTemplate(state);
}

// Refreshes the emitter velocity, adds the scaled delta to the backlog and simulates it in steps.
// A system that is not playing skips the simulation but still gets new bounds, provided the step
// is long enough.
void ParticleSystem::Update(ParticleStorage& storage, int flags, int collisionBudget, float dt)
{
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_Settings;
    // Rounds up to a multiple of four: 5 becomes (5 + 3) / 4 * 4 = 8, while 0 and negative budgets
    // give 0. The sum is done in 64 bits so that adding 3 to the largest int cannot overflow.
    state.collisionBudget =
        (static_cast<int64_t>(std::max(collisionBudget, 0)) + kCollisionBudgetGranularity - 1) / kCollisionBudgetGranularity * kCollisionBudgetGranularity;
    const Vector3f emitterPosition = state.emitterMatrix.GetPosition();
    if (state.firstUpdate)
    {
        // There is no earlier frame to compare with, so without a rigidbody the first velocity
        // comes out as zero instead of a jump from a stale position.
        state.previousPosition = emitterPosition;
        // The delay is drawn only for a system at the very start of its time. One that already has
        // a time or a cull start time keeps the delay it has.
        if (state.time == 0.0f && state.cullStartTime == 0.0)
            state.startDelayLeft = settings.startDelay.Evaluate(0.0f, ParticleRandomValue(settings.randomSeed, 0));
        state.firstUpdate = false;
    }
    if (dt > kMinimumVelocityDelta && state.playState == kParticlePlayStatePlaying)
    {
        // Outside world space the emitter contributes no velocity of its own, so the backward
        // shift of newborn particles driven by it vanishes too.
        if (settings.moveWithTransform != kParticleSpaceWorld)
            state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        else if (state.rigidbodyInUse)
        {
            // The body's velocity, less whatever moved the emitter against the body.
            state.emitterVelocity = ((state.previousRigidbodyPosition - state.previousPosition) - (state.rigidbodyPosition - emitterPosition)) / dt +
                                    state.rigidbodyVelocity;
        }
        else
            state.emitterVelocity = (emitterPosition - state.previousPosition) / dt;
    }
    storage.collisionEvents.clear();
    EnsureParticleChannels();
    if (m_CollisionModule->enabled)
        m_CollisionModule->PlanesToSimulationSpace(settings, state);

    // A non-finite delta or speed is no step: GetParticleTimeStep answers 0 for it.
    const float scaled = std::max(settings.simulationSpeed, 0.0f) * dt;
    const float step = GetParticleTimeStep((flags & kParticleUpdateUseFixedStep) != 0, scaled);
    // The negated comparison also catches a NaN step. Returning here leaves the backlog, the
    // particles and the bounds as the previous update left them.
    if (!(step >= kMinimumParticleStep))
        return;
    if (state.playState == kParticlePlayStatePlaying)
    {
        // The backlog must grow before the calls below: EmitOverDistance adds it to the cycle
        // time, and RunTimeLoop consumes it.
        state.pendingTime += scaled;
        EmitOverDistance(storage, scaled);
        RunTimeLoop(storage, flags, step);
        // During a fast-forward the loop only queues and ages emissions, so this call after the
        // loop turns the queue into particles.
        if ((flags & kParticleUpdateFastForward) != 0)
            FlushDeferredEmissions(storage);
    }
    UpdateBounds(storage);
}

// Emits for the distance travelled once per update, over the whole scaled delta, and not once per
// sub-step as the rate over time does.
void ParticleSystem::EmitOverDistance(ParticleStorage& storage, float scaled)
{
    const ParticleSystemMainSettings& settings = *m_Settings;
    ParticleSystemRuntimeState& state = *m_State;
    if (state.emissionStopped || !m_EmissionModule.enabled || !(m_EmissionModule.rateOverDistance.scalar > 0.0f))
        return;
    float t1 = state.pendingTime + state.time;
    // Finds the cycle time at the end of the backlog. With a length of 5, a time of 4.5 and 1 s
    // pending, a looping system gets 0.5 and a non-looping one stays at 5.
    t1 = settings.looping ? std::fmod(t1, settings.lengthInSec) : std::min(t1, settings.lengthInSec);
    const int count = m_EmissionModule.CountRateOverDistance(state.emissionState, state.emitterVelocity, t1, scaled, settings.lengthInSec);
    // The count is passed both as the rate count and as the total, so no particle falls outside
    // the rate count.
    EmitParticles(storage, count, count, t1, scaled, 0.0f);
}

// Consumes the backlog in whole sub-steps and keeps the remainder for the next update. With a step
// of 0.02 and 0.05 s pending, two sub-steps run and about 0.01 s stays in pendingTime.
void ParticleSystem::RunTimeLoop(ParticleStorage& storage, int flags, float step)
{
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_Settings;
    float pending = state.pendingTime;
    // One bad frame must not stop the system for good: a non-finite backlog is dropped.
    if (!std::isfinite(pending))
    {
        state.pendingTime = 0.0f;
        return;
    }
    if (!(pending >= step))
        return;
    // Read once before the loop, so the start delay is consumed only in updates that began at time
    // 0. The cycle time stands still while a delay is left, so a delay lasting several frames
    // still finds 0 here.
    const float cycleStart = state.time;
    const bool fastForward = (flags & kParticleUpdateFastForward) != 0;
    float d = step;
    while (pending >= d)
    {
        // The length is chosen again for each sub-step. With a step of 0.02 and a length of 5, an
        // 8 s backlog runs in 0.2 s pieces until about 5 s are left, then in 0.02 s pieces. The
        // limit by lengthInSec keeps a raised step within one cycle, and a d already longer than
        // the band's step is kept.
        if (pending > kLongBacklog)
            d = d > kLongBacklogStep ? d : std::min(settings.lengthInSec, kLongBacklogStep);
        else if (pending > kMediumBacklog)
            d = d > kMediumBacklogStep ? d : std::min(settings.lengthInSec, kMediumBacklogStep);
        else
            d = step;
        const float ta = state.time;
        // Tests the delay as it was before this sub-step, because ConsumeStartDelay runs further
        // down.
        if (state.startDelayLeft <= 0.0f)
            state.AdvanceCycleTime(d, settings.lengthInSec, settings.looping);
        const float tb = state.time;
        if (tb >= settings.lengthInSec && !settings.looping)
            Stop(true);
        // Existing particles move before new ones are emitted. A newborn therefore misses this
        // full step and gets only its own partial step in InitializeNewParticles.
        if (fastForward)
            AgeDeferredEmissions(d);
        else
            StepParticles(storage, 0, nullptr, d);
        if (!state.emissionStopped)
        {
            // Only the part of the sub-step that follows the start delay emits. A sub-step wholly
            // inside the delay leaves 0 and counts no emission.
            float emitting = d;
            if (cycleStart == 0.0f)
                ConsumeStartDelay(state.startDelayLeft, emitting);
            if (emitting > 0.0f && m_EmissionModule.enabled)
            {
                int rateCount = 0;
                const int total = m_EmissionModule.CountRateOverTime(state.emissionState, rateCount, ta, tb, settings.lengthInSec, d);
                // The last argument of EmitParticles is the time still to be simulated after this
                // sub-step, counted in sub-steps: 0.05 s pending with d = 0.02 gives 1.5. It needs
                // pending before the subtraction below.
                if (fastForward)
                    QueueDeferredEmission(rateCount, total, tb, emitting);
                else
                    EmitParticles(storage, rateCount, total, tb, emitting, std::max(pending / d - 1.0f, 0.0f));
            }
        }
        pending -= d;
        // The external forces read the bounds: keep them current between sub-steps.
        if (!fastForward && pending >= d && m_ExternalForcesModule->enabled)
            UpdateBounds(storage);
    }
    // What is left is shorter than the last sub-step and is carried into the next update, so no
    // time is lost between frames.
    state.pendingTime = pending;
}

// Runs the enabled modules over the particles from first up to but not including end. The array
// holds one delta per lane of a group: StepParticles passes a long range with four equal deltas,
// while the birth pass passes one group at a time because its deltas differ by particle.
void ParticleSystem::UpdateModules(ParticleStorage& storage, int first, int end, const float steps[kParticleGroupSize])
{
    if (first >= end)
        return;
    const bool rotating = m_RotationModule->enabled || m_RotationBySpeedModule->enabled;
    const ParticleSystemMainSettings& settings = *m_Settings;
    const ParticleSystemRuntimeState& state = *m_State;
    // The Initial module's step runs whether or not it is enabled; the others only when enabled.
    m_InitialModule->UpdateVelocities(settings, state, storage, first, end, steps, rotating);
    const float direction = m_InitialModule->randomizeRotationDirection;
    // One direction value serves all particles, so it is copied into every lane.
    const float directionLanes[kParticleGroupSize] = {direction, direction, direction, direction};
    if (m_RotationModule->enabled)
        m_RotationModule->Update(settings, state, storage, directionLanes, first, end);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateVelocities(settings, state, storage, first, end);
    if (m_NoiseModule->enabled)
        m_NoiseModule->Update(settings, storage, first, end, steps, state.time);
    if (m_InheritVelocityModule->enabled)
        m_InheritVelocityModule->UpdateVelocities(settings, state, storage, first, end);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(settings, state, storage, first, end, steps);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(settings, state, storage, first, end, steps);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(settings, state, storage, first, end, steps);
    // Comes last, so the velocity, noise, force and clamp steps have already run for this range.
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(settings, state, storage, directionLanes, first, end);
}

// Moves the particles from first onwards by one dt: modules, then ageing, then the post-step
// modules. The time loop starts at 0 and passes no counter.
void ParticleSystem::StepParticles(ParticleStorage& storage, int first, int* counter, float dt)
{
    const float steps[kParticleGroupSize] = {dt, dt, dt, dt};
    UpdateModules(storage, first, storage.Count(), steps);
    // The fifth argument is true only when trails are on and need not die with their particles.
    // The last one is null when there are no death sub-emitters.
    AgeParticles(storage, first, dt, counter, m_TrailModule->enabled && !m_TrailModule->dieWithParticles,
                 m_State->deathSubEmitterCount > 0 ? this : nullptr);
    UpdatePostStepModules(storage, first, steps);
}

// Finishes the particles from first to the end of the storage, which must already have been
// appended. They get their start values, a partial step matching their moment of birth within dt,
// and a shift back along the emitter's path. Those already past their lifetime are then removed,
// and created is lowered with them but not below 0.
void ParticleSystem::InitializeNewParticles(ParticleStorage& storage, ParticleEmissionState& emission, bool inheritAtBirth,
                                            const Vector3f& emitterVelocity, const Matrix4x4f& birthMatrix, int first, int rateCount,
                                            int& created, float dt, float t1, float backSteps)
{
    // Passes the birth time as a fraction of the cycle: t1 = 1 in a cycle of 5 gives 0.2.
    m_InitialModule->InitializeNewParticles(storage, birthMatrix, first, t1 / m_Settings->lengthInSec);
    if (m_ShapeModule.enabled)
        m_ShapeModule.EmitBatch(*m_State, storage, birthMatrix, first, true);
    if (m_LightsModule->enabled)
        m_LightsModule->PickLitParticles(storage, first, created);
    ApplyStartSpeedAndInheritVelocity(storage, first, t1, emitterVelocity, inheritAtBirth);
    int count = storage.Count();
    // Groups are counted from first, not from a multiple of four, so lane i - group matches the
    // array handed to UpdateModules. The last group may be short, and its unused lanes keep a
    // delta of 0.
    for (int group = first; group < count; group += kParticleGroupSize)
    {
        const int end = std::min(group + kParticleGroupSize, count);
        float f[kParticleGroupSize] = {};
        float d[kParticleGroupSize] = {};
        for (int i = group; i < end; ++i)
        {
            const int k = i - first;
            // Spreads the rate particles over the step. With a fraction of 0.5 and a spacing
            // factor of 0.25, the first three get 0.125, 0.375 and 0.625, so for dt = 0.02 the
            // second has already lived 0.0075 s. Particles beyond rateCount get 0 and are born at
            // the end of the step.
            f[i - group] = k < rateCount ? std::clamp((emission.fraction + static_cast<float>(k)) * emission.spacingFactor, 0.0f, 1.0f) : 0.0f;
            d[i - group] = dt * f[i - group];
        }
        UpdateModules(storage, group, end, d);
        for (int i = group; i < end; ++i)
        {
            const float step = d[i - group];
            // Age is kept in percent of the lifetime: a step of 0.01 s in a 2 s life adds 0.5.
            storage.agePercent[i] += step * kAgePercentScale * storage.inverseLifetime[i];
            // The time by which the emitter had not yet reached its present position. With dt =
            // 0.02, backSteps = 1.5 and a fraction of 0.375 it is 0.0375 s, so an emitter moving
            // at 10 along x puts the particle 0.375 back.
            const float back = dt * (backSteps + f[i - group]);
            storage.positionX[i] += (storage.velocityX[i] + storage.moduleVelocityX[i]) * step - emitterVelocity.x * back;
            storage.positionY[i] += (storage.velocityY[i] + storage.moduleVelocityY[i]) * step - emitterVelocity.y * back;
            storage.positionZ[i] += (storage.velocityZ[i] + storage.moduleVelocityZ[i]) * step - emitterVelocity.z * back;
            if (storage.hasAngularVelocity)
            {
                storage.rotationZ[i] += storage.angularVelocityZ[i] * step;
                if (storage.rotation3D)
                {
                    storage.rotationX[i] += storage.angularVelocityX[i] * step;
                    storage.rotationY[i] += storage.angularVelocityY[i] * step;
                }
            }
        }
        // Comes after the group's partial step, so births start from the moved positions, and it
        // uses the same per-lane deltas.
        if (m_SubModule->enabled)
            m_SubModule->EmitBirths(*m_Settings, *m_State, storage, group, end, d);
    }
    // After a kill, i stays where it is and the slot is tested again against the shorter count.
    // The storage is resized once, after the loop.
    for (int i = first; i < count;)
    {
        if (storage.agePercent[i] > kParticleMaxAgePercent)
        {
            KillWithDeathSubEmitters(storage, i, count);
            --count;
            if (created > 0)
                --created;
        }
        else
            ++i;
    }
    storage.Resize(count);
}

// Computes the box in simulation space. Either the live particles are scanned, or the box is
// estimated from the modules' ranges over a whole lifetime. Both ways end with a margin for the
// particles' own size.
void ParticleSystem::UpdateBounds(ParticleStorage& storage)
{
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_Settings;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    storage.FillGroupPadding();
    const float inf = std::numeric_limits<float>::infinity();
    // An inverted infinite box lets the first particle set both corners.
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    const InitialModule& initial = *m_InitialModule;
    const int count = storage.Count();
    GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRenderer* renderer = gameObject != nullptr ? gameObject->GetComponent<ParticleSystemRenderer>() : nullptr;
    const int renderMode = renderer != nullptr ? renderer->GetRenderMode() : kParticleGeometryCameraFacing;
    const bool stretched = renderMode == kParticleGeometryVelocityStretched;
    const float lengthScale = renderer != nullptr ? renderer->GetLengthScale() : 0.0f;
    const float velocityScale = renderer != nullptr ? renderer->GetVelocityScale() : 0.0f;
    // The estimate serves only a cullable system left unchanged since play. All others are
    // measured from their actual particles.
    if (!state.cullable || state.changedSincePlay)
    {
        if (count > 0)
        {
            for (int i = 0; i < count; ++i)
            {
                const Vector3f p(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
                lo = Min(lo, p);
                hi = Max(hi, p);
            }
            // A stretched particle reaches back along its velocity.
            if (stretched)
            {
                for (int i = 0; i < count; ++i)
                {
                    const Vector3f v(storage.velocityX[i] + storage.moduleVelocityX[i], storage.velocityY[i] + storage.moduleVelocityY[i],
                                     storage.velocityZ[i] + storage.moduleVelocityZ[i]);
                    const float lengthSquared = SqrMagnitude(v);
                    const float speed = lengthSquared > kMinimumStretchSpeedSquared ? std::sqrt(lengthSquared) : 0.0f;
                    const Vector3f tail =
                        Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]) - v * (lengthScale + storage.sizeX[i] * velocityScale * speed);
                    lo = Min(lo, tail);
                    hi = Max(hi, tail);
                }
            }
            // A trail's newest point, brought into the simulation space when recorded in the world's.
            if (m_TrailModule->enabled && storage.hasTrailData)
            {
                const ParticleTrailData& trails = storage.trailData;
                const bool worldPoints = m_TrailModule->worldSpace && !world;
                // The trail data may hold fewer particles than the storage, so the smaller count
                // limits the loop.
                for (int i = 0; i < std::min(count, trails.ParticleCapacity()); ++i)
                {
                    if (trails.PointCount(i) == 0)
                        continue;
                    const Vector3f& newest = trails.Newest(i).position;
                    const Vector3f p = worldPoints ? state.worldToEmitter.MultiplyPoint3(newest) : newest;
                    lo = Min(lo, p);
                    hi = Max(hi, p);
                }
            }
        }
        else
        {
            // Without particles the box shrinks to the emitter's point, which keeps the infinite
            // corners from being stored.
            lo = hi = world ? state.emitterMatrix.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        }
    }
    else
    {
        // Uses the longest lifetime with both ends of the speed range. Speeds from -2 to 5 over 3
        // s give near = -6 and far = 15, and including 0 keeps the birth point inside the box.
        const float lifetime = GetParameterRange(initial.startLifetime).second;
        const std::pair<float, float> speed = GetParameterRange(initial.startSpeed);
        const float near = speed.first * lifetime;
        const float far = speed.second * lifetime;
        lo = Vector3f(0.0f, 0.0f, std::min({0.0f, near, far}));
        hi = Vector3f(0.0f, 0.0f, std::max({0.0f, near, far}));
        if (m_ShapeModule.enabled)
            m_ShapeModule.ComputeBounds(lo, hi, state.emitterScale, near, far);
        const Vector3f gravity = initial.GetGravity();
        // This is the drop of half g t squared. Gravity of -9.81 with a modifier of 1 and a
        // lifetime of 2 gives -19.62.
        Vector3f fall = gravity * (initial.gravityModifier.scalar * 0.5f * lifetime * lifetime);
        if (!world)
            fall = state.worldToEmitter.MultiplyVector3(fall);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The box grows only on the side the particles fall towards, because they begin their
            // lives at the other side.
            if (fall[axis] > 0.0f)
                hi[axis] += fall[axis];
            else
                lo[axis] += fall[axis];
        }
        Vector3f moveMin, moveMax;
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->GetDisplacementBounds(moveMin, moveMax, state.worldToEmitter, lifetime);
            lo += moveMin;
            hi += moveMax;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->CalculateProceduralBounds(moveMin, moveMax, state.worldToEmitter, lifetime);
            lo += moveMin;
            hi += moveMax;
        }
        if (stretched)
        {
            const float largestSpeed = speed.second;
            const float largestSize = GetParameterRange(initial.size3D ? initial.startSizeY : initial.startSize).second;
            float stretch = 0.5f * largestSpeed * lengthScale;
            if (largestSpeed > kMinimumStretchSpeed)
                stretch += 0.5f * velocityScale * largestSize;
            const Vector3f grow(stretch, stretch, stretch);
            lo -= grow;
            hi += grow;
        }
    }

    // The margin starts from the largest start size, so a size of 2 gives 1.42 after the diagonal
    // factor. The size modules then multiply it by the largest value of their curves.
    float margin = GetParameterRange(initial.startSize).second;
    if (initial.size3D)
        margin = std::max({margin, GetParameterRange(initial.startSizeY).second, GetParameterRange(initial.startSizeZ).second});
    margin *= kSizeMarginFactor;
    if (m_SizeModule->enabled)
        margin *= LargestAxisValue(*m_SizeModule, initial.size3D && m_SizeModule->separateAxes);
    if (m_SizeBySpeedModule->enabled)
        margin *= LargestAxisValue(*m_SizeBySpeedModule, initial.size3D && m_SizeBySpeedModule->separateAxes);
    // The floor is applied before the mesh extent and the particle scale, so those two enlarge it
    // as well.
    margin = std::max(margin, state.sizeMarginFloor);
    // A zero extent is passed over, since multiplying by it would remove the margin altogether.
    if (renderMode == kParticleGeometryMeshInstances && renderer->GetMaxMeshExtent() != 0.0f)
        margin *= renderer->GetMaxMeshExtent();
    if (world)
        margin *= MaxComponent(state.particleScale);
    if (renderer != nullptr)
    {
        // The pivot is added after all the scaling, by its largest component in any direction,
        // since the box grows equally on every axis.
        const Vector3f& pivot = renderer->GetPivot();
        margin += std::max({std::fabs(pivot.x), std::fabs(pivot.y), std::fabs(pivot.z)});
    }
    const Vector3f grow(margin, margin, margin);
    state.boundsMin = lo - grow;
    state.boundsMax = hi + grow;
}

// Estimates how many particles to reserve for; it is no upper limit, since the continuous part
// uses the low ends of lifetime and rate. With lifetimes of 2 to 3 s, a rate of 10 and bursts of
// 30 at 0, 2 and 4 s, it takes 20 plus the two bursts that overlap, 80 in all.
int ParticleSystem::EstimateParticleCapacity() const
{
    const InitialModule& initial = *m_InitialModule;
    const EmissionModule& emission = m_EmissionModule;
    const float lifetimeLow = GetParameterRange(initial.startLifetime).first;
    const float lifetimeHigh = GetParameterRange(initial.startLifetime).second;
    const float rate = GetParameterRange(emission.rateOverTime).first + GetParameterRange(emission.rateOverDistance).first;
    const float continuous = std::ceil(lifetimeLow * rate);
    int bursts = 0;
    const int burstCount = emission.UsedBurstCount();
    for (int i = 0; i < burstCount; ++i)
    {
        int overlapping = 0;
        // Burst j counts if it fires before a particle of burst i with the longest lifetime has
        // died. Negative burst counts add nothing.
        for (int j = i; j < burstCount; ++j)
            if (emission.burstTime[j] <= emission.burstTime[i] + lifetimeHigh)
                overlapping += std::max(emission.burstMaxCount[j], 0);
        bursts = std::max(bursts, overlapping);
    }
    // Bad settings (negative or non-finite rates) reserve nothing rather than a wrapped count.
    const float total = (std::isfinite(continuous) ? std::max(continuous, 0.0f) : 0.0f) + static_cast<float>(bursts);
    // The limit is applied while the value is still a float, because converting one beyond the int
    // range is undefined.
    return static_cast<int>(std::min(total, static_cast<float>(std::numeric_limits<int>::max() / 2)));
}

// Closes the frame after Update: sends messages, emits what the sub-emitters are owed, releases
// what BeginUpdate took and then publishes the bounds to the renderer.
void ParticleSystem::EndUpdate()
{
    SendScriptMessages();
    // Must come before ReleaseSubEmitterLists, which ends the use of the lists these emissions are
    // read from.
    if (m_State->pendingSubEmissionCount > 0)
        EmitPendingSubEmissions();
    m_State->ReleaseSubEmitterLists();
    if (m_SubModule->enabled)
        ForEachSubEmitter([](ParticleSystem& sub) { sub.m_ShapeModule.ReleaseMeshData(); });
    m_TrailModule->geometryVertexCount = m_TrailModule->enabled ? TrailModule::CountGeometryVertices(*m_Storage) : 0;
    // These releases do not ask whether their module is enabled, so a module switched off since
    // BeginUpdate still gives up what it took.
    CollisionModule::ReleasePlanes(*m_State);
    m_State->triggerColliders.Clear();
    m_ExternalForcesModule->ReleaseWind();
    m_LightsModule->ReleaseTemplate(*m_State);
    m_ShapeModule.ReleaseMeshData();
    GameObject* gameObject = GetGameObjectPtr();
    // Only the publishing below needs the game object; the releases above have already run.
    if (gameObject == nullptr)
        return;
    if (auto* renderer = gameObject->GetComponent<ParticleSystemRenderer>())
        renderer->SetParticleWorldBounds(GetWorldBounds());
    if (m_State->scalingModeChanged)
    {
        // Cleared first, so one change of scaling mode marks the transform once.
        m_State->scalingModeChanged = false;
        if (Transform* transform = gameObject->FindTransform())
            transform->SetChangedFlags(kTransformScaleChanged);
    }
    if (m_LightsModule->enabled)
    {
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->RegisterLightsCullingCallback();
    }
}

// Runs all three passes in order on the calling thread, against the system's own storage.
void ParticleSystem::UpdateImmediate(int flags, int collisionBudget, float dt)
{
    BeginUpdate(flags, dt);
    Update(*m_Storage, flags, collisionBudget, dt);
    EndUpdate();
}
