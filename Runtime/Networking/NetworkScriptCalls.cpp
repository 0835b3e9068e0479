/*
 * Turns the bits of a network call into a managed method call on a script. NetworkView::InvokeRPC
 * walks the components of its game object, FindRPCMethod looks for the named method on each
 * script, and InvokeRPCMethod decodes the parameters by the method's declared types and runs it.
 * The stream carries no type information, so sender and receiver must agree on the parameter list.
 * SerializeScriptState is a separate path, which lets a script read or write its state through a
 * managed stream object bound to a packer for the length of one call.
 */
#include "Runtime/Networking/NetworkScriptCalls.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Platform/ScriptRuntime/VortanTypes.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScriptCache.h"

namespace
{
constexpr double kMillisecondsPerSecond = 1000.0;
// The managed BitStream keeps the packer it is bound to here (an IntPtr after the object header).
constexpr size_t kBitStreamPackerOffset = 16;
constexpr size_t kScratchBlockBytes = 1024;
constexpr size_t kScratchAlignment = 16;

// Storage of one call's decoded values, in 1024-byte blocks freed with the pool.
class ScratchPool
{
public:
    // Sizes are rounded up to a multiple of 16 so that each value starts aligned: 12 bytes take
    // (12 + 15) / 16 * 16 = 16, and 20 bytes take 32. A value that does not fit in the current
    // block starts a new one, and the rest of the old block stays unused. One request must not
    // exceed 1024 bytes, since a block is never made larger.
    void* Allocate(size_t size)
    {
        size = (size + kScratchAlignment - 1) / kScratchAlignment * kScratchAlignment;
        if (m_Blocks.empty() || m_Used + size > kScratchBlockBytes)
        {
            m_Blocks.push_back(std::make_unique<Block>());
            m_Used = 0;
        }
        void* memory = m_Blocks.back()->bytes + m_Used;
        m_Used += size;
        // Cleared because blocks are shared out as raw bytes and no constructor runs for the
        // values placed in them.
        std::memset(memory, 0, size);
        return memory;
    }

private:
    struct Block
    {
        alignas(kScratchAlignment) uint8_t bytes[kScratchBlockBytes];
    };
    // Each block is allocated on its own, so pointers already handed out stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<Block>> m_Blocks;
    size_t m_Used = 0;
};

// Used for array types as well, where it gives the class of the elements.
ScriptingClass* ClassOfValueType(ScriptingType* type)
{
    return ScriptingTypeGetClassOrElementClass(type);
}

// The bytes of one element of an array parameter the decoder takes; 0 for any other element type.
int ArrayElementBytes(ScriptingClass* element)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (element == nullptr)
        return 0;
    switch (ScriptingTypeGetTypeCode(ScriptingClassGetType(element)))
    {
    // Bytes are accepted only as array elements; DecodeParameter has no case for a single byte
    // parameter. Each boolean in an array takes a whole byte.
    case kVortanTypeBoolean:
    case kVortanTypeU1:
        return 1;
    case kVortanTypeI4:
    case kVortanTypeR4:
        return 4;
    default:
        break;
    }
    if (element == core.networkPlayer)
        return sizeof(int32_t);
    // Array elements are copied in their memory layout, so a view ID here takes its full size,
    // unlike a single one, which goes through the packer.
    if (element == core.networkViewID)
        return sizeof(NetworkViewID);
    if (element == core.vector3)
        return sizeof(Vector3f);
    if (element == core.quaternion)
        return sizeof(Quaternionf);
    return 0;
}

