/*
 * Creates managed objects, arrays and boxes, and keeps one System.Type object per class.
 * Allocations here go through the collector, and the class pointer is written into the header
 * before the object is handed out. Two failure styles sit side by side: the VortanApi functions
 * return null when memory runs out, while VortanAllocateObject, VortanAllocateArray and VortanBox
 * turn that null into a thrown exception. The exception is prepared in advance by
 * VortanPrepareOutOfMemory, which therefore has to run before the first failure that should be
 * catchable.
 */
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// Allocation, boxing and the object operations of the runtime interface.
namespace
{
// Built at start-up: raising out-of-memory must not need memory.
std::atomic<VortanGCHandle> g_OutOfMemory{0};

// Throws the one prepared exception object, so each out-of-memory failure shares the same
// instance. With no object to throw the process prints a message and aborts, since building an
// exception now would itself need memory.
[[noreturn]] void RaiseOutOfMemory()
{
    System::Object* exception = VortanApiGCHandleGetTarget(g_OutOfMemory.load());
    if (exception == nullptr)
    {
        std::fputs("The script runtime ran out of memory.\n", stderr);
        std::abort();
    }
    throw VortanManagedException(static_cast<System::Exception*>(exception));
}

// Elements of scalar types hold no references: the collector need not scan them.
bool HoldsNoReferences(const VortanClass* klass)
{
    return klass->primitive || klass->kind == kVortanClassEnum;
}

// Common tail of the object, box and scanned-array paths. A failed allocation comes back as null,
// leaving the caller to choose between returning it and raising. pointerFree must be true only
// when the payload can hold no references, because the collector then does not look inside it.
System::Object* AllocateHeader(VortanClass* klass, std::size_t bytes, bool pointerFree)
{
    void* memory = VortanCollectorAllocate(bytes, pointerFree);
    if (memory == nullptr)
        return nullptr;
    System::Object* object = static_cast<System::Object*>(memory);
    // The class is set before the finalizer is registered, so a registered object already has its
    // class.
    object->m_VortanClass = klass;
    if (klass->hasFinalizer)
        VortanCollectorRegisterFinalizer(object);
    return object;
}

// Value types nested deeper than this are treated as holding references (scanned, zeroed).
constexpr int kMaxValueNesting = 8;

// Whether no value of the class can hold a reference: scalars, enums, and value types whose registered
// instance fields hold none and together fill the whole value (an unregistered field could hide one).
bool ProvablyHoldsNoReferences(const VortanClass* klass, int depth)
{
    if (HoldsNoReferences(klass))
        return true;
    if (klass->kind != kVortanClassValueType || depth >= kMaxValueNesting || klass->fields == nullptr)
        return false;
    // Adds up the sizes of the instance fields to compare with the whole value. Two 4-byte
    // integers in an 8-byte value cover 8 and pass. A 1-byte and a 4-byte field in an 8-byte value
    // cover 5, so padding alone makes the answer false, which costs only scanning and zeroing.
    int64_t covered = 0;
    for (const VortanField* field : *klass->fields)
    {
        // Static fields take no room in the value, so counting them would spoil the sum.
        if ((field->flags & kVortanFieldAttrStatic) != 0)
            continue;
        const VortanClass* type = field->type != nullptr ? field->type->klass : nullptr;
        // A by-reference field is itself a pointer, whatever it points at, so it rules the class
        // out even when its target is a scalar.
        if (type == nullptr || field->type->byRef || !ProvablyHoldsNoReferences(type, depth + 1))
            return false;
        covered += type->valueSize;
    }
    return covered == klass->valueSize;
}

// Arrays are refused because VortanApiObjectNew allocates the fixed instanceSize, while an array's
// size depends on its length. A null class is refused too.
bool CanInstantiate(const VortanClass* klass)
{
    return klass != nullptr && klass->kind != kVortanClassInterface && klass->kind != kVortanClassArray &&
           klass != System::String::StaticClass() && !klass->genericDefinition &&
           (klass->flags & kVortanTypeAttrAbstract) == 0;
}

// Computes header plus elements, and sets bytes only when it returns true. The length limit is
// 4294967295 / 2 = 2147483647, the largest int32.
bool ArrayBytes(VortanClass* elementClass, uint64_t length, std::size_t& bytes)
{
    const uint64_t elementSize = static_cast<uint64_t>(VortanApiClassArrayElementSize(elementClass));
    // Dividing the remaining space by the element size tests the product without computing it, so
    // the multiplication below cannot wrap around to a small allocation.
    if (length > (std::numeric_limits<uint32_t>::max() / 2) ||
        length > (std::numeric_limits<std::size_t>::max() - kVortanArrayDataOffset) / elementSize)
        return false;
    bytes = static_cast<std::size_t>(kVortanArrayDataOffset + length * elementSize);
    return true;
}

// Null means either that the length is not representable or that the collector had no memory;
// callers cannot tell the two apart.
System::Array* AllocateArrayOrNull(VortanClass* elementClass, uint64_t length)
{
    std::size_t bytes = 0;
    if (!ArrayBytes(elementClass, length, bytes))
        return nullptr;
    VortanClass* arrayClass = VortanArrayClassOf(elementClass);
    System::Object* object = AllocateHeader(arrayClass, bytes, HoldsNoReferences(elementClass));
    if (object == nullptr)
        return nullptr;
    System::Array* array = static_cast<System::Array*>(object);
    array->m_Length = length;
    return array;
}
} // namespace

