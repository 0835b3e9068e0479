#pragma once

#include <cstdint>

#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Object;
struct TypeRecord;

// Every engine object that script code sees has one managed wrapper of its engine-API class, made on
// first use and cached on the object (held there by a strong GC handle) until the object is destroyed,
// which unbinds it. The wrapper never keeps the engine object alive. Wrappers may be requested from
// any thread attached to the runtime: binding happens under the object-creation lock, so racing
// threads all end up with the one wrapper that won.

// The wrapper, created when missing. Null for null, for a script behaviour without a wrapper yet
// (behaviours make their own), and for a type without a managed class.
ScriptingObject* GetScriptingObjectForNative(Object* object);
// The class of the nearest type from this one towards (not including) Object that has one; Object's
// own entry only when the walk starts there.
ScriptingClass* ScriptingClassForNativeType(const TypeRecord* type);
ScriptingClass* ScriptingClassForNativeTypeExact(const TypeRecord* type);
// Allocates an instance without a constructor and binds it; returns the wrapper bound afterwards
// (an earlier one when another thread won). Null when the allocation fails.
ScriptingObject* ScriptingWrapperNewForNative(ScriptingClass* klass, Object* object);
// As above, then runs the managed parameterless constructor; its exception lands in *exception and
// the wrapper stays bound.
ScriptingObject* ScriptingWrapperNewForNativeWithInit(ScriptingClass* klass, Object* object,
                                                      ScriptingException** exception);
// Under the object-creation lock: an object that already has a wrapper keeps it (returned; the new
// one stays unbound); otherwise the new wrapper is bound and attached.
ScriptingObject* BindScriptingWrapper(ScriptingObject* wrapper, Object* object);

[[noreturn]] void RaiseNullExceptionObject(void* object); // ScriptingExceptions.h

// The bound engine object; null for a null or unbound wrapper. Inline: every internal call starts here.
inline Object* ScriptingObjectToNative(ScriptingObject* wrapper)
{
    return wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
}
// As above; a null wrapper or a destroyed object raises NullReferenceException (empty message) into
// the calling script. Internal calls only.
inline Object* ScriptingObjectToNativeOrRaise(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return object;
}
void ScriptingSetNativePointer(ScriptingObject* wrapper, Object* object); // null unbinds
int32_t GetInstanceIDFromScriptingObject(ScriptingObject* wrapper);      // 0 for null or unbound
// Null for 0; otherwise the object of that id (loaded when needed) and its wrapper.
ScriptingObject* ScriptingObjectForInstanceID(int32_t instanceID);
// The wrapper of the object a stored reference names, resolved as references are read with these
// transfer options (ResolveStoredReference); null for 0, for an object that does not resolve, and for
// one whose class is neither expected nor derived from it (no check for a null expected class).
ScriptingObject* ScriptingObjectFromInstanceID(int32_t instanceID, ScriptingClass* expected, TransferOptions options);

// The managed object of a native record that is no engine object. The record's first member is a
// 32-bit GC handle field (0 when none); the record is stored as the managed object's native pointer.
// The record's owner frees the handle when the record dies.
ScriptingObject* GetScriptingObjectWithHandle(void* holder, ScriptingClass* klass);

// The typed null bindings return when there is no object of that class.
inline ScriptingObject* ScriptingNullOfClass(ScriptingClass* /*klass*/)
{
    return nullptr;
}
