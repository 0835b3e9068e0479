#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

class Object;

// How Object::CreateFromTypeRecord and the factories enter a new object in the instance-id map.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,       // registered under the object-creation lock
    kCreateObjectUnregistered = 1,  // not registered: the caller registers it later
    kCreateObjectDefaultNoLock = 2, // registered without the lock: the caller holds it
};

using ObjectFactory = Object* (*)(MemoryLabel label, int creationMode);
using TypeCallback = void (*)();

constexpr int32_t kUndefinedRuntimeTypeIndex = INT32_MIN; // 0x80000000: not numbered yet
constexpr int kUndefinedClassID = -1;

// One engine class at run time, in static storage, filled by TypeRegistry::RegisterType. The runtime
// type index and the descendant count are assigned by TypeRegistry::InitializeAllTypes: numbering is
// depth-first, so a class's subtree is the index range [runtimeTypeIndex, runtimeTypeIndex +
// descendantCount).
struct TypeRecord
{
    const TypeRecord* base;     // null for Object and the message-argument pseudo types
    ObjectFactory factory;      // null for placeholders; abstract classes' factories return null
    const char* className;      // unqualified ("GameObject")
    const char* classNamespace; // "" when none
    int32_t classID;            // the persistent id serialized files store
    int32_t size;               // bytes of one instance, -1 for placeholders
    int32_t runtimeTypeIndex;
    int32_t descendantCount; // the class itself included
    uint8_t isAbstract;
    uint8_t registrationFlag; // stored from the registration, never read by the registry
    uint8_t moduleFlag;       // raised by TypeRegistry::SetTypeFlag, never read by the registry
};

// The argument of TypeRegistry::RegisterType: the record's contents, where to store them, and the
// class's optional callbacks (engine start, graphics start, shutdown).
struct TypeRegistrationDesc
{
    TypeRecord type;
    TypeRecord* storage;
    TypeCallback initialize;
    TypeCallback postInitialize;
    TypeCallback cleanup;
};

// Whether type is base or derives from it. Valid once the types are numbered.
inline bool IsDerivedFrom(const TypeRecord* type, const TypeRecord* base)
{
    return static_cast<uint32_t>(type->runtimeTypeIndex - base->runtimeTypeIndex) <
           static_cast<uint32_t>(base->descendantCount);
}

inline bool IsDerivedFromRuntimeIndex(uint32_t runtimeTypeIndex, const TypeRecord* base)
{
    return runtimeTypeIndex - static_cast<uint32_t>(base->runtimeTypeIndex) <
           static_cast<uint32_t>(base->descendantCount);
}
