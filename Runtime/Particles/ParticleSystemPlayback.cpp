// Playback, culling, emitter transform and the life-cycle slots of the component.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/CurveIntegrals.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Storage reserved when a system joins the manager never exceeds this many particles.
constexpr int kMaxReservedParticles = 50000;

// The transform a mesh-renderer shape emits from (the renderer's own) or a skinned-mesh shape (its
// root bone); null for other shapes or an unresolved renderer.
// True for the two renderer shapes: they emit in the renderer's space, the root bone's for a skinned
// renderer (its own without one), or the system's own while the reference does not resolve.
bool EmitsFromRenderer(const ShapeModule& shape, Transform*& source)
{
    // Cleared first, so a true return with a null source tells the caller that the shape is a
    // renderer shape whose transform could not be found.
    source = nullptr;
    if (!shape.enabled)
        return false;
    if (shape.type == kParticleShapeSkinnedMeshRenderer)
    {
        if (const SkinnedMeshRenderer* renderer = shape.skinnedMeshRenderer)
            source = renderer->GetRootBoneTransform();
        return true;
    }
    if (shape.type == kParticleShapeMeshRenderer)
    {
        if (const MeshRenderer* renderer = shape.meshRenderer)
            source = renderer->GetRenderTransform();
        return true;
    }
    return false;
}

// The cull and stop stamps are taken from this clock, so they can be subtracted from each other.
// Without a time manager it gives 0.
double CurrentWorldTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsConstant(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveConstant;
}

// A culled system is brought forward in closed form: its rate curves must integrate that way.
bool AxisCurvesIntegrate(const ParticleAxisCurvesModule& module)
{
    return module.x.IsPiecewisePolynomialSupported() && module.y.IsPiecewisePolynomialSupported() && module.z.IsPiecewisePolynomialSupported();
}
} // namespace

// A component without a game object counts as inactive. Play relies on this when it uses the game
// object pointer unchecked further down.
bool ParticleSystem::IsActiveInWorld() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// May be called again for a listed system: a manager index other than -1 means it already has its
// place in the list, and nothing is reserved twice.
void ParticleSystem::AddToManager()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || m_ManagerIndex != -1)
        return;
    manager->Add(*this);
    const int expected = std::min({EstimateParticleCapacity(), kMaxReservedParticles, m_InitialModule->maxNumParticles});
    // Rounds the estimate up to a whole number of capacity steps. With a step of 16, for example,
    // 100 particles would give (100 + 15) / 16 * 16 = 112. A negative estimate counts as 0 and
    // reserves nothing.
    m_Storage->Reserve((std::max(expected, 0) + kParticleCapacityStep - 1) / kParticleCapacityStep * kParticleCapacityStep);
}

// Also reached for systems that are not in the list, for instance when Play puts an already culled
// system back into the culled state, so the manager's Remove has to accept those.
void ParticleSystem::RemoveFromManager()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(*this);
}

