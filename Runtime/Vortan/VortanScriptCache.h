#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Object;
struct SerializationCache;

// What a script class is to the engine. Negative kinds are unusable classes; GetScriptKindMessage
// gives the warning a behaviour logs for them.
enum ScriptKind : int32_t
{
    kScriptKindMissing = -7,
    kScriptKindGeneric = -6,
    kScriptKindInterface = -5,
    kScriptKindAbstract = -4,
    kScriptKindDoesNotExist = -3,
    kScriptKindNotDerived = -2,
    kScriptKindNotInitialized = -1,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindOther = 2,
};

inline bool IsValidScriptKind(int kind)
{
    return kind >= kScriptKindBehaviour && kind <= kScriptKindOther;
}
// Empty for the valid kinds; an empty class name reads "Unknown".
core::string GetScriptKindMessage(int kind, const char* className);

// The fixed entries of a cache's method table; engine message m is entry kScriptMethodFirstMessage + m.
enum ScriptMethodIndex : int
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate = 1,
    kScriptMethodFixedUpdate = 2,
    kScriptMethodAwake = 3,
    kScriptMethodInternalAwake = 4,
    kScriptMethodStart = 5,
    kScriptMethodMain = 6,
    kScriptMethodOnRenderObject = 7,
    kScriptMethodOnEnable = 8,
    kScriptMethodOnDisable = 9,
    kScriptMethodOnDisableInternal = 10,
    kScriptMethodCoroutineStart = 11, // Start, a coroutine allowed
    kScriptMethodCoroutineMain = 12,
    kScriptMethodOnRenderImage = 13,
    kScriptMethodOnDrawGizmos = 14,
    kScriptMethodOnGUI = 15,
    kScriptMethodOnValidate = 16,
    kScriptMethodOnSerializeNetworkView = 17,
    kScriptMethodOnNetworkInstantiate = 18,
    kScriptMethodOnDestroy = 19,
    kScriptMethodOnAudioFilterRead = 20,
    kScriptMethodOnDidApplyAnimationProperties = 21,
    kScriptMethodFirstRuntimeSlot = 22, // 22..28: named at run time (SetScriptMethodSlot)
    kScriptMethodFirstMessage = 29,
};

struct ScriptMethodEntry
{
    ScriptingMethod* method = nullptr;
    uint8_t value = 0;
};

// A slot's own signature check: the method when it passes, null when refused (having logged why).
using ScriptMethodCheck = ScriptingMethod* (*)(ScriptingMethod* method, ScriptingClass* klass, Object* context);

// The shared record of one script class: its kind, its message methods checked once for their form,
// its execution order and the serialization lists of its fields. Counted: the script manager's map
// holds one reference, each script asset and behaviour one more. Main thread, except the serialization
// cache, which is built on the first transfer of an instance and published once.
class VortanScriptCache
{
public:
    // Count 1, kind "not yet initialised", no methods.
    explicit VortanScriptCache(ScriptingClass* klass) : m_Class(klass), m_ClassKey(klass) {}
    ~VortanScriptCache();
    VortanScriptCache(const VortanScriptCache&) = delete;
    VortanScriptCache& operator=(const VortanScriptCache&) = delete;

    ScriptingClass* GetClass() const { return m_Class; }
    std::atomic<SerializationCache*>& SerializationCacheSlot() { return m_SerializationCache; }

    int GetKind() const { return m_Kind; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_SharedBetweenAnimators; }
    // Null when the class has none or the entry is beyond the table.
    const ScriptMethodEntry* GetMethods() const { return m_Methods.empty() ? nullptr : m_Methods.data(); }
    size_t GetMethodCount() const { return m_Methods.size(); }
    ScriptingMethod* GetMethod(size_t index) const
    {
        return index < m_Methods.size() ? m_Methods[index].method : nullptr;
    }

    // Adds a reference and registers the cache with the script manager.
    void Retain();
    // Drops a reference; when only the manager's is left the manager lets go and the cache is freed.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }

private:
    friend VortanScriptCache* BuildScriptCache(ScriptingClass* klass, Object* context, int executionOrder);

    ScriptingClass* m_Class;
    std::atomic<SerializationCache*> m_SerializationCache{nullptr};
    std::atomic<int32_t> m_ReferenceCount{1};
    dynamic_array<ScriptMethodEntry> m_Methods{MemoryLabel::DynamicArray};
    int32_t m_Kind = kScriptKindNotInitialized;
    ScriptingClass* m_ClassKey;
    bool m_IsStateMachineBehaviour = false;
    bool m_SharedBetweenAnimators = false;
    int32_t m_ExecutionOrder = 0;
};

// A new cache for klass (null: a missing script), its methods checked against their required forms
// and the errors logged with context's id. Registered with the script manager when there is one.
VortanScriptCache* BuildScriptCache(ScriptingClass* klass, Object* context, int executionOrder);
// The registered cache of klass (its execution order overwritten by a nonzero one), else a new one.
// Not retained for the caller.
VortanScriptCache* GetOrCreateScriptCache(ScriptingClass* klass, Object* context, int executionOrder);

// Checks that method takes exactly count parameters, each of which accepts expected[i]; logs and answers
// false otherwise.
bool CheckScriptMethodParameters(ScriptingMethod* method, ScriptingClass* klass, ScriptingClass* const* expected,
                                 int count, Object* context);
// The method returns exactly System.Collections.IEnumerator.
bool MethodReturnsEnumerator(ScriptingMethod* method);
// Names a fixed entry (22..28) and installs its check; caches built afterwards fill it.
void SetScriptMethodSlot(int index, ScriptMethodCheck check, const char* name);

// The method of that name found in klass or its bases (instance methods only), misses included, kept
// in one process-wide table keyed by class and name hash; the name is compared on every hit.
ScriptMethodEntry FindScriptMethodCached(ScriptingClass* klass, const char* name);
// Forgets every cached lookup (assemblies reloaded, engine shutdown). Registered in the engine callback
// table's script-method-cache reset list while the script behaviour class is initialized.
void ClearLazyScriptCache();

// Told, while a class's script cache is built, of every instance method of the class and its bases up
// to the engine's Object class that carries the engine's RPC attribute. Null: nobody is told. Installed
// by the networking layer.
using RPCRegistrationCallback = void (*)(const char* name, const ScriptMethodEntry& method);
void SetRPCRegistrationCallback(RPCRegistrationCallback callback);

// The script method cache's table, exposed for tests and the benchmark: open addressing over a power of
// two buckets with triangular probing, at most half full. Keys (class, 32-bit name hash); each entry
// keeps its name, so two names with one hash get two entries, and a null class is an ordinary key.
class ScriptMethodTable
{
public:
    ScriptMethodTable();
    ~ScriptMethodTable();
    ScriptMethodTable(const ScriptMethodTable&) = delete;
    ScriptMethodTable& operator=(const ScriptMethodTable&) = delete;

    static uint32_t HashName(const char* name, size_t length);
    // Null when absent.
    const ScriptMethodEntry* Find(ScriptingClass* klass, uint32_t nameHash, const char* name, size_t length) const;
    void Insert(ScriptingClass* klass, uint32_t nameHash, const char* name, size_t length, ScriptMethodEntry entry);
    void Clear(); // back to 32 empty buckets
    size_t Size() const { return m_Size; }

private:
    struct Bucket;
    static uint32_t HashKey(ScriptingClass* klass, uint32_t nameHash);
    void Grow();

    Bucket* m_Buckets = nullptr;
    uint32_t m_BucketCount = 0;
    size_t m_Size = 0;
};
