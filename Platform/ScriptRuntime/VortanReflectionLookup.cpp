/*
 * Finds classes, methods and constructors by name and exact signature, closes generic classes over
 * types known at run time, and reads properties and fields by name. Type names are parsed strictly
 * and then looked up in one image. Method lookups go through VortanFindMethodExact, which compares
 * parameter types by pointer. Generic closing depends on a mutex-guarded registry that must be
 * filled by VortanRegisterGenericBody beforehand. The System.Type and reflection members at the
 * end turn null or failed results into managed exceptions where their callers expect them.
 */
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Platform/ScriptRuntime/VortanReflection.h"

using namespace System;

VORTAN_CLASS_BEGIN(Reflection::ParameterInfo, VortanCorlib::kImageName, "System.Reflection", "ParameterInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_ParameterType, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Position, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_ParameterType, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Position, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Reflection::ConstructorInfo, VortanCorlib::kImageName, "System.Reflection", "ConstructorInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// The flags must name both a kind and an access. 20 (instance 4 + public 16) admits a public
// instance method, while 4 alone admits nothing. Every access other than public counts as
// non-public.
bool FlagsAdmit(const VortanMethod* method, int32_t flags)
{
    const bool isStatic = (method->flags & kVortanMethodAttrStatic) != 0;
    if (isStatic ? (flags & Reflection::kBindingStatic) == 0 : (flags & Reflection::kBindingInstance) == 0)
        return false;
    const bool isPublic = (method->flags & kVortanMethodAttrAccessMask) == kVortanMethodAttrPublic;
    return isPublic ? (flags & Reflection::kBindingPublic) != 0 : (flags & Reflection::kBindingNonPublic) != 0;
}

bool ParametersAre(const VortanMethod* method, const std::vector<VortanClass*>& classes)
{
    if (method->parameters.size() != classes.size())
        return false;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const VortanType* type = method->parameters[i];
        // Each class has one by-value type object, so comparing addresses is an exact match: no
        // conversion or base class is accepted. By-reference parameters and null classes never
        // match.
        if (type->byRef || classes[i] == nullptr || type != &classes[i]->byvalType)
            return false;
    }
    return true;
}

// A null array and a null element raise the same exception, so callers get a list without gaps. An
// empty array is valid and means no parameters.
std::vector<VortanClass*> ClassesOf(ArrayOf<Type*>* types)
{
    std::vector<VortanClass*> classes;
    if (types == nullptr)
        VortanRaiseArgumentNull("types");
    for (int32_t i = 0; i < types->Length(); ++i)
    {
        Type* type = types->Data()[i];
        if (type == nullptr)
            VortanRaiseArgumentNull("types");
        classes.push_back(type->m_Class);
    }
    return classes;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Text made up of spaces and tabs gives an empty string, which ParseTypeName then rejects.
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits "Type, Assembly, Key=Value" into its type and assembly parts; false when the type part is not a
// plain (non-generic, non-array) type name.
bool ParseTypeName(const char* utf8Name, std::string& typeName, std::string& assemblyName)
{
    if (utf8Name == nullptr)
        return false;
    const std::string text(utf8Name);
    const size_t comma = text.find(',');
    typeName = Trim(text.substr(0, comma));
    // For "A.B, Core, Version=1" the commas are at 3 and 9, so 9 - 3 - 1 = 5 characters from
    // position 4 give " Core", trimmed to "Core". Without a second comma the length comes out huge
    // and substr stops at the end of the text.
    assemblyName = comma == std::string::npos ? std::string() : Trim(text.substr(comma + 1, text.find(',', comma + 1) - comma - 1));
    // A comma promises an assembly, so "A.B," is refused rather than searched for in the core
    // library.
    if (typeName.empty() || (comma != std::string::npos && assemblyName.empty()))
        return false;
    bool expectName = true; // at the start of a name segment
    for (char c : typeName)
    {
        // The backtick lets names such as "List`1" through, while brackets, asterisks and inner
        // spaces are refused. Bytes from 0x80 up are the parts of multi-byte UTF-8 characters,
        // accepted undecoded; the cast is needed because char may be signed.
        const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '`' || static_cast<unsigned char>(c) >= 0x80;
        if (nameChar)
            expectName = false;
        else if ((c == '.' || c == '+') && !expectName)
            expectName = true;
        else
            return false;
    }
    // Still expecting a name means the text ended in a separator, as in "A.". Leading and doubled
    // separators have already failed in the loop.
    return !expectName;
}

VortanClass* FindInImage(VortanImage* image, const std::string& typeName)
{
    if (image == nullptr)
        return nullptr;
    // "A.B+C" -> namespace "A", outer "B", nested "C".
    const size_t plus = typeName.find('+');
    // Without a plus the position is npos and substr takes the whole name. The namespace is split
    // off at the last dot of this outer part, so a dot after the plus cannot move the split.
    const std::string outer = typeName.substr(0, plus);
    const size_t dot = outer.rfind('.');
    const std::string namespaze = dot == std::string::npos ? std::string() : outer.substr(0, dot);
    std::string name = dot == std::string::npos ? outer : outer.substr(dot + 1);
    if (plus != std::string::npos)
    {
        // The plus is included, so "+C+D" turns into "/C/D" and the name passed on for "A.B+C+D"
        // is "B/C/D" in namespace "A".
        std::string nested = typeName.substr(plus);
        for (char& c : nested)
            c = c == '+' ? '/' : c;
        name += nested;
    }
    return VortanApiClassFromName(image, namespaze.c_str(), name.c_str());
}

// One compiled instantiation: the size and member registration that VortanCloseGenericClass needs
// to build the constructed class.
struct GenericBody
{
    VortanClass* definition;
    VortanClass* argument; // null: every reference type
    int32_t instanceSize;
    VortanMemberRegistration registerMembers;
};

// The mutex guards bodies; hold it for every read or change of the vector.
struct GenericBodies
{
    std::mutex mutex;
    std::vector<GenericBody> bodies;
};

GenericBodies& Bodies()
{
    // Created on first use, so registrations made during static initialisation find it ready, and
    // never deleted, so it outlives static destruction.
    static GenericBodies* const s_Bodies = new GenericBodies;
    return *s_Bodies;
}
} // namespace

