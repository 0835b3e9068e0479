/*
 * Receives a network instantiation call, clones the prefab it names and passes the call on.
 * RPCNetworkInstantiate checks the sender's receive group, then hands the packet to Instantiate
 * and relays it with the sender's address and timestamp. Instantiate works in a fixed order:
 * decode, look up the prefab, clone, hand out view IDs, awake, then call the scripts. Nothing is
 * cloned until the header, the asset and the component index have passed their checks. Both
 * methods read the same BitStream, so its read pointer must be back at the start before each use.
 */
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkScriptCalls.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScriptCache.h"

// Network instantiation: a prefab named by its asset GUID is cloned on every peer, its views take the
// view IDs the sender allocated, and its scripts hear OnNetworkInstantiate.
namespace
{
// A component index of 255 stands for the prefab itself, so an index that picks a single component
// can be 254 at most.
constexpr int kWholeGameObject = 255;

// Every game object of the hierarchy under root, depth first: a game object, then its children in order.
void CollectDepthFirst(Transform& root, std::vector<GameObject*>& out)
{
    // View IDs are handed out by position in this order, so another walk would give the same
    // packet's IDs to different views.
    if (GameObject* gameObject = root.GetGameObjectPtr())
        out.push_back(gameObject);
    for (size_t i = 0; i < root.GetChildrenCount(); ++i)
        if (Transform* child = root.GetChild(i))
            CollectDepthFirst(*child, out);
}

// Visits components in list order and, within a game object, in component order; the cast skips
// those that are not a T.
template <class T, class Visit>
void ForEachComponent(const std::vector<GameObject*>& objects, Visit&& visit)
{
    for (GameObject* gameObject : objects)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (T* component = DynamicObjectCast<T>(gameObject->GetComponentPtrAtIndex(i)))
                visit(*gameObject, *component);
}
} // namespace

void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    BitStream stream = StreamOfRPCParameters(*parameters);
    int32_t group = 0;
    if (!stream.Read(group))
    {
        NetworkLog("Network.Instantiate from %s carries no group", parameters->sender.ToString().c_str());
        return;
    }
    // An unknown sender is treated like a disabled group: nothing is cloned and nothing is
    // relayed.
    const PlayerRecord* sender = manager.FindPlayer(parameters->sender);
    if (sender == nullptr || !IsGroupBitSet(sender->receiveGroupMask, group))
    {
        NetworkLogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Instantiate reads the group again, so it must start at the beginning of the stream; the
    // relay below runs even when Instantiate returns null.
    stream.ResetReadPointer();
    manager.Instantiate(stream, parameters->sender, parameters->remoteTimestamp);
    stream.ResetReadPointer();
    manager.RelayRPC(kNetworkInstantiateRPC, RPCModeAll | RPCModeBuffered, NetworkViewID(), group, parameters->remoteTimestamp,
                     parameters->sender, stream);
}

Object* NetworkManager::Instantiate(BitStream& stream, const NetAddress& sender, uint64_t timestamp)
{
    int32_t group = 0;
    uint32_t guidWords[4] = {};
    uint8_t componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t viewIDCount = 0;
    // The read order is the packet's layout: group, 16 GUID bytes, component index, position,
    // rotation and view ID count.
    if (!stream.Read(group) || !stream.ReadBytes(guidWords, sizeof(guidWords)) || !stream.Read(componentIndex) ||
        !stream.Read(position) || !stream.Read(rotation) || !stream.Read(viewIDCount))
    {
        NetworkLog("Network.Instantiate from %s is cut short", sender.ToString().c_str());
        return nullptr;
    }
    // The IDs the packet holds, at most the count it claims.
    std::vector<NetworkViewID> viewIDs;
    // A count of 5 with only 3 readable IDs stops at the fourth read and keeps 3; a negative count
    // reads none.
    for (int32_t i = 0; i < viewIDCount; ++i)
    {
        NetworkViewID id;
        if (!id.ReadCompact(stream))
            break;
        viewIDs.push_back(id);
    }
    GUID asset;
    for (int i = 0; i < 4; ++i)
        asset.data[i] = guidWords[i];
    auto found = m_AssetToPrefab.find(asset);
    if (found == m_AssetToPrefab.end())
    {
        NetworkLog("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkLog("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* original = prefab;
    if (componentIndex != kWholeGameObject)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkLog("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        original = prefab->GetComponentPtrAtIndex(componentIndex);
    }
    TempRemapTable table;
    Object* clone = CloneSingleWithPositionRotation(original, nullptr, position, rotation, table);
    // Cloning a component yields a component, so the hierarchy is then found through its game
    // object.
    GameObject* cloneObject = DynamicObjectCast<GameObject>(clone);
    if (cloneObject == nullptr)
        if (auto* component = DynamicObjectCast<Tavix::Component>(clone))
            cloneObject = component->GetGameObjectPtr();
    Transform* root = cloneObject != nullptr ? cloneObject->FindTransform() : nullptr;
    std::vector<GameObject*> objects;
    if (root != nullptr)
        CollectDepthFirst(*root, objects);

    size_t next = 0;
    size_t views = 0;
    // With 3 views and 2 IDs the third view gets no ID here and the mismatch is logged; the clone
    // is kept either way.
    ForEachComponent<NetworkView>(objects, [&](GameObject&, NetworkView& view) {
        ++views;
        if (next < viewIDs.size())
            view.SetViewID(viewIDs[next++]);
    });
    if (views != viewIDs.size() || static_cast<size_t>(viewIDCount) != viewIDs.size())
        NetworkLog("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Awake runs after the IDs are set, so code it triggers finds the views already numbered.
    AwakeClones(table);

    NetworkMessageInfo info = MakeMessageInfo(sender, NetworkViewID(), timestamp);
    ForEachComponent<VortanBehaviour>(objects, [&](GameObject& gameObject, VortanBehaviour& behaviour) {
        if (behaviour.GetInstance() == nullptr)
        {
            NetworkLogObject(&behaviour, "Network instantiated object, %s, has a missing script component attached", gameObject.GetName());
            return;
        }
        VortanScriptCache* cache = behaviour.GetScriptCache();
        ScriptingMethod* method = cache != nullptr ? cache->GetMethod(kScriptMethodOnNetworkInstantiate) : nullptr;
        if (method == nullptr)
            return;
        BitStream empty;
        InvokeRPCMethod(behaviour, method, empty, info, &behaviour);
    });
    return clone;
}
