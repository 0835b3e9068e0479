#pragma once

#include <atomic>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanDispatch.h"
#include "Platform/ScriptRuntime/VortanFrames.h"
#include "Platform/ScriptRuntime/VortanManagedException.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"

// Script classes written in C++. A managed class is a C++ class derived from System::Object (or a
// struct for a value type) that declares itself with one macro in its header and lists its members
// with one macro each in its source; the invokers that let engine code call its methods are generated
// from the member pointers. See README.md for a complete example.
//
// Header:  class Spinner : public TavixEngine::VortanBehaviour { VORTAN_CLASS(Spinner, TavixEngine::VortanBehaviour) ... };
//          struct Vector3 { VORTAN_STRUCT(Vector3) float x, y, z; };
//          VORTAN_DECLARE_ENUM(TavixEngine::Space)   (at global scope, after the enum)
// Source:  VORTAN_CLASS_BEGIN(Spinner, "Game.dll", "Game", "Spinner", kVortanTypeAttrPublic)
//              VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
//              VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
//          VORTAN_CLASS_END()

#define VORTAN_CLASS(Type, Base)                                                                                \
public:                                                                                                          \
    using Super = Base;                                                                                          \
    static VortanClass* StaticClass() { return &s_VortanClass; }                                                 \
    static VortanClass s_VortanClass;                                                                            \
    static void VortanRegisterMembers(VortanClassBuilder& builder);                                              \
                                                                                                                 \
private:

#define VORTAN_STRUCT(Type)                                                                                     \
public:                                                                                                          \
    static VortanClass* StaticClass() { return &s_VortanClass; }                                                 \
    static VortanClass s_VortanClass;                                                                            \
    static void VortanRegisterMembers(VortanClassBuilder& builder);

#define VORTAN_DECLARE_ENUM(Type)                                                                               \
    template <>                                                                                                  \
    struct VortanEnumTraits<Type>                                                                                \
    {                                                                                                            \
        static VortanClass* StaticClass();                                                                       \
        static void VortanRegisterMembers(VortanClassBuilder& builder);                                          \
    };

#define VORTAN_CONCAT_INNER(a, b) a##b
#define VORTAN_CONCAT(a, b) VORTAN_CONCAT_INNER(a, b)
#define VORTAN_UNIQUE(name) VORTAN_CONCAT(name, __LINE__)