// Starts, resumes or restarts the system, depending on restartOnPlay, which Stop, Deactivate and a
// restarting Simulate set. With the flag clear, as Simulate leaves it, the current cycle goes on
// from where it stands. An inactive object does nothing.
void ParticleSystem::Play(bool allowPrewarm)
{
    if (!IsActiveInWorld())
        return;
    ParticleSystemRuntimeState& state = *m_State;
    ParticleSystemMainSettings& settings = *m_Settings;
    // A sub-emitter skips the seed, delay and culling steps below: it is marked as playing,
    // listed, and left with a restart pending. A second Play while it runs changes nothing.
    if (state.isSubEmitter)
    {
        if (state.playState == kParticlePlayStatePlaying)
            return;
        state.playState = kParticlePlayStatePlaying;
        state.restartOnPlay = true;
        AddToManager();
        return;
    }
    if (state.restartOnPlay)
    {
        state.playState = kParticlePlayStatePlaying;
        if (settings.prewarm && allowPrewarm)
        {
            // The restart inside draws the seed and resets the cycle before the prewarm runs it.
            PrewarmIfRequested();
        }
        else
        {
            // The seed is drawn before anything else because the start delay and the emission
            // state below are derived from it. Without a manager the previous seed stays in use.
            if (settings.autoRandomSeed)
            {
                if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
                    settings.randomSeed = manager->GetRandom().Get();
            }
            // A prewarmed system that was not allowed to prewarm keeps the delay it had. The
            // others evaluate the curve at time 0 with a random value that depends on the seed, so
            // a fixed seed repeats the same delay.
            if (!settings.prewarm)
                state.startDelayLeft = settings.startDelay.Evaluate(0.0f, ParticleRandomValue(settings.randomSeed, 0));
            state.time = 0.0f;
            state.loopCount = 0;
            state.changedSincePlay = false;
            // The answer is stored for the whole cycle. It is used together with changedSincePlay,
            // cleared just above: once that flag is set, the stored answer no longer allows
            // culling.
            state.cullable = IsCullable();
            state.pendingTime = 0.0f;
            state.emissionState.Reset(settings.randomSeed);
            ResetModuleRuntimeState();
            // Restarted: the next Play continues this cycle until something asks for a restart again.
            state.restartOnPlay = false;
        }
    }
    // Needed for the resume path too, where the restart branch was skipped and the state may still
    // be paused.
    state.playState = kParticlePlayStatePlaying;
    state.emissionStopped = false;
    state.firstUpdate = true;

    // The renderer is out of view, so the system starts directly in the culled state, with the
    // clock standing in for updates. The renderer still gets fresh bounds, since they decide when
    // it is seen again; the matrices go first because GetWorldBounds reads them.
    if (state.culled && state.cullable && !state.changedSincePlay)
    {
        if (auto* renderer = GetGameObjectPtr()->GetComponent<ParticleSystemRenderer>())
        {
            UpdateEmitterMatrices();
            renderer->SetParticleWorldBounds(GetWorldBounds());
        }
        EnterCulledState();
        return;
    }
    AddToManager();
}

// Makes the system run without emitting on its own, since emissionStopped is set as it starts. A
// system that is already playing keeps its emission as it is.
void ParticleSystem::StartAsSubEmitter()
{
    if (!IsActiveInWorld())
        return;
    if (m_State->playState != kParticlePlayStatePlaying)
    {
        m_State->playState = kParticlePlayStatePlaying;
        m_State->emissionStopped = true;
    }
    AddToManager();
}

// Ends emission and asks for a restart at the next Play. Kept particles live on with the play
// state untouched; with none left, or none kept, Clear ends playback. emissionStopped must be set
// before that call, because Clear reads it to decide whether to stop.
void ParticleSystem::Stop(bool keepParticles)
{
    ParticleSystemRuntimeState& state = *m_State;
    state.restartOnPlay = true;
    state.emissionStopped = true;
    state.stopTime = CurrentWorldTime();
    if (!keepParticles || m_Storage->Count() == 0)
        Clear();
}

// Clearing while emission runs leaves the system playing, and it fills up again. The bounds are
// rebuilt last, from the emptied storage.
void ParticleSystem::Clear()
{
    ClearParticles();
    if (m_State->emissionStopped)
        m_State->playState = kParticlePlayStateStopped;
    UpdateBounds(*m_Storage);
}

