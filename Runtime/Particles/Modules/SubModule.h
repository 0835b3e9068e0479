#pragma once

// The sub-emitters module: the systems that births, collisions and deaths start.

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class ParticleSystem;

// What a sub-emitter is started by.
enum SubEmitterType : int
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// Bits of a sub-emitter's properties word: what its particles take over from their parent.
constexpr int kSubEmitterInheritColor = 1;
constexpr int kSubEmitterInheritSize = 2;
constexpr int kSubEmitterInheritRotation = 4;

struct SubEmitterData
{
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ParticleSystem> emitter;
    int type = kSubEmitterBirth;
    int properties = 0;
};
class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 2;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SubModule)
    SubModule();
    // Off, and one entry: a first entry kept, else the null entry.
    void ResetToDefaults();
    // The systems of the entries whose game objects are active in the hierarchy, sorted by type
    // (birth, collision, death) and then by instance id, each (type, system) pair once; `systems`
    // holds at least GetSubEmittersCount() entries, `properties` may be null. 0 and zero counts
    // when the module is off.
    int GetSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const;
    // The entries, or 0 for the lone default entry whose emitter is unset or gone.
    int GetSubEmittersCount() const;

    // The birth pass: every living particle from `first` to `end` is an emitter for each birth child
    // while its age lies in [the child's start delay, start delay + duration). The post-integration
    // pass runs it, and the core again for each group of new particles with each lane's own step.
    // Runs in the update job; writes only the particles' accumulators and the pending queue.
    void EmitBirths(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleStorage& particles, int first, int end,
                    const float steps[4]) const;

    dynamic_array<SubEmitterData> subEmitters;
};
