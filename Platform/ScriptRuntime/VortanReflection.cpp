/*
 * Builds attribute instances from registered metadata and answers the type tests of System.Type.
 * Attribute constructors with arguments are not run: NewAttributeInstance creates the object, runs
 * its default constructor and then writes the recorded arguments straight into the instance fields
 * by position. VortanApiClassGetCustomAttributes collects these instances along the class chain
 * and copies them into a managed array. The System.Type methods are thin wrappers that unwrap
 * m_Class and call the class functions.
 */
#include <cstring>
#include <vector>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// Type tests and attribute instances: what script code asks of System.Type.
namespace
{
// The instance fields of klass and its bases, base class fields first.
std::vector<VortanField*> InstanceFieldsInOrder(VortanClass* klass)
{
    // The chain is gathered from the class up to its root and then walked backwards, which puts
    // base fields first. This order decides which argument lands in which field.
    std::vector<VortanClass*> chain;
    for (VortanClass* current = klass; current != nullptr; current = VortanApiClassGetParent(current))
        chain.push_back(current);
    std::vector<VortanField*> fields;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        void* iterator = nullptr;
        while (VortanField* field = VortanApiClassGetFields(*it, &iterator))
        {
            // A negative offset marks a field without a place inside the instance, and
            // StoreArgument adds the offset to the object's address.
            if (VortanApiFieldGetOffset(field) >= 0)
                fields.push_back(field);
        }
    }
    return fields;
}

// The integer code a field stores: an enum's underlying type, or the field's own.
int32_t StorageCode(VortanType* type)
{
    VortanClass* klass = VortanApiTypeGetClassOrElementClass(type);
    if (klass != nullptr && VortanApiClassIsEnum(klass))
        return VortanApiTypeGetTypeCode(VortanApiClassGetEnumBaseType(klass));
    return VortanApiTypeGetTypeCode(type);
}

// Zero means the code is not an integer type, which StoreArgument takes as a mismatch.
size_t IntegerSize(int32_t code)
{
    switch (code)
    {
        case kVortanTypeBoolean:
        case kVortanTypeI1:
        case kVortanTypeU1: return 1;
        case kVortanTypeChar:
        case kVortanTypeI2:
        case kVortanTypeU2: return 2;
        case kVortanTypeI4:
        case kVortanTypeU4: return 4;
        case kVortanTypeI8:
        case kVortanTypeU8: return 8;
        default: return 0;
    }
}

// Stores one constructor argument into its field; false when the kinds do not match.
bool StoreArgument(System::Object* instance, VortanField* field, const VortanAttributeArgument& argument)
{
    // The offset counts from the start of the object, header included, so no header size is added.
    unsigned char* slot = reinterpret_cast<unsigned char*>(instance) + VortanApiFieldGetOffset(field);
    VortanType* type = VortanApiFieldGetType(field);
    const int32_t code = StorageCode(type);
    switch (argument.kind)
    {
        case VortanAttributeArgument::kInteger:
        {
            const size_t size = IntegerSize(code);
            if (size == 0)
                return false;
            // Booleans are reduced to 0 or 1 because only the low byte is stored. An argument of
            // 256 has a low byte of 0 and would otherwise read back as false.
            const int64_t value = code == kVortanTypeBoolean ? (argument.integer != 0 ? 1 : 0) : argument.integer;
            std::memcpy(slot, &value, size); // little-endian: the low bytes
            return true;
        }
        case VortanAttributeArgument::kFloat:
            if (code == kVortanTypeR4)
            {
                // The argument is held as a double, so it must be converted before its bytes are
                // copied into a 4-byte slot.
                const float value = static_cast<float>(argument.floating);
                std::memcpy(slot, &value, sizeof(value));
                return true;
            }
            if (code == kVortanTypeR8)
            {
                std::memcpy(slot, &argument.floating, sizeof(argument.floating));
                return true;
            }
            return false;
        case VortanAttributeArgument::kString:
        {
            if (code != kVortanTypeString)
                return false;
            System::String* text = System::String::New(argument.string);
            // Copies the reference, not the characters: the slot holds a pointer to the new
            // string.
            std::memcpy(slot, &text, sizeof(text));
            return true;
        }
        case VortanAttributeArgument::kClass:
        {
            VortanClass* fieldClass = VortanApiTypeGetClassOrElementClass(type);
            // A class argument becomes a System.Type object, so the field must be declared as
            // exactly Type or Object.
            if (fieldClass != System::Type::StaticClass() && fieldClass != VortanCorlib::Object())
                return false;
            System::Type* value = VortanApiClassGetSystemType(argument.klass);
            std::memcpy(slot, &value, sizeof(value));
            return true;
        }
    }
    return false;
}

