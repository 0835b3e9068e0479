#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

// The typed receivers of the binding groups: a wrapper's engine object of one class, or null, or a
// NullReferenceException (empty message) raised into the calling script. Internal calls only.
namespace BindingReceivers
{
template <class T>
T* NativeOrNull(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

template <class T>
T& Receiver(ScriptingObject* wrapper)
{
    T* object = NativeOrNull<T>(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *object;
}

inline ScriptingObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetScriptingObjectForNative(object) : nullptr;
}
} // namespace BindingReceivers
