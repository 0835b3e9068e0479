/*
 * Builds and shares one record per script class, and separately caches method lookups by name. A
 * request from GetOrCreateScriptCache goes first to the script manager's map. On a miss
 * BuildScriptCache registers a new record, classifies the class, and fills a method table whose
 * fixed entries come first and whose engine messages follow. Each method found there is checked
 * for its signature, and a refused one leaves its entry null. Retain and Release count the users
 * of a record and take it out of the map when the last one leaves. FindScriptMethodCached works
 * apart from these records, on a process-wide hash table that ClearLazyScriptCache empties.
 */
#include "Runtime/Vortan/VortanScriptCache.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Hash/MurmurHash.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingManager.h"

namespace
{
constexpr const char* kCacheSourcePath = "Runtime/Vortan/VortanScriptCache";
constexpr int kScriptErrorMode = 2052;
constexpr int kFixedMethodCount = kScriptMethodFirstMessage;

// Lets names that may be null go into Format, strcmp and string building, none of which can be
// handed a null here.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// A null context gives id 0, so an error can be logged without an object to attach it to.
int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

int ScriptingManagerID()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

// Both ids fall back to 0, so this works with no context object and before a script manager
// exists.
void LogScriptError(const core::string& message, int line, const Object* context)
{
    LogMessage(message.c_str(), 0, kCacheSourcePath, line, kScriptErrorMode, InstanceIDOf(context), ScriptingManagerID(),
               0);
}

// Fixed entry names and checks. Entries 22 to 28 are filled at run time; the stores are atomic so a
// builder on another thread never sees a name without its check.
struct MethodSlot
{
    std::atomic<const char*> name;
    std::atomic<ScriptMethodCheck> check;
};

// Null when the parameter has no type or its type has no class. The callers treat null as a
// refusal.
ScriptingClass* ParameterClass(ScriptingMethod* method, int index)
{
    ScriptingType* type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

ScriptingMethod* CheckRenderImage(ScriptingMethod* method, ScriptingClass* klass, Object* context)
{
    ScriptingClass* renderTexture = GetCoreScriptingClasses().renderTexture;
    ScriptingClass* const expected[] = {renderTexture, renderTexture};
    return CheckScriptMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

// The second parameter is optional. A method with one parameter is checked against the bit stream
// alone; any other count is checked against two, so a method with none or three is refused with
// the two-parameter message.
ScriptingMethod* CheckSerializeNetworkView(ScriptingMethod* method, ScriptingClass* klass, Object* context)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClass* const expected[] = {core.bitStream, core.networkMessageInfo};
    const int count = ScriptingMethodGetParamCount(method) == 1 ? 1 : 2;
    return CheckScriptMethodParameters(method, klass, expected, count, context) ? method : nullptr;
}

ScriptingMethod* CheckNetworkInstantiate(ScriptingMethod* method, ScriptingClass* klass, Object* context)
{
    ScriptingClass* const expected[] = {GetCoreScriptingClasses().networkMessageInfo};
    return CheckScriptMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
}

// Without a manager both expected classes are null, and so is the object class the check compares
// with, so the method is refused.
ScriptingMethod* CheckAudioFilterRead(ScriptingMethod* method, ScriptingClass* klass, Object* context)
{
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* const expected[] = {manager != nullptr ? manager->GetCommonClasses().floatSingleArray : nullptr,
                                        manager != nullptr ? manager->GetCommonClasses().int32 : nullptr};
    return CheckScriptMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

// The order must match ScriptMethodIndex, because slot j here fills entry j of a cache's method
// table. Start and Main appear twice on purpose: entries 5 and 6 hold them only as plain methods,
// entries 11 and 12 accept coroutines as well. The last seven slots wait for SetScriptMethodSlot,
// and a null name makes the builder skip them.
MethodSlot g_MethodSlots[kFixedMethodCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

// The most derived instance method of that name, searching from klass up to the engine's Object class
// (whatever its parameter count).
ScriptingMethod* MostDerivedInstanceMethod(ScriptingClass* klass, const char* name, ScriptingClass* engineObject)
{
    for (ScriptingClass* current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        // The lookup is limited to one class at a time, so the loop does the climbing and the
        // first hit is the most derived one. If that method later fails its check, no base class
        // version is tried in its place.
        if (ScriptingMethod* found = ScriptingFindMethodFiltered(
                current, name, kScriptingAnyParameterCount, kScriptingMethodInstanceOnly | kScriptingMethodThisClassOnly))
            return found;
        // Tested after the lookup, so the engine's Object class is itself searched. If
        // engineObject is null, the walk goes on until there is no parent.
        if (current == engineObject)
            break;
    }
    return nullptr;
}

// Returns the method to store in fixed entry index, or null to leave it empty. A slot with its own
// check is decided by that check alone; the rules below on parameters and coroutines apply only to
// the other slots.
ScriptingMethod* CheckFixedMethod(int index, ScriptingMethod* method, ScriptingClass* klass, Object* context)
{
    const char* name = g_MethodSlots[index].name.load();
    if (ScriptMethodCheck check = g_MethodSlots[index].check.load())
        return check(method, klass, context);
    const char* className = TextOrEmpty(ScriptingClassGetName(klass));
    if (ScriptingMethodGetParamCount(method) != 0)
    {
        LogScriptError(Format("Script error (%s): %s() can not take parameters.", className, name), 472, context);
        return nullptr;
    }
    if (MethodReturnsEnumerator(method))
    {
        // Refused without an error because the class is not at fault: the same method is accepted
        // in the coroutine entry. An enumerator Start leaves entry 5 null and fills entry 11,
        // while a plain Start fills both, so a caller that used both entries would run it twice.
        if (index == kScriptMethodStart || index == kScriptMethodMain)
            return nullptr;
        if (index == kScriptMethodCoroutineStart || index == kScriptMethodCoroutineMain)
            return method;
        LogScriptError(Format("Script error (%s): %s() can not be a coroutine.", className, name), 482, context);
        return nullptr;
    }
    return method;
}

// Tries the accepted forms from the cheapest to describe to the most general: the named script
// type, the plain object class, then the native type the message carries.
bool MessageParameterAccepted(const EngineMessage& message, ScriptingClass* parameter)
{
    if (parameter == nullptr)
        return false;
    // The named type must match exactly; a base class of it does not pass this test.
    if (message.scriptParameterTypeName != nullptr &&
        parameter == GetScriptingClassByName("TavixEngine.dll", "TavixEngine", message.scriptParameterTypeName))
        return true;
    const ScriptingManager* manager = GetScriptingManager();
    if (manager != nullptr && parameter == manager->GetCommonClasses().object)
        return true;
    const TypeRecord* required = message.parameterType;
    // With no native type there is nothing left to compare, so only the two tests above could have
    // accepted the parameter.
    if (required == nullptr)
        return false;
    const TypeRecord* mapped = manager != nullptr ? manager->NativeTypeForScriptingClass(parameter) : nullptr;
    // Types with a class id above 99999 are compared by identity instead of by inheritance. The
    // exception is the type named VortanObject, for which any parameter class is accepted.
    if (required->classID > 99999)
    {
        if (required == mapped)
            return true;
        return std::strcmp(TextOrEmpty(required->className), "VortanObject") == 0;
    }
    // The carried type must derive from the declared one, so a method may declare a base class of
    // what it will receive. A parameter class with no native type is refused.
    return mapped != nullptr && IsDerivedFrom(required, mapped);
}

ScriptingMethod* CheckMessageMethod(const EngineMessage& message, ScriptingMethod* method, ScriptingClass* klass,
                                    Object* context)
{
    const char* name = TextOrEmpty(message.name);
    // Only a warning: the method still goes through the checks below and can end up in the table.
    if (std::strcmp(name, "OnLevelWasLoaded") == 0)
        WarningStringObject(
            Format("%s was found on %s\n%s", name, TextOrEmpty(ScriptingClassGetName(klass)),
                   "This message has been deprecated and will be removed in a later version of Tavix.\nAdd a "
                   "delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
                   "completed"),
            InstanceIDOf(context));
    const core::string prefix = Format("Script error: %s\n", name);
    const char* const tail = "The message will be ignored.";
    const int count = ScriptingMethodGetParamCount(method);
    if (count > 1)
    {
        LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + tail, 180, context);
        return nullptr;
    }
    // A method may leave out the parameter even when the message carries a value, so no type check
    // is needed.
    if (count == 0)
        return method;
    // The message carries nothing, so a method that expects one argument could not be given it.
    if (message.parameterType == nullptr && message.scriptParameterTypeName == nullptr)
    {
        LogScriptError(prefix + "The message may not have any parameters.\n" + tail, 193, context);
        return nullptr;
    }
    if (MessageParameterAccepted(message, ParameterClass(method, 0)))
        return method;
    // The error names the native type when there is one, and the script type otherwise.
    const char* typeName = message.parameterType != nullptr ? message.parameterType->className
                                                            : TextOrEmpty(message.scriptParameterTypeName);
    LogScriptError(prefix + "This message parameter has to be of type: " + TextOrEmpty(typeName) + "\n" + tail, 249,
                   context);
    return nullptr;
}

// Used when no explicit order was given. The managed helper decides alone if it is available; the
// attribute walk below runs only without it.
int DefaultExecutionOrderFor(ScriptingClass* klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.attributeHelperEngineGetDefaultExecutionOrderFor != nullptr)
    {
        ScriptingInvocation invocation(core.attributeHelperEngineGetDefaultExecutionOrderFor);
        invocation.AddObject(ScriptingClassGetSystemType(klass));
        ScriptingException* exception = nullptr;
        return invocation.InvokeInt(&exception);
    }
    // Without the managed helper, the nearest class's own attribute holds the value.
    for (ScriptingClass* current = klass; current != nullptr && core.defaultExecutionOrder != nullptr;
         current = ScriptingClassGetParent(current))
    {
        const ScriptingAttributeArgument* arguments = nullptr;
        int argumentCount = 0;
        // Attributes are read by index until the lookup gives null. The first matching attribute
        // with an integer argument ends the whole search, so a class with no attribute whose base
        // says 50 gets 50, while its own value of 10 would hide the 50.
        for (int i = 0; ScriptingClass* attribute = ScriptingClassGetAttribute(current, i, &arguments, &argumentCount);
             ++i)
        {
            if (attribute == core.defaultExecutionOrder && argumentCount > 0 &&
                arguments[0].kind == ScriptingAttributeArgument::kInteger)
                return static_cast<int>(arguments[0].integer);
        }
    }
    return 0;
}
} // namespace

core::string GetScriptKindMessage(int kind, const char* className)
{
    // Both null and an empty name are replaced, so the message never shows an empty pair of
    // quotes.
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (kind)
    {
        case kScriptKindMissing:
            return "The referenced script on this Behaviour is missing!";
        case kScriptKindGeneric:
            return Format("The class named '%s' is generic. Generic TypeBehaviours are not supported!", name);
        case kScriptKindInterface:
            return Format("The class named '%s' is an interface. The script can't be an interface!", name);
        case kScriptKindAbstract:
            return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptKindDoesNotExist:
            return Format("The class named '%s' does not exist!", name);
        case kScriptKindNotDerived:
            return Format("The class named '%s' is not derived from VortanBehaviour or ScriptableObject!", name);
        case kScriptKindNotInitialized:
            return Format("The class named '%s' is not yet initialized!", name);
        default:
            return core::string();
    }
}

void VortanScriptCache::Retain()
{
    m_ReferenceCount.fetch_add(1);
    if (ScriptingManager* manager = GetScriptingManager())
        manager->RegisterScriptCache(m_ClassKey, this);
}

// Takes the count down by one and then settles what is left. From 3 it goes to 2 and the record
// stays. From 2 it goes to 1, the map entry is removed, the count drops to 0 and the record is
// deleted. From 1 it goes straight to deletion. The caller must not touch the record afterwards.
void VortanScriptCache::Release()
{
    const int32_t remaining = m_ReferenceCount.fetch_sub(1) - 1;
    if (remaining > 1)
        return;
    if (remaining == 1)
    {
        // The last reference is the manager's map entry, or nobody's when the cache never got into the map.
        ScriptingManager* manager = GetScriptingManager();
        // The identity test matters because the map may hold another record for the same class,
        // which must not be removed on behalf of this one.
        if (manager != nullptr && manager->FindScriptCache(m_ClassKey) == this)
            manager->ForgetScriptCache(m_ClassKey);
        // Drops the reference that stood for the map entry. If the count is not 0 after this,
        // someone else took a reference in the meantime and the record stays alive.
        if (m_ReferenceCount.fetch_sub(1) - 1 != 0)
            return;
    }
    delete this;
}

namespace
{
std::atomic<RPCRegistrationCallback> g_RPCRegistrationCallback{nullptr};

void RegisterRPCMethods(ScriptingClass* klass, const CoreScriptingClasses& core)
{
    // Loaded once, so the null test and the calls below use the same pointer even if the callback
    // is replaced meanwhile.
    const RPCRegistrationCallback callback = g_RPCRegistrationCallback.load();
    if (callback == nullptr || core.rpc == nullptr)
        return;
    dynamic_array<ScriptingMethod*> methods(MemoryLabel::TempAlloc);
    // Stops before the engine's Object class, unlike the method search above, which includes it. A
    // method marked in both a class and its base is reported once for each, the derived one first.
    for (ScriptingClass* current = klass; current != nullptr && current != core.object;
         current = ScriptingClassGetParent(current))
    {
        // The list is reused for each class. Without this a base class's pass could report the
        // derived methods again.
        methods.clear();
        ScriptingClassGetMethods(current, methods);
        for (ScriptingMethod* method : methods)
        {
            if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, core.rpc))
            {
                ScriptMethodEntry entry;
                entry.method = method;
                callback(ScriptingMethodGetName(method), entry);
            }
        }
    }
}
} // namespace

