/*
 * Builds and serves the tables that link script classes with native types. CacheEngineClasses
 * fills two of them in one pass over the type registry: one indexed by runtime type index, where a
 * type may borrow its ancestor's class, and one sorted by class for the way back, which takes only
 * a type's own class. FillCommonClasses has to run first, because the message-argument entries
 * come from the common classes. Each rebuild takes a new generation number, which outdates the
 * answers threads keep in NativeTypeForScriptingClass.
 */
#include "Runtime/Vortan/ScriptingManager.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace
{
constexpr const char* kCoreLibrary = "mscorlib.dll";
constexpr const char* kEngineAssembly = "TavixEngine.dll";
} // namespace

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The slot is filled before any table is, so a manager reached through it may still answer
    // null to class queries.
    SetManagerBySlot(kVortanManagerSlot, this);
}

ScriptingClass* ScriptingManager::GetClassForRuntimeTypeIndex(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_NativeTypeClasses.size() ? m_NativeTypeClasses[runtimeTypeIndex] : nullptr;
}

void ScriptingManager::SetClassForNativeType(const TypeRecord* type, ScriptingClass* klass)
{
    // A negative index must not reach the cast below, where it would turn into a huge table size.
    if (type == nullptr || type->runtimeTypeIndex < 0)
        return;
    const size_t index = static_cast<size_t>(type->runtimeTypeIndex);
    // Index 9 on a table of 4 grows it to 10, and entries 4 to 8 read as null until they are set.
    if (index >= m_NativeTypeClasses.size())
        m_NativeTypeClasses.resize_initialized(index + 1, nullptr);
    m_NativeTypeClasses[index] = klass;
}

const TypeRecord* ScriptingManager::NativeTypeForScriptingClass(ScriptingClass* klass) const
{
    // Script code asks for one class many times in a row (a component lookup in a loop): each thread
    // keeps its last answer for the table it came from.
    struct LastLookup
    {
        const ScriptingManager* manager;
        uint32_t generation;
        ScriptingClass* klass;
        const TypeRecord* type;
    };
    thread_local LastLookup t_Last = {nullptr, 0, nullptr, nullptr};
    // The class alone is not enough, since a rebuild or another manager may map it differently.
    // The initial null manager never equals this, so a first query for a null class still reaches
    // the search.
    if (t_Last.klass == klass && t_Last.manager == this && t_Last.generation == m_ClassTableGeneration)
        return t_Last.type;
    // The bisection needs the same std::less order as the sort in CacheEngineClasses. It yields
    // the first entry not below klass, which may belong to another class, hence the equality test
    // that follows.
    const auto found = std::lower_bound(m_ClassToNativeType.begin(), m_ClassToNativeType.end(), klass,
                                        [](const ClassToNativeType& entry, ScriptingClass* key)
                                        { return std::less<ScriptingClass*>()(entry.klass, key); });
    const TypeRecord* type = found != m_ClassToNativeType.end() && found->klass == klass ? found->type : nullptr;
    // Misses are kept too, so asking again for a class without a native type skips the search.
    t_Last = {this, m_ClassTableGeneration, klass, type};
    return type;
}

