/*
 * Brings the physics kit up and down for the engine and gives other modules one interface to
 * colliders, bodies and kit meshes. PhysicsModuleStart builds foundation, physics, cooking and
 * scene in that order and hooks the step into the player loop; PhysicsModuleShutdown takes them
 * apart with dependents first. The file-level pointers are the shared state, and a null s_Physics
 * is what the rest of the code reads as "kit not up". While running, the kit calls back through
 * three adapters for memory, error reports and tasks, the last of which feeds kit tasks to the
 * engine's job system. The PhysicsModule methods mostly forward to the manager, the component or a
 * free function, with shape description and collider collection done here.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterControllers.h"
#include "Runtime/Physics/ClothModule.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptCollision.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// The kit's wake counter (20 steps of 0.02 s) and the bound of positions it accepts.
constexpr float kKitWakeCounterResetValue = 0.39999998f;
// A quarter of the largest float, so even the span between the negative and positive bound (about
// 1.7e38) is still a finite float.
constexpr float kKitSanityBound = 8.5070587e37f;
// Every code but debug warnings (2) and performance warnings (128).
constexpr uint32_t kFoundationErrorLevel = 0xFFFFFF7Du;
constexpr int kLogModePlainLine = 4;
constexpr uint32_t kJobDispatchFlags = 1;

// The kit receives the allocator and the error stream by reference, so they live at file scope and
// outlast the foundation.
KitAllocator s_Allocator;
ErrorStream s_ErrorStream;
KitJobDispatcher s_JobDispatcher;
// Set by PhysicsModuleStart and nulled again by PhysicsModuleShutdown. s_Foundation can be set
// while s_Physics is null, when the second creation step failed.
PhysicsKit::Foundation* s_Foundation = nullptr;
PhysicsKit::Physics* s_Physics = nullptr;
PhysicsKit::Scene* s_Scene = nullptr;
PhysicsKit::Material* s_DefaultMaterial = nullptr;
KitRaycast* s_Raycast = nullptr;
core::string* s_DebuggerHost = nullptr;

// The kit's defaults for the scale, for the devices' processor (target platform 3).
PhysicsKit::CookingParams DefaultCookingParams(const PhysicsKit::TolerancesScale& scale)
{
    constexpr float kDefaultSkinWidth = 0.025f;
    constexpr uint32_t kTargetPlatformDevice = 3;
    PhysicsKit::CookingParams params;
    params.scale = scale;
    // The skin width follows the length scale: a scale of 1 gives 0.025, a scale of 100 gives 2.5.
    params.skinWidth = kDefaultSkinWidth * scale.length;
    params.targetPlatform = kTargetPlatformDevice;
    return params;
}

// Runs one kit task to its end and then gives it back. The release comes last because the task
// must not be touched once it has been given up.
void RunKitTask(void* userData)
{
    PhysicsKit::BaseTask* task = static_cast<PhysicsKit::BaseTask*>(userData);
    task->run();
    task->release();
}

// Maps field names found in older stored managers to the current ones. Two former names lead to
// m_DefaultSolverVelocityIterations, so data stored under either still loads.
void RegisterFieldRenames()
{
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
}

void InitializePhysicsModule()
{
    SetIPhysics(TAVIX_NEW(PhysicsModule, MemoryLabel::Physics));
}

void CleanupPhysicsModule()
{
    IPhysics* module = GetIPhysics();
    // The interface is cleared before the object is deleted, so GetIPhysics cannot hand out a
    // module that is being destroyed.
    SetIPhysics(nullptr);
    if (module != nullptr)
        TAVIX_DELETE(static_cast<PhysicsModule*>(module), MemoryLabel::Physics);
}

void* PassThrough(void* argument)
{
    return argument;
}
} // namespace

// These callbacks create and delete just the PhysicsModule object. The kit itself goes up and down
// in PhysicsModuleStart and PhysicsModuleShutdown.
void RegisterModule_Physics(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializePhysicsModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupPhysicsModule, nullptr, nullptr);
}

// --- Adapters ---------------------------------------------------------------------------------------

void* KitAllocator::allocate(size_t size, const char* /*typeName*/, const char* /*file*/, int /*line*/)
{
    // Blocks are aligned to 16 bytes and carry the Physics label, the same label that deallocate
    // passes when it frees them.
    return MemAlloc(size, 16, MemoryLabel::Physics, kAllocateOptionNone, "", 0);
}