// Advances the system by t at once and leaves it paused and out of the manager, so that frame
// updates do not move it further. Without the restart flag it continues from the current
// particles; with it, everything is cleared and the cycle is run again from its start.
void ParticleSystem::Simulate(int flags, float t)
{
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_Settings;
    const int stepFlags = flags & kParticleUpdateUseFixedStep;
    if ((flags & kParticleSimulateRestart) == 0)
    {
        // The state is set to playing for the length of the update and then to paused. Clearing
        // restartOnPlay lets a later Play go on from here instead of starting over, which
        // RendererBecameVisible depends on.
        state.playState = kParticlePlayStatePlaying;
        UpdateImmediate(stepFlags, 0, t);
        state.playState = kParticlePlayStatePaused;
        state.restartOnPlay = false;
        RemoveFromManager();
        return;
    }

    ResetModuleRuntimeState();
    // With restartOnPlay set, Play takes its restart branch, and with emissionStopped set, Clear
    // resets the play state. A system still paused or playing would otherwise make the check after
    // Play meaningless.
    state.restartOnPlay = true;
    state.emissionStopped = true;
    state.stopTime = CurrentWorldTime();
    Clear();
    Play(false);
    if (state.playState != kParticlePlayStatePlaying)
        return; // an inactive game object does not play

    // Without a looping t, t pays off the start delay first and is the prewarm's time.
    float prewarmTime = 0.0f;
    // A looping system with t above 0 prepares its prewarm with time 0 and runs t as a separate
    // update at the end. In the other cases t itself is handed to the prewarm.
    const bool tInPrewarm = t == 0.0f || !settings.looping;
    if (tInPrewarm)
    {
        if (state.time == 0.0f && state.startDelayLeft > 0.0f)
        {
            // With 2 s of delay left, t = 0.5 leaves 1.5 s of delay and nothing to simulate. With
            // t = 3 the difference is -1, so t becomes 1 and the delay is set to 0.
            state.startDelayLeft -= t;
            t = state.startDelayLeft > 0.0f ? 0.0f : -state.startDelayLeft;
            state.startDelayLeft = std::max(state.startDelayLeft, 0.0f);
        }
        prewarmTime = t;
    }
    float tail = 0.0f;
    // Without a prepared prewarm the system ends cleared and stopped, with a restart pending,
    // rather than paused.
    if (!PreparePrewarm(tail, prewarmTime))
    {
        state.restartOnPlay = true;
        state.emissionStopped = true;
        state.stopTime = CurrentWorldTime();
        Clear();
        return;
    }
    // A system whose evolution depends on time alone is built from the queued emissions at the end.
    const int fastForward = state.cullable && !state.changedSincePlay ? kParticleUpdateFastForward : 0;
    if (tail > 0.0f)
        UpdateImmediate(stepFlags | fastForward, 0, tail);
    if (!tInPrewarm && t > 0.0f)
        UpdateImmediate(stepFlags, 0, t);
    state.playState = kParticlePlayStatePaused;
    state.restartOnPlay = false;
    RemoveFromManager();
}

// A culled system gets no updates that could end it, so its play state alone is not enough and the
// clock decides whether it would still be running.
bool ParticleSystem::IsPlaying() const
{
    if (m_State->playState != kParticlePlayStatePlaying)
        return false;
    return !m_State->culled || IsAliveByTime(CurrentWorldTime());
}

// Uses the start lifetime's scalar as the longest a particle can live. A looping system whose
// emission was not stopped does not end by time.
bool ParticleSystem::IsAliveByTime(double now) const
{
    const ParticleSystemRuntimeState& state = *m_State;
    const double maxLifetime = m_InitialModule->startLifetime.scalar;
    // The time reached at culling plus the time culled is compared with the cycle plus the last
    // particle's life. With a length of 5, a lifetime of 2 and culling at 3, a system culled for
    // 4.5 s stands at 7.5, past 7, and is over.
    if (!m_Settings->looping && now - state.cullStartTime + state.time > m_Settings->lengthInSec + maxLifetime)
        return false;
    if (state.emissionStopped && now - state.stopTime > maxLifetime)
        return false;
    return true;
}

// Tells whether the system can skip its updates while out of view and be caught up later from
// elapsed time alone. Anything that depends on the emitter's path, on other objects or on the
// previous step rules that out. A new module or option of that kind must be added here.
bool ParticleSystem::IsCullable() const
{
    // Emission over distance needs the movement of the emitter, and particles outside local space
    // need to know where it was when they were born. Neither is recorded while culled.
    if (m_Settings->moveWithTransform != kParticleSpaceLocal || m_EmissionModule.rateOverDistance.scalar != 0.0f)
        return false;
    // These modules rule out culling merely by being enabled, whatever their settings.
    const ParticleSystemModule* const timeDependent[] = {m_ExternalForcesModule, m_ClampVelocityModule, m_NoiseModule,
                                                         m_RotationBySpeedModule, m_CollisionModule, m_TriggerModule,
                                                         m_SubModule, m_TrailModule};
    for (const ParticleSystemModule* module : timeDependent)
        if (module->enabled)
            return false;
    if (m_InitialModule->enabled && !IsConstant(m_InitialModule->gravityModifier))
        return false;
    if (m_RotationModule->enabled && !(m_RotationModule->z.IsPiecewisePolynomialSupported() &&
                                       (!m_RotationModule->separateAxes || AxisCurvesIntegrate(*m_RotationModule))))
        return false;
    if (m_VelocityModule->enabled && !AxisCurvesIntegrate(*m_VelocityModule))
        return false;
    // A force drawn anew for every frame depends on how many frames ran, which elapsed time cannot
    // tell.
    if (m_ForceModule->enabled && (!AxisCurvesIntegrate(*m_ForceModule) || m_ForceModule->randomizePerFrame))
        return false;
    return true;
}

