// The script behaviour's calls with an argument and its engine messages: the argument is converted to
// the method's parameter type, or the call goes through the script layer's by-name invocation.
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanBehaviourCalls.h"

namespace
{
// A float converted to an int parameter: NaN gives 0, values beyond the range the nearest bound, the
// fraction is cut off.
int32_t FloatToInt32(double value)
{
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // A double holds each int32 value exactly, so these comparisons are precise and the final cast
    // sees only values between the bounds. 3e9 gives 2147483647 and -2.7 gives -2.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A parameterless method needs no argument record of its own: messages to every receiver of a
// broadcast share this empty one.
ScriptingArguments g_NoArguments;
} // namespace

// --- Calls with arguments and messages ---------------------------------------------------------------

bool VortanBehaviour::CallMethodByName(const char* name)
{
    ScriptingClass* klass = GetScriptClass();
    if (klass == nullptr || name == nullptr)
        return false;
    // The flags limit the search to instance methods without parameters, so a name that exists
    // only with parameters counts as not found.
    ScriptingMethod* method =
        FindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly | kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    // True says that a method was found and called; the outcome of the call itself isn't passed
    // on.
    CallMethod(method);
    return true;
}

// Looks the name up through the cache for the script class and, unlike CallMethodByName, asks for
// no particular parameter count. Without an instance or a name the entry is empty.
ScriptMethodEntry VortanBehaviour::FindMethodByName(const char* name) const
{
    if (GetInstance() == nullptr || name == nullptr)
        return ScriptMethodEntry();
    return FindScriptMethodCached(GetScriptClass(), name);
}

// Calls the method with at most one argument, first trying to fit the argument to the parameter's
// type code and otherwise handing the call to the by-name invocation. Exceptions are returned
// through the out parameter and not logged here, so the caller has to deal with them. A null
// result alone is ambiguous: it can mean a failed call, or a method that returned nothing.
ScriptingObject* VortanBehaviour::InvokeWithOptionalArgument(ScriptingMethod* method, ScriptingObject* argument,
                                                             ScriptingException** exception)
{
    *exception = nullptr;
    ScriptingObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    const int count = ScriptingMethodGetParamCount(method);
    // A method without parameters is called even if an argument was given; the argument is
    // dropped.
    if (count == 0)
    {
        // What an invocation without arguments does, without building its argument record.
        ScriptingObject* result = ScriptingInvokeMethod(method, instance, g_NoArguments, exception, 0);
        return *exception == nullptr ? result : nullptr;
    }
    const char* methodName = TextOrEmpty(ScriptingMethodGetName(method));
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = false;
    // Past this point exactly one parameter and a non-null argument remain. A null argument for a
    // one-parameter method ends here with "no parameters but the function requires 1", and one
    // argument for a two-parameter method with "1 parameter but the function requires 2". The
    // exception stays null in both cases.
    if (argument == nullptr || count >= 2)
    {
        const core::string first =
            Format("Failed to call function %s of class %s\n", methodName, GetScriptClassName().c_str());
        const core::string second =
            argument == nullptr
                ? Format("Calling function %s with no parameters but the function requires %d.", methodName, count)
                : Format("Calling function %s with 1 parameter but the function requires %d.", methodName, count);
        ErrorStringObject(first + second, GetInstanceID());
        return nullptr;
    }

    // From here p is the type code of the parameter and a that of the argument; a type that can't
    // be determined gets code 0.
    ScriptingType* parameterType = ScriptingMethodGetParamType(method, 0);
    const int p = parameterType != nullptr ? ScriptingTypeGetTypeCode(parameterType) : 0;
    ScriptingClass* parameterClass = parameterType != nullptr ? ScriptingClassFromType(parameterType) : nullptr;
    ScriptingClass* argumentClass = ScriptingObjectGetClass(argument);
    ScriptingType* argumentType = argumentClass != nullptr ? ScriptingClassGetType(argumentClass) : nullptr;
    const int a = argumentType != nullptr ? ScriptingTypeGetTypeCode(argumentType) : 0;
    const ScriptingManager* manager = GetScriptingManager();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;

    // Each branch below either adds exactly one argument or clears this flag, and the flag decides
    // between the direct call and the fallback.
    bool passed = true;
    // This is a range test, so it depends on the order of the type codes. Equal codes pass the
    // boxed data on as it is. Conversions exist only among I4, R4 and R8; another mix, such as a
    // Boolean for an I4 parameter, goes to the fallback.
    if (p >= kVortanTypeBoolean && p <= kVortanTypeR8)
    {
        // The pointer is read only in branches that have checked the argument's code, since the
        // argument may still be of a different kind here.
        const void* data = ScriptingObjectUnbox(argument);
        if (a == p)
        {
            if (p == kVortanTypeBoolean)
                invocation.AddBoolean(*static_cast<const uint8_t*>(data) != 0); // any nonzero byte is true
            else
                invocation.AddStruct(const_cast<void*>(data));
        }
        else if (p == kVortanTypeR8 && (a == kVortanTypeR4 || a == kVortanTypeI4))
        {
            const double value = a == kVortanTypeR4 ? static_cast<double>(*static_cast<const float*>(data))
                                                    : static_cast<double>(*static_cast<const int32_t*>(data));
            // The converted double is put into a box because the local value goes out of scope
            // before Invoke runs, and AddStruct is given a pointer. Without the common classes
            // there is no double type to box with, and the fallback takes over.
            ScriptingObject* box = common != nullptr ? ScriptingValueBox(common->doubleType, &value) : nullptr;
            passed = box != nullptr;
            if (passed)
                invocation.AddStruct(ScriptingObjectUnbox(box));
        }
        else if (p == kVortanTypeR4 && (a == kVortanTypeR8 || a == kVortanTypeI4))
        {
            // Narrowing can lose precision: the int 16777217 arrives as 16777216.0f.
            const float value = a == kVortanTypeR8 ? static_cast<float>(*static_cast<const double*>(data))
                                                   : static_cast<float>(*static_cast<const int32_t*>(data));
            invocation.AddFloat(value);
        }
        else if (p == kVortanTypeI4 && (a == kVortanTypeR8 || a == kVortanTypeR4))
        {
            // Both float kinds are widened to double first, so one clamping conversion serves
            // them: 2.9 arrives as 2.
            const double value = a == kVortanTypeR8 ? *static_cast<const double*>(data)
                                                    : static_cast<double>(*static_cast<const float*>(data));
            invocation.AddInt(FloatToInt32(value));
        }
        else
            passed = false;
    }
    else if (p == kVortanTypeString)
    {
        passed = a == kVortanTypeString;
        if (passed)
            invocation.AddObject(argument);
    }
    else if (p == kVortanTypeObject)
        invocation.AddObject(argument);
    else if (p == kVortanTypeValueType)
    {
        // The raw bytes of the struct are handed over, so the class must be the very same one;
        // there is no conversion between value types.
        passed = argumentClass == parameterClass;
        if (passed)
            invocation.AddStruct(ScriptingObjectUnbox(argument));
    }
    else if (p == kVortanTypeClass)
    {
        // An object of an unrelated class would break the method's assumptions about its
        // parameter, so it isn't passed directly.
        passed = parameterClass != nullptr && ScriptingClassIsSubclassOf(argumentClass, parameterClass);
        if (passed)
            invocation.AddObject(argument);
    }
    else
        passed = false;

    if (passed)
        return invocation.Invoke(exception);

    // Here the argument didn't fit directly. The invocation method is called without an instance
    // of its own and gets the behaviour's instance, the method name and the unconverted argument,
    // in that order. If it is missing, the result is null and no exception is set.
    ScriptingMethod* invokeMember = GetCoreScriptingClasses().setupCoroutineInvokeMember;
    if (invokeMember == nullptr)
        return nullptr;
    ScriptingInvocation fallback(invokeMember);
    fallback.objectInstanceIDContextForException = GetInstanceID();
    fallback.logException = false;
    fallback.AddObject(instance);
    fallback.AddString(methodName);
    fallback.AddObject(argument);
    return fallback.Invoke(exception);
}

// Runs the method and, if it is declared to return an enumerator, starts a coroutine from the
// result. The started pointer is written only when the call succeeded and the behaviour still
// exists, so callers should set it to null beforehand, as StartCoroutineByName does.
ScriptingObject* VortanBehaviour::CallMethodAndStartCoroutine(ScriptingMethod* method, ScriptingObject* argument,
                                                              Coroutine** started)
{
    // The ID is taken before the script runs, because the script may destroy this behaviour and
    // its members must not be read after that.
    const int32_t selfID = GetInstanceID();
    ScriptingException* exception = nullptr;
    ScriptingObject* result = InvokeWithOptionalArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        ScriptingLogException(exception, selfID, nullptr);
        return nullptr;
    }
    // Looking the saved ID up and comparing addresses shows whether this behaviour survived the
    // call without touching its memory.
    if (result == nullptr || FindBoundVortanBehaviour(selfID) != this)
        return nullptr;
    Coroutine* coroutine = TryStartCoroutineFromResult(method, result);
    if (started != nullptr)
        *started = coroutine;
    // The raw result is returned even when no coroutine was started from it.
    return result;
}

