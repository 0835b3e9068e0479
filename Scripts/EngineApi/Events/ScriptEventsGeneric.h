#pragma once

#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Scripts/EngineApi/Events/ScriptEvents.h"

// The events, actions and bound calls with one to four typed arguments. Each C++ instantiation is a
// constructed class of its managed generic definition ("ScriptAction`1", "BoundCall`2" ...). Bodies over
// reference types read their type arguments from the object's constructed class rather than from the
// C++ type, so one body (the System::Object* instantiation) serves every reference type, including
// classes closed by reflection at run time.
namespace TavixEngine::Events
{
VortanClass* ScriptActionDefinition(std::size_t arity);
VortanClass* BoundCallDefinition(std::size_t arity);
VortanClass* ScriptEventDefinition(std::size_t arity);
VortanClass* CachedBoundCallDefinition();

namespace EventDetail
{
// The managed class of type argument index of a generic object: its constructed class's own argument
// for reference types, the C++ type's class for values.
template <class T>
VortanClass* ArgumentClass(System::Object* self, std::size_t index)
{
    if constexpr (std::is_pointer_v<T>)
    {
        const std::vector<VortanClass*>* arguments = self->m_VortanClass->genericArguments;
        return arguments != nullptr && index < arguments->size() ? (*arguments)[index] : VortanClassOf<T>();
    }
    else
        return VortanClassOf<T>();
}

// An argument out of an object array, converted to its parameter type: a reference is cast (checked
// against the type argument's class), a value unboxed (null raises NullReferenceException, a box of
// another class InvalidCastException).
template <class T>
T Unpack(System::Object* value, VortanClass* klass)
{
    if constexpr (std::is_pointer_v<T>)
    {
        if (value != nullptr && value->m_VortanClass != klass && !VortanClassIsSubclassOf(value->m_VortanClass, klass, true))
            VortanRaiseInvalidCast(value->m_VortanClass, klass);
        return static_cast<T>(value);
    }
    else if constexpr (std::is_same_v<T, bool>)
        return VortanUnbox<T>(value);
    else
    {
        if (value == nullptr || value->m_VortanClass != klass)
            return VortanUnbox<T>(value); // raises as unboxing does
        T result;
        std::memcpy(&result, reinterpret_cast<const unsigned char*>(value) + kVortanBoxedDataOffset, sizeof(T));
        return result;
    }
}

template <class T>
System::Object* Pack(const T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return value;
    else
        return VortanBoxValue(value);
}

// Parameter i of a shared body's method takes type argument map[i] (see VortanBindSharedParameters).
template <class... T>
std::vector<int> SharedArgumentMap()
{
    std::vector<int> map;
    int index = 0;
    ((map.push_back(std::is_pointer_v<T> ? index : -1), ++index), ...);
    return map;
}

template <class... T>
std::vector<VortanClass*> ClassesOf()
{
    return {VortanClassOf<T>()...};
}

// The most recently registered method of the class being built.
inline VortanMethod* LastMethod(VortanClassBuilder& builder)
{
    return builder.klass->methods->back();
}
} // namespace EventDetail

// Actions with one to four arguments.
template <class... T>
class ScriptActionOf : public System::MulticastDelegate
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4);

public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(ScriptActionDefinition(sizeof...(T)), EventDetail::ClassesOf<T...>(),
                                      static_cast<int32_t>(sizeof(ScriptActionOf)), &RegisterMembers);
        return s_Class;
    }

    void Invoke(T... arguments) { VortanDelegateCall<void, T...>(this, arguments...); }

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = ScriptActionOf;
        VortanMembers<ThisClass> members(builder);
        VORTAN_METHOD(Invoke, kVortanMethodSlot);
        VortanBindSharedParameters(EventDetail::LastMethod(builder), EventDetail::SharedArgumentMap<T...>());
    }
};

// A call of a typed action with the event's arguments.
template <class... T>
class BoundCallOf : public BoundCallBase
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4);
    static constexpr std::size_t kArity = sizeof...(T);

