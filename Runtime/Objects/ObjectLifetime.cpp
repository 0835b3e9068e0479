/*
 * Creates engine objects through their type's factory and takes them down again. Creation gives an
 * object an id and enters it in the instance-id map, or leaves it unregistered. Teardown fires
 * events, unregisters, then destructs and frees; the route for unregistered objects does only the
 * last step. The routes differ in whether they tell the persistence layer and whether they take
 * the creation mutex.
 */
#include "Runtime/Objects/ObjectLifetime.h"

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManager.h"

namespace
{
// Constructed by the unit's static initialiser; allocates nothing.
Mutex g_ObjectCreationMutex;

void DestructAndFree(Object* object)
{
    // The label must be asked for while the object is alive; MemFree needs it after the destructor
    // has run.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    MemFree(object, label);
}

void UnregisterAndFree(Object* object)
{
    Object::FireDestroyEventsAndUnregister(object);
    DestructAndFree(object);
}
} // namespace

Mutex& GetObjectCreationMutex()
{
    return g_ObjectCreationMutex;
}

void LockObjectCreation()
{
    g_ObjectCreationMutex.Lock();
}

void UnlockObjectCreation()
{
    g_ObjectCreationMutex.Unlock();
}

Object* Object::CreateFromTypeRecord(const TypeRecord* type, int32_t instanceID, MemoryLabel label, int creationMode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, creationMode);
    if (object == nullptr)
        return nullptr;

    if (instanceID == 0)
    {
        // The id counter and the map are touched here without locking, so in this mode the caller
        // must already hold the creation mutex or otherwise keep other threads out.
        if (creationMode == kCreateObjectDefaultNoLock)
        {
            object->SetInstanceID(NextRuntimeInstanceID());
            RegisterObjectWithType(object);
        }
        else
        {
            AssignRuntimeInstanceID(object);
        }
        return object;
    }

    object->SetInstanceID(instanceID);
    if (creationMode == kCreateObjectDefault)
    {
        Mutex::AutoLock lock(g_ObjectCreationMutex);
        RegisterObjectWithType(object);
    }
    else if (creationMode == kCreateObjectDefaultNoLock)
    {
        RegisterObjectWithType(object);
    }
    else
    {
        // The object carries its id but is not in the map, so a lookup by that id does not find
        // it.
        object->StoreRuntimeTypeIndexOfType();
    }
    return object;
}

void Object::FireDestroyEventsAndUnregister(Object* object)
{
    // The event fires while the object still has its id and its map entry, so handlers can look it
    // up; its callbacks go only afterwards.
    if (object->m_EventListHead != nullptr)
    {
        EventManager& events = GetEventManager();
        events.FireEvent(object, kDestroyEvent);
        events.RemoveAllCallbacks(object);
    }
    // Only the object's own entry leaves the map: an object that was never registered must not take
    // another object's entry with it.
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    const int32_t id = object->m_InstanceID;
    if (map != nullptr && id != 0 && id != kInstanceIDMapEmptyKey && id != kInstanceIDMapDeletedKey)
    {
        const InstanceIDToObjectMap::iterator found = map->find(id);
        // If id 40 is registered to A and an unregistered B also carries 40, destroying B finds
        // A's entry, leaves it and counts no removal.
        if (found != map->end() && found->second == object)
        {
            map->erase(found);
            CountInstanceIDMapRemoval();
        }
    }
    object->CleanupBeforeDestroy();
    // The id is cleared only after CleanupBeforeDestroy, which can therefore still read it.
    object->m_InstanceID = 0;
    if (object->m_CachedScriptingObject != nullptr)
        object->AttachScriptWrapper(nullptr);
}

void DestroyAndFreeObject(Object* object)
{
    if (object == nullptr)
        return;
    // This has to come before unregistering, which sets the id to 0.
    if (object->IsPersistent())
    {
        if (PersistentManager* persistence = GetPersistentManagerPtr())
            persistence->MakeObjectUnpersistent(object->GetInstanceID(), PersistentManager::kObjectDestroyed);
    }
    Mutex::AutoLock lock(g_ObjectCreationMutex);
    UnregisterAndFree(object);
}

void DestroyObjectByInstanceID(int32_t instanceID)
{
    if (PersistentManager* persistence = GetPersistentManagerPtr())
        persistence->MakeObjectUnpersistent(instanceID, PersistentManager::kForgetObject);
    // Lookup and destruction share one lock, so no other thread that takes it can destroy the
    // object in between.
    Mutex::AutoLock lock(g_ObjectCreationMutex);
    if (Object* object = FindRegisteredObject(instanceID))
        UnregisterAndFree(object);
}

void DestroyWithoutLocking(Object* object)
{
    if (object != nullptr)
        UnregisterAndFree(object);
}

void DeleteUnregisteredObject(Object* object)
{
    if (object != nullptr)
        DestructAndFree(object);
}
