#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Objects/ObjectDeclaration.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Serialization/TransferBackends.h"

struct EventEntry;

// The root of every engine object. Layout (the script layer and the persistence layer read it): the
// virtual-table pointer, the instance id at byte 8, the bits word at byte 12, then the event list,
// the script handle and the cached script wrapper. Objects are created from their TypeRecord
// (CreateFromTypeRecord) and freed with DestroyAndFreeObject (ObjectLifetime.h), both under the label
// kept in the bits word.
class Object
{
public:
    using ThisType = Object;

    static const TypeRecord* GetTypeStatic() { return &s_TypeRecord; }
    // Registers Object itself (TypeRegistry::RegisterObjectBaseClasses).
    static void RegisterClass();

    // Bits word: label in 0-10, hide flags in 13-19, persistent flag in 20, runtime type index in 21-31.
    static constexpr uint32_t kMemoryLabelMask = 0x7FF;
    static constexpr int kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7F;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kRuntimeTypeIndexShift = 21;
    static constexpr uint32_t kUntypedBits = 0xFFE00000u; // type index 2047: not typed yet

    // Event kind fired to an object's event callbacks when it is destroyed.
    static constexpr int kDestroyEvent = 2;

    explicit Object(MemoryLabel label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations, in their fixed slot order (slots 0 and 1 are the destructor pair).
    virtual ~Object();
    // Once, while the object is destroyed: after its destroy event and after it left the id map.
    virtual void CleanupBeforeDestroy() {}
    // After a load, a creation (4) or an activation (8).
    virtual void OnAfterLoad(unsigned /*modeFlags*/) {}
    virtual void OnAfterLoadThreaded() {}
    // Repairs the object's references after loading.
    virtual void CheckConsistency() {}
    // Returns the serialized fields to their defaults.
    virtual void Reset() {}
    virtual void ApplyCreationDefaults() {}
    virtual const TypeRecord* GetType() const;
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    virtual bool IgnoresDependencyTracking() const { return false; }
    // Keeps the low 7 bits of flags.
    virtual void SetHideFlags(unsigned flags);
    virtual size_t GetRuntimeMemoryBytes() const { return 0; }
    // Non-null: holds the wrapper with a strong handle and caches it (a different wrapper attached
    // before is detached first). Null: clears the cached wrapper's pointer back to this object and
    // frees the handle.
    virtual void AttachScriptWrapper(ScriptingObjectPtr wrapper);
    virtual bool IsScriptInstance() const { return false; }
    // One transfer per back-end, in slot order; Object's transfer nothing. Classes with stored
    // fields override them through TAVIX_DECLARE_TRANSFER.
    virtual void VirtualTransfer(StreamWriter& /*transfer*/) {}
    virtual void VirtualTransfer(StreamReader& /*transfer*/) {}
    virtual void VirtualTransfer(PPtrRemapper& /*transfer*/) {}
    virtual void VirtualTransfer(TypeTreeBuilder& /*transfer*/) {}
    virtual void VirtualTransfer(SwappingStreamReader& /*transfer*/) {}
    virtual void VirtualTransfer(ConvertingBinaryReader& /*transfer*/) {}
    virtual void OnAfterTransferHook() {}

    // Object's own fields: none. Derived classes call Super::Transfer first.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Bits & kMemoryLabelMask); }
    unsigned GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kRuntimeTypeIndexShift; }
    uint32_t GetBits() const { return m_Bits; }

    // The range test on the type index kept in the object; no lookup, no virtual call.
    bool IsDerivedFrom(const TypeRecord* base) const { return IsDerivedFromRuntimeIndex(GetRuntimeTypeIndex(), base); }
    template <class T>
    bool Is() const
    {
        return IsDerivedFrom(TypeOf<T>());
    }

    ScriptingObjectPtr GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint64_t GetScriptHandle() const { return m_ScriptHandle; }
    EventEntry* GetEventListHead() const { return m_EventListHead; }

    // Byte offset of the instance id in every object; the script layer reads ids there directly.
    static int GetInstanceIDOffset();

    // Registry lookups (TypeRegistry.h has the rest).
    static const TypeRecord* TypeRecordForClassID(int classID);
    // A placeholder record named "[UNREGISTERED]" for a ClassID without a class, created on first
    // request and kept until the registry goes; thread-safe.
    static const TypeRecord* PlaceholderTypeRecordForClassID(int classID);
    // The registered record, else the placeholder.
    static const TypeRecord* TypeRecordForClassIDOrPlaceholder(int classID);
    // "" when no class has the id.
    static const char* ClassNameForClassID(int classID);
    // -1 when no class has the name (exact match).
    static int ClassIDForName(const char* name);
    // The class name of the object's numbered type; "" when unknown.
    static const char* GetTypeName(const Object* object);

    // Creates an instance through type's factory and registers it by mode (ObjectCreationMode).
    // instanceID 0 takes the next runtime id; another id is stored as given. Null for a null type, a
    // type without factory or a factory that fails.
    static Object* CreateFromTypeRecord(const TypeRecord* type, int32_t instanceID, MemoryLabel label, int creationMode);
    // Under the object-creation lock: the next runtime id, the type index, the map entry.
    static void AssignRuntimeInstanceID(Object* object);
    // Destroy event, out of the map, CleanupBeforeDestroy, id 0, wrapper detached. The caller holds
    // the object-creation lock and then destructs and frees the object.
    static void FireDestroyEventsAndUnregister(Object* object);

    // Appends every registered object whose class derives from type (sorted by id when asked); a
    // null type appends nothing. Main thread, or under the object-creation lock.
    static void FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& result, bool sorted);
    static void FindInstanceIDsOfType(const TypeRecord* type, dynamic_array<int32_t>& result, bool sorted);

private:
    static TypeRecord s_TypeRecord;

    friend void RegisterObjectWithType(Object* object);
    friend struct ObjectLayoutCheck;
    friend class EventManager;

    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    void SetRuntimeTypeIndex(uint32_t index);
    // The index of the class's record, or untyped while the class is not numbered.
    void StoreRuntimeTypeIndexOfType();

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventListHead;
    uint64_t m_ScriptHandle;
    ScriptingObjectPtr m_CachedScriptingObject;
};

inline bool IsDerivedFrom(const Object* object, const TypeRecord* base)
{
    return object->IsDerivedFrom(base);
}

// The object as a T when its class is T or derives from it; null otherwise (and for null).
template <class T>
T* DynamicObjectCast(Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* DynamicObjectCast(const Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<const T*>(object) : nullptr;
}

// Creates a T by its registered type: the next runtime id, registered under the lock.
template <class T>
T* NewObject(MemoryLabel label = MemoryLabel::BaseObject)
{
    return static_cast<T*>(Object::CreateFromTypeRecord(TypeOf<T>(), 0, label, kCreateObjectDefault));
}

// Process-wide script-call guard: callers set it around calls into scripts and restore the previous
// value afterwards. Any thread.
int ExchangeScriptCallGuardFlag(int value);
int GetScriptCallGuardFlag();