// The play state is not checked. A stopped system keeps the culled flag, so that a later Play
// starts it culled, and RendererBecameVisible merely clears the flag.
void ParticleSystem::RendererBecameInvisible()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* renderer = gameObject != nullptr ? gameObject->GetComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer == nullptr || !renderer->IsInScene())
        return;
    const ParticleSystemRuntimeState& state = *m_State;
    if (!state.culled && state.cullable && !state.changedSincePlay)
        EnterCulledState();
}

// Takes the system out of the updates and stamps the moment from which the missed time is counted.
// While the global play flag is off nothing is culled, because time would not bring the system
// back.
void ParticleSystem::EnterCulledState()
{
    if (!GetGlobalPlayStateFlag())
        return;
    m_State->culled = true;
    m_State->cullStartTime = CurrentWorldTime();
    RemoveFromManager();
}

// Catches the system up on the time it was culled: one that would have ended is cleared, and the
// others are simulated over the missed time and then resumed.
void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemRuntimeState& state = *m_State;
    if (!state.culled)
        return;
    // Cleared before Play is called below; with the flag still set, Play would cull the system
    // again instead of listing it.
    state.culled = false;
    if (state.playState != kParticlePlayStatePlaying || !GetGlobalPlayStateFlag())
        return;
    const double now = CurrentWorldTime();
    if (!IsAliveByTime(now))
    {
        state.restartOnPlay = true;
        state.emissionStopped = true;
        state.stopTime = now;
        Clear();
        return;
    }
    const bool emissionStopped = state.emissionStopped;
    const double stopTime = state.stopTime;
    const float length = m_Settings->lengthInSec;
    double elapsed = now - state.cullStartTime;
    // Emission was stopped while culled. With a looping length of 5, culling at 10, a stop at 22
    // and now 25, emitting is 12, reduced to 2, and elapsed goes from 15 to 13, reduced to 3
    // below. So 2 s run with emission and 3 s without.
    if (state.cullStartTime < stopTime)
    {
        // Emission ran for part of the culled time: that part first, emitting, then the rest without.
        state.emissionStopped = false;
        double emitting = stopTime - state.cullStartTime;
        if (m_Settings->looping)
            emitting = std::fmod(emitting, static_cast<double>(length));
        Simulate(kParticleUpdateUseFixedStep, static_cast<float>(emitting));
        state.emissionStopped = true;
        elapsed -= emitting;
    }
    if (m_Settings->looping)
        elapsed = std::fmod(elapsed, static_cast<double>(length));
    Simulate(kParticleUpdateUseFixedStep, static_cast<float>(elapsed));
    // Simulate left the system paused with no restart pending, so this resumes it and lists it
    // again. Play also switches emission on, hence the saved values are put back afterwards.
    Play(true);
    state.emissionStopped = emissionStopped;
    state.stopTime = stopTime;
}

