#include "Runtime/Objects/Object.h"

#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ScriptingGCHandle.h"

// The script layer reads instance ids at a fixed offset and the persistence layer reads the bits
// word: the layout is part of the engine's contract. offsetof on a class with virtual operations is
// conditionally supported; both compilers of the build support it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ObjectLayoutCheck
{
    static void Check()
    {
        static_assert(offsetof(Object, m_InstanceID) == 8, "the instance id follows the virtual-table pointer");
        static_assert(offsetof(Object, m_Bits) == 12, "the bits word follows the instance id");
        static_assert(offsetof(Object, m_EventListHead) == 16);
        static_assert(offsetof(Object, m_ScriptHandle) == 24);
        static_assert(offsetof(Object, m_CachedScriptingObject) == 32);
        static_assert(sizeof(Object) == 40);
    }
};
#pragma GCC diagnostic pop

TypeRecord Object::s_TypeRecord;

namespace
{
std::atomic<int> g_ScriptCallGuardFlag{0};

// The object model's start-up: the registry with Object and the instance-id map at the runtime's
// init callbacks; the map, then the registry, at cleanup.
void InitializeObjectModel(void*)
{
    CreateTypeRegistry();
    RegisterObjectBaseClasses();
}

void CleanupObjectModel(void*)
{
    DestroyInstanceIDToObjectMap();
    DestroyTypeRegistry();
}

InitCleanupRegistrar s_ObjectModelRegistrar(InitializeObjectModel, CleanupObjectModel, 0);
} // namespace

Object::Object(MemoryLabel label)
    : m_InstanceID(0),
      m_Bits((static_cast<uint32_t>(label) & kMemoryLabelMask) | kUntypedBits),
      m_EventListHead(nullptr),
      m_ScriptHandle(0),
      m_CachedScriptingObject(nullptr)
{
}

Object::~Object() = default;

const TypeRecord* Object::GetType() const
{
    return &s_TypeRecord;
}

void Object::SetHideFlags(unsigned flags)
{
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~kPersistentBit);
}

void Object::SetRuntimeTypeIndex(uint32_t index)
{
    m_Bits = (m_Bits & ((1u << kRuntimeTypeIndexShift) - 1)) | (index << kRuntimeTypeIndexShift);
}

void Object::StoreRuntimeTypeIndexOfType()
{
    const int32_t index = GetType()->runtimeTypeIndex;
    SetRuntimeTypeIndex(index >= 0 ? static_cast<uint32_t>(index) : kUntypedBits >> kRuntimeTypeIndexShift);
}

void Object::AttachScriptWrapper(ScriptingObjectPtr wrapper)
{
    if (m_CachedScriptingObject != nullptr && m_CachedScriptingObject != wrapper)
    {
        // A wrapper replaced or detached lets go of this object, and its handle is freed, so that
        // the old wrapper neither keeps a dangling pointer nor stays alive for good.
        SetCachedNativePointer(m_CachedScriptingObject, nullptr);
        ScriptingGCHandleFree(static_cast<uint32_t>(m_ScriptHandle));
        m_ScriptHandle = 0;
        m_CachedScriptingObject = nullptr;
    }
    if (wrapper == nullptr || wrapper == m_CachedScriptingObject)
        return;
    const uint32_t handle = ScriptingGCHandleNew(wrapper);
    if (handle == kScriptingGCHandleNone)
        return;
    m_ScriptHandle = handle;
    m_CachedScriptingObject = wrapper;
}

int Object::GetInstanceIDOffset()
{
    // Where the compiler put the field, so the script layer's direct reads follow any layout change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return static_cast<int>(offsetof(Object, m_InstanceID));
#pragma GCC diagnostic pop
}

void Object::RegisterClass()
{
    TypeRegistrationDesc desc = {};
    desc.type = TypeRecord{nullptr, &ProduceNothing, "Object", "", 0, static_cast<int32_t>(sizeof(Object)),
                           kUndefinedRuntimeTypeIndex, 0, 1, 0, 0};
    desc.storage = &s_TypeRecord;
    GetTypeRegistry().RegisterType(desc);
}

void RegisterObjectBaseClasses()
{
    CreateInstanceIDToObjectMap();
    Object::RegisterClass();
}

const TypeRecord* Object::TypeRecordForClassID(int classID)
{
    const TypeRegistry* registry = GetTypeRegistryPtr();
    return registry != nullptr ? registry->TypeRecordForClassID(classID) : nullptr;
}

const TypeRecord* Object::PlaceholderTypeRecordForClassID(int classID)
{
    TypeRegistry* registry = GetTypeRegistryPtr();
    return registry != nullptr ? registry->PlaceholderTypeRecordForClassID(classID) : nullptr;
}

const TypeRecord* Object::TypeRecordForClassIDOrPlaceholder(int classID)
{
    const TypeRecord* type = TypeRecordForClassID(classID);
    return type != nullptr ? type : PlaceholderTypeRecordForClassID(classID);
}

const char* Object::ClassNameForClassID(int classID)
{
    const TypeRecord* type = TypeRecordForClassID(classID);
    return type != nullptr ? type->className : "";
}

int Object::ClassIDForName(const char* name)
{
    const TypeRegistry* registry = GetTypeRegistryPtr();
    const TypeRecord* type = registry != nullptr ? registry->TypeRecordForName(name, false) : nullptr;
    return type != nullptr ? type->classID : kUndefinedClassID;
}

const char* Object::GetTypeName(const Object* object)
{
    const TypeRegistry* registry = GetTypeRegistryPtr();
    if (object == nullptr || registry == nullptr)
        return "";
    const TypeRecord* type = registry->TypeRecordForRuntimeIndex(object->GetRuntimeTypeIndex());
    return type != nullptr ? ClassNameForClassID(type->classID) : "";
}

int ExchangeScriptCallGuardFlag(int value)
{
    return g_ScriptCallGuardFlag.exchange(value);
}

int GetScriptCallGuardFlag()
{
    return g_ScriptCallGuardFlag.load();
}
