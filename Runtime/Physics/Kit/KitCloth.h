#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/Kit/KitTypes.h"

class btSoftBody;
struct btSoftBodyWorldInfo;
class btSoftRigidDynamicsWorld;
class btSoftBodyRigidBodyCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;

// The kit's cloth on the solver's soft bodies. A cloth scene is a soft-body world of its own; a cloth
// is one soft body of the fabric's particles in the cloth's own frame (its pose), with links for the
// stretch phases and across-edge links for bending. After each soft-body step the kit runs the passes
// the soft body has no notion of: tethers, collision spheres and capsules, separation and motion
// constraints, then the sleep test. Main thread, apart from the step itself.
namespace PhysicsKit
{
class Physics;
class CpuDispatcher;
class LightCpuTask;
class ClothScene;

// One particle: position in the cloth's frame and inverse weight (0: fixed).
struct ClothParticle
{
    Vector3f pos = Vector3f::zero;
    float invWeight = 0.0f;
};

// A sphere in the cloth's frame: collision spheres, motion constraints (the particle stays within) and
// separation constraints (the particle stays outside).
struct ClothSphere
{
    Vector3f pos = Vector3f::zero;
    float radius = 0.0f;
};

enum ClothMeshFlag : uint32_t
{
    kClothMesh16BitIndices = 2,
};

// The welded mesh a fabric is cooked from: points (x, y, z and inverse weight at the given strides)
// and triangles.
struct ClothMeshDesc
{
    const void* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t pointStride = 0;
    const void* invMasses = nullptr;
    uint32_t invMassStride = 0;
    const void* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t triangleStride = 0;
    uint32_t flags = 0;
    bool isValid() const;
};

enum ClothPhaseType : uint32_t
{
    kClothPhaseInvalid = 0,
    kClothPhaseVertical = 1,
    kClothPhaseHorizontal = 2,
    kClothPhaseBending = 3,
    kClothPhaseShearing = 4,
    kClothPhaseCount = 5,
};

struct ClothStretchConfig
{
    float stiffness = 1.0f;
    float stiffnessMultiplier = 1.0f;
    float compressionLimit = 1.0f;
    float stretchLimit = 1.0f;
};

struct ClothTetherConfig
{
    float stiffness = 1.0f;
    float stretchLimit = 1.0f;
};

enum ClothFlag : uint32_t
{
    kClothGPU = 1,
    kClothSweptContact = 2,
    kClothSceneCollision = 4,
};

// Scene::getActors' selection value for cloths.
constexpr uint32_t kActorCloth = 0x20;

// The cooked fabric: the edges the stretch phases hold, the across-edge pairs bending holds, and one
// tether per particle (its nearest fixed particle along the mesh and that distance). Reference
// counted: the cloths made from it hold one each.
class ClothFabric
{
public:
    struct Link
    {
        uint32_t a, b;
    };
    struct Tether
    {
        uint32_t anchor; // kNoAnchor: no fixed particle reachable
        float length;
    };
    static constexpr uint32_t kNoAnchor = 0xFFFFFFFFu;

    uint32_t getNbParticles() const { return m_ParticleCount; }
    const dynamic_array<Link>& getStretchLinks() const { return m_StretchLinks; }
    const dynamic_array<Link>& getBendLinks() const { return m_BendLinks; }
    const dynamic_array<Tether>& getTethers() const { return m_Tethers; }
    const dynamic_array<ClothParticle>& getRestParticles() const { return m_Rest; }
    // The cooking's gravity direction: kept, the soft body needs no phase order.
    const Vector3f& getGravityDirection() const { return m_Gravity; }
    uint32_t getReferenceCount() const { return m_References; }
    void acquireReference() { ++m_References; }
    void release();

private:
    friend ClothFabric* CookClothFabric(Physics&, const ClothMeshDesc&, const Vector3f&, bool);
    ClothFabric();
    ~ClothFabric() = default;

    uint32_t m_ParticleCount = 0;
    uint32_t m_References = 1;
    Vector3f m_Gravity = Vector3f::zero;
    dynamic_array<ClothParticle> m_Rest;
    dynamic_array<Link> m_StretchLinks;
    dynamic_array<Link> m_BendLinks;
    dynamic_array<Tether> m_Tethers;
};

// Null (invalid parameter) for an invalid description, an index past the points, or no triangle. With
// geodesic tethers the tether lengths run along the mesh edges, else straight.
ClothFabric* CookClothFabric(Physics& physics, const ClothMeshDesc& desc, const Vector3f& gravityDirection, bool useGeodesicTether);

// Read access to the particles while locked: the current positions and those of the step before.
class ClothParticleData
{
public:
    ClothParticle* particles = nullptr;
    ClothParticle* previousParticles = nullptr;
    void unlock();

private:
    friend class Cloth;
    class Cloth* m_Owner = nullptr;
};

class Cloth
{
public:
    ClothFabric* getFabric() const { return m_Fabric; }
    ClothScene* getScene() const { return m_Scene; }
    uint32_t getNbParticles() const { return m_ParticleCount; }
    void release();

