#pragma once

#include <tuple>
#include <type_traits>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// Delegates: a target and a method (or a C++ callable kept in collector memory, or a native function),
// combined into invocation lists. A delegate type is a class derived from System::MulticastDelegate whose Invoke
// calls VortanDelegateCall with its signature; System::Action is the one the core library needs.
// BeginInvoke and EndInvoke are VortanDelegateBeginInvoke / EndInvoke (VortanAsyncCall.h).

// The body of a delegate made from a C++ callable: (closure, argument slots) -> result, as an invoker.
using VortanDelegateNative = System::Object* (*)(void* closure, void** arguments);

namespace System
{
namespace Reflection
{
class ParameterInfo;

// A reflection handle of a registered method.
class MethodInfo : public Object
{
    VORTAN_CLASS(MethodInfo, Object)

public:
    static MethodInfo* For(VortanMethod* method); // null for null
    String* get_Name();
    // The parameters in order (VortanReflectionLookup.cpp).
    ArrayOf<ParameterInfo*>* GetParameters();
    bool Equals(Object* other);
    VortanMethod* m_Method;
};
} // namespace Reflection

class Delegate : public Object
{
    VORTAN_CLASS(Delegate, Object)

public:
    // A delegate of `type` calling `method`: an instance method on target (which must be of its class),
    // a static method with a null target. Its return and parameter types must be those of the delegate
    // type's Invoke. ArgumentNullException for a null type or method; ArgumentException when the type is
    // not a delegate type or the method does not bind.
    static Delegate* CreateDelegate(Type* type, Object* target, Reflection::MethodInfo* method);
    // The same without a target: the method must be static.
    static Delegate* CreateDelegate(Type* type, Reflection::MethodInfo* method);
    // The method the delegate calls (its last entry's); null for a delegate of a C++ callable.
    Reflection::MethodInfo* get_Method();

    // a + b: a delegate of a's class whose list is a's entries followed by b's. Null operands give the other.
    static Delegate* Combine(Delegate* a, Delegate* b);
    // The source without the last occurrence of value's entries; null when nothing is left.
    static Delegate* Remove(Delegate* source, Delegate* value);
    // Calls every entry in order with the argument slots; returns the last result. Exceptions pass on.
    Object* DynamicInvokeSlots(void** arguments);
    int32_t EntryCount();
    Delegate* Entry(int32_t index);

    Object* m_target;
    VortanMethod* m_method;
    VortanDelegateNative m_native;
    void* m_closure; // collector memory holding the callable, or the native function
};

class MulticastDelegate : public Delegate
{
    VORTAN_CLASS(MulticastDelegate, Delegate)

public:
    ArrayOf<Delegate*>* m_invocationList; // null for a single entry (the delegate itself)
};

class Action : public MulticastDelegate
{
    VORTAN_CLASS(Action, MulticastDelegate)

public:
    void Invoke();
};
} // namespace System

// A delegate of class D calling method on target (null for a static method).
template <class D>
D* VortanDelegateForMethod(System::Object* target, VortanMethod* method)
{
    D* delegate = VortanNew<D>();
    delegate->m_target = target;
    delegate->m_method = method;
    return delegate;
}

void* VortanAllocateClosure(std::size_t bytes);

// Calls function with the argument slots as the parameters A... and boxes its result (null for void).
template <class R, class... A, class Function>
System::Object* VortanCallWithSlots(Function& function, void** slots)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> System::Object* {
        if constexpr (std::is_void_v<R>)
        {
            function(VortanArgumentFromSlot<std::tuple_element_t<I, std::tuple<A...>>>(slots[I])...);
            return nullptr;
        }
        else
            return VortanResultToObject<R>(
                function(VortanArgumentFromSlot<std::tuple_element_t<I, std::tuple<A...>>>(slots[I])...));
    }(std::index_sequence_for<A...>{});
}

// A delegate of class D calling a C++ callable with the delegate's signature R(A...). The callable is
// copied into collector memory, so managed references it captures stay alive with the delegate.
template <class D, class R, class... A, class Callable>
D* VortanDelegateForCallable(Callable callable)
{
    static_assert(std::is_trivially_destructible_v<Callable>, "a closure's destructor would never run");
    void* closure = VortanAllocateClosure(sizeof(Callable));
    new (closure) Callable(std::move(callable));
    D* delegate = VortanNew<D>();
    delegate->m_closure = closure;
    delegate->m_native = [](void* storage, void** slots) -> System::Object* {
        return VortanCallWithSlots<R, A...>(*static_cast<Callable*>(storage), slots);
    };
    return delegate;
}

// The entry body of a delegate over a native function: Wrapper(function, A...) is the delegate
// type's marshalling wrapper, which turns the managed arguments into the native call.
template <auto Wrapper>
struct VortanNativeFunctionEntry;
template <class R, class... A, R (*Wrapper)(void*, A...)>
struct VortanNativeFunctionEntry<Wrapper>
{
    static System::Object* Call(void* function, void** slots)
    {
        auto call = [function](A... arguments) -> R { return Wrapper(function, arguments...); };
        return VortanCallWithSlots<R, A...>(call, slots);
    }
};

// A delegate of class D over a native function pointer: its calls go through D::InvokeNative, the
// type's wrapper. Two delegates over one function are the same entry (Remove finds them).
// ArgumentNullException for a null function.
template <class D>
D* VortanDelegateForFunctionPointer(void* function)
{
    if (function == nullptr)
        VortanRaiseArgumentNull("ptr");
    D* delegate = VortanNew<D>();
    delegate->m_closure = function;
    delegate->m_native = &VortanNativeFunctionEntry<&D::InvokeNative>::Call;
    return delegate;
}

// A delegate call's boxed result as R: nothing for void, references as they are, values unboxed.
template <class R>
R VortanDelegateResult(System::Object* result)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return static_cast<R>(result);
    else
        return VortanUnbox<R>(result);
}

// Invokes a delegate of signature R(A...) from C++: every entry runs, the last result is returned.
// A null delegate raises NullReferenceException.
template <class R, class... A>
R VortanDelegateCall(System::Delegate* delegate, A... arguments)
{
    VortanNotNull(delegate);
    auto slot = [](auto& value) -> void* {
        using V = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_pointer_v<V> && std::is_base_of_v<System::Object, std::remove_pointer_t<V>>)
            return const_cast<void*>(static_cast<const void*>(value));
        else
            return static_cast<void*>(&value);
    };
    void* slots[sizeof...(A) + 1] = {slot(arguments)...};
    (void)slot;
    return VortanDelegateResult<R>(delegate->DynamicInvokeSlots(slots));
}