void SetRPCRegistrationCallback(RPCRegistrationCallback callback)
{
    g_RPCRegistrationCallback.store(callback);
}

VortanScriptCache* BuildScriptCache(ScriptingClass* klass, Object* context, int executionOrder)
{
    auto* cache = new VortanScriptCache(klass);
    cache->m_ExecutionOrder = executionOrder;
    // Registered before the class is judged, so the early returns below leave a record in the map
    // too, and an unusable class need not be examined again on each request.
    if (ScriptingManager* manager = GetScriptingManager())
        manager->RegisterScriptCache(klass, cache);
    if (klass == nullptr)
    {
        cache->m_Kind = kScriptKindMissing;
        return cache;
    }
    // An interface gets the abstract kind here as well. This test comes before the generic one, so
    // a class that is both abstract and generic counts as abstract.
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
    {
        cache->m_Kind = kScriptKindAbstract;
        return cache;
    }
    // Covers both the open generic class and a closed instance of it.
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
    {
        cache->m_Kind = kScriptKindGeneric;
        return cache;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // A base class that has not been found is skipped. If neither is known, every class that gets
    // this far is marked as not derived.
    if (core.vortanBehaviour != nullptr && ScriptingClassHasParent(klass, core.vortanBehaviour))
        cache->m_Kind = kScriptKindBehaviour;
    else if (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject))
        cache->m_Kind = kScriptKindScriptableObject;
    else
    {
        cache->m_Kind = kScriptKindNotDerived;
        return cache;
    }

    const MessageDispatchTable& messages = GetMessageDispatchTable();
    const int messageCount = messages.GetMessageEntryCount();
    // Every entry starts with a null method, so skipped slots, absent methods and refused ones
    // look the same to a reader. With 29 fixed entries, message 3 lands in entry 32. Records that
    // returned earlier keep an empty table.
    cache->m_Methods.resize_initialized(static_cast<size_t>(kFixedMethodCount + messageCount), ScriptMethodEntry());
    for (int j = 0; j < kFixedMethodCount; ++j)
    {
        const char* name = g_MethodSlots[j].name.load();
        if (name == nullptr)
            continue;
        if (ScriptingMethod* method = MostDerivedInstanceMethod(klass, name, core.object))
            cache->m_Methods[j].method = CheckFixedMethod(j, method, klass, context);
    }
    for (int j = 0; j < messageCount; ++j)
    {
        const EngineMessage message = messages.GetMessageEntry(j);
        // The entry stays in the table although nothing fills it; skipping it without a place
        // would shift the index of each later message.
        if ((message.options & kMessageSendToScripts) == 0 || message.name == nullptr)
            continue;
        if (ScriptingMethod* method = MostDerivedInstanceMethod(klass, message.name, core.object))
            cache->m_Methods[kFixedMethodCount + j].method = CheckMessageMethod(message, method, klass, context);
    }

    RegisterRPCMethods(klass, core);

    // A nonzero order from the caller wins over the class's own attribute. Zero means none was
    // given.
    if (executionOrder == 0)
        cache->m_ExecutionOrder = DefaultExecutionOrderFor(klass);
    if (ScriptingClass* stateMachine = GetEngineClassByName("StateMachineBehaviour"))
        cache->m_IsStateMachineBehaviour = ScriptingClassHasParent(klass, stateMachine);
    if (core.sharedBetweenAnimatorsAttribute != nullptr)
        cache->m_SharedBetweenAnimators = ScriptingClassHasAttribute(klass, core.sharedBetweenAnimatorsAttribute);
    return cache;
}