// A message is handled when the script class has a method in the slot at kScriptMethodFirstMessage
// plus the message ID. The enabled state plays no part here; HandleMessage tests it on delivery.
bool VortanBehaviour::HandlesMessage(Tavix::Component* receiver, int messageId, MessageData* /*data*/)
{
    auto* behaviour = static_cast<VortanBehaviour*>(receiver);
    return messageId >= 0 && behaviour->GetInstance() != nullptr &&
           behaviour->Method(kScriptMethodFirstMessage + messageId) != nullptr;
}

void VortanBehaviour::HandleMessage(Tavix::Component* receiver, int messageId, MessageData* data)
{
    auto* behaviour = static_cast<VortanBehaviour*>(receiver);
    ScriptingObject* instance = behaviour->GetInstance();
    // A negative ID would index slots before the first message, so it is refused before the method
    // lookup.
    if (messageId < 0 || instance == nullptr || behaviour->IsStateMachineScript())
        return;
    ScriptingMethod* method = behaviour->Method(kScriptMethodFirstMessage + messageId);
    if (method == nullptr)
        return;
    // A disabled behaviour still receives messages unless the message's options restrict it to
    // enabled scripts.
    const EngineMessage message = GetMessageDispatchTable().GetMessageEntry(messageId);
    if (!behaviour->GetEnabled() && (message.options & kMessageOnlyEnabledScripts) != 0)
        return;

    // Kept for the check after the call, when the behaviour may no longer exist.
    const int32_t selfID = behaviour->GetInstanceID();
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = selfID;
    const TypeRecord* type = data != nullptr ? data->type : nullptr;
    const int parameterCount = ScriptingMethodGetParamCount(method);
    // A script method may leave out the parameter of its message: with a count of 0 the data is
    // ignored and the call goes ahead without it.
    if (type != nullptr && parameterCount > 0)
    {
        switch (type->classID)
        {
            case kMessageArgumentInt:
                invocation.AddInt(data->GetInt());
                break;
            case kMessageArgumentFloat:
                invocation.AddFloat(data->GetFloat());
                break;
            case kMessageArgumentBool:
                invocation.AddBoolean(data->GetBool());
                break;
            case kMessageArgumentCollision:
            {
                // The physics modules build the record's script object for this receiver's side.
                IPhysics* physics = GetIPhysics();
                const auto* record = data->GetPointer<CollisionRecord>();
                // Without the physics module or the record the method is still called, with null
                // as its collision. The 2D case below works alike.
                invocation.AddObject(physics != nullptr && record != nullptr ? physics->CreateScriptCollisionObject(*record) : nullptr);
                break;
            }
            case kMessageArgumentCollision2D:
            {
                IPhysics2D* physics = GetIPhysics2D();
                const auto* record = data->GetPointer<Collision2D>();
                invocation.AddObject(physics != nullptr && record != nullptr ? physics->CreateScriptCollision2DObject(*record)
                                                                             : nullptr);
                break;
            }
            case kMessageArgumentVortanObject:
            {
                ScriptingObject* object = data->scriptObject;
                ScriptingType* parameterType = ScriptingMethodGetParamType(method, 0);
                ScriptingClass* parameterClass = parameterType != nullptr ? ScriptingClassFromType(parameterType) : nullptr;
                ScriptingClass* objectClass = object != nullptr ? ScriptingObjectGetClass(object) : nullptr;
                // The object comes from script code and may have any class, so it is checked
                // against the declared parameter. A mismatch is logged and the message dropped. A
                // null object skips the check and is passed on as null.
                if (object != nullptr && parameterClass != nullptr &&
                    !ScriptingClassIsSubclassOf(objectClass, parameterClass))
                {
                    ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                             TextOrEmpty(ScriptingMethodGetName(method)),
                                             TextOrEmpty(ScriptingClassGetName(parameterClass)),
                                             TextOrEmpty(ScriptingClassGetName(objectClass))),
                                      selfID);
                    return;
                }
                invocation.AddObject(object);
                break;
            }
            default:
                // Remaining types are treated as engine objects, and the method receives the
                // script object that belongs to the native one.
                invocation.AddObject(GetScriptingObjectForNative(data->GetPointer<Object>()));
                break;
        }
    }
    ScriptingException* exception = nullptr;
    ScriptingObject* result = invocation.Invoke(&exception);
    // The behaviour is used again only if the call succeeded and the saved ID still leads to the
    // same object. This lets a message method that returns an enumerator run on as a coroutine.
    if (result != nullptr && exception == nullptr && FindBoundVortanBehaviour(selfID) == behaviour)
        behaviour->TryStartCoroutineFromResult(method, result);
}
