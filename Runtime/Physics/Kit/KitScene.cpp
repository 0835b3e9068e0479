#include "Runtime/Physics/Kit/KitScene.h"

#include <atomic>
#include <new>
#include <thread>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <LinearMath/btThreads.h>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitPhysics.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
// Scene filter generations come from one counter, so a decision kept in one scene never holds in another.
uint32_t s_LastSceneFilterGeneration = 0;

bool IsSingleShapeObject(const btCollisionObject* object)
{
    if (object->getUserIndex() == kSolverObjectTrigger)
        return true;
    const Actor* actor = static_cast<const Actor*>(object->getUserPointer());
    return actor != nullptr && actor->ShapeOfSolverChild(-1) != nullptr && !object->getCollisionShape()->isCompound();
}

// Decides the pair of two solver objects that each stand for one shape; pairs with a compound are
// decided per child pair (CompoundChildPairFilter). Objects of one actor never pair. The step's pass
// may take a kept decision (keepable, when given, tells whether this one may be kept for the pair);
// the broad phase, also called between steps, decides afresh.
bool ObjectPairPasses(const btCollisionObject* a, const btCollisionObject* b, bool inStep, bool* keepable = nullptr)
{
    if (keepable != nullptr)
        *keepable = true;
    if (ActorOfSolverObject(a) == ActorOfSolverObject(b))
        return false;
    if (!IsSingleShapeObject(a) || !IsSingleShapeObject(b))
        return true;
    const Shape* shapeA = ShapeOfSolverObject(a, -1);
    const Shape* shapeB = ShapeOfSolverObject(b, -1);
    const Scene* scene = shapeA->getActor()->getScene();
    uint32_t pairFlags = 0;
    if (scene == nullptr)
    {
        if (keepable != nullptr)
            *keepable = false;
        return true;
    }
    return inStep ? scene->FilterStepShapePair(*shapeA, *shapeB, pairFlags, keepable) : scene->FilterShapePair(*shapeA, *shapeB, pairFlags);
}

// The rigid scene's dispatcher knows its scene: the step's near callback reads the filter generation
// from it, and lists a pair's manifolds in an array kept from pair to pair.
struct SceneDispatcher : btCollisionDispatcher
{
    SceneDispatcher(btCollisionConfiguration* configuration, const Scene& owner) : btCollisionDispatcher(configuration), scene(&owner) {}
    const Scene* scene;
    btManifoldArray pairManifolds;
};

// The step's decision on an object pair is kept in the broad phase pair's spare word (zeroed when
// the pair is made) with the generation it holds for, so a pair that stays needs neither its actors
// nor its shapes read again while the filter's inputs stay as they were. Bit 0: the pair passes.
bool StepObjectPairPasses(btBroadphasePair& pair, const btCollisionObject* a, const btCollisionObject* b, uint32_t generation)
{
    const uintptr_t kept = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
    if (generation != 0 && (kept >> 1) == generation)
        return (kept & 1) != 0;
    bool keepable = false;
    const bool passes = ObjectPairPasses(a, b, true, &keepable);
    if (generation != 0 && keepable)
        pair.m_internalInfo1 = reinterpret_cast<void*>(uintptr_t{generation} << 1 | (passes ? 1u : 0u));
    return passes;
}

// The broad phase's pair test: group and mask first, then the filter shader.
struct PairFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        return ObjectPairPasses(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                static_cast<const btCollisionObject*>(proxy1->m_clientObject), false);
    }
};

// All points of a manifold join the same two shapes; the step's filter decides that pair.
bool ManifoldPairPasses(const btPersistentManifold& manifold, const Scene& scene)
{
    const btCollisionObject* object0 = manifold.getBody0();
    const btCollisionObject* object1 = manifold.getBody1();
    const btManifoldPoint& point = manifold.getContactPoint(0);
    const Shape* a = ShapeOfSolverObject(object0, ChildIndexOf(object0, point.m_index0));
    const Shape* b = ShapeOfSolverObject(object1, ChildIndexOf(object1, point.m_index1));
    uint32_t pairFlags = 0;
    return a == nullptr || b == nullptr || scene.FilterStepShapePair(*a, *b, pairFlags);
}

