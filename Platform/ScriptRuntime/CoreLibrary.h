#pragma once

#include <atomic>
#include <cstdint>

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

// The value of the enum class's member whose name equals name without regard to case (both sides
// through String::LowerCaseUnit); false for null, for a class that is no enum and for a name no
// member has. Only member names count, not numbers.
bool EnumTryParseIgnoreCase(VortanClass* enumClass, System::String* name, int64_t& value);

// The same for a C++ enum registered with VORTAN_ENUM_BEGIN.
template <class E>
bool EnumTryParseIgnoreCase(System::String* name, E& value)
{
    int64_t number = 0;
    if (!EnumTryParseIgnoreCase(VortanEnumTraits<E>::StaticClass(), name, number))
        return false;
    value = static_cast<E>(number);
    return true;
}
} // namespace VortanCorlib

namespace System
{
class Attribute : public Object
{
    VORTAN_CLASS(Attribute, Object)
};

// Marks a member as deprecated; the message says what to use instead. Only carried in the metadata.
class ObsoleteAttribute : public Attribute
{
    VORTAN_CLASS(ObsoleteAttribute, Attribute)

public:
    String* _message;
};

class IDisposable : public Object
{
    VORTAN_CLASS(IDisposable, Object)
};

// A point in time as 100-nanosecond ticks since 0001-01-01 (the low 62 bits; the top two hold the kind).
struct DateTime
{
    VORTAN_STRUCT(DateTime)

    static constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
    static constexpr int kKindShift = 62;
    static constexpr int32_t kKindUnspecified = 0;
    static constexpr int32_t kKindUtc = 1;
    static constexpr int32_t kKindLocal = 2;
    static constexpr int64_t kMaxTicks = 3155378975999999999LL;

    // The one-parameter constructor: ticks of an unspecified kind; out of range raises.
    void Construct(int64_t ticks);
    int64_t get_Ticks() { return static_cast<int64_t>(dateData & kTicksMask); }
    int32_t get_Kind() { return static_cast<int32_t>(dateData >> kKindShift); }
    // A UTC time stays; local and unspecified ones are taken as local time and moved by the zone's offset.
    DateTime ToUniversalTime();
    // The same ticks under another kind.
    static DateTime SpecifyKind(DateTime value, int32_t kind);
    static DateTime FromTicks(int64_t ticks, int32_t kind);
    // Whole and fractional seconds added, rounded to the nearest millisecond as the runtime does;
    // a result outside the range raises ArgumentOutOfRangeException.
    DateTime AddSeconds(double seconds);
    // The current wall-clock time, local kind.
    static DateTime get_Now();
    // The invariant text form "MM/dd/yyyy HH:mm:ss".
    String* ToString();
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
    Object* GetEnumerator();

    ArrayOf<Object*>* _items = nullptr;
    int32_t _size = 0;
    int32_t _version = 0;
};

// The untyped map from key to value; keys compare as Object.Equals does (strings by content).
class Hashtable : public Object
{
    VORTAN_CLASS(Hashtable, Object)

public:
    Hashtable() = default;
    // Room for capacity entries before the first growth; ArgumentOutOfRangeException when negative.
    explicit Hashtable(int32_t capacity);

    int32_t get_Count() { return _count; }
    void set_Item(Object* key, Object* value);
    Object* get_Item(Object* key);
    // Raises ArgumentException for a key already present.
    void Add(Object* key, Object* value);
    // Entries in insertion order: MoveNext, get_Key, get_Value (get_Current answers the key).
    Object* GetEnumerator();
    // Presence of a key (ArgumentNullException for null); Contains is the same test.
    bool ContainsKey(Object* key);
    bool Contains(Object* key) { return ContainsKey(key); }
    // Removes the key's entry when there is one; the others keep their order.
    void Remove(Object* key);
    // A new table with the same keys and values (the objects themselves are shared).
    Hashtable* Clone();

    ArrayOf<Object*>* _keys = nullptr;
    ArrayOf<Object*>* _values = nullptr;
    int32_t _count = 0;

    int32_t IndexOf(Object* key);

    // Grows with every change of any table's entries (set_Item, Add, Remove), so that a reader can keep
    // what it learnt from tables that no change has touched since.
    static uint64_t EditStamp() { return s_EditStamp.load(std::memory_order_relaxed); }
    // The value EditStamp took at this table's last change: no two changes of any tables share one, so
    // a reader keeps what it learnt from this table while the stamp stays. 0 for a table no change has
    // touched (a copy, or one filled field by field), which a reader must not keep anything for.
    uint64_t TableStamp() const { return _stamp; }

private:
    void NoteEdit() { _stamp = s_EditStamp.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<uint64_t> s_EditStamp{0};
    uint64_t _stamp = 0;

    // A key known to be absent, at the end.
    void Append(Object* key, Object* value);
};

// The enumerators of the two untyped collections: a position over the collection as it is when read.
class ArrayListEnumerator : public Object
{
    VORTAN_CLASS(ArrayListEnumerator, Object)

public:
    bool MoveNext();
    Object* get_Current();
    void Reset() { _index = -1; }

    ArrayList* _list;
    int32_t _index;
};

// The enumerator of a one-dimensional array: value-type elements come out boxed, as copies.
class ArrayEnumerator : public Object
{
    VORTAN_CLASS(ArrayEnumerator, Object)

public:
    static ArrayEnumerator* For(Array* array);
    bool MoveNext();
    Object* get_Current();
    void Reset() { _index = -1; }

    Object* _array; // an Array; fields are typed by their managed class
    int32_t _index;

private:
    Array* Items() { return static_cast<Array*>(_array); }
};

class HashtableEnumerator : public Object
{
    VORTAN_CLASS(HashtableEnumerator, Object)

public:
    bool MoveNext();
    Object* get_Key();
    Object* get_Value();
    Object* get_Current() { return get_Key(); }
    void Reset() { _index = -1; }

    Hashtable* _table;
    int32_t _index;
};
} // namespace Collections
} // namespace System
