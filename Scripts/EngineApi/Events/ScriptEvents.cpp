/*
 * Runs script events whose listeners come from two sources: calls described in serialized data and
 * callbacks added at run time. A StoredListener holds a target, a method name and an argument
 * mode; when stored data is marked dirty, the next InvokeAll resolves each usable listener by
 * reflection into a call object and adds it to BoundCallList, which also holds the runtime calls.
 * C++ classes are dispatched through m_Ops tables, classes without a table through their managed
 * overrides. The generic definitions for one to four arguments are registered on first use, since
 * static initialisers elsewhere may need them early.
 */
#include "Scripts/EngineApi/Events/ScriptEvents.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/StringFormatter.h"

using namespace TavixEngine::Events;
using System::ArrayOf;
using System::Object;
using System::String;
using System::Type;
using System::Reflection::MethodInfo;
using FormerName = TavixEngine::Serialization::FormerlySerializedAsAttribute;

// The mode decides two things that must agree: the parameter list FindMethodForMode searches for
// and the call class MakeRuntimeCall creates. A new mode needs a case in both switches, since an
// unhandled value finds no method and binds nothing.
VORTAN_ENUM_BEGIN(StoredListenerMode, TavixEngine::kImage, "TavixEngine.Events", "StoredListenerMode",
                  kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_ENUM_VALUE(WithEventArguments);
    VORTAN_ENUM_VALUE(WithoutArgument);
    VORTAN_ENUM_VALUE(WithObject);
    VORTAN_ENUM_VALUE(WithInt);
    VORTAN_ENUM_VALUE(WithFloat);
    VORTAN_ENUM_VALUE(WithString);
    VORTAN_ENUM_VALUE(WithBool);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(StoredListenerState, TavixEngine::kImage, "TavixEngine.Events", "StoredListenerState",
                  kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_ENUM_VALUE(Off);
    VORTAN_ENUM_VALUE(Active);
    VORTAN_ENUM_VALUE(ActiveByDefault);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(StoredListenerArgs, TavixEngine::kImage, "TavixEngine.Events", "StoredListenerArgs",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
    VORTAN_FIELD(m_ObjectArg, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_ObjectArg, FormerName, "objectArgument");
    // Names the parameter type for the WithObject mode. When it is null or empty,
    // ResolveArgumentType falls back to the engine's Object type.
    VORTAN_FIELD(m_ObjectArgTypeName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_ObjectArgTypeName, FormerName, "objectArgumentAssemblyTypeName");
    VORTAN_FIELD(m_IntArg, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_IntArg, FormerName, "intArgument");
    VORTAN_FIELD(m_FloatArg, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_FloatArg, FormerName, "floatArgument");
    VORTAN_FIELD(m_StringArg, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_StringArg, FormerName, "stringArgument");
    VORTAN_FIELD(m_BoolArg, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(TrimTypeName, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StoredListener, TavixEngine::kImage, "TavixEngine.Events", "StoredListener",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_TargetObject, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_TargetObject, FormerName, "instance");
    VORTAN_FIELD(m_Method, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_Method, FormerName, "methodName");
    VORTAN_FIELD(m_ListenerMode, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_ListenerMode, FormerName, "mode");
    VORTAN_FIELD(m_Args, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_Args, FormerName, "arguments");
    VORTAN_FIELD(m_State, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Two former names are kept, so data stored under either is still read into this field;
    // dropping one would lose the state in data that uses it.
    VORTAN_FIELD_ATTRIBUTE(m_State, FormerName, "enabled");
    VORTAN_FIELD_ATTRIBUTE(m_State, FormerName, "m_Enabled");
    VORTAN_METHOD(get_target, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_methodName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_mode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_arguments, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(IsUsable, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeRuntimeCall, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeObjectArgumentCall, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StoredListenerGroup, TavixEngine::kImage, "TavixEngine.Events", "StoredListenerGroup",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_StoredCalls, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_StoredCalls, FormerName, "m_Listeners");
    VORTAN_METHOD(RegisterInto, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BoundCallBase, TavixEngine::kImage, "TavixEngine.Events", "BoundCallBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(Invoke, void(ArrayOf<Object*>*), kVortanMethodSlot);
    VORTAN_ABSTRACT_METHOD(Matches, bool(Object*, MethodInfo*), kVortanMethodSlot);
    VORTAN_METHOD(MayInvoke, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScriptAction, TavixEngine::kImage, "TavixEngine.Events", "ScriptAction",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BoundCall, TavixEngine::kImage, "TavixEngine.Events", "BoundCall", kVortanTypeAttrPublic)
    VORTAN_FIELD(callback, kVortanFieldAttrPrivate);
    VORTAN_METHOD(AddCallback, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveCallback, kVortanMethodAttrPublic);
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(Matches, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BoundCallList, TavixEngine::kImage, "TavixEngine.Events", "BoundCallList", kVortanTypeAttrPublic)
    VORTAN_FIELD(storedCalls, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(runtimeCalls, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(executingCalls, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    // Raised by the methods that change the stored or runtime calls, and lowered by
    // RebuildSnapshot once executingCalls matches them again.
    VORTAN_FIELD(needsRebuild, kVortanFieldAttrPrivate);
    VORTAN_METHOD(AddStored, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddRuntime, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveRuntimeMatching, kVortanMethodAttrPublic);
    VORTAN_METHOD(ClearStored, kVortanMethodAttrPublic);
    VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScriptEventBase, TavixEngine::kImage, "TavixEngine.Events", "ScriptEventBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSerializable)
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
    // Not marked for serialization: its stored part is rebuilt from m_StoredListeners, and
    // listeners added at run time are not written out with the event.
    VORTAN_FIELD(boundCalls, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_StoredListeners, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_StoredListeners, FormerName, "m_PersistentListeners");
    VORTAN_FIELD(m_EventTypeName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Says that boundCalls lacks the stored listeners and that RebuildStoredIfDirty has to bind
    // them. It is separate from the list's needsRebuild, which concerns only the snapshot.
    VORTAN_FIELD(storedDirty, kVortanFieldAttrPrivate);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    VORTAN_METHOD(FindStoredMethod, kVortanMethodAttrFamily);
    VORTAN_METHOD(FindMethodForMode, kVortanMethodAttrFamily);
    VORTAN_METHOD(FindValidMethod, kVortanMethodAttrPublic);
    VORTAN_METHOD(MarkStoredDirty, kVortanMethodAttrFamily);
    VORTAN_METHOD(RebuildStoredIfDirty, kVortanMethodAttrFamily);
    VORTAN_METHOD(AddRuntimeCall, kVortanMethodAttrFamily);
    VORTAN_METHOD(RemoveRuntimeCalls, kVortanMethodAttrFamily);
    VORTAN_METHOD(InvokeAll, kVortanMethodAttrFamily);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_ABSTRACT_METHOD(FindMethodForEventArguments, MethodInfo*(String*, Object*),
                           kVortanMethodHook);
    VORTAN_ABSTRACT_METHOD(MakeCallForMethod, BoundCallBase*(Object*, MethodInfo*),
                           kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScriptEvent, TavixEngine::kImage, "TavixEngine.Events", "ScriptEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(invokeArguments, kVortanFieldAttrPrivate);
    VORTAN_METHOD(AddListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeCallForAction, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FindMethodForEventArguments, kVortanMethodHook);
    VORTAN_METHOD(MakeCallForMethod, kVortanMethodHook);
    VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- Generic definitions ----------------------------------------------------------------------------
namespace
{
constexpr std::size_t kMaxArity = 4;
// constinit rules out a dynamic initialiser, so a definition registered early, during another
// source's static initialisation, is not overwritten later. Index 0 holds the one-argument form.
constinit VortanClass s_ScriptActionDefinitions[kMaxArity];
constinit VortanClass s_BoundCallDefinitions[kMaxArity];
constinit VortanClass s_ScriptEventDefinitions[kMaxArity];
constinit VortanClass s_CachedBoundCallDefinition;

// Registers an open generic type: it has a name, a parent and flags, but no type arguments yet.
// The static VortanClass objects are passed by address and must outlive every class closed from
// them.
void RegisterDefinition(VortanClass* klass, const char* name, VortanClass* parent, uint32_t flags)
{
    VortanClassIdentity identity;
    identity.image = TavixEngine::kImage;
    identity.namespaze = "TavixEngine.Events";
    identity.name = name;
    identity.parent = parent;
    identity.flags = flags;
    // Only the object header counts here, because the fields depend on the type argument;
    // RegisterBodies supplies the real sizes.
    identity.instanceSize = static_cast<int32_t>(kVortanObjectHeaderSize);
    identity.valueSize = sizeof(void*);
    VortanRegisterClass(klass, identity);
    klass->genericDefinition = true;
}

// Ties the compiled one-argument classes for T to their open definitions, with their sizes and the
// functions that register their members. No template can be instantiated at run time, so a type
// that reflection closes over needs its body registered beforehand.
template <class T>
void RegisterBodies()
{
    // Reference types share one body, as each is held as a pointer, so they register under a null
    // argument. A value type has its own size and registers under its own class.
    VortanClass* argument = std::is_pointer_v<T> ? nullptr : VortanClassOf<T>();
    VortanRegisterGenericBody(&s_ScriptActionDefinitions[0], argument,
                              static_cast<int32_t>(sizeof(ScriptActionOf<T>)), &ScriptActionOf<T>::RegisterMembers);
    VortanRegisterGenericBody(&s_BoundCallDefinitions[0], argument, static_cast<int32_t>(sizeof(BoundCallOf<T>)),
                              &BoundCallOf<T>::RegisterMembers);
    VortanRegisterGenericBody(&s_CachedBoundCallDefinition, argument,
                              static_cast<int32_t>(sizeof(CachedBoundCall<T>)), &CachedBoundCall<T>::RegisterMembers);
}

// Registered on first use as well as at start-up: a class deriving from a generic event (a control's
// own event class) asks for its base while static initialisation is still running.
void RegisterDefinitions()
{
    // The function-local static runs this block once, whichever caller arrives first; later calls
    // only pass the check.
    static const bool s_Registered = [] {
        static const char* const kActions[] = {"ScriptAction`1", "ScriptAction`2", "ScriptAction`3", "ScriptAction`4"};
        static const char* const kCalls[] = {"BoundCall`1", "BoundCall`2", "BoundCall`3", "BoundCall`4"};
        static const char* const kEvents[] = {"ScriptEvent`1", "ScriptEvent`2", "ScriptEvent`3", "ScriptEvent`4"};
        for (std::size_t i = 0; i < kMaxArity; ++i)
        {
            RegisterDefinition(&s_ScriptActionDefinitions[i], kActions[i], System::MulticastDelegate::StaticClass(),
                               kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable);
            RegisterDefinition(&s_BoundCallDefinitions[i], kCalls[i], BoundCallBase::StaticClass(), kVortanTypeAttrPublic);
            RegisterDefinition(&s_ScriptEventDefinitions[i], kEvents[i], ScriptEventBase::StaticClass(),
                               kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSerializable);
        }
        // Placed after the loop so that its parent, the one-argument BoundCall definition, is
        // already registered.
        RegisterDefinition(&s_CachedBoundCallDefinition, "CachedBoundCall`1", &s_BoundCallDefinitions[0],
                           kVortanTypeAttrPublic);
        // The bodies reflection may close over a type known only at run time: stored listeners with an
        // object argument (every reference type) and with the fixed primitive arguments.
        RegisterBodies<Object*>();
        RegisterBodies<int32_t>();
        RegisterBodies<float>();
        RegisterBodies<bool>();
        return true;
    }();
    (void)s_Registered;
}

// Covers the case where no C++ class asks for a definition: constructing this object registers
// them at start-up anyway.
struct DefinitionRegistrar
{
    DefinitionRegistrar() { RegisterDefinitions(); }
} s_DefinitionRegistrar;
} // namespace

// The arity must lie between 1 and kMaxArity; 2 gives index 1, the definition named
// ScriptAction`2. Registering first makes the call usable before s_DefinitionRegistrar is
// constructed.
VortanClass* TavixEngine::Events::ScriptActionDefinition(std::size_t arity)
{
    RegisterDefinitions();
    return &s_ScriptActionDefinitions[arity - 1];
}

VortanClass* TavixEngine::Events::BoundCallDefinition(std::size_t arity)
{
    RegisterDefinitions();
    return &s_BoundCallDefinitions[arity - 1];
}

VortanClass* TavixEngine::Events::ScriptEventDefinition(std::size_t arity)
{
    RegisterDefinitions();
    return &s_ScriptEventDefinitions[arity - 1];
}

VortanClass* TavixEngine::Events::CachedBoundCallDefinition()
{
    RegisterDefinitions();
    return &s_CachedBoundCallDefinition;
}

// --- StoredListenerArgs -----------------------------------------------------------------------------
void StoredListenerArgs::TrimTypeName()
{
    // Null and empty names stay as they are; ResolveArgumentType takes both to mean the engine's
    // Object type.
    if (String::IsNullOrEmpty(m_ObjectArgTypeName))
        return;
    // Each marker begins with its comma, so a cut there leaves no trailing separator.
    static const char16_t* const kMarkers[] = {u", Version=", u", Culture=", u", PublicKeyToken="};
    const std::u16string_view name(m_ObjectArgTypeName->Chars(), static_cast<std::size_t>(m_ObjectArgTypeName->Length()));
    // The largest int32_t stands for "no marker found". The loop lowers it to the earliest marker,
    // whatever order they have in the name.
    int32_t cut = 2147483647;
    for (const char16_t* marker : kMarkers)
    {
        const std::size_t at = name.find(marker);
        if (at != std::u16string_view::npos && static_cast<int32_t>(at) < cut)
            cut = static_cast<int32_t>(at);
    }
    if (cut != 2147483647)
        m_ObjectArgTypeName = String::New(m_ObjectArgTypeName->Chars(), cut);
}

// --- StoredListener ---------------------------------------------------------------------------------
bool StoredListener::IsUsable()
{
    // Both parts are needed for binding: FindValidMethod starts from the target's class and
    // searches for the method by name. RegisterInto asks this first, and MakeRuntimeCall does not
    // repeat the test.
    return TavixEngine::Object::IsAlive(m_TargetObject) && !String::IsNullOrEmpty(m_Method);
}

// Turns the stored description into a callable object. A null event, a listener that is Off or a
// method that cannot be found gives null, which RegisterInto skips, so a script method that was
// renamed drops its call without raising an exception.
BoundCallBase* StoredListener::MakeRuntimeCall(ScriptEventBase* event)
{
    if (event == nullptr || m_State == StoredListenerState::Off)
        return nullptr;
    MethodInfo* method = event->FindStoredMethod(this);
    if (method == nullptr)
        return nullptr;
    switch (m_ListenerMode)
    {
        case StoredListenerMode::WithEventArguments:
            // Left to the event, because the call class depends on the argument types the event is
            // invoked with.
            return event->MakeCallForMethod(m_TargetObject, method);
        case StoredListenerMode::WithoutArgument:
            return VortanNew<BoundCall>(m_TargetObject, method);
        case StoredListenerMode::WithObject:
            return MakeObjectArgumentCall(m_TargetObject, method, m_Args);
        case StoredListenerMode::WithInt:
            // For this and the next three modes the argument type is known at compile time, so the
            // call class is created directly, without the reflection that MakeObjectArgumentCall
            // needs.
            return VortanNew<CachedBoundCall<int32_t>>(m_TargetObject, method, VortanNotNull(m_Args)->m_IntArg);
        case StoredListenerMode::WithFloat:
            return VortanNew<CachedBoundCall<float>>(m_TargetObject, method, VortanNotNull(m_Args)->m_FloatArg);
        case StoredListenerMode::WithString:
            return VortanNew<CachedBoundCall<String*>>(m_TargetObject, method, VortanNotNull(m_Args)->m_StringArg);
        case StoredListenerMode::WithBool:
            return VortanNew<CachedBoundCall<bool>>(m_TargetObject, method, VortanNotNull(m_Args)->m_BoolArg);
    }
    return nullptr;
}

// The argument's type is known only by its stored name, so the call class is closed over that type
// at run time and created through its reflected constructor. Returns null when the class cannot be
// closed or has no such constructor.
BoundCallBase* StoredListener::MakeObjectArgumentCall(TavixEngine::Object* target, MethodInfo* method,
                                                       StoredListenerArgs* args)
{
    Type* argumentType = ScriptEventBase::ResolveArgumentType(VortanNotNull(args)->m_ObjectArgTypeName);
    VortanClass* closed = VortanCloseGenericClass(CachedBoundCallDefinition(), argumentType->m_Class);
    if (closed == nullptr)
        return nullptr; // a type no fixed-argument call exists for binds nothing
    // The three types must match the constructor's parameters in order: target, method, fixed
    // argument. The last is the resolved type itself, because that is what the closed class takes.
    ArrayOf<Type*>* parameterTypes = ArrayOf<Type*>::New(3);
    parameterTypes->Data()[0] = VortanApiClassGetSystemType(TavixEngine::Object::StaticClass());
    parameterTypes->Data()[1] = VortanApiClassGetSystemType(MethodInfo::StaticClass());
    parameterTypes->Data()[2] = argumentType;
    System::Reflection::ConstructorInfo* constructor =
        VortanApiClassGetSystemType(closed)->GetConstructor(parameterTypes);
    if (constructor == nullptr)
        return nullptr;
    Object* value = args->m_ObjectArg;
    // A destroyed object passes unchanged; a live one the parameter cannot take becomes null.
    if (TavixEngine::Object::IsAlive(args->m_ObjectArg) && !argumentType->IsAssignableFrom(value->GetType()))
        value = nullptr;
    // A value type cannot be null, so the constructor gets a boxed zero instead; for int32_t that
    // is 0.
    if (value == nullptr && argumentType->m_Class->IsValueType())
    {
        static const uint64_t kZero[2] = {0, 0};
        value = VortanApiValueBox(argumentType->m_Class, kZero);
    }
    ArrayOf<Object*>* constructorArguments = ArrayOf<Object*>::New(3);
    constructorArguments->Data()[0] = target;
    constructorArguments->Data()[1] = method;
    constructorArguments->Data()[2] = value;
    return VortanAs<BoundCallBase>(constructor->Invoke(constructorArguments));
}

// --- StoredListenerGroup ----------------------------------------------------------------------------
void StoredListenerGroup::RegisterInto(BoundCallList* list, ScriptEventBase* event)
{
    // A null list or a null element raises NullReferenceException, while a listener that is
    // unusable or binds to nothing is only passed over. Calls are added in stored order.
    VortanNotNull(m_StoredCalls);
    for (int32_t i = 0; i < m_StoredCalls->get_Count(); ++i)
    {
        StoredListener* listener = m_StoredCalls->get_Item(i);
        if (VortanNotNull(listener)->IsUsable())
        {
            if (BoundCallBase* call = listener->MakeRuntimeCall(event))
                VortanNotNull(list)->AddStored(call);
        }
    }
}

// --- BoundCallBase ----------------------------------------------------------------------------------
namespace
{
// The override of the abstract member name for the call's class; MissingMethodException without one.
VortanMethod* OverrideOf(BoundCallBase* call, const char* name, int parameterCount)
{
    // The abstract declaration is found first, then the implementation for the call's actual
    // class. Getting the declaration itself back, or a method without an invoker, means there is
    // nothing to run.
    VortanMethod* declared = VortanApiClassGetMethodFromName(BoundCallBase::StaticClass(), name, parameterCount);
    VortanMethod* method = VortanApiObjectGetVirtualMethod(call, declared);
    if (method == nullptr || method == declared || method->invoker == nullptr)
        VortanRaiseMissingMethod(name);
    return method;
}
} // namespace

// Runs the managed override found by name. The single slot holds the array pointer itself, which
// is how a reference argument is handed to the invoker.
void BoundCallBase::InvokeOverride(ArrayOf<Object*>* arguments)
{
    void* slots[] = {arguments};
    OverrideOf(this, "Invoke", 1)->invoker(OverrideOf(this, "Invoke", 1), this, slots);
}

// A C++ call class answers through its m_Ops table. Without a table the call's class is
// implemented on the managed side, so its override is looked up and run, and its boxed bool result
// is unboxed.
bool BoundCallBase::Matches(Object* target, MethodInfo* method)
{
    if (m_Ops != nullptr)
        return m_Ops->matches(this, target, method);
    VortanMethod* matches = OverrideOf(this, "Matches", 2);
    void* slots[] = {target, method};
    return VortanUnbox<bool>(matches->invoker(matches, this, slots));
}

// Keeps a listener from running on a destroyed engine object, which a delegate can still refer to.
// A null target, as with a static method, and a target that is not an engine object are both
// allowed. A null callback raises NullReferenceException.
bool BoundCallBase::MayInvoke(System::Delegate* callback)
{
    Object* target = VortanNotNull(callback)->m_target;
    if (target == nullptr)
        return true;
    // Must come before the cast below, which is valid only for objects of the engine's Object
    // class.
    if (!VortanClassIsSubclassOf(target->m_VortanClass, TavixEngine::Object::StaticClass(), false))
        return true;
    return TavixEngine::Object::IsAlive(static_cast<TavixEngine::Object*>(target));
}

// Raises ArgumentException when an argument does not fit the type the listener takes. Null is
// accepted without looking at the expected type.
void BoundCallBase::CheckArgument(VortanClass* expected, Object* argument)
{
    if (argument == nullptr)
        return;
    // A boxed value must have exactly the expected class, as unboxing converts nothing: a boxed
    // int32_t is refused where a float is taken. A reference may also be of a derived class.
    const bool fits = expected->IsValueType() ? argument->m_VortanClass == expected
                                              : VortanClassIsSubclassOf(argument->m_VortanClass, expected, true);
    if (fits)
        return;
    ArrayOf<Object*>* values = ArrayOf<Object*>::New(2);
    values->Data()[0] = argument->GetType();
    values->Data()[1] = VortanApiClassGetSystemType(expected);
    String* message = TavixEngine::StringFormatter::Format(
        String::New("Passed argument of type {0} where the listener takes {1}."), values);
    System::ArgumentException* exception = VortanNew<System::ArgumentException>();
    exception->_message = message;
    VortanApiRaiseException(exception);
}

// Names the missing argument in the exception. BoundCall runs this before CreateDelegate, so the
// error does not depend on how that reports null.
void BoundCallBase::CheckTargetAndMethod(Object* target, MethodInfo* method)
{
    if (target == nullptr)
        VortanRaiseArgumentNull("target");
    if (method == nullptr)
        VortanRaiseArgumentNull("method");
}

// --- BoundCall --------------------------------------------------------------------------------------
namespace
{
void InvokeBoundCall(BoundCallBase* self, ArrayOf<Object*>* arguments)
{
    static_cast<BoundCall*>(self)->Invoke(arguments);
}

// The cast selects BoundCall's own Matches. Called through the base type, the request would go to
// BoundCallBase::Matches, which comes back here through m_Ops without end.
bool MatchBoundCall(BoundCallBase* self, Object* target, MethodInfo* method)
{
    return static_cast<BoundCall*>(self)->Matches(target, method);
}

constexpr BoundCallOps kBoundCallOps{&InvokeBoundCall, &MatchBoundCall, false};
} // namespace

// The constructors below delegate here, so m_Ops is set before their own work. With m_Ops left
// null, BoundCallBase would look for a managed override instead.
BoundCall::BoundCall()
{
    m_Ops = &kBoundCallOps;
}

// Binds a method found by reflection. ScriptAction is invoked without arguments, so the method
// must take none; CreateDelegate raises ArgumentException for one that does not fit.
BoundCall::BoundCall(Object* target, MethodInfo* method) : BoundCall()
{
    CheckTargetAndMethod(target, method);
    System::Delegate* created =
        System::Delegate::CreateDelegate(VortanApiClassGetSystemType(ScriptAction::StaticClass()), target, method);
    AddCallback(VortanCast<ScriptAction>(created));
}

BoundCall::BoundCall(ScriptAction* action) : BoundCall()
{
    AddCallback(action);
}

// Updates the callback without a lock: the combined delegate is stored only if callback is still
// the value it was built from, otherwise the loop starts again from the newer one. Combine accepts
// null on either side, so a first action is stored as it is.
void BoundCall::AddCallback(ScriptAction* action)
{
    for (;;)
    {
        ScriptAction* current = callback;
        ScriptAction* next = VortanCast<ScriptAction>(System::Delegate::Combine(current, action));
        if (System::Threading::Interlocked::CompareExchange(&callback, next, current) == current)
            return;
    }
}

// Uses the same retry loop as AddCallback, so a concurrent change is not lost. Remove yields null
// once the last entry is gone, and both Invoke and Matches need a callback that is not null.
void BoundCall::RemoveCallback(ScriptAction* action)
{
    for (;;)
    {
        ScriptAction* current = callback;
        ScriptAction* next = VortanCast<ScriptAction>(System::Delegate::Remove(current, action));
        if (System::Threading::Interlocked::CompareExchange(&callback, next, current) == current)
            return;
    }
}

// The arguments are ignored because a ScriptAction takes none. The target is tested at each
// invocation, since it may have been destroyed after the call was bound.
void BoundCall::Invoke(ArrayOf<Object*>*)
{
    if (MayInvoke(callback))
        callback->Invoke();
}

// Compares the target by identity and the runtime method behind the MethodInfo, so two MethodInfo
// objects for the same method still match. A null method matches nothing.
bool BoundCall::Matches(Object* target, MethodInfo* method)
{
    VortanNotNull(callback);
    return callback->m_target == target && method != nullptr && callback->m_method == method->m_Method;
}

// --- BoundCallList ----------------------------------------------------------------------------------
void BoundCallList::AddStored(BoundCallBase* call)
{
    storedCalls->Add(call);
    // Only marks the snapshot as stale, so a run of additions does not rebuild it each time.
    needsRebuild = true;
}

void BoundCallList::AddRuntime(BoundCallBase* call)
{
    runtimeCalls->Add(call);
    needsRebuild = true;
}

// Removes every matching runtime call, so a listener added twice is gone after one removal. Stored
// calls are not looked at.
void BoundCallList::RemoveRuntimeMatching(Object* target, MethodInfo* method)
{
    // Matches may run a script's override, so the matches are collected first and the list is
    // changed only after the last of those calls has returned.
    CallList* matching = CallList::New();
    for (int32_t i = 0; i < runtimeCalls->get_Count(); ++i)
    {
        BoundCallBase* call = runtimeCalls->get_Item(i);
        if (VortanNotNull(call)->Matches(target, method))
            matching->Add(call);
    }
    // Remove every element the matching list contains, keeping the others in order.
    int32_t kept = 0;
    for (int32_t i = 0; i < runtimeCalls->get_Count(); ++i)
    {
        BoundCallBase* call = runtimeCalls->get_Item(i);
        // With calls A, B, C and B matching, A is written to slot 0 and C to slot 1, and kept ends
        // at 2. kept never passes i, so no call is overwritten before it is read.
        if (!matching->Contains(call))
            runtimeCalls->set_Item(kept++, call);
    }
    // Drops the leftover slots from the end, where no later element has to move; in the example
    // above this is slot 2.
    while (runtimeCalls->get_Count() > kept)
        runtimeCalls->RemoveAt(runtimeCalls->get_Count() - 1);
    needsRebuild = true;
}

// Runtime calls stay, so listeners added by scripts survive when the stored ones are bound again.
void BoundCallList::ClearStored()
{
    storedCalls->Clear();
    needsRebuild = true;
}

// Puts stored calls ahead of runtime calls, each group in the order it was added. The flag is
// lowered last, when the snapshot is complete.
void BoundCallList::RebuildSnapshot()
{
    executingCalls->Clear();
    for (BoundCallBase* call : *storedCalls)
        executingCalls->Add(call);
    for (BoundCallBase* call : *runtimeCalls)
        executingCalls->Add(call);
    needsRebuild = false;
}

void BoundCallList::Invoke(ArrayOf<Object*>* arguments)
{
    ForEachExecuting([arguments](BoundCallBase* call) { call->Invoke(arguments); });
}

// --- ScriptEventBase --------------------------------------------------------------------------------
ScriptEventBase::ScriptEventBase()
    : boundCalls(VortanNew<BoundCallList>()), m_StoredListeners(VortanNew<StoredListenerGroup>()), m_EventTypeName(nullptr)
{
}

// Reads the class from the object itself, so a derived event records its own name and not that of
// the base whose constructor is running.
void ScriptEventBase::SetConcreteTypeName()
{
    m_EventTypeName = String::New(VortanClassFullName(m_VortanClass).c_str());
}

// The listeners just read may differ from those already bound, so the bound ones are dropped and
// made anew at the next invocation. The type name is recomputed from the class and replaces
// whatever the data held.
void ScriptEventBase::OnAfterDeserialize()
{
    MarkStoredDirty();
    SetConcreteTypeName();
}

// An empty or unknown name gives the engine's Object type instead of null, because callers use the
// result without testing it.
Type* ScriptEventBase::ResolveArgumentType(String* typeName)
{
    Type* engineObjectType = VortanApiClassGetSystemType(TavixEngine::Object::StaticClass());
    if (String::IsNullOrEmpty(typeName))
        return engineObjectType;
    const std::string name = typeName->ToUtf8();
    VortanClass* found = nullptr;
    // A name without an assembly is tried with the engine's assembly first, then as it stands. A
    // name that carries one is looked up only as written.
    if (VortanTypeNameLacksAssembly(name.c_str()))
        found = VortanFindClassByTypeName((name + kEngineAssemblyQualifier).c_str());
    if (found == nullptr)
        found = VortanFindClassByTypeName(name.c_str());
    return found != nullptr ? VortanApiClassGetSystemType(found) : engineObjectType;
}

// The arguments object must be present in every mode, even WithoutArgument, because the type name
// is resolved before the mode is considered.
MethodInfo* ScriptEventBase::FindStoredMethod(StoredListener* listener)
{
    StoredListenerArgs* args = VortanNotNull(VortanNotNull(listener)->m_Args);
    return FindMethodForMode(listener->m_Method, listener->m_TargetObject, listener->m_ListenerMode,
                             ResolveArgumentType(args->m_ObjectArgTypeName));
}

// Each mode fixes the parameters to search for: none, one of a given type, or those of the event
// itself. argumentType matters only to WithObject, where null means the engine's Object. A mode
// outside the enum finds nothing.
MethodInfo* ScriptEventBase::FindMethodForMode(String* name, Object* target, StoredListenerMode mode, Type* argumentType)
{
    auto one = [](VortanClass* klass) {
        ArrayOf<Type*>* types = ArrayOf<Type*>::New(1);
        types->Data()[0] = VortanApiClassGetSystemType(klass);
        return types;
    };
    switch (mode)
    {
        case StoredListenerMode::WithEventArguments: return FindMethodForEventArguments(name, target);
        case StoredListenerMode::WithoutArgument: return FindValidMethod(target, name, ArrayOf<Type*>::New(0));
        case StoredListenerMode::WithObject:
            return FindValidMethod(target, name,
                                   one(argumentType != nullptr ? argumentType->m_Class : TavixEngine::Object::StaticClass()));
        case StoredListenerMode::WithInt: return FindValidMethod(target, name, one(VortanClassOf<int32_t>()));
        case StoredListenerMode::WithFloat: return FindValidMethod(target, name, one(VortanClassOf<float>()));
        case StoredListenerMode::WithString: return FindValidMethod(target, name, one(VortanClassOf<String*>()));
        case StoredListenerMode::WithBool: return FindValidMethod(target, name, one(VortanClassOf<bool>()));
    }
    return nullptr;
}

// Starts at the target's actual class and climbs through its base classes, stopping short of
// System.Object. The climb is needed because reflection on a derived class does not report the
// private methods of its bases. Returns null when no class offers a fitting method; a null target
// or type array raises NullReferenceException.
MethodInfo* ScriptEventBase::FindValidMethod(Object* target, String* name, ArrayOf<Type*>* argumentTypes)
{
    Type* current = VortanNotNull(target)->GetType();
    VortanNotNull(argumentTypes);
    constexpr int32_t kInstanceAnyAccess = System::Reflection::kBindingInstance | System::Reflection::kBindingPublic |
                                           System::Reflection::kBindingNonPublic;
    while (current != nullptr && current->m_Class != VortanCorlib::Object())
    {
        if (MethodInfo* method = current->GetMethod(name, kInstanceAnyAccess, argumentTypes))
        {
            ArrayOf<System::Reflection::ParameterInfo*>* parameters = method->GetParameters();
            bool agree = true;
            // Reflection may accept a parameter that is merely assignable. If int32_t was asked
            // for and a method taking System.Object is offered, one type is primitive and the
            // other is not, so the method is refused. The loop relies on both lists having the
            // same length.
            for (int32_t i = 0; i < parameters->Length() && agree; ++i)
                agree = argumentTypes->Data()[i]->get_IsPrimitive() ==
                        parameters->Data()[i]->get_ParameterType()->get_IsPrimitive();
            if (agree)
                return method;
        }
        // A refused method does not end the search, as a base class may have one that fits.
        current = current->get_BaseType();
    }
    return nullptr;
}

// Clears at once and binds later. Without the clear, the next RegisterInto would append the stored
// calls beside the old ones, and each listener would be in the list twice.
void ScriptEventBase::MarkStoredDirty()
{
    VortanNotNull(boundCalls)->ClearStored();
    storedDirty = true;
}

// Binding waits until an invocation needs it, so marking the event dirty several times in a row
// costs one pass of reflection.
void ScriptEventBase::RebuildStoredIfDirty()
{
    if (!storedDirty)
        return;
    VortanNotNull(m_StoredListeners)->RegisterInto(boundCalls, this);
    storedDirty = false;
}

void ScriptEventBase::AddRuntimeCall(BoundCallBase* call)
{
    VortanNotNull(boundCalls)->AddRuntime(call);
}

// Affects runtime calls only; a stored listener with the same target and method remains.
void ScriptEventBase::RemoveRuntimeCalls(Object* target, MethodInfo* method)
{
    VortanNotNull(boundCalls)->RemoveRuntimeMatching(target, method);
}

// The rebuild has to come first, or stored listeners changed since the last invocation would be
// missing from the list.
void ScriptEventBase::InvokeAll(ArrayOf<Object*>* arguments)
{
    RebuildStoredIfDirty();
    VortanNotNull(boundCalls)->Invoke(arguments);
}

String* ScriptEventBase::ToString()
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    // Naming Object explicitly calls the base version; an ordinary call would enter this method
    // again.
    text->Append(Object::ToString());
    text->AppendUtf8(" ");
    text->AppendUtf8(VortanClassFullName(m_VortanClass).c_str());
    return text->ToString();
}

// Mirrors BoundCallBase::Matches: a C++ event class answers through m_Ops, and an event class
// without a table through its managed override.
MethodInfo* ScriptEventBase::FindMethodForEventArguments(String* name, Object* target)
{
    if (m_Ops != nullptr)
        return m_Ops->findMethodForEventArguments(this, name, target);
    return VortanCallVirtual<&ScriptEventBase::FindMethodForEventArguments>(this, name, target);
}

BoundCallBase* ScriptEventBase::MakeCallForMethod(Object* target, MethodInfo* method)
{
    if (m_Ops != nullptr)
        return m_Ops->makeCallForMethod(this, target, method);
    return VortanCallVirtual<&ScriptEventBase::MakeCallForMethod>(this, target, method);
}

// --- ScriptEvent ------------------------------------------------------------------------------------
namespace
{
// As with MatchBoundCall, the cast to ScriptEvent reaches the class's own method; the base version
// would return here through m_Ops.
MethodInfo* FindForScriptEvent(ScriptEventBase* self, String* name, Object* target)
{
    return static_cast<ScriptEvent*>(self)->FindMethodForEventArguments(name, target);
}

BoundCallBase* MakeForScriptEvent(ScriptEventBase* self, Object* target, MethodInfo* method)
{
    return static_cast<ScriptEvent*>(self)->MakeCallForMethod(target, method);
}

constexpr ScriptEventOps kScriptEventOps{&FindForScriptEvent, &MakeForScriptEvent};
} // namespace

// The argument array is empty and made once, so invoking an event without parameters needs no new
// array each time.
ScriptEvent::ScriptEvent() : invokeArguments(ArrayOf<Object*>::New(0))
{
    m_Ops = &kScriptEventOps;
    SetConcreteTypeName();
}

void ScriptEvent::AddListener(ScriptAction* action)
{
    AddRuntimeCall(MakeCallForAction(action));
}

// Identifies the listener by target and method, not by delegate object, so a new ScriptAction made
// from the same target and method removes the earlier one. A null action raises
// NullReferenceException.
void ScriptEvent::RemoveListener(ScriptAction* action)
{
    VortanNotNull(action);
    RemoveRuntimeCalls(action->m_target, MethodInfo::For(action->m_method));
}

BoundCallBase* ScriptEvent::MakeCallForAction(ScriptAction* action)
{
    return VortanNew<BoundCall>(action);
}

// This event passes no arguments, so for it the WithEventArguments mode searches for the same
// empty parameter list as WithoutArgument.
MethodInfo* ScriptEvent::FindMethodForEventArguments(String* name, Object* target)
{
    return FindValidMethod(target, name, ArrayOf<Type*>::New(0));
}

// Serves stored listeners, whose method was found by reflection; listeners added by scripts go
// through MakeCallForAction with a ready delegate.
BoundCallBase* ScriptEvent::MakeCallForMethod(Object* target, MethodInfo* method)
{
    return VortanNew<BoundCall>(target, method);
}