// A class or struct of an image; typeFlags are kVortanTypeAttr bits.
#define VORTAN_CLASS_BEGIN(Type, imageName, namespaceName, className, typeFlags)                               \
    constinit VortanClass Type::s_VortanClass;                                                                   \
    static const VortanClassRegistrar<Type> VORTAN_UNIQUE(s_VortanRegistrar)(imageName, namespaceName,           \
                                                                              className, typeFlags, nullptr);   \
    void Type::VortanRegisterMembers(VortanClassBuilder& builder)                                                \
    {                                                                                                            \
        using ThisClass = Type;                                                                                  \
        VortanMembers<ThisClass> members(builder);

// A class nested in Outer; it takes Outer's image and namespace.
#define VORTAN_NESTED_CLASS_BEGIN(Type, Outer, className, typeFlags)                                           \
    constinit VortanClass Type::s_VortanClass;                                                                   \
    static const VortanClassRegistrar<Type> VORTAN_UNIQUE(s_VortanRegistrar)(nullptr, "", className, typeFlags,  \
                                                                              Outer::StaticClass());            \
    void Type::VortanRegisterMembers(VortanClassBuilder& builder)                                                \
    {                                                                                                            \
        using ThisClass = Type;                                                                                  \
        VortanMembers<ThisClass> members(builder);

#define VORTAN_CLASS_END() }

// An enum declared with VORTAN_DECLARE_ENUM; its members follow as VORTAN_ENUM_VALUE.
#define VORTAN_ENUM_BEGIN(Type, imageName, namespaceName, className, typeFlags)                                \
    namespace                                                                                                    \
    {                                                                                                            \
    constinit VortanClass VORTAN_UNIQUE(s_VortanEnumClass);                                                      \
    }                                                                                                            \
    VortanClass* VortanEnumTraits<Type>::StaticClass() { return &VORTAN_UNIQUE(s_VortanEnumClass); }             \
    static const VortanEnumRegistrar<Type> VORTAN_UNIQUE(s_VortanRegistrar)(imageName, namespaceName, className, \
                                                                             typeFlags);                         \
    void VortanEnumTraits<Type>::VortanRegisterMembers(VortanClassBuilder& builder)                              \
    {                                                                                                            \
        using ThisEnum = Type;                                                                                   \
        VortanEnumMembers<ThisEnum> members(builder);

#define VORTAN_ENUM_VALUE(name) members.Value(#name, ThisEnum::name)
#define VORTAN_ENUM_END() }

// Members, one macro each; optional trailing arguments are attribute classes.
#define VORTAN_FIELD(name, fieldFlags, ...) members.template Field<__VA_ARGS__>(&ThisClass::name, #name, fieldFlags)
#define VORTAN_STATIC_FIELD(name, fieldFlags, ...)                                                               \
    members.template StaticField<__VA_ARGS__>(&ThisClass::name, #name, fieldFlags)
#define VORTAN_METHOD(name, methodFlags, ...) members.template Method<&ThisClass::name __VA_OPT__(, ) __VA_ARGS__>(#name, methodFlags)
// A C++ member registered under another managed name: VORTAN_METHOD_NAMED(EqualsObject, "Equals", flags).
#define VORTAN_METHOD_NAMED(name, managedName, methodFlags, ...)                                                 \
    members.template Method<&ThisClass::name __VA_OPT__(, ) __VA_ARGS__>(managedName, methodFlags)
// An overloaded C++ member: PointerType names the overload ("void (ThisClass::*)(int32_t)").
#define VORTAN_METHOD_OVERLOAD(name, PointerType, methodFlags, ...)                                              \
    members.template Method<static_cast<PointerType>(&ThisClass::name) __VA_OPT__(, ) __VA_ARGS__>(#name, methodFlags)
// A managed finalizer: a member function "void Finalize()", run on the main thread at a safe point.
// A method without a body (interfaces, abstract methods): Signature is the function type, "bool()".
#define VORTAN_ABSTRACT_METHOD(name, Signature, methodFlags, ...)                                                \
    members.template AbstractMethod<Signature __VA_OPT__(, ) __VA_ARGS__>(#name, methodFlags)
#define VORTAN_FINALIZER() members.template Finalizer<&ThisClass::Finalize>()
#define VORTAN_IMPLEMENTS(InterfaceType) members.template Interface<InterfaceType>()
// An attribute with constructor arguments on a field listed before it:
// VORTAN_FIELD_ATTRIBUTE(m_Speed, TavixEngine::FormerlySerializedAsAttribute, "speed").
#define VORTAN_FIELD_ATTRIBUTE(name, AttributeType, ...)                                                          \
    members.template FieldAttribute<AttributeType>(#name, VortanAttributeArguments(__VA_ARGS__))
// An attribute with constructor arguments on a method listed before it (the first of that name):
// VORTAN_METHOD_ATTRIBUTE(OnGUI, TavixEngine::GUITargetAttribute, 6).
#define VORTAN_METHOD_ATTRIBUTE(name, AttributeType, ...)                                                         \
    members.template MethodAttribute<AttributeType>(#name, VortanAttributeArguments(__VA_ARGS__))
// A class attribute; its constructor arguments follow: VORTAN_CLASS_ATTRIBUTE(DefaultExecutionOrder, 100).
#define VORTAN_CLASS_ATTRIBUTE(AttributeType, ...)                                                               \
    members.template Attribute<AttributeType>(VortanAttributeArguments(__VA_ARGS__))

// --- Function signatures -------------------------------------------------------------------------
template <class F>
struct VortanFunctionTraits;

template <class R, class... A>
struct VortanFunctionTraits<R (*)(A...)>
{
    static constexpr bool kIsMember = false;
    using Class = void;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
    static std::vector<VortanType*> ParameterTypes() { return {VortanTypeOf<A>()...}; }
};
template <class R, class... A>
struct VortanFunctionTraits<R (*)(A...) noexcept> : VortanFunctionTraits<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct VortanFunctionTraits<R (C::*)(A...)> : VortanFunctionTraits<R (*)(A...)>
{
    static constexpr bool kIsMember = true;
    using Class = C;
};
template <class C, class R, class... A>
struct VortanFunctionTraits<R (C::*)(A...) const> : VortanFunctionTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct VortanFunctionTraits<R (C::*)(A...) noexcept> : VortanFunctionTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct VortanFunctionTraits<R (C::*)(A...) const noexcept> : VortanFunctionTraits<R (C::*)(A...)>
{
};

// An argument slot as the C++ parameter type A (see VortanInvoker for the slot convention).
template <class A>
decltype(auto) VortanArgumentFromSlot(void* slot)
{
    using U = std::remove_cv_t<std::remove_reference_t<A>>;
    if constexpr (std::is_reference_v<A>)
        return *static_cast<U*>(slot);
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<System::Object, std::remove_pointer_t<U>>)
        return static_cast<U>(static_cast<System::Object*>(slot));
    else if constexpr (std::is_same_v<U, bool>)
        return *static_cast<const unsigned char*>(slot) != 0; // true when non-zero, whatever the byte
    else
        return U(*static_cast<U*>(slot));
}

template <class R>
System::Object* VortanResultToObject(R&& result)
{
    using U = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_pointer_v<U> && std::is_base_of_v<System::Object, std::remove_pointer_t<U>>)
        return result;
    else if constexpr (requires { result.ToManagedObject(); })
        return result.ToManagedObject(); // a C++ type standing for a managed one (a coroutine's enumerator)
    else
        return VortanBoxValue<U>(result);
}

// The invoker of a C++ member or static function: pushes the frame, unpacks the slots, boxes the result.
template <auto Function>
System::Object* VortanInvokeThunk(VortanMethod* method, void* target, void** arguments)
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    using R = typename Traits::Result;
    VortanFrameScope frame(method);
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> System::Object* {
        auto call = [&]() -> decltype(auto) {
            if constexpr (Traits::kIsMember)
                return (static_cast<typename Traits::Class*>(target)->*Function)(
                    VortanArgumentFromSlot<std::tuple_element_t<I, typename Traits::Arguments>>(arguments[I])...);
            else
                return Function(
                    VortanArgumentFromSlot<std::tuple_element_t<I, typename Traits::Arguments>>(arguments[I])...);
        };
        if constexpr (std::is_void_v<R>)
        {
            call();
            return nullptr;
        }
        else if constexpr (requires(R& made) { made.SetMethod(method); })
        {
            // A coroutine: its steps run in this method's frame.
            R made = call();
            made.SetMethod(method);
            return VortanResultToObject<R>(std::move(made));
        }
        else
            return VortanResultToObject<R>(call());
    }(std::make_index_sequence<Traits::kArity>{});
}

// Results an invoker can hand over without a box: scalars, enums and value structs. A concept, so the
// tests stop at the first that fails (no R& is formed for a void result).
template <class R>
concept VortanUnboxedResultType = (!std::is_void_v<R>) && (!std::is_reference_v<R>) && (!std::is_pointer_v<R>) &&
                                  std::is_trivially_copyable_v<R> &&
                                  (!requires(R& made) { made.SetMethod(nullptr); }) &&
                                  (!requires(R& made) { made.ToManagedObject(); });
template <class R>
constexpr bool kVortanUnboxedResult = VortanUnboxedResultType<R>;

// The invoker of VortanInvokeThunk with the result written to *result (a U of the function's result).
template <auto Function>
void VortanInvokeUnboxedThunk(VortanMethod* method, void* target, void** arguments, void* result)
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    using U = std::remove_cv_t<typename Traits::Result>;
    VortanFrameScope frame(method);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        if constexpr (Traits::kIsMember)
            *static_cast<U*>(result) = (static_cast<typename Traits::Class*>(target)->*Function)(
                VortanArgumentFromSlot<std::tuple_element_t<I, typename Traits::Arguments>>(arguments[I])...);
        else
            *static_cast<U*>(result) =
                Function(VortanArgumentFromSlot<std::tuple_element_t<I, typename Traits::Arguments>>(arguments[I])...);
    }(std::make_index_sequence<Traits::kArity>{});
}

// One tag per C++ signature: a typed call is made only on a method whose typed invoker has the caller's.
template <class R, class... A>
struct VortanSignatureTag
{
    static constexpr char kTag = 0;
};

// Results a typed call hands over as they are: nothing, values without a box, managed references.
template <class R>
concept VortanTypedResultType = std::is_void_v<R> || VortanUnboxedResultType<R> ||
                                (std::is_pointer_v<R> && std::is_base_of_v<System::Object, std::remove_pointer_t<R>>);

// The typed invoker's signature for a result and a tuple of parameter types.
template <class R, class Parameters>
struct VortanTypedSignature;

template <class R, class... A>
struct VortanTypedSignature<R, std::tuple<A...>>
{
    using Call = R (*)(VortanMethod* method, void* target, A... arguments);
    static const void* Tag() { return &VortanSignatureTag<R, A...>::kTag; }
};

// The invoker of a C++ member function in its own signature: pushes the frame and calls, the arguments
// passed on as they came (no slots, no box).
template <auto Function, class Parameters = typename VortanFunctionTraits<decltype(Function)>::Arguments>
struct VortanTypedThunk;

template <auto Function, class... A>
struct VortanTypedThunk<Function, std::tuple<A...>>
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    using R = typename Traits::Result;

    static R Invoke(VortanMethod* method, void* target, A... arguments)
    {
        VortanFrameScope frame(method);
        return (static_cast<typename Traits::Class*>(target)->*Function)(std::forward<A>(arguments)...);
    }
};

// Hands a managed exception that ended a direct call to the hook the engine set.
void VortanReportDirectCallException(System::Exception* exception, int32_t context);

// The direct call of a parameterless void member: the same frame and the same catch as the invoker
// path, with the member call inlined.
template <auto Function>
void VortanDirectCallThunk(void* target, void* method, int32_t context)
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    try
    {
        VortanFrameScope frame(static_cast<VortanMethod*>(method));
        (static_cast<typename Traits::Class*>(target)->*Function)();
    }
    catch (const VortanManagedException& thrown)
    {
        VortanReportDirectCallException(thrown.Object(), context);
    }
}

// The managed ".ctor" of a reference class: runs the C++ default constructor in place. The header is
// saved and written back, since the constructor treats the storage it builds in as undefined. Fields
// that engine code fills before the constructor runs (an engine wrapper's native pointer) must have no
// default member initializer.
template <class C>
System::Object* VortanConstructorThunk(VortanMethod* method, void* target, void**)
{
    VortanFrameScope frame(method);
    System::Object* object = static_cast<System::Object*>(target);
    VortanClass* const klass = object->m_VortanClass;
    void* const monitor = object->m_VortanMonitor;
    C* constructed = new (target) C;
    constructed->m_VortanClass = klass;
    constructed->m_VortanMonitor = monitor;
    return nullptr;
}

// Byte offset of a data member (C++ layout; the header is part of every reference class).
template <class C, class F>
int32_t VortanMemberOffset(F C::*member)
{
    alignas(C) static unsigned char s_Storage[sizeof(C)];
    const C* probe = reinterpret_cast<const C*>(s_Storage);
    return static_cast<int32_t>(reinterpret_cast<const unsigned char*>(&(probe->*member)) - s_Storage);
}

VortanField* VortanNewField(VortanClass* parent, const char* name, VortanType* type, uint32_t flags, int32_t offset,
                            void* staticAddress, std::vector<VortanClass*> attributes);
VortanMethod* VortanNewMethod(VortanClass* klass, const char* name, uint32_t flags, VortanType* returnType,
                              std::vector<VortanType*> parameters, VortanInvoker invoker,
                              std::vector<VortanClass*> attributes);

// --- Attribute arguments ---------------------------------------------------------------------------
// The constructor arguments of a class attribute, from C++ values: integers, enums and booleans;
// floating-point values; static texts; classes (VortanClassOf<T*>() for typeof(T)).
template <class V>
VortanAttributeArgument VortanAttributeArgumentOf(V value)
{
    VortanAttributeArgument argument;
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        argument.integer = static_cast<int64_t>(value);
    else if constexpr (std::is_floating_point_v<V>)
    {
        argument.kind = VortanAttributeArgument::kFloat;
        argument.floating = static_cast<double>(value);
    }
    else if constexpr (std::is_convertible_v<V, const char*>)
    {
        argument.kind = VortanAttributeArgument::kString;
        argument.string = value;
    }
    else
    {
        static_assert(std::is_same_v<V, VortanClass*>, "attribute arguments: numbers, texts and classes");
        argument.kind = VortanAttributeArgument::kClass;
        argument.klass = value;
    }
    return argument;
}

template <class... V>
std::vector<VortanAttributeArgument> VortanAttributeArguments(V... values)
{
    return {VortanAttributeArgumentOf(values)...};
}

// --- Member lists --------------------------------------------------------------------------------
template <class T>
class VortanMembers
{
public:
    static constexpr bool kIsReference = std::is_base_of_v<System::Object, T>;

    // withConstructor: register the C++ default constructor as ".ctor" (classes that may be
    // instantiated; never for strings and arrays, whose size is not the class's).
    explicit VortanMembers(VortanClassBuilder& builder, bool withConstructor = true) : m_Builder(builder)
    {
        if constexpr (kIsReference && std::is_default_constructible_v<T>)
        {
            if (withConstructor && (builder.klass->flags & (kVortanTypeAttrAbstract | kVortanTypeAttrInterface)) == 0)
            {
                VortanMethod* constructor =
                    VortanNewMethod(builder.klass, ".ctor", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName,
                                    VortanTypeOf<void>(), {}, &VortanConstructorThunk<T>, {});
                builder.AddMethod(constructor);
            }
        }
    }

    template <class... Attributes, class F>
    void Field(F T::*member, const char* name, uint32_t flags)
    {
        int32_t offset = VortanMemberOffset(member);
        if constexpr (!kIsReference)
            offset += static_cast<int32_t>(kVortanObjectHeaderSize); // offsets count the box header
        m_Builder.AddField(VortanNewField(m_Builder.klass, name, VortanTypeOf<F>(), flags & ~kVortanFieldAttrStatic,
                                          offset, nullptr, {VortanClassOf<Attributes*>()...}));
    }

    template <class... Attributes, class F>
    void StaticField(F* address, const char* name, uint32_t flags)
    {
        m_Builder.AddField(VortanNewField(m_Builder.klass, name, VortanTypeOf<F>(), flags | kVortanFieldAttrStatic, -1,
                                          address, {VortanClassOf<Attributes*>()...}));
    }

    template <auto Function, class... Attributes>
    void Method(const char* name, uint32_t flags)
    {
        using Traits = VortanFunctionTraits<decltype(Function)>;
        if constexpr (Traits::kIsMember)
            static_assert(std::is_base_of_v<typename Traits::Class, T>, "a method of another class");
        else
            flags |= kVortanMethodAttrStatic;
        VortanMethod* method = VortanNewMethod(m_Builder.klass, name, flags, VortanTypeOf<typename Traits::Result>(),
                                               Traits::ParameterTypes(), &VortanInvokeThunk<Function>,
                                               {VortanClassOf<Attributes*>()...});
        if constexpr (Traits::kIsMember && Traits::kArity == 0 && std::is_void_v<typename Traits::Result>)
            method->directCall = &VortanDirectCallThunk<Function>;
        if constexpr (kVortanUnboxedResult<std::remove_cv_t<typename Traits::Result>>)
            method->unboxedInvoker = &VortanInvokeUnboxedThunk<Function>;
        if constexpr (Traits::kIsMember && VortanTypedResultType<typename Traits::Result>)
        {
            method->typedCall = reinterpret_cast<VortanTypedCall>(&VortanTypedThunk<Function>::Invoke);
            method->typedSignature = VortanTypedSignature<typename Traits::Result, typename Traits::Arguments>::Tag();
        }
        m_Builder.AddMethod(method);
    }

    // A method without a body (an interface or abstract method): Signature is R(A...).
    template <class Signature, class... Attributes>
    void AbstractMethod(const char* name, uint32_t flags)
    {
        using Traits = VortanFunctionTraits<std::add_pointer_t<Signature>>;
        m_Builder.AddMethod(VortanNewMethod(m_Builder.klass, name,
                                            flags | kVortanMethodAttrVirtual | kVortanMethodAttrAbstract,
                                            VortanTypeOf<typename Traits::Result>(), Traits::ParameterTypes(),
                                            nullptr, {VortanClassOf<Attributes*>()...}));
    }

    template <auto Function>
    void Finalizer()
    {
        Method<Function>("Finalize", kVortanMethodHook);
    }

    template <class I>
    void Interface()
    {
        m_Builder.AddInterface(VortanClassOf<I*>());
    }

    template <class A>
    void FieldAttribute(const char* fieldName, std::vector<VortanAttributeArgument> arguments)
    {
        m_Builder.AddFieldAttribute(fieldName, VortanClassOf<A*>(), std::move(arguments));
    }

    template <class A>
    void MethodAttribute(const char* methodName, std::vector<VortanAttributeArgument> arguments)
    {
        m_Builder.AddMethodAttribute(methodName, VortanClassOf<A*>(), std::move(arguments));
    }

    template <class A>
    void Attribute(std::vector<VortanAttributeArgument> arguments)
    {
        m_Builder.AddAttribute(VortanClassOf<A*>(), std::move(arguments));
    }

private:
    VortanClassBuilder& m_Builder;
};

template <class E>
class VortanEnumMembers
{
public:
    explicit VortanEnumMembers(VortanClassBuilder& builder) : m_Builder(builder)
    {
        // The instance field every enum has, holding its value inside a box.
        m_Builder.AddField(VortanNewField(m_Builder.klass, "value__",
                                          VortanTypeOf<std::underlying_type_t<E>>(),
                                          kVortanFieldAttrPublic | 0x200 | 0x400, kVortanObjectHeaderSize, nullptr, {}));
    }

    void Value(const char* name, E value)
    {
        VortanField* field =
            VortanNewField(m_Builder.klass, name, VortanTypeOf<E>(),
                           kVortanFieldAttrPublic | kVortanFieldAttrStatic | kVortanFieldAttrLiteral, -1, nullptr, {});
        field->constantValue = static_cast<int64_t>(value);
        m_Builder.AddField(field);
    }

private:
    VortanClassBuilder& m_Builder;
};

// --- Static registration -------------------------------------------------------------------------
VortanClass* VortanCorlibValueTypeClass();
VortanClass* VortanCorlibEnumClass();

template <class T>
struct VortanClassRegistrar
{
    VortanClassRegistrar(const char* image, const char* namespaze, const char* name, uint32_t flags,
                         VortanClass* declaringType)
    {
        static_assert(std::is_trivially_destructible_v<T>, "managed types never run destructors");
        VortanClassIdentity identity;
        identity.image = image;
        identity.namespaze = namespaze;
        identity.name = name;
        identity.flags = flags;
        identity.declaringType = declaringType;
        identity.registerMembers = &T::VortanRegisterMembers;
        if constexpr (std::is_base_of_v<System::Object, T>)
        {
            static_assert(std::is_base_of_v<typename T::Super, T>, "VORTAN_CLASS names the C++ base class");
            const bool isInterface = (flags & kVortanTypeAttrInterface) != 0;
            identity.parent = isInterface ? nullptr : VortanClassOf<typename T::Super*>();
            identity.kind = isInterface ? kVortanClassInterface : kVortanClassReference;
            identity.instanceSize = static_cast<int32_t>(sizeof(T));
            identity.valueSize = sizeof(void*);
        }
        else
        {
            identity.parent = VortanCorlibValueTypeClass();
            identity.kind = kVortanClassValueType;
            identity.instanceSize = static_cast<int32_t>(kVortanObjectHeaderSize + sizeof(T));
            identity.valueSize = static_cast<int32_t>(sizeof(T));
        }
        VortanRegisterClass(T::StaticClass(), identity);
    }
};

template <class E>
struct VortanEnumRegistrar
{
    VortanEnumRegistrar(const char* image, const char* namespaze, const char* name, uint32_t flags)
    {
        static_assert(std::is_enum_v<E>);
        VortanClassIdentity identity;
        identity.image = image;
        identity.namespaze = namespaze;
        identity.name = name;
        identity.flags = flags | kVortanTypeAttrSealed;
        identity.parent = VortanCorlibEnumClass();
        identity.kind = kVortanClassEnum;
        identity.instanceSize = static_cast<int32_t>(kVortanObjectHeaderSize + sizeof(E));
        identity.valueSize = static_cast<int32_t>(sizeof(E));
        identity.elementClass = VortanClassOf<std::underlying_type_t<E>>();
        identity.registerMembers = &VortanEnumTraits<E>::VortanRegisterMembers;
        VortanRegisterClass(VortanEnumTraits<E>::StaticClass(), identity);
    }
};

// --- Calls through metadata from C++ ---------------------------------------------------------------
// The registered method of a C++ member function of T (found by its invoker); null when unregistered.
VortanMethod* VortanFindMethodByInvoker(VortanClass* klass, VortanInvoker invoker);
VortanMethod* VortanApiObjectGetVirtualMethod(System::Object* object, VortanMethod* method);

// Calls a method through its invoker with C++ arguments converted to its parameter types first.
template <class R, class ParameterTuple, class... Args>
decltype(auto) VortanCallMethod(VortanMethod* method, void* target, Args&&... args)
{
    static_assert(std::tuple_size_v<ParameterTuple> == sizeof...(Args), "argument count");
    if constexpr (VortanTypedResultType<R>)
    {
        // A method of the caller's C++ signature takes the arguments as they are.
        using Signature = VortanTypedSignature<R, ParameterTuple>;
        if (method->typedSignature == Signature::Tag())
            return reinterpret_cast<typename Signature::Call>(method->typedCall)(method, target, std::forward<Args>(args)...);
    }
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        // Values are held as their parameter types; by-reference parameters stay references.
        std::tuple<std::conditional_t<std::is_reference_v<std::tuple_element_t<I, ParameterTuple>>,
                                      std::tuple_element_t<I, ParameterTuple>,
                                      std::remove_cvref_t<std::tuple_element_t<I, ParameterTuple>>>...>
            values(std::forward<Args>(args)...);
        auto slot = [](auto& value) -> void* {
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_pointer_v<V> && std::is_base_of_v<System::Object, std::remove_pointer_t<V>>)
                return const_cast<void*>(static_cast<const void*>(value));
            else
                return const_cast<void*>(static_cast<const void*>(&value));
        };
        void* slots[sizeof...(I) + 1] = {slot(std::get<I>(values))...};
        (void)slot;
        using Value = std::remove_cvref_t<R>;
        if constexpr (kVortanUnboxedResult<Value>)
        {
            // The box would hold exactly this type, so its value is the one unboxing would give.
            if (method->unboxedInvoker != nullptr && method->returnType == VortanTypeOf<Value>())
            {
                Value value{};
                method->unboxedInvoker(method, target, slots, &value);
                return value;
            }
        }
        System::Object* result = method->invoker(method, target, slots);
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return static_cast<R>(result);
        else
            return VortanUnbox<std::remove_cvref_t<R>>(result);
    }(std::index_sequence_for<Args...>{});
}

