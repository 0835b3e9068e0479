#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"

class ParticleStorage;
struct ParticleRecord;
struct ParticleCollisionEvent;

// Emits and simulates particles. Its fields and playback arrive with the rest of its subsystem; the
// storage-level routines it owns are here already.
class ParticleSystem : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(ParticleSystem, Tavix::Component)

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}

    // The simulation step for a frame delta `dt`: the fixed timestep with `useFixed`, else `dt` cut into
    // equal steps no longer than the maximum particle timestep. A non-finite delta gives no step.
    static float GetParticleTimeStep(bool useFixed, float dt);
    static float ComputeParticleTimeStep(bool useFixed, float dt, float fixedTimestep, float maximumStep);
    // Ages and moves particles first .. count - 1 by `dt`, removes the expired ones (the last particle
    // moves into each freed slot; `counter` drops by one per removal while above 0) and turns the rest.
    static void AgeParticles(ParticleStorage& storage, int first, float dt, int* counter);
    static void KillExpiredParticles(ParticleStorage& storage, int first, int* counter);

    // Records for particles first .. first + count - 1.
    static void GetParticlesAsRecords(const ParticleStorage& storage, ParticleRecord* records, int count, int first);
    // Sends "OnParticleCollision" both ways for each collider id of the sorted events. Main thread.
    static void SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system);
    // Sends "OnParticleTrigger" and clamps ages a script may have raised. Main thread.
    static void SendTriggerMessage(ParticleSystem& system, ParticleStorage& storage);
};