    void setActorFlag(uint8_t flag, bool value);
    uint8_t getActorFlags() const { return m_ActorFlags; }
    void setClothFlag(uint32_t flag, bool value);
    uint32_t getClothFlags() const { return m_ClothFlags; }
    void* userData = nullptr;

    // The particles' box in world space, extents scaled by inflation about the centre.
    void getWorldBounds(float inflation, Vector3f& min, Vector3f& max) const;
    // The frame the cloth moves to during the next step; the inertia scales decide how much of that
    // motion the particles follow.
    void setTargetPose(const Pose& pose);
    // Moves the frame at once: the particles keep their positions in it.
    void setGlobalPose(const Pose& pose);
    const Pose& getGlobalPose() const { return m_Pose; }
    const Pose& getTargetPose() const { return m_TargetPose; }
    // Null while another lock is held.
    ClothParticleData* lockParticleData();
    // Null keeps that side: previous null gives previous = current (no velocity).
    void setParticles(const ClothParticle* current, const ClothParticle* previous);
    // The frame stops moving: the target pose becomes the current one.
    void clearInterpolation();

    // One per particle, or null to remove them all.
    void setMotionConstraints(const ClothSphere* constraints);
    bool getMotionConstraints(ClothSphere* out) const;
    uint32_t getNbMotionConstraints() const { return uint32_t(m_MotionConstraints.size()); }
    void setSeparationConstraints(const ClothSphere* constraints);
    uint32_t getNbSeparationConstraints() const { return uint32_t(m_SeparationConstraints.size()); }
    // Replaces the spheres; capsules naming a sphere past the new count are dropped (reported).
    void setCollisionSpheres(const ClothSphere* spheres, uint32_t count);
    uint32_t getNbCollisionSpheres() const { return uint32_t(m_Spheres.size()); }
    // A tapered capsule between two of the spheres; indices past the spheres are refused.
    void addCollisionCapsule(uint32_t first, uint32_t second);
    uint32_t getNbCollisionCapsules() const { return uint32_t(m_Capsules.size()); }
    void removeCollisionCapsules() { m_Capsules.clear_dealloc(); }

    // In the cloth's frame, added to gravity. A non-finite value is refused (invalid parameter), as by
    // every setter below.
    void setExternalAcceleration(const Vector3f& acceleration);
    const Vector3f& getExternalAcceleration() const { return m_ExternalAcceleration; }
    void wakeUp();
    void putToSleep();
    bool isSleeping() const { return m_Sleeping; }

    ClothStretchConfig getStretchConfig(ClothPhaseType type) const;
    void setStretchConfig(ClothPhaseType type, const ClothStretchConfig& config);
    ClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setTetherConfig(const ClothTetherConfig& config);
    // Per-axis damping; the soft body damps all axes alike, by their mean.
    void setDampingCoefficient(const Vector3f& damping);
    Vector3f getDampingCoefficient() const { return m_Damping; }
    void setFrictionCoefficient(float friction);
    float getFrictionCoefficient() const { return m_Friction; }
    // Kept without effect: the particles' collisions move only the particles.
    void setCollisionMassScale(float scale) { m_CollisionMassScale = scale; }
    float getCollisionMassScale() const { return m_CollisionMassScale; }
    // Iterations per second: each step runs frequency × step time of them (at least one).
    void setSolverFrequency(float frequency);
    float getSolverFrequency() const { return m_SolverFrequency; }
    void setSleepLinearVelocity(float threshold);
    float getSleepLinearVelocity() const { return m_SleepVelocity; }
    // Kept without effect: collisions are tested at the particles only.
    void setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const Vector3f* weights);
    uint32_t getNbVirtualParticles() const { return m_VirtualParticleCount; }
    void setLinearInertiaScale(const Vector3f& scale);
    void setAngularInertiaScale(const Vector3f& scale);
    // Both scales in one call.
    void setInertiaScale(float scale);
    const Vector3f& getLinearInertiaScale() const { return m_LinearInertia; }
    const Vector3f& getAngularInertiaScale() const { return m_AngularInertia; }
    // Iterations the last step ran.
    uint32_t GetLastIterationCount() const { return m_LastIterations; }

private:
    friend class ClothScene;
    friend class ClothParticleData;
    friend Cloth* CreateCloth(Physics&, const Pose&, ClothFabric&, const ClothParticle*, uint32_t);
    Cloth(ClothFabric& fabric, const Pose& pose, const ClothParticle* particles);
    ~Cloth();