public:
    using Action = ScriptActionOf<T...>;

    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(BoundCallDefinition(kArity), EventDetail::ClassesOf<T...>(),
                                      static_cast<int32_t>(sizeof(BoundCallOf)), &RegisterMembers);
        return s_Class;
    }

    BoundCallOf() { m_Ops = &s_Ops; }
    BoundCallOf(System::Object* target, System::Reflection::MethodInfo* method) : BoundCallOf()
    {
        ConstructForMethod(target, method);
    }
    explicit BoundCallOf(Action* action) : BoundCallOf() { AddCallback(action); }

    // The class of the action type this call holds (closed over this object's own type arguments).
    VortanClass* ActionClass()
    {
        if constexpr (kArity == 1 && std::is_pointer_v<std::tuple_element_t<0, std::tuple<T...>>>)
            return VortanCloseGenericClass(ScriptActionDefinition(1), EventDetail::ArgumentClass<T...>(this, 0));
        else
            return Action::StaticClass();
    }

    void ConstructForMethod(System::Object* target, System::Reflection::MethodInfo* method)
    {
        CheckTargetAndMethod(target, method);
        VortanClass* actionClass = ActionClass();
        System::Delegate* created =
            System::Delegate::CreateDelegate(VortanApiClassGetSystemType(actionClass), target, method);
        if (created->m_VortanClass != actionClass)
            VortanRaiseInvalidCast(created->m_VortanClass, actionClass);
        if constexpr (kArity == 1)
            AddCallback(static_cast<Action*>(created));
        else
            callback = static_cast<Action*>(created);
    }

    void AddCallback(Action* action) { Exchange(action, true); }
    void RemoveCallback(Action* action) { Exchange(action, false); }

    void Invoke(System::ArrayOf<System::Object*>* arguments)
    {
        VortanNotNull(arguments);
        if (arguments->Length() != static_cast<int32_t>(kArity))
            VortanThrow<System::ArgumentException>("Passed argument count does not match the listener's parameters.");
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            System::Object* const* values = arguments->Data();
            const VortanClass* classes[] = {EventDetail::ArgumentClass<std::tuple_element_t<I, std::tuple<T...>>>(this, I)...};
            // The common case (null, or exactly the argument's class) is decided here; the rest goes to
            // the full check with its message.
            ((values[I] == nullptr || values[I]->m_VortanClass == classes[I]
                  ? void()
                  : CheckArgument(const_cast<VortanClass*>(classes[I]), values[I])),
             ...);
            if (!MayInvokeInline(callback))
                return;
            callback->Invoke(EventDetail::Unpack<std::tuple_element_t<I, std::tuple<T...>>>(
                values[I], const_cast<VortanClass*>(classes[I]))...);
        }(std::index_sequence_for<T...>{});
    }

    // Whether call is exactly a call of this class (a derived class with its own table is not).
    static bool IsThisClass(const BoundCallBase* call) { return call->m_Ops == &s_Ops; }

    // Invoke with the one argument unboxed: what Invoke does with an array holding its box, whose count
    // and type checks pass by construction.
    void InvokeValue(const std::tuple_element_t<0, std::tuple<T...>>& value)
        requires(kArity == 1)
    {
        if (MayInvokeInline(callback))
            callback->Invoke(value);
    }

    bool Matches(System::Object* target, System::Reflection::MethodInfo* method)
    {
        VortanNotNull(callback);
        return callback->m_target == target && method != nullptr && callback->m_method == method->m_Method;
    }

    Action* callback = nullptr;

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = BoundCallOf;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(callback, kVortanFieldAttrPrivate);
        VORTAN_METHOD(Invoke, kVortanMethodSlot);
        VORTAN_METHOD(Matches, kVortanMethodSlot);
        if constexpr (kArity == 1)
        {
            VORTAN_METHOD(AddCallback, kVortanMethodAttrPublic);
            VORTAN_METHOD(RemoveCallback, kVortanMethodAttrPublic);
        }
    }