VortanMethod* VortanFindMethodExact(VortanClass* klass, const char* name, int32_t bindingFlags,
                                    const std::vector<VortanClass*>& parameterClasses)
{
    VortanMetadataEnsureComplete();
    // Starts at the class itself and moves up, so a method declared in a derived class is found
    // before one with the same signature in a base.
    for (VortanClass* current = klass; current != nullptr; current = current->parent)
    {
        for (VortanMethod* method : *current->methods)
        {
            const bool inheritedPrivate =
                current != klass && (method->flags & kVortanMethodAttrAccessMask) == kVortanMethodAttrPrivate;
            if (!inheritedPrivate && std::strcmp(method->name, name) == 0 && FlagsAdmit(method, bindingFlags) &&
                ParametersAre(method, parameterClasses))
                return method;
        }
        // Checked after the first class has been searched, so DeclaredOnly still covers klass
        // itself.
        if ((bindingFlags & Reflection::kBindingDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

bool VortanTypeNameLacksAssembly(const char* utf8Name)
{
    std::string typeName;
    std::string assemblyName;
    // False also covers names that do not parse, so it does not by itself mean that an assembly
    // was given.
    return ParseTypeName(utf8Name, typeName, assemblyName) && assemblyName.empty();
}

VortanClass* VortanFindClassByTypeName(const char* utf8Name)
{
    std::string typeName;
    std::string assemblyName;
    if (!ParseTypeName(utf8Name, typeName, assemblyName))
        return nullptr;
    if (assemblyName.empty())
        return FindInImage(VortanApiGetCorlib(), typeName);
    VortanAssembly* assembly = VortanApiDomainAssemblyOpen(VortanApiDomainGet(), assemblyName.c_str());
    return assembly != nullptr ? FindInImage(VortanApiAssemblyGetImage(assembly), typeName) : nullptr;
}

void VortanRegisterGenericBody(VortanClass* definition, VortanClass* argument, int32_t instanceSize,
                               VortanMemberRegistration registerMembers)
{
    GenericBodies& bodies = Bodies();
    std::lock_guard<std::mutex> lock(bodies.mutex);
    for (const GenericBody& body : bodies.bodies)
    {
        // The first registration of a pair wins; repeating it, even with another size, changes
        // nothing.
        if (body.definition == definition && body.argument == argument)
            return;
    }
    bodies.bodies.push_back(GenericBody{definition, argument, instanceSize, registerMembers});
}

VortanClass* VortanCloseGenericClass(VortanClass* definition, VortanClass* argument)
{
    if (definition == nullptr || argument == nullptr)
        return nullptr;
    VortanMetadataEnsureComplete();
    // Reference-type arguments may fall back on the body registered with a null argument. Value
    // types need a body of their own.
    const bool shared = !argument->IsValueType();
    // Starts out with a null definition, which after the search still means that nothing matched.
    // It is a copy, so the inflation below runs with the mutex released and does not depend on the
    // vector's storage.
    GenericBody found{};
    {
        GenericBodies& bodies = Bodies();
        std::lock_guard<std::mutex> lock(bodies.mutex);
        for (const GenericBody& body : bodies.bodies)
        {
            if (body.definition == definition && (body.argument == argument || (shared && body.argument == nullptr)))
            {
                found = body;
                // An exact body ends the search, while a shared one is only remembered, because an
                // exact one may follow. With bodies for null and then String, closing over String
                // uses the second.
                if (body.argument == argument)
                    break;
            }
        }
    }
    if (found.definition == nullptr)
        return nullptr;
    // The real argument is passed even when the shared body was chosen, so the constructed class
    // is told its actual type argument.
    return VortanInflateGenericClass(definition, {argument}, found.instanceSize, found.registerMembers);
}

void VortanBindSharedParameters(VortanMethod* method, const std::vector<int>& argumentIndex)
{
    const std::vector<VortanClass*>* arguments = method->klass->genericArguments;
    if (arguments == nullptr)
        return;
    for (size_t i = 0; i < argumentIndex.size() && i < method->parameters.size(); ++i)
    {
        const int index = argumentIndex[i];
        // With indexes {0, -1} on a class closed over String, the first parameter becomes String
        // and the second keeps its type. Value-type arguments are skipped because the shared body
        // serves reference types.
        if (index >= 0 && static_cast<size_t>(index) < arguments->size() && !(*arguments)[index]->IsValueType())
            method->parameters[i] = &(*arguments)[index]->byvalType;
    }
}

// --- System.Type ------------------------------------------------------------------------------------
bool Type::get_IsPrimitive()
{
    return m_Class != nullptr && m_Class->primitive;
}

Reflection::MethodInfo* Type::GetMethod(String* name, int32_t bindingFlags, ArrayOf<Type*>* types)
{
    if (name == nullptr)
        VortanRaiseArgumentNull("name");
    const std::vector<VortanClass*> classes = ClassesOf(types);
    const std::string utf8 = name->ToUtf8();
    // The UTF-8 copy is a local so that the pointer handed to the lookup stays valid throughout
    // the call.
    return Reflection::MethodInfo::For(VortanFindMethodExact(m_Class, utf8.c_str(), bindingFlags, classes));
}

// An empty type list skips the lookup and leaves m_Method null, the mark for the parameterless
// constructor that Invoke checks. A non-empty list with no match gives null instead of an object.
Reflection::ConstructorInfo* Type::GetConstructor(ArrayOf<Type*>* types)
{
    const std::vector<VortanClass*> classes = ClassesOf(types);
    VortanMethod* method = nullptr;
    if (!classes.empty())
    {
        // DeclaredOnly is needed because constructors are not inherited: without it a base class's
        // ".ctor" with the same parameters could be returned.
        method = VortanFindMethodExact(m_Class, ".ctor",
                                       Reflection::kBindingDeclaredOnly | Reflection::kBindingInstance |
                                           Reflection::kBindingPublic | Reflection::kBindingNonPublic,
                                       classes);
        if (method == nullptr)
            return nullptr;
    }
    Reflection::ConstructorInfo* info = VortanNew<Reflection::ConstructorInfo>();
    info->m_Class = m_Class;
    info->m_Method = method;
    return info;
}

Type* Type::MakeGenericType(Type* argument)
{
    if (argument == nullptr)
        VortanRaiseArgumentNull("typeArguments");
    // Tested after the argument, so a null argument is reported first even on a type that is not
    // generic.
    if (m_Class == nullptr || !m_Class->genericDefinition)
        VortanThrow<InvalidOperationException>("The type is not a generic type definition.");
    VortanClass* closed = VortanCloseGenericClass(m_Class, argument->m_Class);
    // Null here means no body was registered that fits the argument.
    if (closed == nullptr)
        VortanThrow<ArgumentException>("The runtime has no instantiation of the generic type for this argument.");
    return VortanApiClassGetSystemType(closed);
}

Type* Type::GetType(String* name, bool throwOnError)
{
    if (name == nullptr)
        VortanRaiseArgumentNull("typeName");
    const std::string utf8 = name->ToUtf8();
    VortanClass* klass = VortanFindClassByTypeName(utf8.c_str());
    if (klass == nullptr && throwOnError)
        VortanThrow<TypeLoadException>(("Could not load type '" + utf8 + "'.").c_str());
    // When throwOnError is false, a class that was not found goes through as null and the caller
    // gets null.
    return VortanApiClassGetSystemType(klass);
}

Object* Reflection::ConstructorInfo::Invoke(ArrayOf<Object*>* arguments)
{
    const int32_t count = arguments != nullptr ? arguments->Length() : 0;
    const int32_t expected = m_Method != nullptr ? static_cast<int32_t>(m_Method->parameters.size()) : 0;
    // Checked before anything is created. For the parameterless constructor the expected count is
    // 0, and a null array counts as no arguments.
    if (count != expected)
        VortanThrow<ArgumentException>("Parameter count mismatch.");
    Object* instance = VortanApiObjectNew(m_Class);
    if (instance == nullptr)
        VortanThrow<MemberAccessException>("Cannot create an instance of this class.");
    Exception* exception = nullptr;
    // The default constructor runs even when a constructor with arguments follows, so that one
    // starts from an initialised object.
    VortanApiRuntimeObjectInit(instance, &exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    if (m_Method == nullptr)
        return instance;
    // One slot more than the arguments, so the vector is never empty; the spare one stays null.
    std::vector<void*> slots(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i)
        slots[static_cast<size_t>(i)] = arguments->Data()[i];
    VortanApiRuntimeInvokeConvertArgs(m_Method, instance, slots.data(), count, &exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    return instance;
}

// --- Methods ------------------------------------------------------------------------------------------
ArrayOf<Reflection::ParameterInfo*>* Reflection::MethodInfo::GetParameters()
{
    // Without a method the result is an empty array, not null.
    const int32_t count = m_Method != nullptr ? static_cast<int32_t>(m_Method->parameters.size()) : 0;
    ArrayOf<ParameterInfo*>* parameters = ArrayOf<ParameterInfo*>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ParameterInfo* parameter = VortanNew<ParameterInfo>();
        parameter->m_ParameterType = VortanApiClassGetSystemType(VortanApiClassFromType(m_Method->parameters[static_cast<size_t>(i)]));
        parameter->m_Position = i;
        parameters->Data()[i] = parameter;
    }
    return parameters;
}

bool Reflection::MethodInfo::Equals(Object* other)
{
    MethodInfo* info = VortanAs<MethodInfo>(other);
    // Compares the metadata method, so two separate MethodInfo objects for the same method are
    // equal. Null or an object of another class gives false.
    return info != nullptr && info->m_Method == m_Method;
}

bool VortanGetPropertyValue(System::Object* target, const char* name, System::Object*& value)
{
    if (target == nullptr || name == nullptr)
        return false;
    const std::string getter = std::string("get_") + name;
    // DeclaredOnly is left out so that inherited getters are found. The empty class list keeps out
    // methods of the same name that take parameters.
    VortanMethod* method = VortanFindMethodExact(target->m_VortanClass, getter.c_str(),
                                                 System::Reflection::kBindingInstance | System::Reflection::kBindingPublic, {});
    if (method == nullptr)
        return false;
    System::Exception* exception = nullptr;
    System::Object* result = VortanApiRuntimeInvoke(method, target, nullptr, &exception);
    // Raised before value is assigned, so the caller's variable keeps its old content when the
    // getter fails.
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    value = result;
    return true;
}

bool VortanGetFieldValue(System::Object* target, const char* name, System::Object*& value)
{
    if (target == nullptr || name == nullptr)
        return false;
    VortanField* field = VortanApiClassGetFieldFromName(target->m_VortanClass, name);
    // A negative offset has no storage inside the object and is treated as if the field did not
    // exist.
    if (field == nullptr || VortanApiFieldGetOffset(field) < 0)
        return false;
    VortanClass* fieldClass = VortanApiClassFromType(VortanApiFieldGetType(field));
    // A value-type receiver keeps its data after the box header, as every object's fields do.
    const unsigned char* data = reinterpret_cast<const unsigned char*>(target) + VortanApiFieldGetOffset(field);
    // A value-type field is copied into a new box, so later changes to the object do not show in
    // it. Any other field is read as the reference stored in the slot, which may be null while the
    // function still returns true.
    if (fieldClass != nullptr && VortanApiClassIsValueType(fieldClass))
        value = VortanBox(fieldClass, data);
    else
        std::memcpy(&value, data, sizeof(value));
    return true;
}