void VortanPrepareOutOfMemory()
{
    // Once the handle is set, later calls do nothing.
    if (g_OutOfMemory.load() != 0)
        return;
    System::OutOfMemoryException* exception =
        VortanNewException<System::OutOfMemoryException>("Insufficient memory to continue the execution.");
    g_OutOfMemory.store(VortanApiGCHandleNew(exception, false));
}

System::Object* VortanAllocateObject(VortanClass* klass, std::size_t bytes)
{
    VortanMetadataEnsureComplete();
    System::Object* object = AllocateHeader(klass, bytes, false);
    if (object == nullptr)
        RaiseOutOfMemory();
    return object;
}

System::Array* VortanAllocateArray(VortanClass* elementClass, int64_t length)
{
    VortanMetadataEnsureComplete();
    // Tested before the unsigned conversion: -1 would become 18446744073709551615, fail the length
    // limit and be reported as out of memory instead of as an overflow.
    if (length < 0)
        VortanThrow<System::OverflowException>("Arithmetic operation resulted in an overflow.");
    System::Array* array = AllocateArrayOrNull(elementClass, static_cast<uint64_t>(length));
    if (array == nullptr)
        RaiseOutOfMemory();
    return array;
}

System::Array* VortanApiArrayNewForOverwrite(VortanClass* elementClass, uintptr_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    VortanMetadataEnsureComplete();
    // Elements that might hold references take the ordinary path, since leftover bytes in them
    // could be taken for pointers. The uninitialised path is for element classes proven free of
    // references.
    if (!ProvablyHoldsNoReferences(elementClass, 0))
        return AllocateArrayOrNull(elementClass, length);
    std::size_t bytes = 0;
    if (!ArrayBytes(elementClass, length, bytes))
        return nullptr;
    void* memory = VortanCollectorAllocatePointerFreeForOverwrite(bytes);
    if (memory == nullptr)
        return nullptr;
    // The header and the bounds are written; the elements are the caller's.
    std::memset(memory, 0, kVortanArrayDataOffset);
    System::Array* array = static_cast<System::Array*>(memory);
    array->m_VortanClass = VortanArrayClassOf(elementClass);
    array->m_Length = length;
    return array;
}

System::Object* VortanBox(VortanClass* klass, const void* value)
{
    // A null box has two meanings. For a value type it is a failed allocation and raises; for a
    // null or reference class it is passed on as null.
    System::Object* box = VortanApiValueBox(klass, value);
    if (box == nullptr && klass != nullptr && klass->IsValueType())
        RaiseOutOfMemory();
    return box;
}