VortanScriptCache* GetOrCreateScriptCache(ScriptingClass* klass, Object* context, int executionOrder)
{
    if (ScriptingManager* manager = GetScriptingManager())
    {
        if (VortanScriptCache* found = manager->FindScriptCache(klass))
        {
            // Zero leaves the stored order as it is, so this call cannot set an existing record
            // back to 0. The order belongs to the shared record and changes for all its users.
            if (executionOrder != 0)
                found->SetExecutionOrder(executionOrder);
            return found;
        }
    }
    return BuildScriptCache(klass, context, executionOrder);
}

bool CheckScriptMethodParameters(ScriptingMethod* method, ScriptingClass* klass, ScriptingClass* const* expected,
                                 int count, Object* context)
{
    const char* className = TextOrEmpty(ScriptingClassGetName(klass));
    const char* methodName = TextOrEmpty(ScriptingMethodGetName(method));
    // The count is settled first, so the loop below can ask for each parameter by index.
    if (ScriptingMethodGetParamCount(method) != count)
    {
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s",
                              Format("Script error (%s): %s.\n", className, methodName).c_str(), count,
                              "The function will be ignored."),
                       90, context);
        return false;
    }
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* systemObject = manager != nullptr ? manager->GetCommonClasses().object : nullptr;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClass* declared = ParameterClass(method, i);
        // The expected class must be a subclass of the declared one, not the other way round: the
        // method has to accept whatever the engine passes. A parameter declared as plain object
        // accepts anything, and a null expected class is matched only by that.
        const bool accepted = declared != nullptr && (declared == systemObject ||
                                                      (expected[i] != nullptr &&
                                                       ScriptingClassIsSubclassOf(expected[i], declared)));
        if (accepted)
            continue;
        core::string message = Format("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        // The error lists the full expected signature, and the return below ends the check at the
        // first mismatch, so a method with two wrong parameters logs one error.
        for (int k = 0; k < count; ++k)
        {
            if (k > 0)
                message += " and ";
            message += expected[k] != nullptr ? TextOrEmpty(ScriptingClassGetName(expected[k])) : "";
        }
        message += ".\nThe function will be ignored.";
        LogScriptError(message, 119, context);
        return false;
    }
    return true;
}