void KitAllocator::deallocate(void* pointer)
{
    MemFree(pointer, MemoryLabel::Physics);
}

void ErrorStream::reportError(int32_t code, const char* message, const char* file, int line)
{
    switch (code)
    {
        // The error level set on the foundation already masks these two codes; dropping them here
        // too keeps them silent if that level is ever widened.
        case PhysicsKit::kErrorDebugWarning:
        case PhysicsKit::kErrorPerfWarning:
            return;
        case PhysicsKit::kErrorDebugInfo:
            // Information, not a fault: where in the kit it was said is no help to the reader.
            LogMessage(message, 0, "", 0, kLogModePlainLine, 0, 0, 0);
            return;
        default:
            LogMessage(message, 0, file, line, kLogModeError, 0, 0, 0);
            return;
    }
}

// Queues a task and decides who will run it: a job scheduled now, or a thread in a helping wait.
// Push and decision share one lock; otherwise the last wait could end between them and the task
// would be counted as jobless after the count had been settled.
void KitJobDispatcher::submitTask(PhysicsKit::BaseTask& task)
{
    {
        Mutex::AutoLock lock(m_PendingMutex);
        m_PendingTasks.push_back(&task);
        if (m_HelpingWaits > 0)
        {
            // A waiting thread is expected to run this task through runPendingTask. The count lets
            // endHelpingWait schedule a job for it if nobody did.
            ++m_TasksWithoutJob;
            return;
        }
    }
    // Scheduled after the lock is released, because the job takes the same mutex in
    // runPendingTask.
    ScheduleTaskJobs(1);
}

// The jobs are interchangeable: each gets the dispatcher, not a task, and takes whatever is at the
// front of the queue when it runs.
void KitJobDispatcher::ScheduleTaskJobs(size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        JobTicket ticket;
        ScheduleJob(ticket, &RunPendingTaskJob, this, kJobDispatchFlags);
    }
}

// From here until the matching endHelpingWait, submitted tasks get no job, so the caller has to
// keep calling runPendingTask. Waits may overlap, hence a counter and not a flag.
void KitJobDispatcher::beginHelpingWait()
{
    Mutex::AutoLock lock(m_PendingMutex);
    ++m_HelpingWaits;
}

void KitJobDispatcher::endHelpingWait()
{
    // Jobs still owed when the last wait ends. With 5 jobless tasks and 2 left in the queue, 2
    // jobs are scheduled. With 3 jobless tasks and 4 in the queue, 3 are enough, since a job
    // scheduled earlier is still to come for the fourth. This keeps outstanding jobs from falling
    // short of queued tasks.
    size_t unscheduled = 0;
    {
        Mutex::AutoLock lock(m_PendingMutex);
        // An earlier wait to end leaves the count alone, because another thread is still helping
        // and may yet run those tasks.
        if (--m_HelpingWaits > 0)
            return;
        // Tasks the waits ran need no job; those still queued get one each.
        unscheduled = std::min(m_TasksWithoutJob, m_PendingTasks.size() - m_FirstPending);
        m_TasksWithoutJob = 0;
    }
    ScheduleTaskJobs(unscheduled);
}

// Takes the oldest queued task and runs it on the calling thread. Returns false at once when the
// queue is empty, which is normal for a job whose task a waiter took first.
bool KitJobDispatcher::runPendingTask()
{
    PhysicsKit::BaseTask* task = nullptr;
    {
        Mutex::AutoLock lock(m_PendingMutex);
        if (m_FirstPending == m_PendingTasks.size())
            return false;
        // Taking a task advances an index instead of shifting the array. With tasks A, B and C the
        // index goes 0, 1, 2 while the array keeps its size of 3; taking C empties the array and
        // resets the index to 0.
        task = m_PendingTasks[m_FirstPending++];
        if (m_FirstPending == m_PendingTasks.size())
        {
            m_PendingTasks.clear();
            m_FirstPending = 0;
        }
    }
    // Run outside the lock: a kit task may submit further tasks, and submitTask takes the same
    // mutex.
    RunKitTask(task);
    return true;
}

// One job per submitted task; a job whose task a waiter already took finds nothing to do.
void KitJobDispatcher::RunPendingTaskJob(void* dispatcher)
{
    static_cast<KitJobDispatcher*>(dispatcher)->runPendingTask();
}