// The solver resolves every point a manifold holds, and a pair the filter stops is no longer
// collided, so its points would stay as they were: they go (all of them when the object pair is
// stopped, else those of the stopped child pairs of a compound), and a body resting on them wakes to
// move on without them.
void DropStoppedContacts(btBroadphasePair& pair, SceneDispatcher& dispatcher, bool objectPairPasses)
{
    if (pair.m_algorithm == nullptr)
        return;
    btManifoldArray& manifolds = dispatcher.pairManifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
    {
        btPersistentManifold* manifold = manifolds[i];
        if (manifold->getNumContacts() == 0 || (objectPairPasses && ManifoldPairPasses(*manifold, *dispatcher.scene)))
            continue;
        manifold->clearManifold();
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->activate();
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->activate();
    }
}

bool InvolvesCompound(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->getCollisionShape()->isCompound() || b->getCollisionShape()->isCompound();
}

// Every step: the pairs the broad phase kept are decided again, so layer-matrix and ignore-set
// changes take effect at the next step.
void FilteringNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    SceneDispatcher& sceneDispatcher = static_cast<SceneDispatcher&>(dispatcher);
    const uint32_t generation = sceneDispatcher.scene->GetStepFilterGeneration();
    // A pair the solver does not collide (both asleep, say) keeps its points unless the filter
    // has stopped it since.
    if (!dispatcher.needsCollision(a, b))
    {
        if (pair.m_algorithm == nullptr)
            return;
        const bool passes = StepObjectPairPasses(pair, a, b, generation);
        if (!passes || InvolvesCompound(a, b))
            DropStoppedContacts(pair, sceneDispatcher, passes);
        return;
    }
    if (!StepObjectPairPasses(pair, a, b, generation))
    {
        DropStoppedContacts(pair, sceneDispatcher, false);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    // A compound's child pairs are decided one by one as it collides; a stopped one is skipped there.
    if (InvolvesCompound(a, b))
        DropStoppedContacts(pair, sceneDispatcher, true);
}

bool CompoundChildPairFilter(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const Shape* a = static_cast<const Shape*>(shape0->getUserPointer());
    const Shape* b = static_cast<const Shape*>(shape1->getUserPointer());
    if (a == nullptr || b == nullptr)
        return true;
    const Scene* scene = a->getActor()->getScene();
    uint32_t pairFlags = 0;
    return scene == nullptr || scene->FilterShapePair(*a, *b, pairFlags);
}

// The solver's parallel loops become kit tasks on the scene's dispatcher; the caller helps run them.
class DispatcherTaskScheduler : public btITaskScheduler
{
public:
    explicit DispatcherTaskScheduler(CpuDispatcher& dispatcher) : btITaskScheduler("TavixJobs"), m_Dispatcher(dispatcher) {}

    int getMaxNumThreads() const override { return static_cast<int>(m_Dispatcher.getWorkerCount()) + 1; }
    int getNumThreads() const override { return getMaxNumThreads(); }
    void setNumThreads(int) override {}

    void parallelFor(int begin, int end, int grainSize, const btIParallelForBody& body) override
    {
        std::atomic<int> pending{0};
        RunChunks(begin, end, grainSize, pending, [&](int first, int last) { body.forLoop(first, last); });
    }

    btScalar parallelSum(int begin, int end, int grainSize, const btIParallelSumBody& body) override
    {
        // Sums stay on the calling thread: their order must not change the result.
        (void)grainSize;
        return begin < end ? body.sumLoop(begin, end) : btScalar(0);
    }

private:
    template <class Function>
    struct ChunkTask : BaseTask
    {
        Function* function;
        int first, last;
        std::atomic<int>* pending;
        void run() override { (*function)(first, last); }
        void release() override { pending->fetch_sub(1, std::memory_order_acq_rel); }
    };

    template <class Function>
    void RunChunks(int begin, int end, int grainSize, std::atomic<int>& pending, Function&& function)
    {
        using Task = ChunkTask<std::remove_reference_t<Function>>;
        constexpr int kMaxChunks = 64;
        if (end <= begin)
            return;
        const int grain = grainSize > 0 ? grainSize : 1;
        const int count = (end - begin + grain - 1) / grain;
        if (count <= 1)
        {
            function(begin, end);
            return;
        }
        const int chunks = count < kMaxChunks ? count : kMaxChunks;
        const int perChunk = (end - begin + chunks - 1) / chunks;
        Task tasks[kMaxChunks];
        int made = 0;
        for (int first = begin; first < end; first += perChunk)
        {
            Task& task = tasks[made++];
            task.function = &function;
            task.first = first;
            task.last = first + perChunk < end ? first + perChunk : end;
            task.pending = &pending;
        }
        pending.store(made, std::memory_order_release);
        for (int i = 0; i < made; ++i)
            m_Dispatcher.submitTask(tasks[i]);
        while (pending.load(std::memory_order_acquire) > 0)
        {
            if (!m_Dispatcher.runPendingTask())
                std::this_thread::yield();
        }
    }