// Decodes one parameter of the declared type into the invocation; false when the type is not one
// the decoder takes, or an array's count is negative or larger than the bits left.
bool DecodeParameter(ScriptingType* type, StatePacker& packer, ScriptingInvocation& invocation, ScratchPool& pool,
                     const NetworkMessageInfo& info)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    BitStream& stream = packer.GetStream();
    switch (ScriptingTypeGetTypeCode(type))
    {
    case kVortanTypeBoolean:
    {
        // A failed read is not reported here or in the other simple cases. The packer remembers
        // it, and InvokeRPCMethod checks IsOk once after the last parameter.
        bool value = false;
        packer.Serialize(value);
        invocation.AddBoolean(value);
        return true;
    }
    case kVortanTypeI4:
    {
        int value = 0;
        packer.Serialize(value);
        invocation.AddInt(value);
        return true;
    }
    case kVortanTypeR4:
    {
        float value = 0.0f;
        packer.Serialize(value, 0.0f);
        invocation.AddFloat(value);
        return true;
    }
    case kVortanTypeString:
    {
        core::string value;
        packer.Serialize(value);
        // After a failed read a null string fills the argument's place; the call is then rejected
        // by the caller's IsOk check.
        if (packer.IsOk())
            invocation.AddString(value.c_str());
        else
            invocation.AddScriptingString(nullptr);
        return true;
    }
    case kVortanTypeSZArray:
    {
        ScriptingClass* element = ClassOfValueType(type);
        const int elementBytes = ArrayElementBytes(element);
        int count = 0;
        packer.Serialize(count);
        // The tests run from left to right, so a negative count is refused before the cast to
        // unsigned. The product is formed in 64 bits and cannot wrap: three ints need 3 * 4 * 8 =
        // 96 unread bits. The array is created only after this, which bounds its size by the data
        // that really arrived.
        if (elementBytes == 0 || !packer.IsOk() || count < 0 ||
            static_cast<uint64_t>(count) * static_cast<uint64_t>(elementBytes) * 8u > stream.GetNumberOfUnreadBits())
            return false;
        ScriptingArray* array = ScriptingArrayNew(element, elementBytes, static_cast<uintptr_t>(count));
        // An empty array is valid; its element pointer is not asked for, because there is no
        // element 0.
        if (count > 0 && !stream.ReadBytes(ScriptingArrayElementPtr(array, 0, static_cast<size_t>(elementBytes)),
                                           static_cast<size_t>(count) * static_cast<size_t>(elementBytes)))
            return false;
        invocation.AddArray(array);
        return true;
    }
    // All these structs share one type code, so they are told apart by class below.
    case kVortanTypeValueType:
        break;
    default:
        return false;
    }
    ScriptingClass* klass = ClassOfValueType(type);
    if (klass == nullptr)
        return false;
    if (klass == core.networkPlayer)
    {
        // The value lives in the pool and not on the stack, because the invocation uses it after
        // this function has returned.
        auto* value = static_cast<int32_t*>(pool.Allocate(sizeof(int32_t)));
        int read = 0;
        packer.Serialize(read);
        *value = read;
        invocation.AddStruct(value);
        return true;
    }
    if (klass == core.networkViewID)
    {
        auto* value = static_cast<NetworkViewID*>(pool.Allocate(sizeof(NetworkViewID)));
        packer.Serialize(*value);
        invocation.AddStruct(value);
        return true;
    }
    if (klass == core.vector3)
    {
        auto* value = static_cast<Vector3f*>(pool.Allocate(sizeof(Vector3f)));
        packer.Serialize(*value, 0.0f);
        invocation.AddStruct(value);
        return true;
    }
    if (klass == core.quaternion)
    {
        auto* value = static_cast<Quaternionf*>(pool.Allocate(sizeof(Quaternionf)));
        packer.Serialize(*value, 0.0f);
        invocation.AddStruct(value);
        return true;
    }
    // Takes no bits from the stream, so a method can declare it at any position without shifting
    // the parameters that follow.
    if (klass == core.networkMessageInfo)
    {
        // Filled, not read.
        auto* value = static_cast<NetworkMessageInfo*>(pool.Allocate(sizeof(NetworkMessageInfo)));
        *value = info;
        invocation.AddStruct(value);
        return true;
    }
    return false;
}

const char* ClassNameOf(const VortanBehaviour& behaviour)
{
    ScriptingClass* klass = behaviour.GetScriptClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}
} // namespace

// Milliseconds become seconds, so 1500 gives 1.5; a timestamp of 0 means there is none and gives
// -1.0. The sender stays -1 when there is no manager or the address is unknown.
NetworkMessageInfo MakeMessageInfo(const NetAddress& sender, const NetworkViewID& viewID, uint64_t timestamp)
{
    NetworkMessageInfo info;
    info.timestamp = timestamp != 0 ? static_cast<double>(timestamp) / kMillisecondsPerSecond : -1.0;
    const NetworkManager* manager = GetNetworkManagerPtr();
    info.sender = -1;
    if (manager != nullptr)
    {
        info.sender = manager->FindPlayerIndex(sender);
        // A call run locally by SendRPC carries this peer's own address, which may not be in the
        // player list; it is then reported under this peer's player ID.
        if (info.sender == -1 && manager->GetPeer() != nullptr && sender == manager->GetPeer()->GetInternalID())
            info.sender = manager->GetPlayerID();
    }
    info.viewID = viewID;
    return info;
}

