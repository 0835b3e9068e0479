#pragma once

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// The core library image ("mscorlib.dll"): object, string, array, type, the primitives, value types,
// enums, attributes, System.DateTime, System.IDisposable and the non-generic collection types the
// engine's class caches name (IEnumerator, IList, IDictionary, ArrayList, Hashtable). Exceptions, delegates and
// the generic collections have their own headers.

namespace VortanCorlib
{
constexpr const char* kImageName = "mscorlib.dll";

VortanClass* ValueType();
VortanClass* Enum();
VortanClass* Array();
VortanClass* Attribute();

// Keeps every core library unit in the link (the classes register themselves at static initialisation).
void LinkCoreLibrary();
} // namespace VortanCorlib

namespace System
{
class Attribute : public Object
{
    VORTAN_CLASS(Attribute, Object)
};

class IDisposable : public Object
{
    VORTAN_CLASS(IDisposable, Object)
};

// A point in time as 100-nanosecond ticks since 0001-01-01 (the low 62 bits; the top two hold the kind).
struct DateTime
{
    VORTAN_STRUCT(DateTime)

    int64_t get_Ticks() { return static_cast<int64_t>(dateData & 0x3FFFFFFFFFFFFFFFull); }
    uint64_t dateData;
};

namespace Collections
{
// The enumerator interface: MoveNext, get_Current and Reset, dispatched through metadata (an
// implementing class registers methods of these names and lists the interface).
class IEnumerator : public Object
{
    VORTAN_CLASS(IEnumerator, Object)

public:
    static bool MoveNext(Object* enumerator);
    static Object* Current(Object* enumerator);
    static void Reset(Object* enumerator);
};

class IList : public Object
{
    VORTAN_CLASS(IList, Object)
};

class IDictionary : public Object
{
    VORTAN_CLASS(IDictionary, Object)
};

// The untyped list: a backing array of objects and a count.
class ArrayList : public Object
{
    VORTAN_CLASS(ArrayList, Object)

public:
    int32_t get_Count() { return _size; }
    int32_t Add(Object* value);
    Object* get_Item(int32_t index);

    ArrayOf<Object*>* _items = nullptr;
    int32_t _size = 0;
    int32_t _version = 0;
};

// The untyped map from key to value; keys compare as Object.Equals does (strings by content).
class Hashtable : public Object
{
    VORTAN_CLASS(Hashtable, Object)

public:
    int32_t get_Count() { return _count; }
    void set_Item(Object* key, Object* value);
    Object* get_Item(Object* key);

    ArrayOf<Object*>* _keys = nullptr;
    ArrayOf<Object*>* _values = nullptr;
    int32_t _count = 0;

private:
    int32_t IndexOf(Object* key);
};
} // namespace Collections
} // namespace System