private:
    // Replaces callback by its combination with (or without) action, published with a compare-and-swap
    // against the value read; the result must be of the action class.
    void Exchange(Action* action, bool combine)
    {
        VortanClass* actionClass = ActionClass();
        for (;;)
        {
            Action* current = callback;
            System::Delegate* next =
                combine ? System::Delegate::Combine(current, action) : System::Delegate::Remove(current, action);
            if (next != nullptr && next->m_VortanClass != actionClass)
                VortanRaiseInvalidCast(next->m_VortanClass, actionClass);
            if (System::Threading::Interlocked::CompareExchange(&callback, static_cast<Action*>(next), current) == current)
                return;
        }
    }

    static void InvokeThunk(BoundCallBase* self, System::ArrayOf<System::Object*>* arguments)
    {
        static_cast<BoundCallOf*>(self)->Invoke(arguments);
    }
    static bool MatchesThunk(BoundCallBase* self, System::Object* target, System::Reflection::MethodInfo* method)
    {
        return static_cast<BoundCallOf*>(self)->Matches(target, method);
    }
    static constexpr BoundCallOps s_Ops{&InvokeThunk, &MatchesThunk, true};
};

// A stored listener's call with its fixed argument: the event's arguments never reach it.
template <class T>
class CachedBoundCall : public BoundCallOf<T>
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(CachedBoundCallDefinition(), {VortanClassOf<T>()},
                                      static_cast<int32_t>(sizeof(CachedBoundCall)), &RegisterMembers);
        return s_Class;
    }

    CachedBoundCall() { this->m_Ops = &s_Ops; }
    CachedBoundCall(TavixEngine::Object* target, System::Reflection::MethodInfo* method, T argument) : CachedBoundCall()
    {
        Construct(target, method, argument);
    }

    // The managed constructor (target, method, argument); reflection calls it on a fresh instance.
    void Construct(TavixEngine::Object* target, System::Reflection::MethodInfo* method, T argument)
    {
        cachedArguments = System::ArrayOf<System::Object*>::New(1);
        this->ConstructForMethod(target, method);
        cachedArguments->Data()[0] = EventDetail::Pack<T>(argument);
    }

    void Invoke(System::ArrayOf<System::Object*>*) { BoundCallOf<T>::Invoke(cachedArguments); }

    System::ArrayOf<System::Object*>* cachedArguments = nullptr;

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        // The base is the body's BoundCall closed over the same type argument.
        VortanClass* argument = (*builder.klass->genericArguments)[0];
        builder.klass->parent = VortanInflateGenericClass(BoundCallDefinition(1), {argument},
                                                          static_cast<int32_t>(sizeof(BoundCallOf<T>)),
                                                          &BoundCallOf<T>::RegisterMembers);
        using ThisClass = CachedBoundCall;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(cachedArguments, kVortanFieldAttrPrivate);
        VORTAN_METHOD_NAMED(Construct, ".ctor", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VortanBindSharedParameters(EventDetail::LastMethod(builder), {-1, -1, 0});
        VORTAN_METHOD(Invoke, kVortanMethodSlot);
    }

private:
    static void InvokeThunk(BoundCallBase* self, System::ArrayOf<System::Object*>* arguments)
    {
        static_cast<CachedBoundCall*>(self)->Invoke(arguments);
    }
    static bool MatchesThunk(BoundCallBase* self, System::Object* target, System::Reflection::MethodInfo* method)
    {
        return static_cast<CachedBoundCall*>(self)->Matches(target, method);
    }
    static constexpr BoundCallOps s_Ops{&InvokeThunk, &MatchesThunk, false};
};

// Events with one to four typed arguments. Only the one-argument form has AddListener, RemoveListener
// and a typed Invoke; the others bind stored listeners and are invoked through InvokeAll.
template <class... T>
class ScriptEventOf : public ScriptEventBase
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4);
    static constexpr std::size_t kArity = sizeof...(T);
    using First = std::tuple_element_t<0, std::tuple<T...>>;
    static constexpr bool kValueArgument = kArity == 1 && !std::is_pointer_v<First>;
    struct NoArgument
    {
    };

