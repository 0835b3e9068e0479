#pragma once

// The Collision module: planes or the physics scene.

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class Transform;

// Collision with the world (type 1) costs one query per particle and frame; the manager shares a
// per-frame budget of them among the systems that collide at medium or low quality.
class CollisionModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(CollisionModule)
    static constexpr int kVersion = 3;
    static constexpr int kTypePlanes = 0;
    static constexpr int kTypeWorld = 1;
    static constexpr int kMode3D = 0;
    static constexpr int kQualityHigh = 0;
    static constexpr int kQualityLow = 2;
    static constexpr int kPlaneCount = 6;
    static constexpr float kMinRadiusScale = 0.01f;

    CollisionModule();
    // The planes stay.
    void ResetToDefaults();
    void ValidateProperties();

    // The module's passes; their bodies arrive with its behaviour.
    // Main thread, before the system's update job.
    void PreparePlanes();
    // Post-integration step from `first` to the particle count.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                const float steps[4]);
    // Main thread, after the job.
    void ReleasePlanes();

    int type = kTypePlanes;
    int collisionMode = kMode3D;
    PPtr<Transform> planes[kPlaneCount];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int maxCollisionShapes = 256;
    int quality = kQualityHigh;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;
    // Seeded from the system's seed with its other generators; the per-collision random values.
    RandomState4 random;
};

class CollisionModulePropertyBindings final : public ModulePropertyTable<CollisionModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 8;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
