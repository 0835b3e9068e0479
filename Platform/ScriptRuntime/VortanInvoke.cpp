#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// The invoke boundary: engine code calls managed methods only through here, and a managed exception
// raised below stops here, in the caller's exception slot.
namespace
{
// The checks a call needs before it can run; raises what managed code would see.
void CheckCall(VortanMethod* method, void* target)
{
    if (method->invoker == nullptr)
    {
        const std::string text = "Method has no body: " + VortanClassFullName(method->klass) + "::" + method->name;
        VortanRaiseMissingMethod(text.c_str());
    }
    if ((method->flags & kVortanMethodAttrStatic) == 0 && target == nullptr)
        VortanRaiseNullReference();
}

System::Object* InvokeGuarded(VortanMethod* method, void* target, void** parameters, System::Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    try
    {
        CheckCall(method, target);
        // A value type's instance method called on its box runs on the unboxed data; a pointer to
        // the data itself (not an object start) passes as it is.
        if (method->klass->IsValueType() && VortanIsManagedObject(target))
            target = VortanReceiverFor(method, static_cast<System::Object*>(target));
        return method->invoker(method, target, parameters);
    }
    catch (const VortanManagedException& thrown)
    {
        if (exception != nullptr)
            *exception = thrown.Object();
        else
            VortanApiUnhandledException(thrown.Object());
    }
    return nullptr;
}
} // namespace

System::Object* VortanApiRuntimeInvoke(VortanMethod* method, void* target, void** parameters,
                                       System::Exception** exception)
{
    return InvokeGuarded(method, target, parameters, exception);
}

System::Object* VortanApiRuntimeInvokeConvertArgs(VortanMethod* method, void* target, void** parameters, int count,
                                                  System::Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    if (count != static_cast<int>(method->parameters.size()))
    {
        System::Exception* mismatch = nullptr;
        try
        {
            mismatch = VortanNewException<System::ArgumentException>("Parameter count mismatch.");
        }
        catch (const VortanManagedException& thrown)
        {
            mismatch = thrown.Object();
        }
        if (exception != nullptr)
            *exception = mismatch;
        else
            VortanApiUnhandledException(mismatch);
        return nullptr;
    }
    // A boxed argument of a value-type parameter passes its data; anything else passes as it is.
    void* converted[32];
    void** slots = parameters;
    if (count > 0 && count <= 32)
    {
        for (int i = 0; i < count; ++i)
        {
            void* argument = parameters[i];
            const VortanType* type = method->parameters[i];
            if (!type->byRef && type->klass->IsValueType() && VortanIsManagedObject(argument) &&
                static_cast<System::Object*>(argument)->m_VortanClass->IsValueType())
                argument = VortanApiObjectUnbox(static_cast<System::Object*>(argument));
            converted[i] = argument;
        }
        slots = converted;
    }
    return InvokeGuarded(method, target, slots, exception);
}

VortanDirectCall VortanApiMethodGetDirectCall(VortanMethod* method)
{
    // The checks InvokeGuarded makes per call, made once: a body, an instance method, a receiver that
    // is the object itself (not a value type's unboxed data).
    if (method == nullptr || method->invoker == nullptr || (method->flags & kVortanMethodAttrStatic) != 0 ||
        method->klass == nullptr || method->klass->IsValueType())
        return nullptr;
    return method->directCall;
}