// What an invoker receives as `this` for a managed object: a value type's own instance methods run on
// the data inside the box (the C++ struct), every other method on the object itself.
inline void* VortanReceiverFor(const VortanMethod* method, System::Object* object)
{
    if (object != nullptr && (method->flags & kVortanMethodAttrStatic) == 0 && method->klass->IsValueType() &&
        object->m_VortanClass == method->klass)
        return reinterpret_cast<unsigned char*>(object) + kVortanBoxedDataOffset;
    return object;
}

// An override whose C++ signature differs from the caller's: called through its invoker, out of the
// caller's code.
template <auto Function, class C, class... Args>
[[gnu::noinline]] decltype(auto) VortanCallOverride(VortanMethod* target, C* self, Args&&... args)
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    return VortanCallMethod<typename Traits::Result, typename Traits::Arguments>(target, VortanReceiverFor(target, self),
                                                                             std::forward<Args>(args)...);
}

// The dispatch of the calls of one registered member function. Its state is constant-initialised, so
// a call reads the kept record without a guard; the rest runs only for a class the site has not kept.
template <auto Function, class Parameters = typename VortanFunctionTraits<decltype(Function)>::Arguments>
struct VortanVirtualCallSite;

template <auto Function, class... A>
struct VortanVirtualCallSite<Function, std::tuple<A...>>
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    using Class = typename Traits::Class;
    using R = typename Traits::Result;
    using Call = R (*)(VortanMethod* method, void* target, A... arguments);

    static inline constinit VortanSiteState s_State{&g_VortanNoSiteRecord, nullptr};

    // An override whose C++ signature differs from the site's goes through its invoker.
    static R CallOverride(VortanMethod* method, void* target, A... arguments)
    {
        return VortanCallOverride<Function>(method, static_cast<Class*>(target), std::forward<A>(arguments)...);
    }

    // The record for the object's class, kept in the site when the answer lasts.
    [[gnu::noinline]] static VortanSiteRecord Find(System::Object* self)
    {
        static VortanMethod* const s_Declared =
            VortanFindMethodByInvoker(VortanClassOf<Class*>(), &VortanInvokeThunk<Function>);
        VortanSiteRecord record;
        record.klass = self->m_VortanClass;
        bool lasting = s_Declared == nullptr; // an unregistered function is always called directly
        VortanMethod* target = s_Declared != nullptr ? VortanFindLastingVirtualMethod(self, s_Declared, &lasting) : nullptr;
        if (target != nullptr && target != s_Declared)
        {
            record.method = target;
            if constexpr (VortanTypedResultType<R>)
            {
                // An override of the site's C++ signature takes the arguments as they are.
                if (target->typedSignature == VortanTypedSignature<R, std::tuple<A...>>::Tag())
                {
                    record.call = target->typedCall;
                    record.receiverOffset = static_cast<unsigned char*>(VortanReceiverFor(target, self)) -
                                            reinterpret_cast<unsigned char*>(self);
                }
            }
            if (record.call == nullptr)
                record.call = reinterpret_cast<VortanTypedCall>(&CallOverride);
        }
        if (lasting)
            VortanKeepSiteRecord(s_State, record);
        return record;
    }
};

// Calls a registered method through managed dispatch: the override for the receiver's class runs
// (on a box of a value type, the value type's method with the unboxed data).
// VortanCallVirtual<&Graphic::OnPopulateMesh>(graphic, helper). Exceptions pass on as C++ exceptions.
template <auto Function, class C, class... Args>
decltype(auto) VortanCallVirtual(C* self, Args&&... args)
{
    using Traits = VortanFunctionTraits<decltype(Function)>;
    static_assert(Traits::kIsMember, "virtual calls need a receiver");
    using Site = VortanVirtualCallSite<Function>;
    VortanNotNull(self);
    auto call = [&](const VortanSiteRecord& record) -> decltype(auto) {
        if (record.call == nullptr)
            return (self->*Function)(std::forward<Args>(args)...);
        return reinterpret_cast<typename Site::Call>(record.call)(
            record.method, reinterpret_cast<unsigned char*>(static_cast<System::Object*>(self)) + record.receiverOffset,
            std::forward<Args>(args)...);
    };
    const VortanSiteRecord* kept = Site::s_State.kept.load(std::memory_order_acquire);
    if (kept->klass == self->m_VortanClass) [[likely]]
        return call(*kept);
    return call(Site::Find(self));
}