// Answers 0 while there is no job system.
uint32_t KitJobDispatcher::getWorkerCount() const
{
    return JobSystemExists() ? static_cast<uint32_t>(GetJobWorkerCount()) : 0u;
}

// --- Module state -----------------------------------------------------------------------------------

PhysicsKit::Foundation* GetKitFoundation()
{
    return s_Foundation;
}

PhysicsKit::Physics* GetKitPhysics()
{
    return s_Physics;
}

PhysicsKit::Scene* GetKitScene()
{
    return s_Scene;
}

// Swaps the pointer and nothing more; the scene it replaces is not released here.
void SetKitScene(PhysicsKit::Scene* scene)
{
    s_Scene = scene;
}

PhysicsKit::Material* GetDefaultKitMaterial()
{
    return s_DefaultMaterial;
}

// Replaces the pointer without releasing the former material. Whatever is held at shutdown is
// released there.
void SetDefaultKitMaterial(PhysicsKit::Material* material)
{
    s_DefaultMaterial = material;
}

KitJobDispatcher& GetKitJobDispatcher()
{
    return s_JobDispatcher;
}

// Fills the engine's common scene settings. Distances are multiplied by scale.length and the
// bounce velocity by scale.speed, so with a length of 1 and a speed of 10 the contact margin is
// 0.01 and the bounce threshold 2. Gravity starts at zero, and neither a pair filter nor an event
// callback is set here.
PhysicsKit::SceneDesc MakeEngineSceneDesc(const PhysicsKit::TolerancesScale& scale)
{
    PhysicsKit::SceneDesc desc(scale);
    desc.gravity = Vector3f::zero;
    desc.cpuDispatcher = &GetKitJobDispatcher();
    desc.flags = 0;
    desc.meshContactMargin = 0.01f * scale.length;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    desc.staticStructure = 1;
    desc.dynamicStructure = 1;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 32;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = kKitWakeCounterResetValue;
    desc.sanityBoundsMin = Vector3f(-kKitSanityBound, -kKitSanityBound, -kKitSanityBound);
    desc.sanityBoundsMax = Vector3f(kKitSanityBound, kKitSanityBound, kKitSanityBound);
    return desc;
}

bool IsPhysicsKitUp()
{
    return s_Physics != nullptr;
}

// Creates the string on the first call. The returned reference ends with PhysicsModuleShutdown,
// which deletes the string.
const core::string& GetVisualDebuggerHost()
{
    if (s_DebuggerHost == nullptr)
        s_DebuggerHost = TAVIX_NEW(core::string, MemoryLabel::Physics, "127.0.0.1");
    return *s_DebuggerHost;
}

void SetVisualDebuggerHost(const core::string& host)
{
    // Called for its side effect: it makes sure the string exists before the assignment below
    // writes through the pointer.
    GetVisualDebuggerHost();
    *s_DebuggerHost = host;
}

// Our kit offers no visual debugger (Physics::getVisualDebugger answers null), so there is never a
// connection to make: this is the branch for a physics object without one.
void ConnectVisualDebugger()
{
    if (s_Physics == nullptr || s_Physics->getVisualDebugger() == nullptr || !IsInteractiveMode())
        return;
}