public:
    using Action = ScriptActionOf<T...>;
    using Call = BoundCallOf<T...>;

    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(ScriptEventDefinition(kArity), EventDetail::ClassesOf<T...>(),
                                      static_cast<int32_t>(sizeof(ScriptEventOf)), &RegisterMembers);
        return s_Class;
    }

    ScriptEventOf() : invokeArguments(System::ArrayOf<System::Object*>::New(kArity))
    {
        m_Ops = &s_Ops;
        SetConcreteTypeName();
    }

    void AddListener(Action* action)
        requires(kArity == 1)
    {
        AddRuntimeCall(MakeCallForAction(action));
    }
    void RemoveListener(Action* action)
        requires(kArity == 1)
    {
        VortanNotNull(action);
        RemoveRuntimeCalls(action->m_target, System::Reflection::MethodInfo::For(action->m_method));
    }
    static BoundCallBase* MakeCallForAction(Action* action)
        requires(kArity == 1)
    {
        return VortanNew<Call>(action);
    }
    void Invoke(T... values)
        requires(kArity == 1)
    {
        if constexpr (kValueArgument)
        {
            if (!m_ArgumentsHandedOut)
                return InvokeValue(values...);
        }
        invokeArguments->Data()[0] = EventDetail::Pack(values...);
        InvokeAll(invokeArguments);
    }

    System::Reflection::MethodInfo* FindMethodForEventArguments(System::String* name, System::Object* target)
    {
        System::ArrayOf<System::Type*>* types = System::ArrayOf<System::Type*>::New(kArity);
        for (std::size_t i = 0; i < kArity; ++i)
            types->Data()[i] = VortanApiClassGetSystemType(ArgumentClasses()[i]);
        return FindValidMethod(target, name, types);
    }
    BoundCallBase* MakeCallForMethod(System::Object* target, System::Reflection::MethodInfo* method)
    {
        return VortanNew<Call>(target, method);
    }

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = ScriptEventOf;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(invokeArguments, kVortanFieldAttrPrivate);
        VORTAN_METHOD(FindMethodForEventArguments, kVortanMethodHook);
        VORTAN_METHOD(MakeCallForMethod, kVortanMethodHook);
        if constexpr (kArity == 1)
        {
            VORTAN_METHOD(AddListener, kVortanMethodAttrPublic);
            VORTAN_METHOD(RemoveListener, kVortanMethodAttrPublic);
            VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
            VortanBindSharedParameters(EventDetail::LastMethod(builder), {0});
        }
    }

private:
    // A value argument reaches this event's own typed calls unboxed, and calls that ignore the arguments
    // as they are, for as long as no call has been given the shared array: one that has may keep it
    // and write it at any time. The first such call gets the value boxed into the array, and from then
    // on every call of this event runs on the array. The value is kept in the event as the array's
    // element is: a nested invocation replaces it for the rest of the outer walk too.
    void InvokeValue(const First& value)
        requires(kValueArgument)
    {
        m_Argument = value;
        RebuildStoredIfDirty();
        VortanNotNull(boundCalls)->ForEachExecuting([this](BoundCallBase* call) {
            if (!m_ArgumentsHandedOut)
            {
                if (Call::IsThisClass(call))
                    return static_cast<Call*>(call)->InvokeValue(m_Argument);
                if (call->m_Ops == nullptr || call->m_Ops->readsArguments)
                {
                    invokeArguments->Data()[0] = EventDetail::Pack(m_Argument);
                    m_ArgumentsHandedOut = true;
                }
            }
            call->Invoke(invokeArguments);
        });
    }

    std::vector<VortanClass*> ArgumentClasses()
    {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::vector<VortanClass*>{EventDetail::ArgumentClass<T>(this, I)...};
        }(std::index_sequence_for<T...>{});
    }

    static System::Reflection::MethodInfo* FindThunk(ScriptEventBase* self, System::String* name, System::Object* target)
    {
        return static_cast<ScriptEventOf*>(self)->FindMethodForEventArguments(name, target);
    }
    static BoundCallBase* MakeThunk(ScriptEventBase* self, System::Object* target, System::Reflection::MethodInfo* method)
    {
        return static_cast<ScriptEventOf*>(self)->MakeCallForMethod(target, method);
    }
    static constexpr ScriptEventOps s_Ops{&FindThunk, &MakeThunk};

    // Private so that the array reaches no code but the calls it is handed to.
    System::ArrayOf<System::Object*>* invokeArguments;
    // Not managed fields: the value of the running invocation while no call has had the array, and
    // whether one has.
    [[no_unique_address]] std::conditional_t<kValueArgument, First, NoArgument> m_Argument{};
    bool m_ArgumentsHandedOut = false;
};
} // namespace TavixEngine::Events