VortanScriptCache* ScriptingManager::FindScriptCache(ScriptingClass* klass) const
{
    const auto found = m_ScriptCaches.find(klass);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(ScriptingClass* klass, VortanScriptCache* cache)
{
    // Indexing inserts a null entry for an unknown class, so a new class and one registered with
    // null are handled alike.
    VortanScriptCache*& entry = m_ScriptCaches[klass];
    if (entry == nullptr)
        entry = cache;
}

void ScriptingManager::FillCommonClasses()
{
    CommonScriptingClasses& common = m_CommonClasses;
    // Needs the core classes to be filled beforehand; otherwise the engine image stays null.
    ScriptingClass* const engineObject = GetCoreScriptingClasses().object;
    common.engineImage = engineObject != nullptr ? ScriptingClassGetImage(engineObject) : nullptr;

    // In lookup order, which differs from the record's field order.
    auto require = [](const char* namespaze, const char* name)
    { return RequireScriptingClass(kCoreLibrary, namespaze, name); };
    common.iEnumerator = require("System.Collections", "IEnumerator");
    common.object = require("System", "Object");
    common.string = require("System", "String");
    common.int32 = require("System", "Int32");
    common.floatSingle = require("System", "Single");
    common.doubleType = require("System", "Double");
    common.sByte = require("System", "SByte");
    common.byteType = require("System", "Byte");
    common.charType = require("System", "Char");
    common.intPtr = require("System", "IntPtr");
    common.uInt16 = require("System", "UInt16");
    common.uInt32 = require("System", "UInt32");
    common.uInt64 = require("System", "UInt64");
    common.int16 = require("System", "Int16");
    common.int64 = require("System", "Int64");
    common.boolean = require("System", "Boolean");
    common.multicastDelegate = require("System", "MulticastDelegate");
    common.hashtable = require("System.Collections", "Hashtable");
    common.arrayList = require("System.Collections", "ArrayList");
    common.iList = require("System.Collections", "IList");
    common.iDictionary = require("System.Collections", "IDictionary");
    common.dateTime = require("System", "DateTime");
    common.iEnumeratorMoveNext = RequireScriptingMethod(kCoreLibrary, "System.Collections", "IEnumerator", "MoveNext");
    common.iEnumeratorGetCurrent = RequireScriptingMethod(kCoreLibrary, "System.Collections", "IEnumerator", "get_Current");
    common.iDisposableDispose = RequireScriptingMethod(kCoreLibrary, "System", "IDisposable", "Dispose");
    common.enumType = require("System", "Enum");
    common.floatSingleArray = common.floatSingle != nullptr ? ScriptingArrayClassGet(common.floatSingle, 1) : nullptr;
}

void ScriptingManager::CacheEngineClasses()
{
    const TypeRegistry& registry = GetTypeRegistry();
    dynamic_array<const TypeRecord*> types(MemoryLabel::TempAlloc);
    registry.CollectDerivedTypes(TypeOf<Object>(), types, false);

    m_NativeTypeClasses.clear_dealloc();
    // Every numbered type gets a null entry up front, so an index the loop below does not visit
    // reads as having no class.
    m_NativeTypeClasses.resize_initialized(static_cast<size_t>(registry.GetNumberedTypeCount()), nullptr);
    m_ClassToNativeType.clear_dealloc();
    // Unique across managers: a new manager at a freed one's address never matches its old answers.
    static std::atomic<uint32_t> s_Generations{0};
    m_ClassTableGeneration = ++s_Generations;

    // When this class is missing, no native type gets a class, and the reverse map is left with
    // the message-argument entries only.
    ScriptingClass* const objectClass = GetScriptingClassByName(kEngineAssembly, "TavixEngine", "Object");
    for (const TypeRecord* type : types)
    {
        // The type's own class, else its nearest ancestor's; Object's record ends the walk.
        ScriptingClass* klass = GetEngineClassForNativeType(type, objectClass);
        // Taken before the walk overwrites klass. If B has no class of its own and derives from A,
        // the index table gives A's class for B, but that class must map back to A alone.
        const bool own = klass != nullptr;
        for (const TypeRecord* base = type->base; klass == nullptr && base != nullptr && base != TypeOf<Object>();
             base = base->base)
            klass = GetEngineClassForNativeType(base, objectClass);
        SetClassForNativeType(type, klass);
        if (own)
            m_ClassToNativeType.push_back({klass, type});
    }

    // Managed value classes that stand for the native message-argument types.
    const ClassToNativeType messageArguments[] = {
        {GetPhysicsScriptingClasses().collision, MessageArgumentType(kMessageArgumentCollision)},
        {GetPhysics2DScriptingClasses().collision2D, MessageArgumentType(kMessageArgumentCollision2D)},
        {m_CommonClasses.boolean, MessageArgumentType(kMessageArgumentBool)},
        {m_CommonClasses.int32, MessageArgumentType(kMessageArgumentInt)},
        {m_CommonClasses.floatSingle, MessageArgumentType(kMessageArgumentFloat)},
    };
    for (const ClassToNativeType& entry : messageArguments)
    {
        if (entry.klass != nullptr)
            m_ClassToNativeType.push_back(entry);
    }

    // Unique keeps the first entry of each run of equal classes, so the sort has to be stable:
    // native types stay in registry order and ahead of the message arguments appended after them.
    std::stable_sort(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                     [](const ClassToNativeType& a, const ClassToNativeType& b)
                     { return std::less<ScriptingClass*>()(a.klass, b.klass); });
    const auto last = std::unique(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                                  [](const ClassToNativeType& a, const ClassToNativeType& b) { return a.klass == b.klass; });
    // Unique only moves the kept entries to the front; the leftover tail is cut off here.
    m_ClassToNativeType.resize_uninitialized(static_cast<size_t>(last - m_ClassToNativeType.begin()));
}

ScriptingClass* GetEngineClassForNativeType(const TypeRecord* type, ScriptingClass* objectClass)
{
    if (type == nullptr || objectClass == nullptr)
        return nullptr;
    // Only the first namespace hit is tested. If that class does not derive from objectClass the
    // result is null, even when a later namespace holds a class of the same name that does.
    ScriptingClass* klass = GetEngineClassByName(type->className);
    return klass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass) ? klass : nullptr;
}
