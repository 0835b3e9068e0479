#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Scripts/EngineApi/Object.h"

// Script events: stored listeners that arrive with the owner's serialized data and are bound by
// reflection at the first Invoke after construction or deserialization, plus runtime listeners added by
// script code. Invoke walks a snapshot (stored calls, then runtime calls) rebuilt only at the start of an
// invocation after a change, so listeners may add and remove listeners while the event runs.
namespace TavixEngine::Events
{
enum class StoredListenerMode : int32_t
{
    WithEventArguments = 0,
    WithoutArgument = 1,
    WithObject = 2,
    WithInt = 3,
    WithFloat = 4,
    WithString = 5,
    WithBool = 6,
};

// 0 never binds; 1 and 2 both mean active (2 is what a new listener starts with).
enum class StoredListenerState : int32_t
{
    Off = 0,
    Active = 1,
    ActiveByDefault = 2,
};
} // namespace TavixEngine::Events
VORTAN_DECLARE_ENUM(TavixEngine::Events::StoredListenerMode)
VORTAN_DECLARE_ENUM(TavixEngine::Events::StoredListenerState)

namespace TavixEngine::Events
{
class BoundCallBase;
class BoundCallList;
class ScriptEventBase;

// The assembly a stored type name without one is looked up in.
constexpr const char* kEngineAssemblyQualifier = ", TavixEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The argument values of one stored listener.
class StoredListenerArgs : public System::Object
{
    VORTAN_CLASS(StoredListenerArgs, System::Object)

public:
    // Cuts the object type name before its version, culture and key parts.
    void TrimTypeName();
    void OnBeforeSerialize() { TrimTypeName(); }
    void OnAfterDeserialize() { TrimTypeName(); }

    TavixEngine::Object* m_ObjectArg = nullptr;
    System::String* m_ObjectArgTypeName = nullptr;
    int32_t m_IntArg = 0;
    float m_FloatArg = 0.0f;
    System::String* m_StringArg = nullptr;
    bool m_BoolArg = false;
};

class StoredListener : public System::Object
{
    VORTAN_CLASS(StoredListener, System::Object)

public:
    StoredListener() : m_Args(VortanNew<StoredListenerArgs>()) {}

    TavixEngine::Object* get_target() { return m_TargetObject; }
    System::String* get_methodName() { return m_Method; }
    StoredListenerMode get_mode() { return m_ListenerMode; }
    StoredListenerArgs* get_arguments() { return m_Args; }

    bool IsUsable();
    BoundCallBase* MakeRuntimeCall(ScriptEventBase* event);
    static BoundCallBase* MakeObjectArgumentCall(TavixEngine::Object* target, System::Reflection::MethodInfo* method,
                                                 StoredListenerArgs* args);

    TavixEngine::Object* m_TargetObject = nullptr;
    System::String* m_Method = nullptr;
    StoredListenerMode m_ListenerMode = StoredListenerMode::WithEventArguments;
    StoredListenerArgs* m_Args;
    StoredListenerState m_State = StoredListenerState::ActiveByDefault;
};

class StoredListenerGroup : public System::Object
{
    VORTAN_CLASS(StoredListenerGroup, System::Object)

public:
    StoredListenerGroup() : m_StoredCalls(System::Collections::Generic::List<StoredListener*>::New()) {}
    void RegisterInto(BoundCallList* list, ScriptEventBase* event);

    System::Collections::Generic::List<StoredListener*>* m_StoredCalls;
};

// Managed classes have no C++ virtual functions: the call classes of this file reach their overrides
// through this table (a class from elsewhere without one goes through managed dispatch).
struct BoundCallOps
{
    void (*invoke)(BoundCallBase* self, System::ArrayOf<System::Object*>* arguments);
    bool (*matches)(BoundCallBase* self, System::Object* target, System::Reflection::MethodInfo* method);
    // False for calls that never look at the event's arguments (no argument, or a fixed one): an event
    // need not box its value for them.
    bool readsArguments;
};

class BoundCallBase : public System::Object
{
    VORTAN_CLASS(BoundCallBase, System::Object)

public:
    void Invoke(System::ArrayOf<System::Object*>* arguments)
    {
        if (m_Ops != nullptr)
            m_Ops->invoke(this, arguments);
        else
            InvokeOverride(arguments);
    }
    bool Matches(System::Object* target, System::Reflection::MethodInfo* method);
    // A call class without a table: its registered override, through managed dispatch.
    void InvokeOverride(System::ArrayOf<System::Object*>* arguments);

    // Whether a delegate's call may run: always for static methods and plain script objects, for an
    // engine object only while it exists. A null delegate raises NullReferenceException.
    static bool MayInvoke(System::Delegate* callback);
    // The same with the static-method case decided inline (the common one for code-made actions).
    static bool MayInvokeInline(System::Delegate* callback)
    {
        return VortanNotNull(callback)->m_target == nullptr || MayInvoke(callback);
    }
    // Null passes; otherwise the argument must be an instance of expected (a box of it for a value type).
    static void CheckArgument(VortanClass* expected, System::Object* argument);
    // The (target, method) constructor's checks.
    static void CheckTargetAndMethod(System::Object* target, System::Reflection::MethodInfo* method);