    CpuDispatcher& m_Dispatcher;
};
} // namespace

// The step as a task: the solver's step, then the completion task loses its reference.
struct Scene::StepTask : BaseTask
{
    Scene* scene = nullptr;
    float elapsedTime = 0.0f;
    LightCpuTask* completion = nullptr;
    void run() override { scene->m_World->stepSimulation(elapsedTime, 0, elapsedTime); }
    void release() override
    {
        LightCpuTask* done = completion;
        completion = nullptr;
        scene->m_StepDone.store(true, std::memory_order_release);
        if (done != nullptr)
            done->removeReference();
    }
};

SceneDesc::SceneDesc(const TolerancesScale& scale)
    : meshContactMargin(0.01f * scale.length),
      contactCorrelationDistance(0.025f * scale.length),
      bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length),
      sanityBoundsMin(-1e37f, -1e37f, -1e37f),
      sanityBoundsMax(1e37f, 1e37f, 1e37f)
{
}

bool SceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && IsFinite(gravity) && bounceThresholdVelocity > 0.0f &&
           staticStructure == 1 && dynamicStructure == 1 && solverBatchSize > 0 && wakeCounterResetValue > 0.0f &&
           sanityBoundsMin.x <= sanityBoundsMax.x && sanityBoundsMin.y <= sanityBoundsMax.y && sanityBoundsMin.z <= sanityBoundsMax.z;
}

Scene::Scene(const SceneDesc& desc)
    : m_Desc(desc), m_Actors(MemoryLabel::Physics), m_Touching(MemoryLabel::Physics), m_RemovedPairs(MemoryLabel::Physics),
      m_Candidates(MemoryLabel::Physics), m_SortedCandidates(MemoryLabel::Physics), m_CandidateOrder(MemoryLabel::Physics),
      m_CurrentPairs(MemoryLabel::Physics), m_Reports(MemoryLabel::Physics),
      m_OrderedReports(MemoryLabel::Physics), m_TriggerPairs(MemoryLabel::Physics), m_ContactPoints(MemoryLabel::Physics)
{
    m_Configuration = new btDefaultCollisionConfiguration();
    m_Dispatcher = new SceneDispatcher(m_Configuration, *this);
    m_Dispatcher->setNearCallback(&FilteringNearCallback);
    m_Broadphase = new btDbvtBroadphase();
    m_Solver = new btSequentialImpulseConstraintSolver();
    m_World = new btDiscreteDynamicsWorld(m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
    m_PairFilter = new PairFilter();
    m_World->getPairCache()->setOverlapFilterCallback(m_PairFilter);
    m_World->setGravity(ToSolver(desc.gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    m_World->getSolverInfo().m_minimumSolverBatchSize = static_cast<int>(desc.solverBatchSize);
    // A body sleeps once it has stayed below its thresholds for the wake counter's time.
    gDeactivationTime = desc.wakeCounterResetValue;
    gCompoundChildShapePairCallback = &CompoundChildPairFilter;
    m_TaskScheduler = new DispatcherTaskScheduler(*desc.cpuDispatcher);
    btSetTaskScheduler(m_TaskScheduler);
}

Scene::~Scene()
{
    while (!m_StepDone.load(std::memory_order_acquire))
        std::this_thread::yield();
    delete m_StepTask;
    btSetTaskScheduler(btGetSequentialTaskScheduler());
    delete m_TaskScheduler;
    delete m_World;
    delete m_PairFilter;
    delete m_Solver;
    delete m_Broadphase;
    delete m_Dispatcher;
    delete m_Configuration;
}

void Scene::release()
{
    // Actors still in the scene leave it; their owners release them.
    while (!m_Actors.empty())
        removeActor(*m_Actors.back(), false);
    this->~Scene();
    KitFree(this);
}

void Scene::setGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        KIT_REPORT_INVALID_PARAMETER("Scene::setGravity: not finite");
        return;
    }
    m_Desc.gravity = gravity;
    m_World->setGravity(ToSolver(gravity));
}

void Scene::setBounceThresholdVelocity(float velocity)
{
    if (!(velocity > 0.0f) || !IsFinite(velocity))
    {
        KIT_REPORT_INVALID_PARAMETER("Scene::setBounceThresholdVelocity: must be finite and above 0");
        return;
    }
    m_Desc.bounceThresholdVelocity = velocity;
    m_World->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

void Scene::addActor(Actor& actor)
{
    if (actor.m_Scene != nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Scene::addActor: the actor is already in a scene");
        return;
    }
    actor.AddToWorld(*this);
    actor.m_SceneIndex = static_cast<uint32_t>(m_Actors.size());
    m_Actors.push_back(&actor);
    ++(actor.isRigidDynamic() ? m_DynamicCount : m_StaticCount);
}

void Scene::removeActor(Actor& actor, bool /*wakeOnLostTouch*/)
{
    if (actor.m_Scene != this)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Scene::removeActor: the actor is not in this scene");
        return;
    }
    ForgetActorPairs(actor);
    actor.RemoveFromWorld();
    actor.m_Scene = nullptr;
    Actor* last = m_Actors.back();
    m_Actors[actor.m_SceneIndex] = last;
    last->m_SceneIndex = actor.m_SceneIndex;
    m_Actors.pop_back();
    --(actor.isRigidDynamic() ? m_DynamicCount : m_StaticCount);
}

uint32_t Scene::getNbActors(uint32_t actorTypeFlags) const
{
    uint32_t count = 0;
    if ((actorTypeFlags & kActorRigidStatic) != 0)
        count += m_StaticCount;
    if ((actorTypeFlags & kActorRigidDynamic) != 0)
        count += m_DynamicCount;
    return count;
}

uint32_t Scene::GetActorCount() const
{
    return m_StaticCount + m_DynamicCount;
}

void LightCpuTask::setContinuation(CpuDispatcher& taskManager, LightCpuTask* continuation)
{
    m_TaskManager = &taskManager;
    m_Continuation = continuation;
    m_RefCount.store(1, std::memory_order_release);
    if (continuation != nullptr)
        continuation->addReference();
}

void LightCpuTask::removeReference()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (m_TaskManager != nullptr)
    {
        m_TaskManager->submitTask(*this);
    }
    else
    {
        run();
        release();
    }
}