// 1. Field renames. 2. The IRaycast. 3-4. Foundation and physics ("Couldn't load physics" when either
// fails). 5-6. Extensions and cooking: our kit needs neither (triangle and convex meshes arrive with the
// mesh collider). 7. The scene. 8. The character-controller manager has no user here. 9. Cloth support
// and its player-loop slot, through the cloth module. 10. Player-loop slots. 11. Re-creation after unloads.
void PhysicsModuleStart()
{
    RegisterFieldRenames();
    s_Raycast = TAVIX_NEW(KitRaycast, MemoryLabel::Physics);
    SetIRaycast(s_Raycast);

    // If this fails, physics and cooking are skipped and s_Physics stays null, but the start goes
    // on.
    s_Foundation = PhysicsKit::CreateFoundation(PhysicsKit::kKitVersion, s_Allocator, s_ErrorStream);
    if (s_Foundation == nullptr)
    {
        LogMessage("Couldn't load physics", 0, TAVIX_LOG_FILE, __LINE__, kLogModeOutOfMemory, 0, 0, 0);
    }
    else
    {
        // The mask is all bits except 0x82, that is 2 + 128.
        s_Foundation->setErrorLevel(kFoundationErrorLevel);
        // A failure here leaves the foundation alive for shutdown to release. A cooking failure
        // further down is just logged, and physics stays up.
        s_Physics = PhysicsKit::CreatePhysics(PhysicsKit::kKitVersion, *s_Foundation, PhysicsKit::TolerancesScale(), false, nullptr);
        if (s_Physics == nullptr)
            LogMessage("Couldn't load physics", 0, TAVIX_LOG_FILE, __LINE__, kLogModeOutOfMemory, 0, 0, 0);
        else if (PhysicsKit::CreateCooking(PhysicsKit::kKitVersion, DefaultCookingParams(s_Physics->getTolerancesScale())) == nullptr)
            LogMessage("Couldn't load cooking library", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
    }
    // Called whether or not the kit loaded, since CreateScene does nothing while the kit is down.
    // The first scene has adaptive force off and PCM on.
    PhysicsManager::CreateScene(false, true);
    CreateControllerManager();
    if (ICloth* cloth = GetICloth())
        cloth->StartUp();

    // The hooks and the unload callback are installed even when the kit failed to load, so they
    // can be called with no scene present.
    GetPlayerLoopCallbacks().entries[kLoopPhysicsSimulate] = &PhysicsSimulateHook;
    GetPlayerLoopCallbacks().entries[kLoopPhysicsPostFixed] = &PhysicsPostFixedHook;
    EngineCallbackTable::Instance().didUnloadSceneObjects().Register(&PhysicsManager::RecreateSceneIfEmpty, nullptr, nullptr);
}

// Undoes PhysicsModuleStart: first the ways in (raycast interface, loop slots, unload callback),
// then the kit objects, each before the one it was made from.
void PhysicsModuleShutdown()
{
    // Cleared before the delete, so nobody can fetch the raycast object while it is going away.
    SetIRaycast(nullptr);
    TAVIX_DELETE(s_Raycast, MemoryLabel::Physics);
    s_Raycast = nullptr;
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A slot is emptied if it still holds this module's hook; a function that someone else put
    // there stays.
    if (loop.entries[kLoopPhysicsSimulate] == &PhysicsSimulateHook)
        loop.entries[kLoopPhysicsSimulate] = nullptr;
    if (loop.entries[kLoopPhysicsPostFixed] == &PhysicsPostFixedHook)
        loop.entries[kLoopPhysicsPostFixed] = nullptr;
    // This slot is not filled in PhysicsModuleStart itself but belongs to the cloth module started
    // from there.
    if (loop.entries[kLoopClothUpdate] == &ClothUpdateHook)
        loop.entries[kLoopClothUpdate] = nullptr;
    EngineCallbackTable::Instance().didUnloadSceneObjects().Unregister(&PhysicsManager::RecreateSceneIfEmpty, nullptr);
    if (s_Physics != nullptr)
    {
        // Detached first, so that tearing down the scene sends no events to the physics manager.
        if (s_Scene != nullptr)
            s_Scene->setSimulationEventCallback(nullptr);
        // The controller manager goes before the scene, the reverse of the order in which they
        // were created.
        ReleaseControllerManager();
        PhysicsManager::ReleaseScene();
        if (s_DefaultMaterial != nullptr)
        {
            s_DefaultMaterial->release();
            s_DefaultMaterial = nullptr;
        }
        // Scene, material and cooking must all be gone before s_Physics is released, and s_Physics
        // before the foundation.
        PhysicsKit::ReleaseCooking();
        s_Physics->release();
        s_Physics = nullptr;
    }
    // Tested on its own, because the foundation also exists when creating the physics object
    // failed.
    if (s_Foundation != nullptr)
    {
        s_Foundation->release();
        s_Foundation = nullptr;
    }
    if (s_DebuggerHost != nullptr)
    {
        TAVIX_DELETE(s_DebuggerHost, MemoryLabel::Physics);
        s_DebuggerHost = nullptr;
    }
}

// --- IPhysics -----------------------------------------------------------------------------------------

void PhysicsModule::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction, OverlapCallback& callback)
{
    // Without a manager the query finds nothing and the callback is not called.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->OverlapBox(center, halfExtents, rotation, layerMask, queryTriggerInteraction, callback);
}

