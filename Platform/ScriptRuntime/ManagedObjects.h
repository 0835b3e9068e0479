#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/ScriptRuntime/VortanTypes.h"

// The C++ face of managed objects. Every managed object starts with a 16-byte header (class pointer,
// monitor word) and lives in collector memory; C++ code holds managed objects through plain pointers,
// which the collector finds on stacks, in registers, in static data and in other managed objects.
// Managed classes have no virtual functions (the header must stay at offset 0) and no members that own
// malloc memory (their destructors never run).

namespace System
{
template <class T>
class ArrayOf;
namespace Reflection
{
class MethodInfo;
class ConstructorInfo;
} // namespace Reflection

class Object
{
public:
    VortanClass* GetVortanClass() const { return m_VortanClass; }

    // System.Object's own methods: the class name, identity hash and identity equality.
    String* ToString();
    int32_t GetHashCode();
    bool Equals(Object* other);
    Type* GetType();

    // Managed objects are made only by the runtime (VortanNew, VortanApiObjectNew).
    static void* operator new(std::size_t) = delete;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*) = delete;

    VortanClass* m_VortanClass;
    void* m_VortanMonitor;

protected:
    Object() = default; // leaves the header alone: the runtime writes it
};

// Text: an int32 count of UTF-16 code units, then the units (and a terminating zero unit).
class String : public Object
{
public:
    static VortanClass* StaticClass();

    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return &m_FirstChar; }
    char16_t* Chars() { return &m_FirstChar; }
    std::string ToUtf8() const;
    bool ContentEquals(const String* other) const;
    int32_t GetHashCode() const;

    // The managed methods (registered with the class).
    int32_t get_Length() { return m_Length; }
    char16_t get_Chars(int32_t index);
    bool Equals(String* other) { return ContentEquals(other); }
    // Object.Equals and Object.GetHashCode overridden: by the UTF-16 content, ordinally.
    bool Equals(Object* other);
    String* ToString() { return this; }
    static bool IsNullOrEmpty(String* value) { return value == nullptr || value->m_Length == 0; }
    static bool op_Equality(String* a, String* b);
    static String* Concat(String* a, String* b);
    // Composite formatting in the invariant culture: "{index[,alignment][:format]}" items replaced by
    // the arguments' texts, "{{" and "}}" as braces (VortanFormat.h). Raises ArgumentNullException for
    // a null format or array and FormatException for a malformed item or an index past the array.
    static String* Format(String* format, ArrayOf<Object*>* args);
    // A copy with every unit mapped by LowerCaseUnit (this string itself when nothing changes).
    String* ToLowerInvariant();
    // A copy with every occurrence of oldValue, left to right without overlaps, made newValue (null
    // counts as empty); this string itself when nothing occurs. ArgumentNullException for a null
    // oldValue, ArgumentException for an empty one.
    String* Replace(String* oldValue, String* newValue);
    // The invariant culture's lower case of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek
    // and Cyrillic capitals map to their small letters; every other unit (surrogates too) stays.
    static char16_t LowerCaseUnit(char16_t unit);

    // New strings; New(nullptr) gives null. Text that is not UTF-8 is decoded leniently (U+FFFD).
    static String* New(const char* utf8);
    static String* New(const char* utf8, std::size_t byteLength);
    static String* New(const char16_t* units, int32_t length);
    static String* Empty();

    int32_t m_Length;
    char16_t m_FirstChar;
};

// The base of every array: a bounds pointer (null for one-dimensional arrays) and a 64-bit length,
// then the elements from byte 32, packed at the element class's array element size.
class Array : public Object
{
public:
    int32_t Length() const { return static_cast<int32_t>(m_Length); }
    unsigned char* ElementBytes() { return reinterpret_cast<unsigned char*>(this) + 32; }

    void* m_Bounds;
    uint64_t m_Length;
};

// A reflection type object; m_Class is the class it stands for.
class Type : public Object
{
public:
    static VortanClass* StaticClass();

    // Reflection on the class (VortanReflection.cpp).
    Type* get_BaseType(); // null for System.Object and interfaces
    String* get_Name();
    String* get_FullName();
    String* ToString() { return get_FullName(); }
    // A strict base: false for the type itself.
    bool IsSubclassOf(Type* other);
    // Whether a value of other's type may be stored in a variable of this type.
    bool IsAssignableFrom(Type* other);
    bool IsInstanceOfType(Object* object);
    // Instances of the type's attributes that are attributeType or derive from it (every attribute for
    // null), the type's own first, then with inherit each base's in turn; the array's element class is
    // attributeType's.
    ArrayOf<Object*>* GetCustomAttributes(Type* attributeType, bool inherit);
    // The built-in scalar value types (Boolean, Char, the integers, Single, Double, IntPtr).
    bool get_IsPrimitive();
    // A method by name, binding flags and exact parameter types (VortanReflection.h); null when none.
    Reflection::MethodInfo* GetMethod(String* name, int32_t bindingFlags, ArrayOf<Type*>* types);
    // The constructor with exactly these parameter types; null when none.
    Reflection::ConstructorInfo* GetConstructor(ArrayOf<Type*>* types);
    // This generic definition closed over one type argument; ArgumentException when the runtime has no
    // instantiation for it.
    Type* MakeGenericType(Type* argument);
    // A type by its (assembly-qualified) name; null when it is unknown or, with throwOnError, raises
    // TypeLoadException. Only types the runtime has are found: nothing is ever loaded.
    static Type* GetType(String* name, bool throwOnError);

