#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemState.h"

class MessageDispatchTable;
class ParticleStorage;
class Transform;
struct ParticleRecord;
struct ParticleCollisionEvent;

// Emits and simulates the particles of one effect: its main settings, runtime state, modules and
// particle storage. Listed systems are updated by the ParticleSystemManager; main-thread code that
// touches their particles or modules calls ParticleSystemManager::SyncJobs first.
class ParticleSystem : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(ParticleSystem, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(ParticleSystem)

public:
    static constexpr int kClassVersion = 5;
    // Version 1 stored the inherited velocity in the Initial module.
    static constexpr int kLastVersionWithInitialInheritVelocity = 1;

    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    // The settings' and every module's defaults again (their references kept), and a fresh seed.
    void Reset() override;
    // A new system: a renderer on its game object when it has none, then the defaults of Reset.
    void ApplyCreationDefaults() override;
    // Adds the ParticleSystemRenderer the game object lacks; a refused add is only logged.
    void EnsureRendererComponent();
    void OnAfterLoad(unsigned modeFlags) override;
    void Deactivate(int deactivateMode) override;

    // --- Playback (main thread) ---
    void Play(bool allowPrewarm = true);
    void Stop(bool keepParticles);
    // Empties the storage; with emission stopped the system becomes Stopped.
    void Clear();
    // Advances by t seconds on the calling thread and leaves the system Paused and off the list.
    void Simulate(int flags, float t);
    bool IsPlaying() const;
    bool IsAliveByTime(double now) const;
    bool IsCullable() const;
    void RendererBecameInvisible();
    void RendererBecameVisible();
    void EnterCulledState();
    // A parent's sub-emission reached this system: it plays, without emitting on its own.
    void StartAsSubEmitter();
    void AddToManager();
    void RemoveFromManager();

    // The emitter matrices and scales for the transform under the settings' scaling mode.
    void ComputeEmitterTransform(Transform& transform, Matrix4x4f& emitterMatrix, Matrix3x3f& emitterRotation,
                                 Vector3f& emitterScale, Vector3f& particleScale);
    // The emitter matrices of the runtime state from the owner's transform, and their inverse.
    void UpdateEmitterMatrices();
    AABB GetWorldBounds() const;

    // --- The update frame ---
    void BeginUpdate(int flags, float dt);
    // The job body; touches only this system.
    void Update(ParticleStorage& storage, int flags, int collisionBudget, float dt);
    void EndUpdate();
    void UpdateImmediate(int flags, int collisionBudget, float dt);
    // Consumes the pending time in sub-steps, advancing the cycle and stepping the particles.
    void RunTimeLoop(ParticleStorage& storage, int flags, float step);
    // The frame's particles from the emitter's travel, once per frame before the time loop.
    void EmitOverDistance(ParticleStorage& storage, float scaled);
    void StepParticles(ParticleStorage& storage, int first, int* counter, float dt);
    // The per-step modules over particles first .. end - 1; `steps` holds one step per lane of a
    // group of four (the same for a whole range of existing particles).
    void UpdateModules(ParticleStorage& storage, int first, int end, const float steps[4]);
    // The birth pass of particles first .. count - 1: their start values from `birthMatrix` at cycle
    // time t1 and their first partial step; `created` drops by one per particle dead at birth. With
    // `inheritAtBirth` the InheritVelocity module's birth share of `emitterVelocity` applies.
    void InitializeNewParticles(ParticleStorage& storage, ParticleEmissionState& emission, bool inheritAtBirth, const Vector3f& emitterVelocity,
                                const Matrix4x4f& birthMatrix, int first, int rateCount, int& created, float dt, float t1, float backSteps);
    // New particles times their start speed (drawn per particle), from `first` to the count, then
    // with `inheritAtBirth` their share of `emitterVelocity`.
    void ApplyStartSpeedAndInheritVelocity(ParticleStorage& storage, int first, float t1, const Vector3f& emitterVelocity, bool inheritAtBirth);
    // Creates `total` particles at once, the first `rateCount` spread over the sub-step dt; what does
    // not fit under maxNumParticles is dropped.
    void EmitParticles(ParticleStorage& storage, int rateCount, int total, float t1, float dt, float backSteps);
    // A fast-forward's emission of a sub-step, kept for the flush; what would pass maxNumParticles
    // over all queued records is not queued.
    void QueueDeferredEmission(int rateCount, int total, float t1, float dt);
    void AgeDeferredEmissions(float dt);
    // Builds the particles of the queued records in closed form (start values, start speed, gravity)
    // from index 0 and removes those already past their lifetime.
    void FlushDeferredEmissions(ParticleStorage& storage);
    // Scripts' immediate emission of `count` particles from the emitter's current pose. Main thread,
    // after ParticleSystemManager::SyncJobs.
    void Emit(int count);
    // --- Prewarm ---
    // Brings the cycle time and the emission state to time t without making particles; `outTime`
    // gets the tail still to simulate in full. False when nothing can be alive at t or the times are
    // too large for the fixed step to move them (logged).
    bool PreparePrewarm(float& outTime, float t);
    // The longest a chain of sub-emitters below this system keeps particles alive after a parent
    // particle of `parentLifetime`; each system counts once per chain, so cycles end.
    float GetSubEmitterChainLifetime(float parentLifetime) const;
    // A looping prewarmed system starts as if one cycle had run.
    void PrewarmIfRequested();
    // The optional channels the modules and the renderer need now; only size3D and rotation3D can
    // go again (their arrays stay).
    void EnsureParticleChannels();
    // The trail block for the storage's capacity, its ring size kept (at least four points).
    void EnsureTrailData();
    // The modules after a particle step, from `first` to the count.
    void UpdatePostStepModules(ParticleStorage& storage, int first, const float steps[4]);
    // Count 0, events, trail bits and the fast-forward's records gone, the cull and stop times 0.
    void ClearParticles();
    // Reseeds the modules' generators of this system and of its sub-emitters from their seeds.
    void ResetModuleRuntimeState();

    // --- Sub-emitters ---
    // Fills this update's sub-emitter data from the sub-emitter module; returns their number.
    int BuildSubEmitterSnapshots();
    // The pending records one update may need: min((count + 5) x sub-emitters, 1024), 0 without a step.
    int EstimateSubEmissionCapacity(bool fixedStep, int subEmitterTotal, float dt) const;
    // Spawns every pending record into its sub-emitter and empties the list. Main thread.
    void EmitPendingSubEmissions();
    static void EmitPendingSubEmission(ParticleSystem& target, const PendingSubEmission& record);
    // One event per collision (kSubEmitterCollision) or death (kSubEmitterDeath) child for particle `index`.
    void QueueTriggeredSubEmissions(int kind, int index);
    // Queues every collision sub-emitter for particle `index`, each from a fresh emitter state.
    void QueueCollisionSubEmissions(int index);
    // Removes particle `index` (the last one moves in; the caller drops its count), after recording
    // its death sub-emissions.
    void KillWithDeathSubEmitters(ParticleStorage& storage, int index, int count);
    void UpdateBounds(ParticleStorage& storage);
    int EstimateParticleCapacity() const;

    // The simulation step for a frame delta `dt`: the fixed timestep with `useFixed`, else `dt` cut into
    // equal steps no longer than the maximum particle timestep. A non-finite delta gives no step.
    static float GetParticleTimeStep(bool useFixed, float dt);
    static float ComputeParticleTimeStep(bool useFixed, float dt, float fixedTimestep, float maximumStep);
    // Ages and moves particles first .. count - 1 by `dt`, removes the expired ones (the last particle
    // moves into each freed slot; `counter` drops by one per removal while above 0) and turns the rest.
    // With `trailsOutliveParticles` a dead particle stops and stays while its trail has points.
    // `owner`, when given, records the death sub-emissions of the particles removed.
    static void AgeParticles(ParticleStorage& storage, int first, float dt, int* counter, bool trailsOutliveParticles = false,
                             ParticleSystem* owner = nullptr);
    static void KillExpiredParticles(ParticleStorage& storage, int first, int* counter);
    static void KillExpiredParticlesKeepingTrails(ParticleStorage& storage, int first, int* counter, bool keepTrails,
                                                  ParticleSystem* owner = nullptr);

    // Records for particles first .. first + count - 1.
    static void GetParticlesAsRecords(const ParticleStorage& storage, ParticleRecord* records, int count, int first);
    // --- Hooks into the rest of the engine (main thread) ---
    // Collision and trigger messages after an update, with immediate destruction refused meanwhile.
    void SendScriptMessages();
    // The rigid body (3D, else 2D) on the emitter or its nearest ancestor: its velocity and positions
    // for a world-space system's emitter velocity, unless it is kinematic.
    void UpdateRigidbodyVelocity();
    // With the collision module on, colliding with the world, due this frame and active.
    bool UsesWorldCollisionThisFrame() const;
    // Keeps the particle hierarchy's playOnAwake in step after a re-parenting, and moves the last
    // bounds with the emitter.
    void OnTransformChanged(int changeFlags);
    // The topmost system of the unbroken chain of particle-system parents.
    ParticleSystem* FindRootParticleSystem();
    void SetPlayOnAwakeRecursive(bool playOnAwake);
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    // Sends "OnParticleCollision" both ways for each receiver id of the events sorted by receiver. Main thread.
    static void SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system);
    // Sends "OnParticleTrigger" and clamps ages a script may have raised. Main thread.
    static void SendTriggerMessage(ParticleSystem& system, ParticleStorage& storage);

    ParticleStorage& GetStorage() { return *m_Storage; }
    const ParticleStorage& GetStorage() const { return *m_Storage; }
    ParticleSystemMainSettings& GetSettings() { return *m_Settings; }
    const ParticleSystemMainSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemRuntimeState& GetState() { return *m_State; }
    const ParticleSystemRuntimeState& GetState() const { return *m_State; }
    InitialModule& GetInitialModule() { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    NoiseModule& GetNoiseModule() { return *m_NoiseModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    TrailModule& GetTrailModule() { return *m_TrailModule; }
    TriggerModule& GetTriggerModule() { return *m_TriggerModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    LightsModule& GetLightsModule() { return *m_LightsModule; }
    bool HasInteractingModules() const { return m_CollisionModule->enabled || m_TriggerModule->enabled; }

    // The main settings animation drives: stored as given (no load-time clamp), the delay's curve
    // caches rebuilt.
    bool GetLooping() const { return m_Settings->looping; }
    void SetLooping(bool looping) { m_Settings->looping = looping; }
    float GetSimulationSpeed() const { return m_Settings->simulationSpeed; }
    void SetSimulationSpeed(float speed) { m_Settings->simulationSpeed = speed; }
    float GetStartDelay() const { return m_Settings->startDelay.scalar; }
    void SetStartDelay(float delay)
    {
        m_Settings->startDelay.scalar = delay;
        m_Settings->startDelay.UpdatePolynomialCache();
    }

    float GetFrameDelta() const { return m_FrameDelta; }
    void SetFrameDelta(float dt) { m_FrameDelta = dt; }
    int GetCollisionBudget() const { return m_CollisionBudget; }
    void SetCollisionBudget(int budget) { m_CollisionBudget = budget; }
    // The per-frame collision bookkeeping of the budget's sharing: the quality seen last, frames
    // between collision passes and frames left to the next one.
    int& CollisionQualitySeen() { return m_CollisionQualitySeen; }
    int& CollisionFrameInterval() { return m_CollisionFrameInterval; }
    int& CollisionCountdown() { return m_CollisionCountdown; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

private:
    // Calls `visit` with each active sub-emitter system other than this one, in the sub-emitter
    // module's order (birth, collision, death).
    template <class Visit>
    void ForEachSubEmitter(Visit&& visit)
    {
        const SubModule& sub = *m_SubModule;
        if (sub.subEmitters.empty())
            return;
        dynamic_array<ParticleSystem*> systems(sub.subEmitters.size(), MemoryLabel::TempAlloc);
        int birth = 0, collision = 0, death = 0;
        const int total = sub.GetSubEmitters(systems.data(), nullptr, &birth, &collision, &death);
        for (int i = 0; i < total; ++i)
            if (systems[static_cast<size_t>(i)] != this)
                visit(*systems[static_cast<size_t>(i)]);
    }
    void ReleaseModules();
    // This system's module generators from its own seed.
    void ResetModuleGenerators();
    float SubEmitterChainLifetime(float parentLifetime, dynamic_array<const ParticleSystem*>& chain) const;
    // A module's node under the system, then its value check where it has one.
    template <class TransferFunction, class Module>
    void TransferModule(TransferFunction& transfer, Module& module);
    // Waits for the update jobs and leaves the manager's list when listed. Main thread.
    void LeaveManagerAfterJobs();
    bool IsActiveInWorld() const;

    ParticleStorage* m_Storage = nullptr;
    ParticleSystemMainSettings* m_Settings = nullptr;
    ParticleSystemRuntimeState* m_State = nullptr;
    InitialModule* m_InitialModule = nullptr;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule = nullptr;
    RotationModule* m_RotationModule = nullptr;
    ColorModule* m_ColorModule = nullptr;
    UVModule* m_UVModule = nullptr;
    VelocityModule* m_VelocityModule = nullptr;
    InheritVelocityModule* m_InheritVelocityModule = nullptr;
    ForceModule* m_ForceModule = nullptr;
    ExternalForcesModule* m_ExternalForcesModule = nullptr;
    ClampVelocityModule* m_ClampVelocityModule = nullptr;
    NoiseModule* m_NoiseModule = nullptr;
    SizeBySpeedModule* m_SizeBySpeedModule = nullptr;
    RotationBySpeedModule* m_RotationBySpeedModule = nullptr;
    ColorBySpeedModule* m_ColorBySpeedModule = nullptr;
    CollisionModule* m_CollisionModule = nullptr;
    TrailModule* m_TrailModule = nullptr;
    TriggerModule* m_TriggerModule = nullptr;
    SubModule* m_SubModule = nullptr;
    LightsModule* m_LightsModule = nullptr;
    float m_FrameDelta = 1.0f;
    int m_CollisionQualitySeen = 0;
    int m_CollisionFrameInterval = 0;
    int m_CollisionCountdown = 0;
    int m_CollisionBudget = 0;
    int m_ManagerIndex = -1;
};

// A particle's position and velocity (its own plus the modules') in world space: taken through the
// runtime state's local-to-world matrix unless the system simulates in world space.
void GetParticleWorldState(Vector3f& position, Vector3f& velocity, const ParticleSystemMainSettings& settings,
                           const ParticleSystemRuntimeState& state, const ParticleStorage& storage, int index);

// The emission state of one sub-emission event: nothing carried, its generator seeded with the current
// first word of the system's own, so every event of an update starts from the same seed.
ParticleEmissionState FreshSubEmissionState(const ParticleSystemRuntimeState& state);

// Queues a sub-emission of particle `index` into child `number` of `kind` (SubEmitterType). Birth
// counts the child's rates and bursts over [max(t - step, 0), t] of a cycle of `duration` with the
// emission state's carry and generator, rate over distance by the particle's speed; collision and
// death draw the child's first burst. Nothing for a count of 0 or a full queue; the record keeps the
// state's carry and generator after the draws. Runs in the parent's update job.
void EmitSubEmitterParticles(ParticleEmissionState& emission, const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                             const ParticleStorage& particles, int kind, int number, int index, float t, float step, float duration);
