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

    // Records for particles first .. first + count - 1.
    static void GetParticlesAsRecords(const ParticleStorage& storage, ParticleRecord* records, int count, int first);
    // Sends "OnParticleCollision" both ways for each collider id of the sorted events. Main thread.
    static void SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system);
    // Sends "OnParticleTrigger" and clamps ages a script may have raised. Main thread.
    static void SendTriggerMessage(ParticleSystem& system, ParticleStorage& storage);
};