    VortanClass* m_Class;
};
} // namespace System

// --- Layout facts engine code reads directly -----------------------------------------------------
// offsetof on these single-inheritance classes without virtual functions is what the compilers lay out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(System::Object) == 16, "object header: class pointer and monitor word");
static_assert(offsetof(System::Object, m_VortanClass) == 0 && offsetof(System::Object, m_VortanMonitor) == 8);
static_assert(offsetof(System::String, m_Length) == 16, "string length at +16");
static_assert(offsetof(System::String, m_FirstChar) == 20, "UTF-16 units from +20");
static_assert(offsetof(System::Array, m_Bounds) == 16, "array bounds pointer at +16");
static_assert(offsetof(System::Array, m_Length) == 24, "64-bit array length at +24");
static_assert(sizeof(System::Array) == 32, "array elements from +32");
static_assert(offsetof(System::Type, m_Class) == 16);
#pragma GCC diagnostic pop

constexpr std::size_t kVortanObjectHeaderSize = 16;
constexpr std::size_t kVortanBoxedDataOffset = 16;
constexpr std::size_t kVortanWrapperNativePointerOffset = 16;
constexpr std::size_t kVortanArrayLengthOffset = 24;
constexpr std::size_t kVortanArrayDataOffset = 32;
constexpr std::size_t kVortanStringLengthOffset = 16;
constexpr std::size_t kVortanStringCharsOffset = 20;

// --- Helpers the templates below call -------------------------------------------------------------
// Allocates a zeroed object of `bytes` with its header written (and its finalizer registered when its
// class has one). Raises System.OutOfMemoryException when the collector has no memory left.
System::Object* VortanAllocateObject(VortanClass* klass, std::size_t bytes);
System::Array* VortanAllocateArray(VortanClass* elementClass, int64_t length); // raises on a negative length
VortanClass* VortanArrayClassOf(VortanClass* elementClass);
[[noreturn]] void VortanRaiseIndexOutOfRange();
[[noreturn]] void VortanRaiseNullReference();
[[noreturn]] void VortanRaiseInvalidCast(VortanClass* from, VortanClass* to);
System::Object* VortanBox(VortanClass* klass, const void* value);
bool VortanClassIsSubclassOf(const VortanClass* klass, const VortanClass* other, bool checkInterfaces);

// The classes of the built-in scalar types (core library).
namespace VortanCorlib
{
VortanClass* Object();
VortanClass* Void();
VortanClass* Boolean();
VortanClass* Char();
VortanClass* SByte();
VortanClass* Byte();
VortanClass* Int16();
VortanClass* UInt16();
VortanClass* Int32();
VortanClass* UInt32();
VortanClass* Int64();
VortanClass* UInt64();
VortanClass* Single();
VortanClass* Double();
VortanClass* IntPtr();
} // namespace VortanCorlib

// Enum types name their class with VORTAN_DECLARE_ENUM (VortanClassRegistration.h).
template <class E>
struct VortanEnumTraits;

// --- The managed class of a C++ type -------------------------------------------------------------
// Pointers to managed classes map to their class, scalars to the core library's primitives, enums to
// their VortanEnumTraits class, value structs to their own class, other pointers to System.IntPtr.
template <class T>
VortanClass* VortanClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return VortanCorlib::Void();
    else if constexpr (std::is_pointer_v<U> && !std::is_base_of_v<System::Object, std::remove_cv_t<std::remove_pointer_t<U>>>)
        return VortanCorlib::IntPtr(); // a native pointer held by managed code
    else if constexpr (std::is_pointer_v<U>)
    {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<Pointee, System::Object>)
            return VortanCorlib::Object();
        else
            return Pointee::StaticClass();
    }
    else if constexpr (std::is_enum_v<U>)
        return VortanEnumTraits<U>::StaticClass();
    else if constexpr (std::is_same_v<U, bool>)
        return VortanCorlib::Boolean();
    else if constexpr (std::is_same_v<U, char16_t>)
        return VortanCorlib::Char();
    else if constexpr (std::is_same_v<U, float>)
        return VortanCorlib::Single();
    else if constexpr (std::is_same_v<U, double>)
        return VortanCorlib::Double();
    else if constexpr (std::is_integral_v<U>)
    {
        static_assert(!std::is_same_v<U, char>, "use int8_t, uint8_t or char16_t for managed scalars");
        if constexpr (sizeof(U) == 1)
            return std::is_signed_v<U> ? VortanCorlib::SByte() : VortanCorlib::Byte();
        else if constexpr (sizeof(U) == 2)
            return std::is_signed_v<U> ? VortanCorlib::Int16() : VortanCorlib::UInt16();
        else if constexpr (sizeof(U) == 4)
            return std::is_signed_v<U> ? VortanCorlib::Int32() : VortanCorlib::UInt32();
        else
            return std::is_signed_v<U> ? VortanCorlib::Int64() : VortanCorlib::UInt64();
    }
    else
    {
        static_assert(std::is_class_v<U> && !std::is_base_of_v<System::Object, U>,
                      "managed classes are held through pointers");
        return U::StaticClass(); // a value struct declared with VORTAN_STRUCT
    }
}