// Returns null when the class cannot be instantiated. An exception from the default constructor is
// raised again here and ends the whole attribute query.
System::Object* NewAttributeInstance(VortanClass* attributeClass, const VortanAttributeArgument* arguments, int count)
{
    System::Object* instance = VortanApiObjectNew(attributeClass);
    if (instance == nullptr)
        return nullptr;
    System::Exception* exception = nullptr;
    VortanApiRuntimeObjectInit(instance, &exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    // Arguments are matched to fields by position, not name. If a base declares field a and the
    // class declares b and c, two arguments go to a and b while c keeps what the default
    // constructor gave it. Reordering an attribute's fields, or adding one to its base, therefore
    // changes where values go. Surplus arguments are ignored, and a mismatched one leaves its
    // field as constructed.
    const std::vector<VortanField*> fields = InstanceFieldsInOrder(attributeClass);
    for (int i = 0; i < count && static_cast<size_t>(i) < fields.size(); ++i)
        StoreArgument(instance, fields[static_cast<size_t>(i)], arguments[i]);
    return instance;
}
} // namespace

// Attributes of the class itself come first, then those of each base when inherit is set. A null
// attributeClass selects every attribute. With no match the result is an empty array, not null.
System::Array* VortanApiClassGetCustomAttributes(VortanClass* klass, VortanClass* attributeClass, bool inherit)
{
    std::vector<System::Object*, VortanTracedAllocator<System::Object*>> found; // scanned by the collector
    for (VortanClass* current = klass; current != nullptr; current = inherit ? VortanApiClassGetParent(current) : nullptr)
    {
        const VortanAttributeArgument* arguments = nullptr;
        int count = 0;
        for (int i = 0; VortanClass* attribute = VortanApiClassGetAttribute(current, i, &arguments, &count); ++i)
        {
            if (attributeClass == nullptr || VortanApiClassIsSubclassOf(attribute, attributeClass, true))
                found.push_back(NewAttributeInstance(attribute, arguments, count));
        }
    }
    VortanClass* elementClass = attributeClass != nullptr ? attributeClass : VortanCorlib::Attribute();
    // Allocated while found still holds the instances, so a collection at this point can reach
    // them.
    System::Array* result = VortanAllocateArray(elementClass, static_cast<int64_t>(found.size()));
    auto** elements = reinterpret_cast<System::Object**>(result->ElementBytes());
    for (size_t i = 0; i < found.size(); ++i)
        elements[i] = found[i];
    return result;
}

// --- System.Type --------------------------------------------------------------------------------
System::Type* System::Type::get_BaseType()
{
    // A class without a parent gives null, because VortanApiClassGetSystemType passes null
    // through.
    return VortanApiClassGetSystemType(VortanApiClassGetParent(m_Class));
}

System::String* System::Type::get_Name()
{
    return String::New(VortanApiClassGetName(m_Class));
}

System::String* System::Type::get_FullName()
{
    return String::New(VortanClassFullName(m_Class).c_str());
}

bool System::Type::IsSubclassOf(Type* other)
{
    VortanNotNull(other);
    // The explicit inequality keeps a type from counting as its own subclass.
    return other->m_Class != m_Class && VortanApiClassIsSubclassOf(m_Class, other->m_Class, false);
}

bool System::Type::IsAssignableFrom(Type* other)
{
    // The roles are swapped compared with IsSubclassOf: other is the candidate and this type is
    // the target. Null is assignable to nothing here and gives false.
    return other != nullptr && VortanApiClassIsSubclassOf(other->m_Class, m_Class, true);
}

bool System::Type::IsInstanceOfType(Object* object)
{
    return object != nullptr && VortanApiClassIsSubclassOf(object->m_VortanClass, m_Class, true);
}

System::ArrayOf<System::Object*>* System::Type::GetCustomAttributes(Type* attributeType, bool inherit)
{
    VortanClass* attributeClass = attributeType != nullptr ? attributeType->m_Class : nullptr;
    // The array's element class remains the requested attribute class; the cast changes only the
    // C++ view of it.
    return static_cast<ArrayOf<Object*>*>(VortanApiClassGetCustomAttributes(m_Class, attributeClass, inherit));
}
