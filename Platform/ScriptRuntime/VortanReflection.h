#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"

// Reflection beyond the type tests: methods by name, binding flags and exact parameter types, parameter
// lists, type lookup by name, closing a generic class over a runtime type and its constructors.

namespace System::Reflection
{
// The binding flags the runtime honours (the rest are accepted and ignored).
enum BindingFlags : int32_t
{
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
};

class ParameterInfo : public Object
{
    VORTAN_CLASS(ParameterInfo, Object)

public:
    Type* get_ParameterType() { return m_ParameterType; }
    int32_t get_Position() { return m_Position; }
    Type* m_ParameterType;
    int32_t m_Position;
};

// A constructor of a class: ".ctor" with its parameters (the parameterless one runs the C++ constructor).
class ConstructorInfo : public Object
{
    VORTAN_CLASS(ConstructorInfo, Object)

public:
    // A new instance: the parameterless constructor first, then this constructor with the arguments
    // (boxed values for value-type parameters). A wrong argument count raises ArgumentException.
    Object* Invoke(ArrayOf<Object*>* arguments);
    VortanClass* m_Class;
    VortanMethod* m_Method; // null for the parameterless constructor
};
} // namespace System::Reflection

// The first method of klass or, unless DeclaredOnly, of its bases (private ones of bases excepted) with
// this name, whose static-ness and access the flags admit and whose parameter types are exactly these
// classes (by value). Null when none.
VortanMethod* VortanFindMethodExact(VortanClass* klass, const char* name, int32_t bindingFlags,
                                    const std::vector<VortanClass*>& parameterClasses);

// Member values by name on an object's run-time class and its bases, boxed for value types. A
// property is its public instance getter "get_<name>" without parameters; what the getter raises
// passes on. False (value untouched) when the class has no such member.
bool VortanGetPropertyValue(System::Object* target, const char* name, System::Object*& value);
bool VortanGetFieldValue(System::Object* target, const char* name, System::Object*& value);

// A class by its name ("Namespace.Name", nested "Outer+Inner", then optionally ", Assembly" with further
// ", Key=Value" parts): only the images the runtime has are searched, nothing is loaded. A name without
// an assembly part is searched in the core library. Null when nothing is found or the name does not parse.
VortanClass* VortanFindClassByTypeName(const char* utf8Name);
// Whether the name parses as a type name and has no assembly part.
bool VortanTypeNameLacksAssembly(const char* utf8Name);

// The C++ instantiations a generic definition has, so that reflection can close it over a class known
// only at run time. argument null registers the body shared by every reference type.
void VortanRegisterGenericBody(VortanClass* definition, VortanClass* argument, int32_t instanceSize,
                               VortanMemberRegistration registerMembers);
// The definition closed over argument through a registered body; null when it has no body for it.
VortanClass* VortanCloseGenericClass(VortanClass* definition, VortanClass* argument);

// The parameter types of a shared reference-type body name System.Object; this puts the constructed
// class's own type arguments in their place (parameter i takes type argument argumentIndex[i], or keeps
// its type for -1).
void VortanBindSharedParameters(VortanMethod* method, const std::vector<int>& argumentIndex);

namespace System::Threading
{
class Interlocked
{
public:
    // Stores value when *location is comparand; returns what *location held.
    template <class T>
    static T* CompareExchange(T** location, T* value, T* comparand)
    {
        std::atomic_ref<T*> slot(*VortanNotNull(location));
        slot.compare_exchange_strong(comparand, value, std::memory_order_acq_rel);
        return comparand;
    }
};
} // namespace System::Threading