// Fills the outputs from the shape's source transform or the system's own, and also writes
// simulationMatrix into the state. The scaling modes differ in where the scale goes: into the
// matrix or into emitterScale, one of the two.
void ParticleSystem::ComputeEmitterTransform(Transform& ownTransform, Matrix4x4f& emitterMatrix, Matrix3x3f& emitterRotation,
                                             Vector3f& emitterScale, Vector3f& particleScale)
{
    // A renderer shape takes its transform's whole scale whatever the scaling mode; while the renderer
    // is missing the system's own transform stands in, scaled the same way.
    Transform* source = nullptr;
    const bool rendererShape = EmitsFromRenderer(m_ShapeModule, source);
    Transform& transform = source != nullptr ? *source : ownTransform;
    switch (rendererShape ? kParticleScalingHierarchy : m_Settings->scalingMode)
    {
    // The object's own scale counts and its parents' scale does not: the unscaled matrix is scaled
    // by the local scale, which sizes the particles too.
    case kParticleScalingLocal:
        particleScale = transform.GetLocalScale();
        emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitterMatrix = transform.GetLocalToWorldMatrixWithoutScale();
        emitterMatrix.Scale(particleScale);
        break;
    case kParticleScalingHierarchy:
        emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitterMatrix = transform.GetLocalToWorldMatrix();
        particleScale = transform.GetLossyScale();
        break;
    // Scale affects the emitter alone. The matrix stays unscaled, particles keep size 1, and the
    // full scale is passed on in emitterScale.
    default:
        particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitterMatrix = transform.GetLocalToWorldMatrixWithoutScale();
        emitterScale = transform.GetLossyScale();
        break;
    }
    m_State->simulationMatrix = emitterMatrix;
    // In custom space the simulation matrix leads from the emitter into the custom transform's
    // space. While that transform is unset, the plain emitter matrix stays in place.
    if (m_Settings->moveWithTransform == kParticleSpaceCustom)
    {
        if (Transform* custom = m_Settings->moveWithCustomTransform)
            m_State->simulationMatrix = custom->GetWorldToLocalMatrix() * emitterMatrix;
    }
    QuaternionToMatrix(transform.GetLocalRotation(), emitterRotation);
}

void ParticleSystem::UpdateEmitterMatrices()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    ParticleSystemRuntimeState& state = *m_State;
    ComputeEmitterTransform(*transform, state.emitterMatrix, state.emitterRotation, state.emitterScale, state.particleScale);
    // A matrix with a zero scale on some axis has no inverse; identity then keeps worldToEmitter
    // finite.
    if (!Matrix4x4f::InvertAffine(state.emitterMatrix, state.worldToEmitter))
        state.worldToEmitter = Matrix4x4f::identity;
}

// World-space particles have their bounds in world space already. Otherwise the box goes through
// emitterMatrix, which must be up to date, so callers refresh the matrices first when the
// transform may have moved.
AABB ParticleSystem::GetWorldBounds() const
{
    const AABB box = AABB::FromMinMax(m_State->boundsMin, m_State->boundsMax);
    if (m_Settings->moveWithTransform == kParticleSpaceWorld)
        return box;
    return TransformAABBAffine(box, m_State->emitterMatrix);
}

void ParticleSystem::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // A single property write must not reseed the modules or restart playback, so it stops after
    // the base class.
    if (modeFlags == kAfterLoadPropertyWrite)
        return;
    // Every module generator from the seed; the shape module also finds its mesh source again.
    ResetModuleGenerators();
    m_ShapeModule.OnSystemLoaded(*this, *m_Settings);
    if (!IsActiveInWorld() || modeFlags == kAfterLoadFromCopy)
        return;
    UpdateEmitterMatrices();
    ParticleSystemRuntimeState& state = *m_State;
    state.sizeMarginFloor = 0.0f;
    state.changedSincePlay = false;
    state.keepRotation3D = false;
    state.keepSize3D = false;
    if (GetGlobalPlayStateFlag() && m_Settings->playOnAwake)
        Play(true);
    // Also lists a system that holds particles without playing. After a Play that already listed
    // it, the call does nothing.
    if (m_Storage->Count() > 0 || IsPlaying())
        AddToManager();
}

// The jobs may still be working on the particle storage, so they are finished before it is
// cleared. What follows matches Stop without kept particles, so the next Play starts a new cycle.
void ParticleSystem::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    m_State->restartOnPlay = true;
    m_State->emissionStopped = true;
    m_State->stopTime = CurrentWorldTime();
    Clear();
    RemoveFromManager();
}

void ParticleSystem::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // A listed system leaves the list now, on the main thread while its memory is whole: the memory
    // itself may go later on the deletion thread. Then its lights go and the mesh no longer lists the
    // shape module.
    LeaveManagerAfterJobs();
    // The light-culling callback walks the manager's list and reads each system's lights, so these
    // go after the system has left the list.
    m_LightsModule->DestroyLights();
    m_ShapeModule.ReleaseMeshData();
    m_ShapeModule.UnlinkFromMesh();
}