    // Main thread, before the step: the frame motion, gravity and iterations.
    void PrepareStep(float dt, const Vector3f& sceneGravity, float wakeCounterReset);
    // On the step's thread, after the soft-body step: the kit's own passes and the sleep test.
    void FinishStep(float dt);
    void ApplyTethers();
    void ApplyCollisions();
    void ApplySeparation();
    void ApplyMotionConstraints();
    void UpdateLinkStiffness();

    ClothFabric* m_Fabric = nullptr;
    ClothScene* m_Scene = nullptr;
    btSoftBody* m_Body = nullptr;
    btSoftBodyWorldInfo* m_WorldInfo = nullptr;
    uint32_t m_ParticleCount = 0;
    Pose m_Pose;
    Pose m_TargetPose;
    uint8_t m_ActorFlags = 1;
    uint32_t m_ClothFlags = 0;
    bool m_Sleeping = false;
    bool m_Locked = false;
    float m_WakeCounter = 0.0f;
    ClothParticleData m_LockData;
    dynamic_array<ClothParticle> m_LockedCurrent;
    dynamic_array<ClothParticle> m_LockedPrevious;
    dynamic_array<ClothSphere> m_MotionConstraints;
    dynamic_array<ClothSphere> m_SeparationConstraints;
    dynamic_array<ClothSphere> m_Spheres;
    struct Capsule
    {
        uint32_t first, second;
    };
    dynamic_array<Capsule> m_Capsules;
    Vector3f m_ExternalAcceleration = Vector3f::zero;
    ClothStretchConfig m_Stretch[kClothPhaseCount];
    ClothTetherConfig m_Tether;
    Vector3f m_Damping = Vector3f::zero;
    float m_Friction = 0.0f;
    float m_CollisionMassScale = 0.0f;
    float m_SolverFrequency = 60.0f;
    float m_SleepVelocity = 0.0f;
    uint32_t m_VirtualParticleCount = 0;
    Vector3f m_LinearInertia = Vector3f::one;
    Vector3f m_AngularInertia = Vector3f::one;
    uint32_t m_LastIterations = 0;
    void* m_StretchMaterial = nullptr; // the soft body's materials (owned by it)
    void* m_BendMaterial = nullptr;
};

// Cloth support must be registered with the physics object before the first cloth.
void RegisterCloth(Physics& physics);
bool IsClothRegistered();
// Null (invalid operation) before registration, (invalid parameter) for an invalid pose or a particle
// count other than the fabric's. The cloth holds a reference to the fabric.
Cloth* CreateCloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles, uint32_t flags);

// The soft-body world the cloths live in. Only cloths: the scene collides them with nothing.
class ClothScene
{
public:
    const SceneDesc& getDesc() const { return m_Desc; }
    void setGravity(const Vector3f& gravity) { m_Desc.gravity = gravity; }
    Vector3f getGravity() const { return m_Desc.gravity; }
    CpuDispatcher* getTaskManager() const { return m_Desc.cpuDispatcher; }

    // A cloth in another scene is refused (invalid operation).
    void addActor(Cloth& cloth);
    void removeActor(Cloth& cloth);
    // Selection kActorCloth counts the cloths; any other selection none.
    uint32_t getNbActors(uint32_t actorTypeFlags) const;
    uint32_t getActors(uint32_t actorTypeFlags, Cloth** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    // One step; with a completion task the step runs on the dispatcher and removes the task's reference
    // when done, else at once. fetchResults ends it.
    void simulate(float elapsedTime, LightCpuTask* completion = nullptr);
    bool fetchResults(bool block);
    void release();

private:
    friend ClothScene* CreateClothScene(Physics&, const SceneDesc&);
    explicit ClothScene(const SceneDesc& desc);
    ~ClothScene();
    void Step();

    SceneDesc m_Desc;
    btSoftBodyRigidBodyCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btBroadphaseInterface* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    btSoftRigidDynamicsWorld* m_World = nullptr;
    dynamic_array<Cloth*> m_Cloths;
    dynamic_array<Cloth*> m_Stepping; // the awake cloths of the running step
    float m_StepTime = 0.0f;
    bool m_Simulating = false;
    std::atomic<bool> m_StepDone{true};
    struct StepTask;
    StepTask* m_StepTask = nullptr;
};

// Null (invalid parameter) for a description without a dispatcher or with non-finite gravity.
ClothScene* CreateClothScene(Physics& physics, const SceneDesc& desc);
} // namespace PhysicsKit