bool MethodReturnsEnumerator(ScriptingMethod* method)
{
    const ScriptingManager* manager = GetScriptingManager();
    // Without the manager or its enumerator class no method counts as a coroutine, and
    // CheckFixedMethod then treats Start and Main as plain methods.
    if (manager == nullptr || manager->GetCommonClasses().iEnumerator == nullptr)
        return false;
    ScriptingType* returned = ScriptingMethodGetReturnType(method);
    return returned != nullptr && ScriptingClassFromType(returned) == manager->GetCommonClasses().iEnumerator;
}

void SetScriptMethodSlot(int index, ScriptMethodCheck check, const char* name)
{
    // An index outside 22 to 28 is ignored without a message, which keeps the built-in slots from
    // being renamed.
    if (index < kScriptMethodFirstRuntimeSlot || index >= kFixedMethodCount)
        return;
    // The check must be stored before the name. The builder reads the name first and skips the
    // slot while it is null, so once it sees a newly set name the check is there too. Only the
    // pointer is kept, so the text must live as long as the slot uses it.
    g_MethodSlots[index].check.store(check);
    g_MethodSlots[index].name.store(name);
}

// --- The script method cache ------------------------------------------------------------------------

struct ScriptMethodTable::Bucket
{
    ScriptingClass* klass;
    // Kept so that Grow can place the entry again without hashing the name, and so that most
    // non-matches are settled before the text is compared.
    uint32_t nameHash;
    uint8_t state; // 0 empty, 1 used
    core::string name;
    ScriptMethodEntry entry;
};