// --- Runtime interface ----------------------------------------------------------------------------------
System::Object* VortanApiObjectNew(VortanClass* klass)
{
    // Metadata is completed before the class's flags and instanceSize are read.
    VortanMetadataEnsureComplete();
    if (!CanInstantiate(klass))
        return nullptr;
    return AllocateHeader(klass, static_cast<std::size_t>(klass->instanceSize), false);
}

System::Object* VortanApiValueBox(VortanClass* klass, const void* value)
{
    VortanMetadataEnsureComplete();
    if (klass == nullptr || !klass->IsValueType())
        return nullptr;
    System::Object* box =
        AllocateHeader(klass, kVortanBoxedDataOffset + static_cast<std::size_t>(klass->valueSize), HoldsNoReferences(klass));
    // A null value skips the copy and still yields a box.
    if (box != nullptr && value != nullptr)
        std::memcpy(reinterpret_cast<unsigned char*>(box) + kVortanBoxedDataOffset, value, klass->valueSize);
    return box;
}

// Returns a pointer into the box, not a copy, so writes through it change the boxed value. The box
// must not be null.
void* VortanApiObjectUnbox(System::Object* box)
{
    return reinterpret_cast<unsigned char*>(box) + kVortanBoxedDataOffset;
}

VortanClass* VortanApiObjectGetClass(System::Object* object)
{
    return object != nullptr ? object->m_VortanClass : nullptr;
}

void VortanApiRuntimeObjectInit(System::Object* object, System::Exception** exception)
{
    // Cleared first, so the early returns below report no exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    VortanMetadataEnsureComplete();
    VortanMethod* constructor = object->m_VortanClass->defaultConstructor;
    if (constructor == nullptr)
        return;
    // Caught in a local because the caller may pass no exception pointer; what the constructor
    // raised is then dropped.
    System::Exception* thrown = nullptr;
    VortanApiRuntimeInvoke(constructor, object, nullptr, &thrown);
    if (exception != nullptr)
        *exception = thrown;
}

System::Type* VortanApiClassGetSystemType(VortanClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Fast path: once the type object is published, no new one is allocated.
    if (VortanGCHandle handle = klass->typeObjectHandle.load(std::memory_order_acquire))
        return static_cast<System::Type*>(VortanApiGCHandleGetTarget(handle));
    System::Type* type = VortanNew<System::Type>();
    type->m_Class = klass;
    VortanGCHandle handle = VortanApiGCHandleNew(type, false);
    VortanGCHandle expected = 0;
    // The new object's m_Class is filled in before this publishes it. On failure the exchange
    // writes the winner's handle into expected, so the loser frees its own handle and returns the
    // winner's object. Type objects can thus be compared by pointer.
    if (!klass->typeObjectHandle.compare_exchange_strong(expected, handle))
    {
        // Another thread made the class's type object first: one object per class.
        VortanApiGCHandleFree(handle);
        return static_cast<System::Type*>(VortanApiGCHandleGetTarget(expected));
    }
    return type;
}

VortanClass* VortanApiClassFromSystemType(System::Type* type)
{
    return type != nullptr ? type->m_Class : nullptr;
}

// --- Arrays -----------------------------------------------------------------------------------------------
VortanClass* VortanApiArrayClassGet(VortanClass* elementClass, uint32_t rank)
{
    // Only one-dimensional arrays exist here; another rank gives null.
    return rank == 1 ? VortanArrayClassOf(elementClass) : nullptr;
}

System::Array* VortanApiArrayNew(VortanClass* elementClass, uintptr_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    VortanMetadataEnsureComplete();
    return AllocateArrayOrNull(elementClass, length);
}

uintptr_t VortanApiArrayLength(System::Array* array)
{
    return static_cast<uintptr_t>(array->m_Length);
}

int32_t VortanApiArrayElementSize(VortanClass* arrayClass)
{
    // Zero stands for a null class or one that is not an array.
    if (arrayClass == nullptr || arrayClass->elementClass == nullptr)
        return 0;
    return VortanApiClassArrayElementSize(arrayClass->elementClass);
}
