#pragma once

#include <atomic>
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
class LightCpuTask;
class Shape;

// Decides a new shape pair: answers kFilterDefault, kFilterSuppress or kFilterKill and writes the pair
// flags. Called when the broad phase pairs two shapes and again at every step for every pair (unless
// the scene keeps decisions, SimulationFilterGeneration), possibly on a worker thread.
using SimulationFilterShader = uint32_t (*)(uint32_t attributes0, const FilterData& filterData0, uint32_t attributes1,
                                            const FilterData& filterData1, uint32_t& pairFlags,
                                            const void* constantBlock, uint32_t constantBlockSize);

// Answers a number that changes whenever anything the filter shader reads besides the two shapes'
// attributes and filter data changes. A scene given one keeps each pair's decision during its steps
// until that number or a shape's filter inputs change.
using SimulationFilterGeneration = uint32_t (*)();

class Joint;

// Contact pair header flags: an actor of the pair left the scene or was released.
enum ContactPairHeaderFlag : uint16_t
{
    kContactHeaderRemovedActor0 = 1,
    kContactHeaderRemovedActor1 = 2,
};
// Contact pair flags.
enum ContactPairFlag : uint16_t
{
    kContactPairRemovedShape0 = 1,
    kContactPairRemovedShape1 = 2,
    kContactPairHasImpulses = 0x20,
    kContactPairContactsFlipped = 0x40,
};
// Trigger pair flags.
enum TriggerPairFlag : uint8_t
{
    kTriggerPairRemovedTrigger = 1,
    kTriggerPairRemovedOther = 2,
};

struct ContactPairHeader
{
    Actor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};

// One contact point: the normal points from shape 1 towards shape 0; the impulse is the one the solver
// applied along it in the step (zero for pairs that are not resolved).
struct ContactPairPoint
{
    Vector3f position;
    float separation;
    Vector3f normal;
    uint32_t internalFaceIndex0;
    Vector3f impulse;
    uint32_t internalFaceIndex1;
};

// A shape pair whose touch was found, persists or was lost in the step. The shapes of a removed pair
// may be gone: compare their addresses, never read them.
struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    const ContactPairPoint* points = nullptr;
    uint16_t contactCount = 0;
    uint16_t flags = 0;
    uint16_t events = 0; // kPairNotifyTouchFound, kPairNotifyTouchPersists, kPairNotifyTouchLost
    // Copies at most bufferSize points; answers how many.
    uint32_t extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Actor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    Actor* otherActor = nullptr;
    uint32_t status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
    uint8_t flags = 0;
};

struct ConstraintInfo
{
    void* constraint = nullptr;
    Joint* externalReference = nullptr;
    uint32_t type = 0;
};

// Receives the scene's reports from fetchResults, on the thread that calls it: trigger pairs first,
// then one contact report per shape pair; within each, pairs of removed shapes, then lost pairs in the
// order they were found, then pairs whose touch was found or persists in the solver's manifold order.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void onConstraintBreak(ConstraintInfo* /*constraints*/, uint32_t /*count*/) {}
    virtual void onWake(Actor** /*actors*/, uint32_t /*count*/) {}
    virtual void onSleep(Actor** /*actors*/, uint32_t /*count*/) {}
    virtual void onContact(const ContactPairHeader& /*header*/, const ContactPair* /*pairs*/, uint32_t /*count*/) {}
    virtual void onTrigger(TriggerPair* /*pairs*/, uint32_t /*count*/) {}
};

struct SceneDesc
{
    explicit SceneDesc(const TolerancesScale& scale);
    bool isValid() const;

    Vector3f gravity = Vector3f::zero;
    SimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    SimulationFilterGeneration filterGeneration = nullptr;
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

    // One step of elapsed seconds; fetchResults ends it. With a completion task the step runs as a task
    // on the dispatcher and removes its reference from completion when done.
    void simulate(float elapsedTime, LightCpuTask* completion = nullptr);
    CpuDispatcher* getTaskManager() const { return m_Desc.cpuDispatcher; }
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
    // The same decision for the step's per-pair passes: kept per pair while the filter's inputs stay
    // as they were (see SimulationFilterGeneration). Main thread or the step's task only. keepable,
    // when given, tells whether the answer holds for the step's generation (false when the filter
    // asked to decide again, or when nothing is kept).
    bool FilterStepShapePair(const Shape& a, const Shape& b, uint32_t& pairFlags, bool* keepable = nullptr) const;
    // The generation the step's kept decisions hold for; 0 when none are kept.
    uint32_t GetStepFilterGeneration() const { return m_FilterGeneration; }
    btDiscreteDynamicsWorld* GetSolverWorld() const { return m_World; }
    // Every actor in the scene, in the order added.
    uint32_t GetActorCount() const;
    // A shape or actor that leaves: its touching pairs become lost pairs flagged removed.
    void ForgetShapePairs(const Shape& shape);
    void ForgetActorPairs(const Actor& actor);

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
    std::atomic<bool> m_StepDone{true};
    struct StepTask;
    StepTask* m_StepTask = nullptr;
    // The generation kept decisions are valid for (0: none are), set from the filter generation and the
    // shapes' filter epoch at the start of simulate and of fetchResults, and what it was set from.
    void RefreshFilterGeneration();
    uint32_t CallFilterShader(const Shape& a, const Shape& b, uint32_t& pairFlags) const;
    uint32_t m_FilterGeneration = 0;
    uint32_t m_SeenFilterGeneration = 0;
    uint32_t m_SeenShapeFilterEpoch = 0;

public:
    // Touching shape pairs of the last step, sorted by key, and pairs whose shapes left since (the
    // report files' records).
    struct PairState
    {
        Shape* shapes[2];
        Actor* actors[2];
        uint32_t pairFlags;
        uint32_t order;
        bool trigger;
        uint8_t removed; // bit 0: shape 0, bit 1: shape 1, bit 2: actor 0, bit 3: actor 1
    };
    struct PairCandidate
    {
        Shape* shapes[2];
        int manifold;
        int firstPoint; // -1: every touching point of the manifold
    };
    // A pair's events of one step, with what orders it among the step's reports.
    struct PairReport
    {
        PairState state;
        uint32_t events;
        uint32_t firstCandidate;
        uint32_t sortKey;
    };

private:
    void FindTouchingPairs(dynamic_array<PairState>& current, dynamic_array<PairCandidate>& candidates);
    void SortCandidates(dynamic_array<PairCandidate>& candidates);
    void DeliverReports();
    void ForgetPairsWhere(bool (*matches)(const PairState&, const void*), const void* what, bool actorRemoved);
    dynamic_array<PairState> m_Touching;
    dynamic_array<PairState> m_RemovedPairs;
    uint32_t m_NextPairOrder = 0;
    // The reports' working arrays, kept from step to step so that a step of the same size allocates
    // nothing; each is emptied before use.
    dynamic_array<PairCandidate> m_Candidates;
    dynamic_array<PairCandidate> m_SortedCandidates;
    // The last step's candidates in key order, as their indices.
    dynamic_array<uint32_t> m_CandidateOrder;
    dynamic_array<PairState> m_CurrentPairs;
    dynamic_array<PairReport> m_Reports;
    dynamic_array<PairReport> m_OrderedReports;
    dynamic_array<TriggerPair> m_TriggerPairs;
    dynamic_array<ContactPairPoint> m_ContactPoints;
};
} // namespace PhysicsKit
