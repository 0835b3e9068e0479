/*
 * Maps native engine objects to their managed wrappers and back. A request by pointer or by
 * instance id ends in one lookup, which returns the cached wrapper or finds a class through the
 * type's bases, allocates an instance and binds it. Binding takes the object-creation lock and
 * checks the cache again, which is what keeps one wrapper per object when threads race. Native
 * records that are no engine objects take a separate path that keeps a GC handle inside the
 * record.
 */
#include "Runtime/Vortan/ScriptingWrappers.h"

#include <cstring>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingManager.h"

namespace
{
// Holds the object-creation lock for a scope, so that each return path of the bind releases it.
class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

ScriptingClass* ClassTableEntry(const TypeRecord* type)
{
    const ScriptingManager* manager = GetScriptingManager();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (manager == nullptr || type->runtimeTypeIndex < 0)
        return nullptr;
    return manager->GetClassForRuntimeTypeIndex(static_cast<uint32_t>(type->runtimeTypeIndex));
}
} // namespace

ScriptingObject* GetScriptingObjectForNative(Object* object)
{
    // 1. Null. 2. The cached wrapper (read without the lock; the bind decides again under it).
    // 3. Behaviours make their own. 4. The class of the type or its nearest base. 5. New and bound.
    if (object == nullptr)
        return nullptr;
    if (ScriptingObject* cached = object->GetCachedScriptingObject())
        return cached;
    const TypeRecord* type = GetTypeRegistry().TypeRecordForRuntimeIndex(object->GetRuntimeTypeIndex());
    // Compares for the exact type; the caller gets null and no wrapper is made here for a
    // behaviour that lacks one.
    if (type == nullptr || type == TypeOf<VortanBehaviour>())
        return nullptr;
    ScriptingClass* klass = ScriptingClassForNativeType(type);
    if (klass == nullptr)
        return nullptr;
    return ScriptingWrapperNewForNative(klass, object);
}

ScriptingClass* ScriptingClassForNativeType(const TypeRecord* type)
{
    const TypeRecord* const objectType = TypeOf<Object>();
    // Handled apart because the loop below stops before Object. A type whose only ancestor with a
    // class is Object thus yields null and not a wrapper of the general class.
    if (type == objectType)
        return ClassTableEntry(type);
    // For a type C derived from B derived from Object, where only B has a class, the first step
    // finds nothing and the second returns B's class.
    for (; type != nullptr && type != objectType; type = type->base)
    {
        if (ScriptingClass* klass = ClassTableEntry(type))
            return klass;
    }
    return nullptr;
}

ScriptingClass* ScriptingClassForNativeTypeExact(const TypeRecord* type)
{
    return type != nullptr ? ClassTableEntry(type) : nullptr;
}

ScriptingObject* ScriptingWrapperNewForNative(ScriptingClass* klass, Object* object)
{
    // Allocated before the bind takes the lock; when another thread has bound first, this instance
    // is simply dropped.
    ScriptingObject* wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

ScriptingObject* ScriptingWrapperNewForNativeWithInit(ScriptingClass* klass, Object* object,
                                                      ScriptingException** exception)
{
    *exception = nullptr;
    ScriptingObject* wrapper = ScriptingWrapperNewForNative(klass, object);
    // Runs after the bind, so the managed constructor can already reach the native object through
    // its wrapper.
    if (wrapper != nullptr)
        ScriptingObjectInitWithException(wrapper, exception);
    return wrapper;
}

ScriptingObject* BindScriptingWrapper(ScriptingObject* wrapper, Object* object)
{
    ObjectCreationLock lock;
    // Repeats the caller's unlocked check. If two threads both saw no wrapper, the second to get
    // the lock finds the first one's here and returns it.
    if (ScriptingObject* existing = object->GetCachedScriptingObject())
        return existing;
    // The pointer is set before the wrapper is attached: once cached, it can be returned to
    // another thread by the unlocked read, and it must be bound by then.
    ScriptingSetNativePointer(wrapper, object);
    object->AttachScriptWrapper(wrapper);
    return wrapper;
}

void ScriptingSetNativePointer(ScriptingObject* wrapper, Object* object)
{
    SetCachedNativePointer(wrapper, object);
}

int32_t GetInstanceIDFromScriptingObject(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingObject* ScriptingObjectForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetScriptingObjectForNative(PPtr<Object>(instanceID));
}

ScriptingObject* ScriptingObjectFromInstanceID(int32_t instanceID, ScriptingClass* expected, TransferOptions options)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ResolveStoredReference(instanceID, options);
    if (object == nullptr)
        return nullptr;
    ScriptingObject* wrapper = GetScriptingObjectForNative(object);
    // Also keeps a null wrapper away from the class query below.
    if (wrapper == nullptr || expected == nullptr)
        return wrapper;
    ScriptingClass* klass = ScriptingObjectGetClass(wrapper);
    // The test is made on the managed class, so a mismatch returns null although the object's
    // wrapper now exists and stays cached.
    return klass == expected || ScriptingClassHasParent(klass, expected) ? wrapper : nullptr;
}

ScriptingObject* GetScriptingObjectWithHandle(void* holder, ScriptingClass* klass)
{
    if (holder == nullptr)
        return nullptr;
    uint32_t handle;
    // Copies the handle out bytewise, as the record's type is unknown here; it must begin with the
    // 32-bit handle field.
    std::memcpy(&handle, holder, sizeof(handle));
    if (handle != 0)
    {
        if (ScriptingObject* target = ScriptingGCHandleGetTarget(handle))
            return target;
        // The handle no longer has a target. Freeing it and storing 0 at once leaves the record
        // without a stale handle if the allocation below fails.
        ScriptingGCHandleFree(handle);
        handle = 0;
        std::memcpy(holder, &handle, sizeof(handle));
    }
    ScriptingObject* instance = ScriptingObjectNew(klass);
    if (instance == nullptr)
        return nullptr;
    handle = ScriptingGCHandleNew(instance);
    std::memcpy(holder, &handle, sizeof(handle));
    // The cast only fits the slot's type. The holder is no engine object, so whoever reads this
    // pointer back must treat it as the record and never call Object's methods on it.
    SetCachedNativePointer(instance, static_cast<Object*>(holder));
    return instance;
}
