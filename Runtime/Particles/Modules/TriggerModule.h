#pragma once

// The Trigger module: actions for particles inside or outside collider shapes.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class Collider;
class Collider2D;
class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

namespace Tavix
{
class Component;
}

// The shapes' colliders of one update, resolved on the main thread before the update job so the job
// never reads the instance-id map or game objects, which the main thread may change meanwhile.
struct TriggerColliderList
{
    static constexpr int kCapacity = 6;
    Collider* colliders3D[kCapacity] = {};
    int count3D = 0;
    Collider2D* colliders2D[kCapacity] = {};
    int count2D = 0;

    bool Empty() const { return count3D == 0 && count2D == 0; }
    void Clear() { count3D = count2D = 0; }
};

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kShapeCount = TriggerColliderList::kCapacity;
    static constexpr int kActionIgnore = 0;
    static constexpr int kActionKill = 1;
    static constexpr int kActionCallback = 2;
    static constexpr float kMinRadiusScale = 0.01f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(TriggerModule)
    TriggerModule() { ResetToDefaults(); }
    // The shapes stay.
    void ResetToDefaults();
    void ValidateProperties();

    // Whether enter or exit need each particle's inside result of the previous test.
    bool KeepsInsideBits() const;
    // Main thread, before the update job: the first active collider of each shape's game object in
    // shape order, and the 2D colliders of the shapes; shapes not loaded give none.
    void ResolveColliders(TriggerColliderList& list) const;
    // Post-integration step from `first` to the particle count: tests the particles against the
    // colliders resolved into `state.triggerColliders`, fills the storage's trigger lists and kills by the actions (age 100).
    void ProcessTriggers(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                         int first, const float steps[4]) const;

    int inside = kActionKill;
    int outside = kActionIgnore;
    int enter = kActionIgnore;
    int exit = kActionIgnore;
    float radiusScale = 1.0f;
    PPtr<Tavix::Component> collisionShapes[kShapeCount];
};

class TriggerModulePropertyBindings final : public ModulePropertyTable<TriggerModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 1;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