    const BoundCallOps* m_Ops = nullptr; // not a managed field
};

// The argument-less action.
class ScriptAction : public System::MulticastDelegate
{
    VORTAN_CLASS(ScriptAction, System::MulticastDelegate)

public:
    void Invoke() { VortanDelegateCall<void>(this); }
};

class BoundCall : public BoundCallBase
{
    VORTAN_CLASS(BoundCall, BoundCallBase)

public:
    BoundCall();
    BoundCall(System::Object* target, System::Reflection::MethodInfo* method);
    explicit BoundCall(ScriptAction* action);

    void AddCallback(ScriptAction* action);
    void RemoveCallback(ScriptAction* action);
    void Invoke(System::ArrayOf<System::Object*>* arguments);
    bool Matches(System::Object* target, System::Reflection::MethodInfo* method);

    ScriptAction* callback = nullptr;
};

class BoundCallList : public System::Object
{
    VORTAN_CLASS(BoundCallList, System::Object)

public:
    using CallList = System::Collections::Generic::List<BoundCallBase*>;
    BoundCallList() : storedCalls(CallList::New()), runtimeCalls(CallList::New()), executingCalls(CallList::New()) {}

    void AddStored(BoundCallBase* call);
    void AddRuntime(BoundCallBase* call);
    void RemoveRuntimeMatching(System::Object* target, System::Reflection::MethodInfo* method);
    void ClearStored();
    void Invoke(System::ArrayOf<System::Object*>* arguments);
    // Runs visit(call) over the snapshot, rebuilt first when the lists changed. By index, with the count
    // read again each step: a nested invocation may rebuild the snapshot in place, and no position into
    // a list a listener can change is held across a call.
    template <class Visit>
    void ForEachExecuting(Visit&& visit)
    {
        if (needsRebuild)
            RebuildSnapshot();
        for (int32_t i = 0; i < executingCalls->get_Count(); ++i)
            visit(VortanNotNull(executingCalls->_items->Data()[i])); // i < count: in range
    }

    CallList* storedCalls;
    CallList* runtimeCalls;
    CallList* executingCalls;
    bool needsRebuild = true;

private:
    void RebuildSnapshot();
};

struct ScriptEventOps
{
    System::Reflection::MethodInfo* (*findMethodForEventArguments)(ScriptEventBase* self, System::String* name,
                                                                  System::Object* target);
    BoundCallBase* (*makeCallForMethod)(ScriptEventBase* self, System::Object* target,
                                        System::Reflection::MethodInfo* method);
};

class ScriptEventBase : public System::Object
{
    VORTAN_CLASS(ScriptEventBase, System::Object)

public:
    ScriptEventBase();

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    System::Reflection::MethodInfo* FindStoredMethod(StoredListener* listener);
    System::Reflection::MethodInfo* FindMethodForMode(System::String* name, System::Object* target,
                                                      StoredListenerMode mode, System::Type* argumentType);
    static System::Reflection::MethodInfo* FindValidMethod(System::Object* target, System::String* name,
                                                           System::ArrayOf<System::Type*>* argumentTypes);
    // The parameter type a stored object type name names: looked up in the engine's assembly when it
    // names none, then as it is, else the engine object type. Only known types are found; nothing loads.
    static System::Type* ResolveArgumentType(System::String* typeName);

    void MarkStoredDirty();
    void RebuildStoredIfDirty();
    void AddRuntimeCall(BoundCallBase* call);
    void RemoveRuntimeCalls(System::Object* target, System::Reflection::MethodInfo* method);
    void InvokeAll(System::ArrayOf<System::Object*>* arguments);
    System::String* ToString();

    // Supplied by each concrete event.
    System::Reflection::MethodInfo* FindMethodForEventArguments(System::String* name, System::Object* target);
    BoundCallBase* MakeCallForMethod(System::Object* target, System::Reflection::MethodInfo* method);

    BoundCallList* boundCalls;
    StoredListenerGroup* m_StoredListeners;
    System::String* m_EventTypeName;
    bool storedDirty = true;
    const ScriptEventOps* m_Ops = nullptr; // not a managed field

protected:
    void SetConcreteTypeName();
};

// The event without arguments.
class ScriptEvent : public ScriptEventBase
{
    VORTAN_CLASS(ScriptEvent, ScriptEventBase)

public:
    ScriptEvent();

    void AddListener(ScriptAction* action);
    void RemoveListener(ScriptAction* action);
    static BoundCallBase* MakeCallForAction(ScriptAction* action);
    System::Reflection::MethodInfo* FindMethodForEventArguments(System::String* name, System::Object* target);
    BoundCallBase* MakeCallForMethod(System::Object* target, System::Reflection::MethodInfo* method);
    void Invoke() { InvokeAll(invokeArguments); }

    System::ArrayOf<System::Object*>* invokeArguments;
};
} // namespace TavixEngine::Events