void LightCpuTask::release()
{
    if (LightCpuTask* continuation = m_Continuation)
    {
        m_Continuation = nullptr;
        continuation->removeReference();
    }
}

// The solver steps at once; fetchResults then reads the bodies' poses back into their actors and
// delivers the step's reports.
void Scene::simulate(float elapsedTime, LightCpuTask* completion)
{
    if (!(elapsedTime > 0.0f) || !IsFinite(elapsedTime))
    {
        KIT_REPORT_INVALID_PARAMETER("Scene::simulate: the elapsed time must be finite and above 0");
        return;
    }
    for (Actor* actor : m_Actors)
    {
        if (actor->isRigidDynamic())
            static_cast<RigidDynamic*>(actor)->PrepareStep(elapsedTime, m_Desc.gravity);
    }
    RefreshFilterGeneration();
    m_Simulating = true;
    if (completion == nullptr || m_Desc.cpuDispatcher == nullptr)
    {
        m_World->stepSimulation(elapsedTime, 0, elapsedTime);
        return;
    }
    if (m_StepTask == nullptr)
        m_StepTask = new StepTask();
    m_StepTask->scene = this;
    m_StepTask->elapsedTime = elapsedTime;
    m_StepTask->completion = completion;
    completion->addReference();
    m_StepDone.store(false, std::memory_order_release);
    m_Desc.cpuDispatcher->submitTask(*m_StepTask);
}

bool Scene::fetchResults(bool block)
{
    if (!m_Simulating)
        return true;
    while (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    m_Simulating = false;
    RefreshFilterGeneration();
    for (Actor* actor : m_Actors)
    {
        if (actor->isRigidDynamic())
        {
            static_cast<RigidDynamic*>(actor)->ClampSweptMotion();
            static_cast<RigidDynamic*>(actor)->ReadPoseFromSolver();
        }
    }
    DeliverReports();
    return true;
}

void Scene::getSimulationStatistics(SimulationStatistics& statistics) const
{
    statistics.nbDynamicBodies = m_DynamicCount;
    statistics.nbStaticBodies = m_StaticCount;
    statistics.nbActiveDynamicBodies = 0;
    const btCollisionObjectArray& objects = m_World->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        if (btRigidBody::upcast(objects[i]) != nullptr && objects[i]->isActive())
            ++statistics.nbActiveDynamicBodies;
    }
}