// Describes a collider as a primitive or mesh with world position, rotation and full size. Returns
// false for an object that is not a collider, lacks a game object or transform, is a mesh collider
// without a mesh, or is of a kind not handled below. The description may already be partly filled
// by then, so its contents count only when the answer is true.
bool PhysicsModule::DescribeColliderShape(Object* object, ColliderShapeDescription& d)
{
    Collider* collider = DynamicObjectCast<Collider>(object);
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return false;
    Transform* transform = collider->GetGameObjectPtr()->FindTransform();
    if (transform == nullptr)
        return false;
    const Quaternionf rotation = transform->GetRotation();
    d.collider = collider;
    d.mesh = nullptr;
    d.rotation = rotation;
    if (BoxCollider* box = DynamicObjectCast<BoxCollider>(object))
    {
        d.kind = ColliderShapeDescription::kBox;
        d.position = box->GetWorldCenter();
        // Extents are measured from the center, so they are doubled: (0.5, 1, 2) becomes a size of
        // (1, 2, 4).
        d.size = box->GetGlobalExtents() * 2.0f;
        return true;
    }
    if (SphereCollider* sphere = DynamicObjectCast<SphereCollider>(object))
    {
        // A sphere stays a sphere under uneven scale by taking the largest axis, and mirrored axes
        // count by magnitude. Radius 0.5 with scale (1, -3, 2) gives a diameter of 2 * 0.5 * 3 =
        // 3.
        const Vector3f scale = Abs(transform->GetLossyScale());
        const float diameter = 2.0f * std::fabs(sphere->GetRadius()) * std::max({scale.x, scale.y, scale.z});
        d.kind = ColliderShapeDescription::kSphere;
        d.position = sphere->GetWorldCenter();
        d.size = Vector3f(diameter, diameter, diameter);
        return true;
    }
    if (CapsuleCollider* capsule = DynamicObjectCast<CapsuleCollider>(object))
    {
        // The rotation turning (0, 1, 0) onto the capsule's axis.
        constexpr float kHalfSqrt2 = 0.70710677f;
        // Direction 0 turns by -90 degrees about z, which takes (0, 1, 0) to (1, 0, 0). Direction
        // 2 turns by 90 degrees about x, which takes it to (0, 0, 1). Any other direction leaves
        // the capsule along y.
        Quaternionf axis = Quaternionf::identity;
        if (capsule->GetDirection() == 0)
            axis = Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
        else if (capsule->GetDirection() == 2)
            axis = Quaternionf(kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2);
        const Vector2f dimensions = capsule->GetScaledDimensions();
        d.kind = ColliderShapeDescription::kCapsule;
        d.position = capsule->GetWorldCenter();
        // The axis turn stands on the right, so it applies in the collider's own space before the
        // world rotation.
        d.rotation = rotation * axis;
        // The scaled dimensions are the radius and the height of the part between the caps. Radius
        // 0.5 and height 1 give a size of (1, 2, 1), since the two caps add one diameter.
        d.size = Vector3f(2.0f * dimensions.x, dimensions.y + 2.0f * dimensions.x, 2.0f * dimensions.x);
        return true;
    }
    if (MeshCollider* meshCollider = DynamicObjectCast<MeshCollider>(object))
    {
        Mesh* mesh = meshCollider->GetSharedMesh();
        if (mesh == nullptr)
            return false;
        // Just the diagonal is passed on, one factor per axis; skew from rotated, unevenly scaled
        // parents is not part of the description.
        const Matrix3x3f scale = transform->GetWorldScaleMatrix();
        d.kind = ColliderShapeDescription::kMesh;
        d.position = transform->GetPosition();
        d.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        d.mesh = mesh;
        return true;
    }
    return false;
}

namespace
{
// Walks the hierarchy depth first, adding an object's own colliders before those of its children.
// When inactive objects are excluded, an inactive one ends its whole branch, because its children
// are inactive in the hierarchy as well.
void AppendColliders(GameObject& gameObject, bool includeInactive, dynamic_array<Collider*>& out)
{
    if (!includeInactive && !gameObject.IsActiveInHierarchy())
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Collider* collider = DynamicObjectCast<Collider>(gameObject.GetComponentPtrAtIndex(i)))
            out.push_back(collider);
    }
    Transform* transform = gameObject.FindTransform();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        // A child transform without a game object is passed over together with everything below
        // it.
        if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            AppendColliders(*child, includeInactive, out);
    }
}
} // namespace