namespace
{
// Must be a power of two, because count - 1 serves as the index mask. Grow only doubles it, which
// keeps that true.
constexpr uint32_t kInitialBuckets = 32;
constexpr uint32_t kNameSeed = 0xD00DD00D;
constexpr uint32_t kKeySeed = 0x1A21CAC4;
} // namespace

ScriptMethodTable::ScriptMethodTable()
{
    Clear();
}

ScriptMethodTable::~ScriptMethodTable()
{
    delete[] m_Buckets;
}

// Find and Insert take the hash from the caller, so both must be given the value from this
// function for the same text.
uint32_t ScriptMethodTable::HashName(const char* name, size_t length)
{
    return MurmurHash2A(name, static_cast<int>(length), kNameSeed);
}

uint32_t ScriptMethodTable::HashKey(ScriptingClass* klass, uint32_t nameHash)
{
    // The array is zeroed because all 16 bytes are hashed. The class pointer and the 4-byte name
    // hash do not fill it, and leftover stack bytes would give one key different hashes.
    unsigned char key[16] = {};
    std::memcpy(key, &klass, sizeof(klass));
    std::memcpy(key + 8, &nameHash, sizeof(nameHash));
    return MurmurHash2A(key, sizeof(key), kKeySeed);
}

// The returned pointer refers into the bucket array, so a later Insert or Clear can make it
// invalid; copy the entry before either.
const ScriptMethodEntry* ScriptMethodTable::Find(ScriptingClass* klass, uint32_t nameHash, const char* name,
                                                 size_t length) const
{
    const uint32_t mask = m_BucketCount - 1;
    uint32_t index = HashKey(klass, nameHash) & mask;
    for (uint32_t step = 1; step <= m_BucketCount; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        // An empty bucket ends the search, because Insert would have used it for this key. This
        // holds since single entries are never removed.
        if (bucket.state == 0)
            return nullptr;
        // The hash alone does not identify a name: compare the text on every hit.
        if (bucket.klass == klass && bucket.nameHash == nameHash && bucket.name.size() == length &&
            std::memcmp(bucket.name.data(), name, length) == 0)
            return &bucket.entry;
        // The step grows by one each time: from bucket 5 of 32 the search visits 6, 8, 11 and 15.
        // Over a power of two this reaches each bucket once in a full round.
        index = (index + step) & mask;
    }
    return nullptr;
}

