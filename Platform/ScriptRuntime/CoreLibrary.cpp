/*
 * Registers the core library's root classes and describes its attribute, collection and date-time
 * classes to the runtime, then implements much of their behaviour. A static registrar object fills
 * in the hand-made class records during static initialisation, while the accessors near the end
 * hand out the addresses of those records. ArrayList and Hashtable share one array-growing helper
 * and keep entries in insertion order, and their enumerators read the live collection through a
 * pointer and an index that starts before the first entry. Script-side enumeration through
 * IEnumerator resolves methods by registered name, so the registrations and the implementations
 * must stay in step. Argument checks rely on the raise helpers not returning.
 */
#include "Platform/ScriptRuntime/CoreLibrary.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanFormat.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Platform/ScriptRuntime/VortanReflection.h"

// The core library's root classes. Object, String, Array, Type and the primitives are declared in
// ManagedObjects.h (the templates need them first), so they register here by hand.
namespace
{
// constinit guarantees these records are initialised before any dynamic initialiser runs, so
// another source file may take their addresses during start-up. Their descriptive contents arrive
// only when s_CoreClassRegistrar is constructed.
constinit VortanClass s_Object;
constinit VortanClass s_ValueType;
constinit VortanClass s_Enum;
constinit VortanClass s_Array;
constinit VortanClass s_String;
constinit VortanClass s_Type;
constinit VortanClass s_Void;
constinit VortanClass s_Boolean;
constinit VortanClass s_Char;
constinit VortanClass s_SByte;
constinit VortanClass s_Byte;
constinit VortanClass s_Int16;
constinit VortanClass s_UInt16;
constinit VortanClass s_Int32;
constinit VortanClass s_UInt32;
constinit VortanClass s_Int64;
constinit VortanClass s_UInt64;
constinit VortanClass s_Single;
constinit VortanClass s_Double;
constinit VortanClass s_IntPtr;

void RegisterObjectMembers(VortanClassBuilder& builder)
{
    using ThisClass = System::Object;
    VortanMembers<ThisClass> members(builder, false);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetType, kVortanMethodAttrPublic);
}

