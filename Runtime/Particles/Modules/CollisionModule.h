#pragma once

// The Collision module: planes or the physics scene.

#include <cstdint>
#include <memory>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class CollisionPlaneCache;

class ParticleStorage;

class ParticleSystem;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class Transform;

// One entry of the frame's plane list: n . p + distance = 0, with the plane transform's id.
struct CollisionPlane
{
    Vector3f normal;
    float distance = 0.0f;
    int32_t instanceID = 0;
};

// One detected collision. The physics queries' records carry the same fields, so the order is fixed.
struct ParticleCollisionRecord
{
    int32_t index;
    // Particle position and total velocity for planes; ray start and direction for world queries.
    float position[3];
    float velocity[3];
    float normal[3];
    // The particle centre at contact.
    float hit[3];
    int32_t collider;
    // The attached rigid body, else the collider; the plane transform for planes.
    int32_t receiver;
};

// Grows by doubling from the 32 records an update reserves.
using ParticleCollisionList = dynamic_array<ParticleCollisionRecord>;

// The particles one world query covers: [start, end) of [first, count); the rest are looked up in the
// cache. With the cache the window walks on by the budget each frame; without it every particle is queried.
struct CollisionQueryWindow
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t nextQueryIndex = 0;
    int64_t budgetLeft = 0;
};

CollisionQueryWindow ComputeCollisionQueryWindow(int64_t first, int64_t count, int64_t budget, int64_t nextQueryIndex, bool cached);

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
    ~CollisionModule();
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;
    // The planes stay.
    void ResetToDefaults();
    void ValidateProperties();

    // Main thread, before the system's update job: the live plane slots in slot order, in world space.
    void PreparePlanes(ParticleSystemRuntimeState& state) const;
    // Start of the update job: the planes into a local simulation space.
    void PlanesToSimulationSpace(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const;
    // Post-integration step from `first` to the particle count. `system` starts the collision
    // sub-emitters; without one none start.
    void Update(ParticleSystem* system, const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleStorage& particles,
                int first, const float steps[4]);
    // Main thread, after the job.
    static void ReleasePlanes(ParticleSystemRuntimeState& state);

    // The first plane in list order each particle from `first` touches, moving at any nonzero normal speed.
    static void DetectPlaneCollisions(const CollisionPlane* planes, int planeCount, const ParticleStorage& particles, int first, float radiusFactor,
                                      ParticleCollisionList& records);
    // Answers the records last to first: lifetime loss, kill speeds, the bounced and damped reflection,
    // collision sub-emitters and events. `crossingTest` drops records whose step does not cross the surface.
    // The world query of the window and the cache lookups around it; true when the cache answered.
    bool QueryWorldCollisions(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, const ParticleStorage& particles,
                              int first, const float steps[4], float radiusFactor, ParticleCollisionList& records);
    // True when world queries this frame go through the voxel cache: quality above 0 and a usable voxel size.
    bool UsesCollisionCache() const;
    const CollisionPlaneCache& GetCollisionCache() const { return *m_Cache; }
    void RespondToCollisions(ParticleSystem* system, const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                             ParticleStorage& particles, const ParticleCollisionList& records, const float steps[4], bool crossingTest);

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

private:
    void LookupCachedCollisions(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, const ParticleStorage& particles,
                                int64_t begin, int64_t end, const float steps[4], ParticleCollisionList& records) const;

    // Earlier world hits by cell and direction; lives with the module.
    std::unique_ptr<CollisionPlaneCache> m_Cache;
};

class CollisionModulePropertyBindings final : public ModulePropertyTable<CollisionModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 8;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