void ScriptMethodTable::Insert(ScriptingClass* klass, uint32_t nameHash, const char* name, size_t length,
                               ScriptMethodEntry entry)
{
    // Keeps at least half the buckets empty, so the endless loop below always finds a place. With
    // 32 buckets the 16th entry still fits, as 16 * 2 is not above 32, and the 17th doubles the
    // table first. Growth moves the buckets, so the mask and index are worked out afterwards.
    if ((m_Size + 1) * 2 > m_BucketCount)
        Grow();
    const uint32_t mask = m_BucketCount - 1;
    uint32_t index = HashKey(klass, nameHash) & mask;
    for (uint32_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.state == 0)
        {
            bucket.klass = klass;
            bucket.nameHash = nameHash;
            bucket.state = 1;
            bucket.name.assign(name, length);
            bucket.entry = entry;
            ++m_Size;
            return;
        }
        if (bucket.klass == klass && bucket.nameHash == nameHash && bucket.name.size() == length &&
            std::memcmp(bucket.name.data(), name, length) == 0)
        {
            // The key is already present: its entry is replaced and the size stays the same.
            bucket.entry = entry;
            return;
        }
        index = (index + step) & mask;
    }
}

void ScriptMethodTable::Grow()
{
    Bucket* old = m_Buckets;
    const uint32_t oldCount = m_BucketCount;
    m_BucketCount = oldCount * 2;
    // The empty parentheses zero the buckets, which gives each one state 0. Without them state
    // would be undefined and the probes would read garbage.
    m_Buckets = new Bucket[m_BucketCount]();
    // Insert counts each entry again as it is moved. It cannot call Grow from here, since the old
    // entries fill at most a quarter of the doubled table.
    m_Size = 0;
    for (uint32_t i = 0; i < oldCount; ++i)
    {
        if (old[i].state != 0)
            Insert(old[i].klass, old[i].nameHash, old[i].name.data(), old[i].name.size(), old[i].entry);
    }
    // Freed only after the loop, because the names passed to Insert point into the old buckets.
    delete[] old;
}

