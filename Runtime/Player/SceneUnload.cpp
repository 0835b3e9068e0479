/*
 * Destroys the old world's objects, does the housekeeping after a scene has loaded, and can clear
 * out every object including the managers. Objects are gathered as instance ids and looked up
 * again before use, since destroying one can take others along. The scene unload goes through
 * DestroyObjectChecked, roots first. The full clean-up starts the same way, then continues under
 * the object-creation lock in widening sweeps until the managers and whatever remains are gone.
 */
#include "Runtime/Player/SceneUnload.h"

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingApi.h"

// Not here yet, each with its issue: releasing the old scenes (the runtime scene manager), the
// log-once reset, the text-rendering module's clean-up, the light and renderer lists, the quality level, grab-pass textures, the material
// property caches and the screenshot thread. The steps around them keep their order.
namespace
{
constexpr int kDelayedCallsAtSceneLoad = 16;

// The mark spares an object in UnloadSceneObjects, but in CleanupAllObjects it only postpones the
// destruction to a later pass.
bool HasKeepMark(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeepOnSceneUnload) != 0;
}

// An object without a transform counts as a root here. UnloadSceneObjects makes its own, stricter
// test that requires a transform, and leaves such objects to its second loop.
bool IsRootGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.FindTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Clears the list first, so CleanupAllObjects can reuse one array for both of its searches.
void CollectIDs(const TypeRecord* type, dynamic_array<int32_t>& ids)
{
    ids.clear();
    Object::FindInstanceIDsOfType(type, ids, false);
}

// Under the object-creation lock: every live object of the list that the filter accepts.
template <class Filter>
void DestroyUnlocked(const TypeRecord* type, Filter filter)
{
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    CollectIDs(type, ids);
    for (int32_t id : ids)
    {
        // The filter sees the object as it is now, not as it was when the ids were gathered; an id
        // whose object has gone in the meantime is passed over.
        Object* object = FindRegisteredObject(id);
        if (object != nullptr && filter(*object))
            DestroyWithoutLocking(object);
    }
}
} // namespace

// Appends to result without clearing it, so a caller that wants only these ids passes an empty
// array.
void CollectSceneGameObjects(dynamic_array<int32_t>& result)
{
    dynamic_array<Object*> gameObjects(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
    for (Object* object : gameObjects)
    {
        if (!object->IsPersistent() && !HasKeepMark(*object))
            result.push_back(object->GetInstanceID());
    }
}

void UnloadSceneObjects()
{
    const double start = GetSystemTimeSinceStartup();
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    CollectSceneGameObjects(ids);
    for (int32_t id : ids)
    {
        GameObject* gameObject = DynamicObjectCast<GameObject>(FindRegisteredObject(id));
        const Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        if (transform != nullptr && transform->GetParent() == nullptr)
            DestroyObjectChecked(gameObject, false);
    }
    // What the roots did not take: children of kept objects, game objects without a transform.
    for (int32_t id : ids)
        DestroyObjectChecked(FindRegisteredObject(id), false);
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->UnloadAllLoadedScenes();

    EngineCallbackTable::Instance().didUnloadSceneObjects().Invoke();
    PlayerSceneObjectsUnloadedHook();
    // The difference is taken in double before narrowing to float, which keeps short intervals
    // exact even after a long uptime: 0.25 becomes 250.0 ms. The callbacks and the hook above are
    // part of the measured time.
    const float milliseconds = static_cast<float>(GetSystemTimeSinceStartup() - start) * 1000.0f;
    ConsolePrintf("UnloadTime: %f ms\n", static_cast<double>(milliseconds));
}

// The script collection runs on every call, while the particle, graphics, physics and delayed-call
// steps are each skipped when their subsystem is absent.
void AfterSceneLoaded()
{
    EngineCallbackTable::Instance().afterSceneLoad().Invoke();
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->WaitForParticleJobs();
    if (IsGfxDevicePresent())
        GetGfxDevice().InvalidateState();
    ScriptingGCCollect();
    if (GameManager* physics = GetManagerBySlot(kPhysicsManagerSlot))
        physics->OnAfterLoad(kAfterLoadFromCopy);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManagerPtr())
        delayedCalls->Update(kDelayedCallsAtSceneLoad);
}

void CleanupAllObjects()
{
    EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
    callbacks.cleanupBeforeObjects().Invoke();

    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    CollectIDs(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        GameObject* gameObject = DynamicObjectCast<GameObject>(FindRegisteredObject(id));
        if (gameObject != nullptr && !gameObject->IsPersistent() && !HasKeepMark(*gameObject) && IsRootGameObject(*gameObject))
            DestroyObjectChecked(gameObject, false);
    }
    // The ids are gathered afresh, and this time the keep mark is not tested, so kept roots go as
    // well. Kept objects without a transform are left to the sweeps below.
    CollectIDs(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        GameObject* gameObject = DynamicObjectCast<GameObject>(FindRegisteredObject(id));
        if (gameObject != nullptr && !gameObject->IsPersistent() && gameObject->FindTransform() != nullptr &&
            IsRootGameObject(*gameObject))
            DestroyObjectChecked(gameObject, false);
    }

    // From here to UnlockObjectCreation the lock is held, which is why objects go through
    // DestroyWithoutLocking. An early return added in between would leave it locked.
    LockObjectCreation();
    if (TempBufferPool* pool = GetTempRenderTargetPool())
        pool->Cleanup();

    const TypeRecord* managerType = TypeOf<GameManager>();
    // Managers are left out of this sweep and the next because the slot loop takes them down in
    // order. Objects with the keep mark last until the callbacks below have run.
    DestroyUnlocked(TypeOf<Object>(), [managerType](const Object& object) {
        return !HasKeepMark(object) && !object.IsDerivedFrom(managerType);
    });
    callbacks.cleanupAfterSceneObjects().Invoke();
    DestroyUnlocked(TypeOf<Object>(), [managerType](const Object& object) { return !object.IsDerivedFrom(managerType); });

    // Runs from the highest slot down to 1, so a manager in a low slot outlives those above it.
    // Slot 0 is not touched here.
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerBySlot(slot);
        if (manager == nullptr)
            continue;
        // Looked up again for each slot, so a persistence manager that goes away during the loop
        // is noticed. The link to the file is dropped while the manager is still alive to give its
        // id.
        if (PersistentManager* persistence = GetPersistentManagerPtr())
            persistence->MakeObjectUnpersistent(manager->GetInstanceID(), PersistentManager::kForgetObject);
        DestroyWithoutLocking(manager);
        // Without this reset GetManagerBySlot would go on returning the destroyed manager.
        SetManagerBySlot(slot, nullptr);
    }
    // With no filter left, this takes whatever still lives, including managers that the slot loop
    // did not reach.
    DestroyUnlocked(TypeOf<Object>(), [](const Object&) { return true; });
    UnlockObjectCreation();
}

void PreloadWaitSleep()
{
    // This passes the float nearest to 0.01 widened to double, about 0.00999999978, which is not
    // the same value as the double literal 0.01.
    ThreadSleep(static_cast<double>(0.01f));
}

void PlayerSceneLoadedHook(int)
{
}

void PlayerLevelLoadedHook(const char*)
{
}

// UnloadSceneObjects calls this after its callbacks and before it reads the clock, so work added
// here counts towards the printed unload time.
void PlayerSceneObjectsUnloadedHook()
{
}