template <class T>
VortanType* VortanTypeOf()
{
    if constexpr (std::is_reference_v<T>)
        return &VortanClassOf<std::remove_reference_t<T>>()->byrefType;
    else
        return &VortanClassOf<T>()->byvalType;
}

namespace System
{
// A one-dimensional array of T with bounds-checked access (IndexOutOfRangeException).
template <class T>
class ArrayOf : public Array
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanArrayClassOf(VortanClassOf<T>());
        return s_Class;
    }
    static ArrayOf* New(int64_t length)
    {
        return static_cast<ArrayOf*>(VortanAllocateArray(VortanClassOf<T>(), length));
    }

    T* Data() { return reinterpret_cast<T*>(ElementBytes()); }
    T& operator[](int64_t index)
    {
        if (static_cast<uint64_t>(index) >= m_Length)
            VortanRaiseIndexOutOfRange();
        return Data()[index];
    }
    T* begin() { return Data(); }
    T* end() { return Data() + m_Length; }
};
} // namespace System

// --- Creating and checking objects from C++ ------------------------------------------------------
// A new instance of T with its C++ constructor run (the managed ".ctor"). The header is written after
// construction: a constructor treats the storage it builds in as undefined.
template <class T, class... Args>
T* VortanNew(Args&&... args)
{
    static_assert(std::is_base_of_v<System::Object, T>, "VortanNew makes managed objects");
    static_assert(std::is_trivially_destructible_v<T>, "managed objects never run destructors");
    VortanClass* klass = T::StaticClass();
    void* memory = VortanAllocateObject(klass, sizeof(T));
    T* object;
    if constexpr (sizeof...(Args) == 0)
        object = new (memory) T;
    else
        object = new (memory) T(std::forward<Args>(args)...);
    object->m_VortanClass = klass;
    object->m_VortanMonitor = nullptr;
    return object;
}

// The receiver check of managed code: raises System.NullReferenceException for null.
template <class T>
T* VortanNotNull(T* object)
{
    if (object == nullptr)
        VortanRaiseNullReference();
    return object;
}

// The `as` cast: null when the object is not a T.
template <class T>
T* VortanAs(System::Object* object)
{
    if (object == nullptr || !VortanClassIsSubclassOf(object->m_VortanClass, VortanClassOf<T*>(), true))
        return nullptr;
    return static_cast<T*>(object);
}

// The checked cast: System.InvalidCastException when a non-null object is not a T.
template <class T>
T* VortanCast(System::Object* object)
{
    if (object != nullptr && !VortanClassIsSubclassOf(object->m_VortanClass, VortanClassOf<T*>(), true))
        VortanRaiseInvalidCast(object->m_VortanClass, VortanClassOf<T*>());
    return static_cast<T*>(object);
}

// Boxing and unboxing of values.
template <class T>
System::Object* VortanBoxValue(const T& value)
{
    static_assert(!std::is_pointer_v<T>, "references need no box");
    if constexpr (std::is_same_v<T, bool>)
    {
        const uint8_t byte = value ? 1 : 0;
        return VortanBox(VortanClassOf<bool>(), &byte);
    }
    else
        return VortanBox(VortanClassOf<T>(), &value);
}

// The exact run-time type test of a box: true only for a box of T's own class (a box of another number
// type, or of an enum over T, is not one).
template <class T>
bool VortanIsBoxOf(System::Object* object)
{
    static_assert(!std::is_pointer_v<T>, "a box holds a value");
    return object != nullptr && object->m_VortanClass == VortanClassOf<T>();
}

// The value inside a box of exactly T's class; InvalidCastException otherwise, NullReference for null.
template <class T>
T VortanUnbox(System::Object* box)
{
    VortanNotNull(box);
    if (box->m_VortanClass != VortanClassOf<T>())
        VortanRaiseInvalidCast(box->m_VortanClass, VortanClassOf<T>());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(box) + kVortanBoxedDataOffset;
    if constexpr (std::is_same_v<T, bool>)
        return *data != 0;
    else
    {
        T value;
        std::memcpy(&value, data, sizeof(T));
        return value;
    }
}