void ScriptMethodTable::Clear()
{
    // Also runs from the constructor, where the pointer is still null and the delete does nothing.
    // A table that has grown goes back to its initial size.
    delete[] m_Buckets;
    m_BucketCount = kInitialBuckets;
    m_Buckets = new Bucket[m_BucketCount]();
    m_Size = 0;
}

namespace
{
ScriptMethodTable& LazyScriptCache()
{
    // Created on first use and never deleted, so lookups made during static destruction at exit
    // still find a table.
    static ScriptMethodTable* const s_Table = new ScriptMethodTable();
    return *s_Table;
}
} // namespace

ScriptMethodEntry FindScriptMethodCached(ScriptingClass* klass, const char* name)
{
    // Returns an empty entry and stores nothing, as there is no text to use as a key.
    if (name == nullptr)
        return ScriptMethodEntry();
    const size_t length = std::strlen(name);
    const uint32_t nameHash = ScriptMethodTable::HashName(name, length);
    ScriptMethodTable& table = LazyScriptCache();
    if (const ScriptMethodEntry* found = table.Find(klass, nameHash, name, length))
        return *found;
    // A miss is stored with a null method, so asking again for an absent name costs no walk
    // through the hierarchy. The miss stays until the table is cleared, and a null class is stored
    // the same way.
    ScriptMethodEntry entry;
    entry.method = klass != nullptr ? FindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly) : nullptr;
    table.Insert(klass, nameHash, name, length, entry);
    return entry;
}

void ClearLazyScriptCache()
{
    // The table object stays and only its entries go. FindScriptMethodCached returns copies, so
    // entries already handed out remain readable, but the method pointers in them are not updated.
    LazyScriptCache().Clear();
}