// Appends to the array without clearing it. When disabled colliders are excluded, the filter runs
// over the whole array, entries the caller had already put there included.
void PhysicsModule::GetColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out)
{
    AppendColliders(gameObject, includeInactive, out);
    if (includeDisabled)
        return;
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and the index stays put, so the moved entry is tested next.
        // With A, B, C, D and B disabled, D moves to index 1 and the result is A, D, C: the order
        // is not kept.
        out[i] = out.back();
        out.pop_back();
    }
}

Vector3f PhysicsModule::GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManager();
    // Without a manager gravity reads as zero.
    return manager != nullptr ? manager->GetGravity() : Vector3f::zero;
}

void PhysicsModule::SetCapsuleHeight(Collider* capsule, float height)
{
    // A collider that is not a capsule is left alone.
    if (CapsuleCollider* collider = DynamicObjectCast<CapsuleCollider>(capsule))
        collider->SetHeight(height);
}

int32_t PhysicsModule::GetColliderMaterialID(Collider* collider)
{
    return collider != nullptr ? collider->GetMaterialID() : 0;
}

void PhysicsModule::ReleaseKitObject(PhysicsKit::Actor* object)
{
    if (object != nullptr)
        object->release();
}

PhysicsKit::BaseMesh* PhysicsModule::CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix,
                                                   uint32_t transformType, float skinWidth)
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::CreateKitMesh(mesh, convex, inflate, matrix, transformType, skinWidth);
}

PhysicsKit::BaseMesh* PhysicsModule::CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t count)
{
    // The free function takes the convex flag last, unlike this method.
    return ::CreateKitMeshFromBytes(bytes, count, convex);
}

void PhysicsModule::ReleaseKitMesh(PhysicsKit::BaseMesh* mesh)
{
    if (mesh != nullptr)
        mesh->release();
}

void PhysicsModule::CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out)
{
    ::CookMeshToBytes(mesh, convex, inflate, platformFlag, out);
}

// Answers 0 for a collider that is not a mesh collider.
int32_t PhysicsModule::GetMeshColliderMeshID(Collider* collider)
{
    const MeshCollider* meshCollider = DynamicObjectCast<MeshCollider>(collider);
    return meshCollider != nullptr ? meshCollider->GetSharedMeshID() : 0;
}

void PhysicsModule::FreeBuffer(void* pointer)
{
    // The buffer must come from ::operator new, and no destructor runs because the type is unknown
    // here.
    if (pointer != nullptr)
        ::operator delete(pointer);
}

void PhysicsModule::SetRigidbodyState(Rigidbody* body, const RigidbodyState& state)
{
    if (body == nullptr)
        return;
    body->SetPosition(state.position);
    body->SetRotation(state.rotation);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

// Reads the pose from the kit actor, not from the transform. With no body or no actor the state is
// left as it was, so a caller that needs defaults must set them first.
void PhysicsModule::GetRigidbodyState(Rigidbody* body, RigidbodyState& state)
{
    if (body == nullptr || body->GetActor() == nullptr)
        return;
    const PhysicsKit::Pose pose = body->GetActor()->getGlobalPose();
    state.position = pose.p;
    state.rotation = pose.q;
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

bool PhysicsModule::GetRigidbodyNetworkState(Object* body, RigidbodyState& state)
{
    Rigidbody* rigidbody = DynamicObjectCast<Rigidbody>(body);
    if (rigidbody == nullptr)
        return false;
    GetRigidbodyState(rigidbody, state);
    return true;
}

void PhysicsModule::SetRigidbodyNetworkState(Object* body, const RigidbodyState& state)
{
    // The cast yields null for an object that is not a rigidbody, and SetRigidbodyState ignores
    // null.
    SetRigidbodyState(DynamicObjectCast<Rigidbody>(body), state);
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody* body)
{
    // A missing body counts as standing still, and in the next method as not kinematic.
    return body != nullptr ? body->GetVelocity() : Vector3f::zero;
}

bool PhysicsModule::IsRigidbodyKinematic(Rigidbody* body)
{
    return body != nullptr && body->IsKinematic();
}

void PhysicsModule::ConvertCollisionToScripting(const CollisionRecord& record, ScriptCollisionData& out)
{
    ::ConvertCollisionToScripting(record, out);
}

System::Object* PhysicsModule::CreateScriptCollisionObject(const CollisionRecord& record)
{
    return ::CreateScriptCollisionObject(record);
}
