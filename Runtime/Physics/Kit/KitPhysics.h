#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/Kit/KitTypes.h"

// The kit's physics object: makes scenes, materials and actors. One per foundation. Main thread.
namespace PhysicsKit
{
class Foundation;
class CpuDispatcher;
class InputStream;
class ConvexMesh;
class TriangleMesh;

// A piece of kit work handed to the engine: run, then release.
class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual void release() = 0;
};

// A task that runs once its references are all removed: the last removeReference hands it to the task
// manager (the scene's dispatcher), which runs it and releases it.
class LightCpuTask : public BaseTask
{
public:
    // Ready for one use on taskManager: one reference, no continuation.
    void setContinuation(CpuDispatcher& taskManager, LightCpuTask* continuation);
    void addReference() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void removeReference();
    int32_t getReference() const { return m_RefCount.load(std::memory_order_acquire); }
    virtual const char* getName() const = 0;
    void release() override;

protected:
    uint16_t m_EventID = 0xFFFF;
    uint16_t m_ProfileStat = 0;
    CpuDispatcher* m_TaskManager = nullptr;
    LightCpuTask* m_Continuation = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

// Runs kit work on the engine's threads.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
    // Runs one submitted task no thread has begun on the calling thread, for a thread that would
    // otherwise wait for it; false when none is waiting.
    virtual bool runPendingTask() { return false; }
    // Around a wait in which the calling thread runs the pending tasks itself: tasks submitted
    // meanwhile need wake no worker; the end hands any still pending to the workers.
    virtual void beginHelpingWait() {}
    virtual void endHelpingWait() {}
};

class Physics
{
public:
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    Foundation& getFoundation() { return m_Foundation; }

    // Null (invalid parameter) for an invalid description.
    Scene* createScene(const SceneDesc& desc);
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const { return static_cast<uint32_t>(m_Materials.size()); }
    // The materials from startIndex, in creation order; answers how many were written.
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // Null (invalid parameter) for a pose that is not valid, or while creation failure is forced.
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    // A kit mesh read from a cooked blob; null (error reported) for a malformed one. The caller holds
    // the one reference.
    TriangleMesh* createTriangleMesh(InputStream& stream);
    ConvexMesh* createConvexMesh(InputStream& stream);

    // The kit offers no visual debugger: this answers null.
    void* getVisualDebugger() const { return nullptr; }

    void release();

    // Materials leave the list when released.
    void ForgetMaterial(Material& material);

private:
    friend Physics* CreatePhysics(uint32_t, Foundation&, const TolerancesScale&, bool, void*);
    Physics(Foundation& foundation, const TolerancesScale& scale);
    ~Physics();

    Foundation& m_Foundation;
    TolerancesScale m_Scale;
    dynamic_array<Material*> m_Materials;
};

// Null for a wrong version, a second physics object, or while creation failure is forced.
Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale, bool trackOutstandingAllocations,
                       void* profileZoneManager);
Physics* GetPhysics();

// Kit memory through the foundation's allocator callback, for the kit's own objects.
void* KitAllocate(size_t size, const char* typeName);
void KitFree(void* pointer);
template <class T, class... Args>
T* KitNew(const char* typeName, Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), typeName);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}
template <class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}
} // namespace PhysicsKit
