#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitPhysics.h"

class Collider;
class Object;
class Rigidbody;
struct CollisionRecord;
struct ScriptCollisionData;
class GameObject;
struct ModuleCallbacks;
struct OverlapCallback;
enum class QueryTriggerInteraction : int32_t;

// The physics module: brings the kit up and down (PhysicsModuleStart / PhysicsModuleShutdown, the
// PhysicsManager's class callbacks), holds the module-wide kit objects, and implements IPhysics.

// Kit memory under the physics label, 16-byte aligned.
class KitAllocator : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

// Kit messages into the engine log: debug information as a plain line, debug and performance warnings
// dropped, everything else an error with the kit's file and line.
class ErrorStream : public PhysicsKit::ErrorCallback
{
public:
    void reportError(int32_t code, const char* message, const char* file, int line) override;
};

// Kit tasks as jobs of the job system; nothing waits on their tickets. Submitted tasks wait in a queue
// that each job and each helping waiter takes one task from, so a thread waiting for the kit runs its
// tasks itself instead of idling while a worker wakes. While a helping wait is open, tasks get no job
// of their own: the waiter runs them, and a task it leaves behind gets its job when the wait ends.
class KitJobDispatcher : public PhysicsKit::CpuDispatcher
{
public:
    void submitTask(PhysicsKit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
    bool runPendingTask() override;
    void beginHelpingWait() override;
    void endHelpingWait() override;

private:
    static void RunPendingTaskJob(void* dispatcher);
    void ScheduleTaskJobs(size_t count);

    Mutex m_PendingMutex;
    dynamic_array<PhysicsKit::BaseTask*> m_PendingTasks{MemoryLabel::Physics};
    size_t m_FirstPending = 0;
    // Open helping waits, and the pending tasks that have no job yet (both under the mutex).
    int32_t m_HelpingWaits = 0;
    size_t m_TasksWithoutJob = 0;
};

// What DescribeColliderShape writes.
struct ColliderShapeDescription
{
    enum Kind : int32_t
    {
        kMesh = 0,
        kBox = 1,
        kSphere = 2,
        kCapsule = 3,
    };
    Collider* collider = nullptr;
    int32_t kind = kBox;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
    Vector3f size = Vector3f::zero;
    void* mesh = nullptr;
};

// IPhysics: the colliders, bodies, settings and cooked meshes.
class PhysicsModule : public IPhysics
{
public:
    // Position, rotation, velocity, angular velocity in that order; each refuses non-finite values.
    virtual void SetRigidbodyState(Rigidbody* body, const RigidbodyState& state);
    virtual void GetRigidbodyState(Rigidbody* body, RigidbodyState& state);
    bool GetRigidbodyNetworkState(Object* body, RigidbodyState& state) override;
    void SetRigidbodyNetworkState(Object* body, const RigidbodyState& state) override;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody* body);
    virtual bool IsRigidbodyKinematic(Rigidbody* body);
    virtual void ConvertCollisionToScripting(const CollisionRecord& record, ScriptCollisionData& out);
    System::Object* CreateScriptCollisionObject(const CollisionRecord& record) override;
    virtual void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
                            QueryTriggerInteraction queryTriggerInteraction, OverlapCallback& callback);
    virtual bool DescribeColliderShape(Object* collider, ColliderShapeDescription& description);
    virtual void GetColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out);
    virtual Vector3f GetGravity();
    virtual void SetCapsuleHeight(Collider* capsule, float height);
    virtual int32_t GetColliderMaterialID(Collider* collider);
    virtual void ReleaseKitObject(PhysicsKit::Actor* object);
    virtual void FreeBuffer(void* pointer);

    // Cooked meshes (MeshCooking.h).
    PhysicsKit::BaseMesh* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType,
                                        float skinWidth) override;
    PhysicsKit::BaseMesh* CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t count) override;
    void ReleaseKitMesh(PhysicsKit::BaseMesh* mesh) override;
    virtual void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out);
    // The mesh a MeshCollider refers to (0 for another collider).
    virtual int32_t GetMeshColliderMeshID(Collider* collider);
};

// The module-wide kit objects; null while the kit is not up.
PhysicsKit::Foundation* GetKitFoundation();
PhysicsKit::Physics* GetKitPhysics();
PhysicsKit::Scene* GetKitScene();
void SetKitScene(PhysicsKit::Scene* scene);
PhysicsKit::Material* GetDefaultKitMaterial();
void SetDefaultKitMaterial(PhysicsKit::Material* material);
KitJobDispatcher& GetKitJobDispatcher();
bool IsPhysicsKitUp();
// The settings every engine scene of the kit shares (the physics scene, the cloth scene): the module's
// dispatcher, margins and thresholds for the scale, structures, buffers, wake counter and sanity
// bounds. Gravity zero, no flags and no filter shader: each scene sets its own.
PhysicsKit::SceneDesc MakeEngineSceneDesc(const PhysicsKit::TolerancesScale& scale);

// The widening of query bounds.
constexpr float kPhysicsBoundsEpsilon = 1e-5f;

// The visual-debugger host: the loopback address unless set.
const core::string& GetVisualDebuggerHost();
void SetVisualDebuggerHost(const core::string& host);
void ConnectVisualDebugger();

void PhysicsModuleStart();
void PhysicsModuleShutdown();
