#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitQueries.h"
#include "Runtime/Physics/Kit/KitTypes.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;
class btITaskScheduler;

// A physics scene: a discrete dynamics world of the solver on a dynamic-tree broad phase. Values of the
// description the solver has no use for are kept in the scene's record as given. Main thread.
namespace PhysicsKit
{
class Actor;
class CpuDispatcher;
class Shape;

// Decides a new shape pair: answers kFilterDefault, kFilterSuppress or kFilterKill and writes the pair
// flags. Called when the broad phase pairs two shapes and again at every step for every pair, possibly
// on a worker thread.
using SimulationFilterShader = uint32_t (*)(uint32_t attributes0, const FilterData& filterData0, uint32_t attributes1,
                                            const FilterData& filterData1, uint32_t& pairFlags,
                                            const void* constantBlock, uint32_t constantBlockSize);

// Receives the scene's reports; part of the scene record (the events are delivered from fetchResults).
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
};

struct SceneDesc
{
    explicit SceneDesc(const TolerancesScale& scale);
    bool isValid() const;

    Vector3f gravity = Vector3f::zero;
    SimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    CpuDispatcher* cpuDispatcher = nullptr;
    uint32_t flags = 0;
    float meshContactMargin;
    float contactCorrelationDistance;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    int32_t staticStructure = 1;  // 1 dynamic tree: the only structure this kit offers
    int32_t dynamicStructure = 1;
    uint32_t dynamicTreeRebuildRateHint = 100;
    uint32_t solverBatchSize = 128;
    uint32_t nbContactDataBlocks = 0;
    uint32_t maxNbContactDataBlocks = 65536;
    uint32_t contactReportStreamBufferSize = 8192;
    uint32_t ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
    Vector3f sanityBoundsMin;
    Vector3f sanityBoundsMax;
};

struct SimulationStatistics
{
    uint32_t nbActiveDynamicBodies = 0;
    uint32_t nbDynamicBodies = 0;
    uint32_t nbStaticBodies = 0;
};

class Scene
{
public:
    const SceneDesc& getDesc() const { return m_Desc; }
    uint32_t getFlags() const { return m_Desc.flags; }
    void setGravity(const Vector3f& gravity);
    Vector3f getGravity() const { return m_Desc.gravity; }
    // The solver's restitution threshold: slower contacts do not bounce.
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const { return m_Desc.bounceThresholdVelocity; }
    void setSimulationEventCallback(SimulationEventCallback* callback) { m_EventCallback = callback; }
    SimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }

    // An actor already in a scene is refused (invalid operation).
    void addActor(Actor& actor);
    void removeActor(Actor& actor, bool wakeOnLostTouch = true);
    uint32_t getNbActors(uint32_t actorTypeFlags) const;

    // One step of elapsed seconds; fetchResults ends it.
    void simulate(float elapsedTime);
    bool fetchResults(bool block);
    void getSimulationStatistics(SimulationStatistics& statistics) const;

    // Closest, any and all hits along a ray (unitDir of unit length, distance above 0, finite or the
    // largest float). Answers whether the callback got any hit. Invalid rays report an invalid
    // parameter and answer false.
    bool raycast(const Vector3f& origin, const Vector3f& unitDir, float distance, HitCallback<RaycastHit>& hitCall,
                 uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filterCall) const;
    // Shapes overlapping geometry at pose; every overlap is a touch unless the filter makes it block.
    bool overlap(const Geometry& geometry, const Pose& pose, HitCallback<OverlapHit>& hitCall,
                 const QueryFilterData& filterData, QueryFilterCallback* filterCall) const;

    void release();

    // The filter shader's decision for a shape pair; false when the pair is suppressed or killed.
    bool FilterShapePair(const Shape& a, const Shape& b, uint32_t& pairFlags) const;
    btDiscreteDynamicsWorld* GetSolverWorld() const { return m_World; }
    // Every actor in the scene, in the order added.
    uint32_t GetActorCount() const;

private:
    friend class Physics;
    explicit Scene(const SceneDesc& desc);
    ~Scene();

    SceneDesc m_Desc;
    SimulationEventCallback* m_EventCallback = nullptr;
    btDefaultCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btBroadphaseInterface* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    btOverlapFilterCallback* m_PairFilter = nullptr;
    btITaskScheduler* m_TaskScheduler = nullptr;
    // Every actor in the scene; an actor knows its index (swap removal).
    dynamic_array<Actor*> m_Actors;
    uint32_t m_StaticCount = 0;
    uint32_t m_DynamicCount = 0;
    bool m_Simulating = false;
};
} // namespace PhysicsKit