// Has three outcomes, which steer the loop in InvokeRPC: found, not on this script (try the next
// component), or an error, already logged, that ends the search. A method of the right name
// without the RPC attribute is an error and not a miss. The method argument is non-null only when
// found.
int FindRPCMethod(VortanBehaviour& behaviour, const char* name, const NetworkView& view, ScriptingMethod*& method)
{
    method = nullptr;
    ScriptingClass* klass = behaviour.GetScriptClass();
    ScriptingMethod* found = klass != nullptr ? FindScriptMethodCached(klass, name).method : nullptr;
    if (found != nullptr)
    {
        if (ScriptingMethodHasAttribute(found, GetCoreScriptingClasses().rpc))
        {
            method = found;
            return kRPCMethodFound;
        }
        NetworkLogObject(&view,
                         "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add "
                         "the RPC attribute in front of the function declaration",
                         name, ScriptingClassGetName(klass));
        return kRPCMethodError;
    }
    // With a live instance the script merely lacks the method. Without one it can't be told
    // whether the method would exist, so this counts as an error.
    if (behaviour.GetInstance() != nullptr)
        return kRPCMethodNotHere;
    NetworkLogObject(&view, "RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
    return kRPCMethodError;
}

// Returns true only if the method ran without an exception. Decoding moves the stream's read
// position even when it fails, so a caller that wants to try again must set it back.
bool InvokeRPCMethod(VortanBehaviour& behaviour, ScriptingMethod* method, BitStream& stream, const NetworkMessageInfo& info,
                     const Object* logContext)
{
    ScriptingObject* instance = behaviour.GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    // Declared before the invocation so that it is destroyed after it; the struct arguments point
    // into its blocks.
    ScratchPool pool;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    StatePacker packer(stream, true);
    const int count = ScriptingMethodGetParamCount(method);
    // Tested before the loop, so no argument is added for a method with more parameters than the
    // invocation can hold.
    bool matched = count <= ScriptingArguments::kMaxArguments;
    for (int i = 0; matched && i < count; ++i)
        matched = DecodeParameter(ScriptingMethodGetParamType(method, i), packer, invocation, pool, info);
    if (!matched || !packer.IsOk())
    {
        NetworkLogObject(logContext,
                         "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                         "'%s' of '%s'.",
                         ScriptingMethodGetName(method), ClassNameOf(behaviour));
        return false;
    }
    ScriptingException* exception = nullptr;
    ScriptingObject* result = invocation.Invoke(&exception);
    if (exception != nullptr)
        return false;
    // The method may return a coroutine's enumerator, which would not advance unless it were
    // started here.
    behaviour.TryStartCoroutineFromResult(method, result);
    return true;
}

// Returns false only if the observed object is not a script. An inactive object, a missing
// instance or a missing method gives true with nothing packed, so the caller can't take true as
// proof that data was written.
bool SerializeScriptState(Object& observed, StatePacker& packer, const NetworkMessageInfo& info)
{
    VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(&observed);
    if (behaviour == nullptr)
        return false;
    const GameObject* gameObject = behaviour->GetGameObjectPtr();
    VortanScriptCache* cache = behaviour->GetScriptCache();
    ScriptingObject* instance = behaviour->GetInstance();
    ScriptingMethod* method = cache != nullptr ? cache->GetMethod(kScriptMethodOnSerializeNetworkView) : nullptr;
    ScriptingClass* bitStreamClass = GetCoreScriptingClasses().bitStream;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || instance == nullptr || method == nullptr ||
        bitStreamClass == nullptr)
        return true;
    ScriptingObject* stream = ScriptingObjectNew(bitStreamClass);
    // The managed object receives the packer's address itself, not a copy of the packer, so what
    // the script reads or writes acts on the caller's packer.
    StatePacker* bound = &packer;
    std::memcpy(reinterpret_cast<char*>(stream) + kBitStreamPackerOffset, &bound, sizeof(bound));
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    invocation.AddObject(stream);
    NetworkMessageInfo copy = info;
    // The message info is an optional second parameter; it is added only when the method declares
    // exactly two.
    if (ScriptingMethodGetParamCount(method) == 2)
        invocation.AddStruct(&copy);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    // A script that kept the stream finds it unbound.
    bound = nullptr;
    // Invoke reports an exception through its argument, so this line is also reached after a
    // script threw. The packer belongs to the caller and may be gone once this function returns.
    std::memcpy(reinterpret_cast<char*>(stream) + kBitStreamPackerOffset, &bound, sizeof(bound));
    return true;
}

// Only one script runs the call: the first whose method decodes and finishes ends the loop. If the
// parameters don't fit or the method throws, the next component is tried.
void NetworkView::InvokeRPC(const char* name, BitStream& stream, const NetAddress& sender, const NetworkViewID& viewID, uint64_t timestamp)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const size_t parametersStart = stream.GetReadOffset();
    const NetworkMessageInfo info = MakeMessageInfo(sender, viewID, timestamp);
    bool found = false;
    // The component count is read anew each round, since a script method that threw may already
    // have changed the list.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptingMethod* method = nullptr;
        const int result = FindRPCMethod(*behaviour, name, *this, method);
        if (result == kRPCMethodError)
            return;
        if (result == kRPCMethodNotHere)
            continue;
        found = true;
        // An earlier attempt may have consumed bits, so each script starts again at the first
        // parameter.
        stream.SetReadOffset(parametersStart);
        if (InvokeRPCMethod(*behaviour, method, stream, info, this))
            return;
    }
    // Stays silent when a method was found but failed, because the method does exist.
    if (!found)
        NetworkLogObject(this, "RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                         gameObject->GetName());
}