void RegisterStringMembers(VortanClassBuilder& builder)
{
    using ThisClass = System::String;
    VortanMembers<ThisClass> members(builder, false);
    VORTAN_FIELD(m_Length, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FirstChar, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_Length, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Chars, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Equals is overloaded, so a bare member pointer would be ambiguous and the signature has to
    // be spelled out. Only the Object* overload takes slot flags, since it is the one that
    // overrides Object's Equals; the String* overload is an ordinary public method.
    VORTAN_METHOD_OVERLOAD(Equals, bool (ThisClass::*)(System::String*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Equals, bool (ThisClass::*)(System::Object*), kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(ToString, System::String* (ThisClass::*)(), kVortanMethodSlot);
    VORTAN_METHOD(IsNullOrEmpty, kVortanMethodAttrPublic);
    VORTAN_METHOD(op_Equality, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Concat, kVortanMethodAttrPublic);
    VORTAN_METHOD(Format, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToLowerInvariant, kVortanMethodAttrPublic);
    VORTAN_METHOD(Replace, kVortanMethodAttrPublic);
}

// GetCustomAttributes and the type tests are plain public methods here; ToString is the one member
// registered with slot flags, replacing the version inherited from Object.
void RegisterTypeMembers(VortanClassBuilder& builder)
{
    using ThisClass = System::Type;
    VortanMembers<ThisClass> members(builder, false);
    VORTAN_FIELD(m_Class, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_BaseType, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_FullName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(IsSubclassOf, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsAssignableFrom, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsInstanceOfType, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCustomAttributes, kVortanMethodAttrPublic);
}

// Gathers the arguments into an identity and hands it to the runtime under the corlib image name.
// The defaults suit classes that have no primitive type code and no members to describe, such as
// ValueType and Array.
void RegisterCoreClass(VortanClass* klass, const char* namespaze, const char* name, VortanClass* parent,
                       VortanClassKind kind, int32_t valueSize, uint32_t flags, VortanTypeCode primitiveCode = kVortanTypeEnd,
                       VortanMemberRegistration members = nullptr)
{
    VortanClassIdentity identity;
    identity.image = VortanCorlib::kImageName;
    identity.namespaze = namespaze;
    identity.name = name;
    identity.parent = parent;
    identity.flags = flags;
    identity.kind = kind;
    identity.valueSize = valueSize;
    // A boxed value is the object header followed by its data, so Int32 registers header + 4 bytes
    // and Void just the header. Reference classes register the header size alone; their valueSize
    // of 8 is the size of a reference and is not added.
    identity.instanceSize = static_cast<int32_t>(kind == kVortanClassValueType ? kVortanObjectHeaderSize + valueSize
                                                                                : kVortanObjectHeaderSize);
    identity.typeCode = primitiveCode;
    identity.registerMembers = members;
    VortanRegisterClass(klass, identity);
}

// The constructor does all the work; the single static instance declared with the struct makes it
// run once, before main or when the containing library is loaded.
struct CoreClassRegistrar
{
    CoreClassRegistrar()
    {
        // Parents come before their children in this sequence: Object first, then ValueType, then
        // Enum and the primitives that derive from ValueType.
        const uint32_t kPublic = kVortanTypeAttrPublic | kVortanTypeAttrSerializable;
        const uint32_t kSealed = kPublic | kVortanTypeAttrSealed;
        RegisterCoreClass(&s_Object, "System", "Object", nullptr, kVortanClassReference, 8, kPublic, kVortanTypeEnd,
                          &RegisterObjectMembers);
        // ValueType and Enum are registered as reference classes although the types derived from
        // them are values, which is the usual .NET arrangement: only the concrete descendants have
        // inline data.
        RegisterCoreClass(&s_ValueType, "System", "ValueType", &s_Object, kVortanClassReference, 8,
                          kPublic | kVortanTypeAttrAbstract);
        RegisterCoreClass(&s_Enum, "System", "Enum", &s_ValueType, kVortanClassReference, 8,
                          kPublic | kVortanTypeAttrAbstract);
        RegisterCoreClass(&s_Array, "System", "Array", &s_Object, kVortanClassReference, 8,
                          kPublic | kVortanTypeAttrAbstract);
        RegisterCoreClass(&s_String, "System", "String", &s_Object, kVortanClassReference, 8, kSealed, kVortanTypeEnd,
                          &RegisterStringMembers);
        RegisterCoreClass(&s_Type, "System", "Type", &s_Object, kVortanClassReference, 8, kPublic, kVortanTypeEnd,
                          &RegisterTypeMembers);
        // Void has a value size of 0 yet still needs a class and a type code, so that it can be
        // named like the other primitives.
        RegisterCoreClass(&s_Void, "System", "Void", &s_ValueType, kVortanClassValueType, 0, kSealed, kVortanTypeVoid);
        RegisterCoreClass(&s_Boolean, "System", "Boolean", &s_ValueType, kVortanClassValueType, 1, kSealed,
                          kVortanTypeBoolean);
        RegisterCoreClass(&s_Char, "System", "Char", &s_ValueType, kVortanClassValueType, 2, kSealed, kVortanTypeChar);
        RegisterCoreClass(&s_SByte, "System", "SByte", &s_ValueType, kVortanClassValueType, 1, kSealed, kVortanTypeI1);
        RegisterCoreClass(&s_Byte, "System", "Byte", &s_ValueType, kVortanClassValueType, 1, kSealed, kVortanTypeU1);
        RegisterCoreClass(&s_Int16, "System", "Int16", &s_ValueType, kVortanClassValueType, 2, kSealed, kVortanTypeI2);
        RegisterCoreClass(&s_UInt16, "System", "UInt16", &s_ValueType, kVortanClassValueType, 2, kSealed, kVortanTypeU2);
        RegisterCoreClass(&s_Int32, "System", "Int32", &s_ValueType, kVortanClassValueType, 4, kSealed, kVortanTypeI4);
        RegisterCoreClass(&s_UInt32, "System", "UInt32", &s_ValueType, kVortanClassValueType, 4, kSealed, kVortanTypeU4);
        RegisterCoreClass(&s_Int64, "System", "Int64", &s_ValueType, kVortanClassValueType, 8, kSealed, kVortanTypeI8);
        RegisterCoreClass(&s_UInt64, "System", "UInt64", &s_ValueType, kVortanClassValueType, 8, kSealed, kVortanTypeU8);
        RegisterCoreClass(&s_Single, "System", "Single", &s_ValueType, kVortanClassValueType, 4, kSealed, kVortanTypeR4);
        RegisterCoreClass(&s_Double, "System", "Double", &s_ValueType, kVortanClassValueType, 8, kSealed, kVortanTypeR8);
        // The size of 8 fixes native integers at 64 bits, in line with the 8-byte reference size
        // used above.
        RegisterCoreClass(&s_IntPtr, "System", "IntPtr", &s_ValueType, kVortanClassValueType, 8, kSealed, kVortanTypeI);
    }
} s_CoreClassRegistrar;
} // namespace

VORTAN_CLASS_BEGIN(System::Attribute, VortanCorlib::kImageName, "System", "Attribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::ObsoleteAttribute, VortanCorlib::kImageName, "System", "ObsoleteAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_message, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::IDisposable, VortanCorlib::kImageName, "System", "IDisposable",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(Dispose, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::IEnumerator, VortanCorlib::kImageName, "System.Collections", "IEnumerator",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(MoveNext, bool(), kVortanMethodAttrPublic);
    // CallInterfaceMethod looks up "MoveNext", "get_Current" and "Reset" by these registered
    // names, so renaming one here means changing the matching string in IEnumerator's static
    // helpers too.
    VORTAN_ABSTRACT_METHOD(get_Current, System::Object*(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(Reset, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::DateTime, VortanCorlib::kImageName, "System", "DateTime",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(dateData, kVortanFieldAttrPrivate);
    // The native method is called Construct, but metadata has to show it as ".ctor", the name .NET
    // uses for instance constructors.
    VORTAN_METHOD_NAMED(Construct, ".ctor", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Ticks, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Kind, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToUniversalTime, kVortanMethodAttrPublic);
    // SpecifyKind and get_Now take no receiver, so the static flag must accompany them; without it
    // a caller going by the metadata would expect an instance.
    VORTAN_METHOD(SpecifyKind, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(AddSeconds, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_Now, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::IList, VortanCorlib::kImageName, "System.Collections", "IList",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(get_Count, int32_t(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::IDictionary, VortanCorlib::kImageName, "System.Collections", "IDictionary",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(get_Count, int32_t(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::ArrayList, VortanCorlib::kImageName, "System.Collections", "ArrayList",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_items, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_size, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_version, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Add, kVortanMethodSlot);
    VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(GetEnumerator, kVortanMethodSlot);
    // Declares the interface for type tests and interface calls. IList's get_Count is answered by
    // the virtual get_Count registered above under the same name.
    VORTAN_IMPLEMENTS(System::Collections::IList);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::Hashtable, VortanCorlib::kImageName, "System.Collections", "Hashtable",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_keys, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_values, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_count, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Add, kVortanMethodSlot);
    VORTAN_METHOD(GetEnumerator, kVortanMethodSlot);
    VORTAN_METHOD(ContainsKey, kVortanMethodSlot);
    VORTAN_METHOD(Contains, kVortanMethodSlot);
    VORTAN_METHOD(Remove, kVortanMethodSlot);
    VORTAN_METHOD(Clone, kVortanMethodSlot);
    // As with ArrayList, get_Count above supplies the interface's abstract method through its
    // matching name.
    VORTAN_IMPLEMENTS(System::Collections::IDictionary);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::ArrayListEnumerator, VortanCorlib::kImageName, "System.Collections",
                   "ArrayListEnumerator", kVortanTypeAttrSealed)
    VORTAN_FIELD(_list, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_index, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
    // This link and the matching method names let IEnumerator's static helpers drive the
    // enumerator knowing it only as an Object.
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::ArrayEnumerator, VortanCorlib::kImageName, "System.Collections",
                   "ArrayEnumerator", kVortanTypeAttrSealed)
    VORTAN_FIELD(_array, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_index, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(System::Collections::HashtableEnumerator, VortanCorlib::kImageName, "System.Collections",
                   "HashtableEnumerator", kVortanTypeAttrSealed)
    VORTAN_FIELD(_table, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_index, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Key, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_Value, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_Current, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
VORTAN_CLASS_END()

namespace
{
// Doubles the backing array when it is full; the first growth makes room for four.
System::ArrayOf<System::Object*>* GrowObjects(System::ArrayOf<System::Object*>* items, int32_t count)
{
    // A missing array counts as capacity 0, so collections can start without allocating and still
    // pass through here on their first insertion.
    const int64_t capacity = items != nullptr ? items->Length() : 0;
    if (count < capacity)
        return items;
    // Growth goes 0 to 4, then 8, 16 and so on; a table built with capacity 3 goes to 6. Doubling
    // keeps the average copying cost of an append constant.
    System::ArrayOf<System::Object*>* grown = System::ArrayOf<System::Object*>::New(capacity == 0 ? 4 : capacity * 2);
    // Only the first count slots hold entries. The old array is left as it was, so the caller must
    // store the returned pointer.
    for (int32_t i = 0; i < count; ++i)
        grown->Data()[i] = items->Data()[i];
    return grown;
}
} // namespace

// Appends and returns the index the value landed at. Null values are accepted, and the first item
// of an empty list returns 0.
int32_t System::Collections::ArrayList::Add(Object* value)
{
    // Room must be made before the write, because _items may be null or exactly full. With _size 4
    // and capacity 4, the helper returns an array of 8 and the value goes into slot 4.
    _items = GrowObjects(_items, _size);
    _items->Data()[_size] = value;
    ++_version;
    // The post-increment returns the old size, which is the new item's index, and only now makes
    // the slot visible to readers.
    return _size++;
}

System::Object* System::Collections::ArrayList::get_Item(int32_t index)
{
    // The check is against _size, not the array's length: a list of 5 items has 8 slots, and
    // indices 5 to 7 must be refused although the memory exists.
    if (index < 0 || index >= _size)
        VortanRaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    return _items->Data()[index];
}

// Finds a key's position by scanning from the start, or gives -1. No hash is used, so the cost of
// a lookup grows with the number of entries. The public operations that take a key go through this
// search, so they agree on which keys are equal.
int32_t System::Collections::Hashtable::IndexOf(Object* key)
{
    // Text keys (the common case) compare by length, then by units; the class is looked up once.
    VortanClass* const stringClass = String::StaticClass();
    // _keys may still be null in an empty table, so it is read only when there are entries; with a
    // count of 0 neither loop touches the pointer.
    Object** const keys = _count > 0 ? _keys->Data() : nullptr;
    if (key == nullptr || key->m_VortanClass != stringClass)
    {
        // Keys that are not strings are compared through the general equality helper, which lets
        // boxed numbers match by value rather than by address.
        for (int32_t i = 0; i < _count; ++i)
        {
            if (VortanObjectEquals(keys[i], key))
                return i;
        }
        return -1;
    }
    const auto* text = static_cast<const String*>(key);
    const int32_t length = text->Length();
    for (int32_t i = 0; i < _count; ++i)
    {
        // Stored keys can be dereferenced without a null test because set_Item and Add reject null
        // before they reach Append.
        const Object* candidate = keys[i];
        // The same object is a match at once, which spares the text comparison when a caller
        // reuses the stored key.
        if (candidate == key)
            return i;
        if (candidate->m_VortanClass != stringClass)
            continue;
        const auto* other = static_cast<const String*>(candidate);
        // Lengths must match before the memory comparison, or it could read past the shorter text.
        // memcmp takes bytes, so the length is multiplied by the two-byte unit size; the match is
        // exact and case-sensitive.
        if (other->Length() == length && std::memcmp(other->Chars(), text->Chars(), sizeof(char16_t) * static_cast<size_t>(length)) == 0)
            return i;
    }
    return -1;
}

// Replaces the value of an existing key or appends a new entry. On replacement the original key
// object and its position in the enumeration order stay as they were.
void System::Collections::Hashtable::set_Item(Object* key, Object* value)
{
    if (key == nullptr)
        VortanRaiseArgumentNull("key");
    const int32_t index = IndexOf(key);
    if (index >= 0)
    {
        _values->Data()[index] = value;
        NoteEdit();
        return;
    }
    Append(key, value);
}

// Unlike set_Item, this throws when the key is already there, and it does so before anything is
// changed.
void System::Collections::Hashtable::Add(Object* key, Object* value)
{
    if (key == nullptr)
        VortanRaiseArgumentNull("key");
    if (IndexOf(key) >= 0)
        VortanThrow<System::ArgumentException>("Item has already been added.");
    Append(key, value);
}

// Adds an entry without checking for duplicates or null, so callers must have done both. Keys and
// values are parallel arrays: slot i of one belongs to slot i of the other.
void System::Collections::Hashtable::Append(Object* key, Object* value)
{
    // Both arrays start with the same capacity and grow on the same count, so they stay equally
    // long. The count rises only after both slots are written, which keeps a half-written entry
    // out of sight.
    _keys = GrowObjects(_keys, _count);
    _values = GrowObjects(_values, _count);
    _keys->Data()[_count] = key;
    _values->Data()[_count] = value;
    ++_count;
    NoteEdit();
}

System::Collections::Hashtable::Hashtable(int32_t capacity)
{
    if (capacity < 0)
        VortanRaiseArgumentOutOfRange("capacity", "Non-negative number required.");
    // A capacity of 0 leaves both arrays null; the first Append then allocates four slots in each.
    // A positive capacity sets aside room but leaves the count at 0.
    if (capacity > 0)
    {
        _keys = ArrayOf<Object*>::New(capacity);
        _values = ArrayOf<Object*>::New(capacity);
    }
}

bool System::Collections::Hashtable::ContainsKey(Object* key)
{
    if (key == nullptr)
        VortanRaiseArgumentNull("key");
    return IndexOf(key) >= 0;
}

// Removes an entry by closing the gap, so the remaining entries keep their order. Removing an
// absent key changes nothing and raises nothing.
void System::Collections::Hashtable::Remove(Object* key)
{
    if (key == nullptr)
        VortanRaiseArgumentNull("key");
    const int32_t index = IndexOf(key);
    if (index < 0)
        return;
    // Moves later entries down one slot, front to back so that none is overwritten before it is
    // copied. Removing A from A, B, C writes B to slot 0 and C to slot 1, and slot 2 is then
    // cleared.
    for (int32_t i = index + 1; i < _count; ++i)
    {
        _keys->Data()[i - 1] = _keys->Data()[i];
        _values->Data()[i - 1] = _values->Data()[i];
    }
    --_count;
    _keys->Data()[_count] = nullptr; // the freed slot keeps nothing alive
    _values->Data()[_count] = nullptr;
    NoteEdit();
}

// Makes a shallow copy: the arrays are new, but the keys and values in them are the same objects.
// Later additions or removals in one table do not show in the other.
System::Collections::Hashtable* System::Collections::Hashtable::Clone()
{
    // The capacity equals the count, so the direct writes below fit exactly. For an empty table no
    // arrays are made and the loop does not run.
    Hashtable* copy = VortanNew<Hashtable>(_count);
    for (int32_t i = 0; i < _count; ++i)
    {
        copy->_keys->Data()[i] = _keys->Data()[i];
        copy->_values->Data()[i] = _values->Data()[i];
    }
    copy->_count = _count;
    return copy;
}

// Looks up an enum member by name, ignoring case, and writes its constant to value. On failure
// value is left untouched, so callers must test the result first. If two members differ only in
// case, the one listed first wins.
bool VortanCorlib::EnumTryParseIgnoreCase(VortanClass* enumClass, System::String* name, int64_t& value)
{
    if (enumClass == nullptr || enumClass->kind != kVortanClassEnum || name == nullptr)
        return false;
    // The field list is read only after metadata has been completed; a class that still has none
    // simply has no names to match.
    VortanMetadataEnsureComplete();
    if (enumClass->fields == nullptr)
        return false;
    const int32_t length = name->Length();
    // Member names are ASCII identifiers of the registration: their lower case needs no table, and only
    // a unit of the name past ASCII goes through the full mapping.
    const auto asciiLower = [](char16_t unit) {
        // Upper and lower case ASCII letters lie 0x20 apart: 'R' is 0x52 and becomes 0x72, 'r'.
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    };
    const auto nameLower = [&](int32_t i) {
        const char16_t unit = name->Chars()[i];
        return unit < 0x80 ? asciiLower(unit) : System::String::LowerCaseUnit(unit);
    };
    for (const VortanField* field : *enumClass->fields)
    {
        // Only literal fields carry a member's constant; other fields of the enum class must not
        // match by name.
        if ((field->flags & kVortanFieldAttrLiteral) == 0)
            continue;
        // Compared unit by unit.
        const char* member = field->name;
        int32_t i = 0;
        // The length test comes first, so nameLower is not called past the end of the name. The
        // cast through unsigned char stops a byte above 0x7F from being sign-extended where char
        // is signed.
        while (i < length && member[i] != '\0' &&
               asciiLower(static_cast<char16_t>(static_cast<unsigned char>(member[i]))) == nameLower(i))
            ++i;
        // Both texts must end together. "re" against "Red" stops at i = 2 with the name used up
        // but 'd' left in the member, so a prefix is not a match; "red" reaches i = 3 on both
        // sides.
        if (i == length && member[i] == '\0')
        {
            value = field->constantValue;
            return true;
        }
    }
    return false;
}

System::Object* System::Collections::Hashtable::GetEnumerator()
{
    HashtableEnumerator* enumerator = VortanNew<HashtableEnumerator>();
    enumerator->_table = this;
    // -1 places the enumerator before the first entry, so MoveNext has to be called before a key
    // or value can be read.
    enumerator->_index = -1;
    return enumerator;
}

bool System::Collections::HashtableEnumerator::MoveNext()
{
    // The count is read afresh on each call, so entries appended during a walk are visited too. At
    // the end the index is parked on the count, which makes the getters throw; an empty table goes
    // straight from -1 to 0 and returns false.
    if (_index + 1 >= _table->_count)
    {
        _index = _table->_count;
        return false;
    }
    ++_index;
    return true;
}

System::Object* System::Collections::HashtableEnumerator::get_Key()
{
    // Covers both invalid positions: -1 before the first MoveNext and the count after the last
    // one.
    if (_index < 0 || _index >= _table->_count)
        VortanThrow<System::InvalidOperationException>("Enumeration has either not started or has already finished.");
    return _table->_keys->Data()[_index];
}

System::Object* System::Collections::HashtableEnumerator::get_Value()
{
    // Called only for its position check; the key it returns is dropped. Without it, an index of
    // -1 would read in front of the values.
    get_Key();
    return _table->_values->Data()[_index];
}

System::Object* System::Collections::ArrayList::GetEnumerator()
{
    ArrayListEnumerator* enumerator = VortanNew<ArrayListEnumerator>();
    enumerator->_list = this;
    enumerator->_index = -1;
    return enumerator;
}

bool System::Collections::ArrayListEnumerator::MoveNext()
{
    // Works as the table's enumerator does, against the list's live size. With two items the index
    // runs -1, 0, 1 and then parks at 2, and further calls keep returning false while the size is
    // unchanged.
    if (_index + 1 >= _list->_size)
    {
        _index = _list->_size;
        return false;
    }
    ++_index;
    return true;
}

System::Object* System::Collections::ArrayListEnumerator::get_Current()
{
    // The bound is the list's size, so spare slots in the backing array are not exposed.
    if (_index < 0 || _index >= _list->_size)
        VortanThrow<System::InvalidOperationException>("Enumeration has either not started or has already finished.");
    return _list->_items->Data()[_index];
}

// Creates an enumerator over an array of any element type; the element class is worked out later,
// in get_Current. A null array raises the same exception that enumerating null gives in .NET.
System::Collections::ArrayEnumerator* System::Collections::ArrayEnumerator::For(Array* array)
{
    if (array == nullptr)
        VortanThrow<NullReferenceException>("Object reference not set to an instance of an object");
    ArrayEnumerator* enumerator = VortanNew<ArrayEnumerator>();
    enumerator->_array = array;
    enumerator->_index = -1;
    return enumerator;
}

bool System::Collections::ArrayEnumerator::MoveNext()
{
    if (_index + 1 >= Items()->Length())
    {
        _index = Items()->Length();
        return false;
    }
    ++_index;
    return true;
}

// Returns the current element as an object, whatever the array stores: values are boxed on each
// call, references are returned as they are.
System::Object* System::Collections::ArrayEnumerator::get_Current()
{
    if (_index < 0 || _index >= Items()->Length())
        VortanThrow<System::InvalidOperationException>("Enumeration has either not started or has already finished.");
    VortanClass* arrayClass = VortanApiObjectGetClass(_array);
    VortanClass* elementClass = VortanApiClassGetElementClass(arrayClass);
    const int32_t elementSize = VortanApiArrayElementSize(arrayClass);
    // The byte offset is index times element size, so index 3 of 4-byte elements starts at byte
    // 12. Widening both factors first keeps the product from overflowing 32 bits in a large array.
    unsigned char* element = Items()->ElementBytes() + static_cast<size_t>(_index) * static_cast<size_t>(elementSize);
    if (VortanApiClassIsValueType(elementClass))
        return VortanApiValueBox(elementClass, element);
    System::Object* reference = nullptr;
    // The slot holds a reference, not an object, so its pointer bits are copied out; memcpy does
    // this without treating raw bytes as a typed pointer.
    std::memcpy(&reference, element, sizeof(reference));
    return reference;
}

void System::DateTime::Construct(int64_t ticks)
{
    if (ticks < 0 || ticks > kMaxTicks)
        VortanRaiseArgumentOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    // Storing bare ticks leaves the kind bits zero. This relies on the largest tick count fitting
    // below those bits, and FromTicks adds a kind afterwards.
    dateData = static_cast<uint64_t>(ticks);
}

namespace
{
// Ticks are 100-nanosecond steps counted from 1 January of year 1. The epoch constant follows from
// the others: 719162 days x 86400 seconds x 10000000 ticks = 621355968000000000.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int64_t kTicksPerMillisecond = 10000LL;
constexpr int64_t kDaysTo1970 = 719162;
constexpr int64_t kSecondsPerDay = 86400;

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day zero to 1 March of year 0. Years that start in March have the leap day at their
    // end, so month lengths follow one formula. The 1970 epoch, day 0, becomes 719468.
    days += 719468;
    // An era is 400 years, or 146097 days. Subtracting 146096 first makes the truncating division
    // round down for negative counts. Day 719468 falls in era 4 with 135080 days left over.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365: (135080 - 92 + 3 - 0) / 365 = 369, and the
    // next line leaves day 306 of that March-based year.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March span 153 days, which this uses to number months from March = 0. Day
    // 306 gives (1530 + 2) / 153 = 10, the day of the month is 306 - 306 + 1 = 1, and the month is
    // 10 - 9 = 1.
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February belong to the previous March-based year, so they add one: 369 + 4 x 400
    // + 1 = 1970.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}
} // namespace

// Construct checks the tick range and SpecifyKind checks the kind, so either bad argument raises
// before a value is returned.
System::DateTime System::DateTime::FromTicks(int64_t ticks, int32_t kind)
{
    DateTime result;
    result.Construct(ticks);
    return SpecifyKind(result, kind);
}

System::DateTime System::DateTime::SpecifyKind(DateTime value, int32_t kind)
{
    if (kind < kKindUnspecified || kind > kKindLocal)
        VortanRaiseArgumentOutOfRange("kind", "Invalid DateTimeKind value.");
    DateTime result;
    // Only the kind bits are replaced. The clock reading is not converted, so marking a local time
    // as UTC keeps its hour.
    result.dateData = (value.dateData & kTicksMask) | (static_cast<uint64_t>(kind) << kKindShift);
    return result;
}

System::DateTime System::DateTime::AddSeconds(double seconds)
{
    // Milliseconds rounded half away from zero, then checked against the range before any integer cast.
    const double milliseconds = seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5);
    const double limit = static_cast<double>(kMaxTicks / kTicksPerMillisecond);
    // Written as a negated conjunction so that NaN, which fails both comparisons, is rejected as
    // well. Casting a NaN or an oversized double to an integer would be undefined.
    if (!(milliseconds > -limit && milliseconds < limit))
        VortanRaiseArgumentOutOfRange("value", "Value to add was out of range.");
    // The cast drops the fraction, which with the half added above completes the rounding: 0.0006
    // seconds gives 0.6 + 0.5 = 1.1, hence 1 millisecond or 10000 ticks.
    const int64_t ticks = get_Ticks() + static_cast<int64_t>(milliseconds) * kTicksPerMillisecond;
    if (ticks < 0 || ticks > kMaxTicks)
        VortanRaiseArgumentOutOfRange("value", "The added or subtracted value results in an un-representable DateTime.");
    DateTime result;
    // The bits outside the tick mask are carried over, so the result has the same kind as the
    // original.
    result.dateData = static_cast<uint64_t>(ticks) | (dateData & ~kTicksMask);
    return result;
}

System::DateTime System::DateTime::get_Now()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local = {};
    // The zone offset in seconds, positive east of Greenwich: 3600 for one hour ahead. If the
    // conversion fails the offset is 0 and the result holds UTC clock time.
    const int64_t offset = localtime_r(&now.tv_sec, &local) != nullptr ? static_cast<int64_t>(local.tm_gmtoff) : 0;
    // Seconds become ticks after the offset is added, and nanoseconds divided by 100 supply the
    // part below a second.
    const int64_t ticks = kUnixEpochTicks + (static_cast<int64_t>(now.tv_sec) + offset) * kTicksPerSecond + now.tv_nsec / 100;
    return FromTicks(ticks, kKindLocal);
}

// Formats as month/day/year and a 24-hour time, with no regard to culture or kind. Fractions of a
// second are cut off, so the Unix epoch prints as 01/01/1970 00:00:00.
System::String* System::DateTime::ToString()
{
    const int64_t ticks = get_Ticks();
    const int64_t totalSeconds = ticks / kTicksPerSecond;
    // CivilFromDays counts from 1970 while ticks count from year 1, hence the subtraction; dates
    // before 1970 give a negative day count.
    const int64_t days = totalSeconds / kSecondsPerDay - kDaysTo1970;
    const int64_t secondOfDay = totalSeconds % kSecondsPerDay;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char text[32];
    std::snprintf(text, sizeof(text), "%02u/%02u/%04lld %02lld:%02lld:%02lld", month, day, static_cast<long long>(year),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return String::New(text);
}

System::DateTime System::DateTime::ToUniversalTime()
{
    DateTime result;
    int64_t ticks = get_Ticks();
    // Any kind other than UTC is treated as local time, unspecified included. A value already
    // marked UTC keeps its ticks.
    if (get_Kind() != kKindUtc)
    {
        // Seconds since 1970 of this wall-clock time, then the zone's offset at that moment.
        const time_t seconds = static_cast<time_t>((ticks - kUnixEpochTicks) / kTicksPerSecond);
        struct tm local = {};
        if (localtime_r(&seconds, &local) != nullptr)
            ticks -= static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
        // Subtracting the offset near either end of the calendar can leave the valid range, so the
        // result is clamped there rather than raising.
        ticks = ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks;
    }
    result.dateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kKindUtc) << kKindShift);
    return result;
}

// A missing key returns null, the same as a key stored with a null value; ContainsKey tells the
// two apart.
System::Object* System::Collections::Hashtable::get_Item(Object* key)
{
    if (key == nullptr)
        VortanRaiseArgumentNull("key");
    const int32_t index = IndexOf(key);
    return index >= 0 ? _values->Data()[index] : nullptr;
}

namespace
{
// Calls the implementation of an interface method on the object; exceptions pass on to the caller.
System::Object* CallInterfaceMethod(System::Object* target, VortanClass* interfaceClass, const char* name)
{
    VortanNotNull(target);
    // Looks up the interface's own declaration with zero parameters, then asks the object for its
    // override. This helper therefore serves only methods without arguments, which is why the
    // invoker gets a null argument list.
    VortanMethod* declared = VortanApiClassGetMethodFromName(interfaceClass, name, 0);
    VortanMethod* implementation = VortanApiObjectGetVirtualMethod(target, declared);
    // An object whose class offers no callable implementation is reported as an invalid cast to
    // the interface.
    if (implementation == nullptr || implementation->invoker == nullptr)
        VortanRaiseInvalidCast(target->m_VortanClass, interfaceClass);
    return implementation->invoker(implementation, VortanReceiverFor(implementation, target), nullptr);
}
} // namespace

bool System::Collections::IEnumerator::MoveNext(Object* enumerator)
{
    // The invoker returns its result as an object, so the bool comes back boxed and has to be
    // unboxed.
    return VortanUnbox<bool>(CallInterfaceMethod(enumerator, StaticClass(), "MoveNext"));
}

System::Object* System::Collections::IEnumerator::Current(Object* enumerator)
{
    return CallInterfaceMethod(enumerator, StaticClass(), "get_Current");
}

void System::Collections::IEnumerator::Reset(Object* enumerator)
{
    CallInterfaceMethod(enumerator, StaticClass(), "Reset");
}

// --- System.Object's methods ------------------------------------------------------------------------
System::String* System::Object::ToString()
{
    return VortanDefaultText(this); // boxed primitives and enums show their value
}

// Must agree with Equals below: values that compare equal have to hash equally, so both work on
// the same valueSize bytes, and everything else goes by address.
int32_t System::Object::GetHashCode()
{
    // A box of a value type without its own override hashes its data, as value equality needs.
    if (m_VortanClass->IsValueType())
    {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(this) + kVortanBoxedDataOffset;
        uint32_t hash = 0;
        // Each byte is mixed in as hash x 31 + byte, so the bytes 1, 2 give 1 and then 33. The
        // arithmetic is unsigned, so overflow wraps instead of being undefined.
        for (int32_t i = 0; i < m_VortanClass->valueSize; ++i)
            hash = hash * 31u + data[i];
        return static_cast<int32_t>(hash);
    }
    // Objects never move: the address is a stable identity.
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    // Folds a 64-bit address into 32 bits: the low four bits are dropped and the bits from 36
    // upwards are XORed over the rest.
    return static_cast<int32_t>((address >> 4) ^ (address >> 36));
}

bool System::Object::Equals(Object* other)
{
    // Boxes of the same value type compare their data (a type with its own Equals registers it).
    if (other != nullptr && m_VortanClass->IsValueType() && other->m_VortanClass == m_VortanClass)
        return std::memcmp(reinterpret_cast<const unsigned char*>(this) + kVortanBoxedDataOffset,
                           reinterpret_cast<const unsigned char*>(other) + kVortanBoxedDataOffset,
                           static_cast<size_t>(m_VortanClass->valueSize)) == 0;
    // Reached for reference objects, differing classes and null: only the very same object is
    // equal, and null gives false.
    return other == this;
}

System::Type* System::Object::GetType()
{
    return VortanApiClassGetSystemType(m_VortanClass);
}

// These accessors only return addresses, so they give the same pointer whether or not registration
// has run yet; the record's contents are another matter.
VortanClass* System::String::StaticClass() { return &s_String; }
VortanClass* System::Type::StaticClass() { return &s_Type; }

VortanClass* VortanCorlib::Object() { return &s_Object; }
VortanClass* VortanCorlib::Void() { return &s_Void; }
VortanClass* VortanCorlib::Boolean() { return &s_Boolean; }
VortanClass* VortanCorlib::Char() { return &s_Char; }
VortanClass* VortanCorlib::SByte() { return &s_SByte; }
VortanClass* VortanCorlib::Byte() { return &s_Byte; }
VortanClass* VortanCorlib::Int16() { return &s_Int16; }
VortanClass* VortanCorlib::UInt16() { return &s_UInt16; }
VortanClass* VortanCorlib::Int32() { return &s_Int32; }
VortanClass* VortanCorlib::UInt32() { return &s_UInt32; }
VortanClass* VortanCorlib::Int64() { return &s_Int64; }
VortanClass* VortanCorlib::UInt64() { return &s_UInt64; }
VortanClass* VortanCorlib::Single() { return &s_Single; }
VortanClass* VortanCorlib::Double() { return &s_Double; }
VortanClass* VortanCorlib::IntPtr() { return &s_IntPtr; }
VortanClass* VortanCorlib::ValueType() { return &s_ValueType; }
VortanClass* VortanCorlib::Enum() { return &s_Enum; }
VortanClass* VortanCorlib::Array() { return &s_Array; }
// Attribute is described through the class macros rather than by a static record in this file, so
// its class comes from StaticClass.
VortanClass* VortanCorlib::Attribute() { return System::Attribute::StaticClass(); }
VortanClass* VortanCorlibValueTypeClass() { return &s_ValueType; }
VortanClass* VortanCorlibEnumClass() { return &s_Enum; }

VortanImage* VortanApiGetCorlib()
{
    // Metadata is completed before the lookup, so the image is not searched for in a half-built
    // state.
    VortanMetadataEnsureComplete();
    return VortanFindImage(VortanCorlib::kImageName);
}