uint32_t Scene::CallFilterShader(const Shape& a, const Shape& b, uint32_t& pairFlags) const
{
    const uint32_t attributesA = a.IsTriggerShape() ? kFilterObjectTrigger : 0u;
    const uint32_t attributesB = b.IsTriggerShape() ? kFilterObjectTrigger : 0u;
    return m_Desc.filterShader(attributesA, a.getSimulationFilterData(), attributesB, b.getSimulationFilterData(), pairFlags,
                               m_Desc.filterShaderData, m_Desc.filterShaderDataSize);
}

bool Scene::FilterShapePair(const Shape& a, const Shape& b, uint32_t& pairFlags) const
{
    if (m_Desc.filterShader == nullptr)
        return true;
    return (CallFilterShader(a, b, pairFlags) & (kFilterSuppress | kFilterKill)) == 0;
}

void Scene::RefreshFilterGeneration()
{
    if (m_Desc.filterGeneration == nullptr)
    {
        m_FilterGeneration = 0;
        return;
    }
    const uint32_t generation = m_Desc.filterGeneration();
    const uint32_t epoch = ShapeFilterEpoch();
    if (m_FilterGeneration != 0 && generation == m_SeenFilterGeneration && epoch == m_SeenShapeFilterEpoch)
        return;
    m_SeenFilterGeneration = generation;
    m_SeenShapeFilterEpoch = epoch;
    if (++s_LastSceneFilterGeneration == 0)
        ++s_LastSceneFilterGeneration;
    m_FilterGeneration = s_LastSceneFilterGeneration;
}

namespace
{
// The decision kept on shape for its pair with other, shape on the given side; null when none holds.
const Shape::KeptFilterDecision* KeptDecision(const Shape::KeptFilterDecision& kept, const Shape& other, int side, uint32_t generation)
{
    return kept.other == &other && kept.generation == generation && kept.known[side] ? &kept : nullptr;
}

void KeepDecision(Shape::KeptFilterDecision& kept, const Shape& other, int side, uint32_t generation, bool passes, uint32_t pairFlags)
{
    if (kept.other != &other || kept.generation != generation)
        kept = Shape::KeptFilterDecision{&other, generation};
    kept.known[side] = true;
    kept.passes[side] = passes;
    kept.pairFlags[side] = pairFlags;
}
} // namespace

// A pair's decision is kept on both shapes, each with its side of the pair (the filter need not be
// symmetric, and the step's passes ask in either order); either copy answers while the scene's
// generation holds.
bool Scene::FilterStepShapePair(const Shape& a, const Shape& b, uint32_t& pairFlags, bool* keepable) const
{
    const uint32_t generation = m_FilterGeneration;
    if (keepable != nullptr)
        *keepable = generation != 0 && m_Desc.filterShader != nullptr;
    if (generation == 0 || m_Desc.filterShader == nullptr)
        return FilterShapePair(a, b, pairFlags);
    int side = 0;
    const Shape::KeptFilterDecision* kept = KeptDecision(a.m_KeptFilterDecision, b, 0, generation);
    if (kept == nullptr)
    {
        side = 1;
        kept = KeptDecision(b.m_KeptFilterDecision, a, 1, generation);
    }
    if (kept != nullptr)
    {
        if (kept->passes[side])
            pairFlags = kept->pairFlags[side];
        return kept->passes[side];
    }
    uint32_t flags = pairFlags;
    const uint32_t answer = CallFilterShader(a, b, flags);
    const bool passes = (answer & (kFilterSuppress | kFilterKill)) == 0;
    if ((answer & kFilterDecideAgain) == 0)
    {
        KeepDecision(a.m_KeptFilterDecision, b, 0, generation, passes, flags);
        KeepDecision(b.m_KeptFilterDecision, a, 1, generation, passes, flags);
    }
    else if (keepable != nullptr)
    {
        *keepable = false;
    }
    pairFlags = flags;
    return passes;
}
} // namespace PhysicsKit
