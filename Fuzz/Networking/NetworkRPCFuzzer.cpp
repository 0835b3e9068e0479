// Arbitrary bits through the RPC and state-sync readers of the multiplayer layer. The first byte picks
// the reader:
//   0 a script RPC (the second byte picks the method, one per parameter type) through the receive
//     handler of a server whose view has a script with those methods, 1 a state packet for a view
//     observing a transform, 2 one observing a script with OnSerializeNetworkView, 3 the instantiate
//     handler against a prefab with two views.
// Nothing may read past the input, crash or hang, and no transform takes a non-finite value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Platform/ScriptRuntime/VortanManagedException.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Network.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Api = TavixEngine;

namespace NetworkRPCFuzz
{
// One-time setup builds a server manager, a script class to receive calls and three long-lived
// views; each input then drives one reader against them. These objects are shared by all inputs,
// so a value left in a transform or a script field is still there for the next input, while
// buffered RPCs and instantiated objects are removed within the run that made them. Given a seed
// folder, setup writes sample inputs with the same stream writers and exits instead of fuzzing.
constexpr const char* kImage = "NetworkRPCFuzz.dll";

// One RPC method per parameter type the decoder takes, and a state of a few values.
class Target : public Api::VortanBehaviour
{
    VORTAN_CLASS(Target, Api::VortanBehaviour)

public:
    // The handlers are empty because the work under test is decoding the arguments, which happens
    // before the call.
    void OnBool(bool) {}
    void OnInt(int32_t) {}
    void OnFloat(float) {}
    void OnString(System::String*) {}
    void OnPlayer(Api::NetworkPlayer) {}
    void OnViewID(Api::NetworkViewID) {}
    void OnVector(Api::Vector3) {}
    void OnQuaternion(Api::Quaternion) {}
    void OnInfo(Api::NetworkMessageInfo) {}
    void OnBytes(System::ArrayOf<uint8_t>*) {}
    void OnInts(System::ArrayOf<int32_t>*) {}
    void OnVectors(System::ArrayOf<Api::Vector3>*) {}
    // Four parameters in one call: where one ends decides where the next is read, so a wrong
    // length in one shifts the rest.
    void OnMixed(int32_t, Api::Vector3, System::String*, System::ArrayOf<float>*) {}
    // The order of the calls is the order of the values in the packet: count, position, name.
    void OnSerializeNetworkView(Api::BitStream* stream, Api::NetworkMessageInfo)
    {
        stream->Serialize(m_Count);
        stream->Serialize(m_Position);
        stream->Serialize(m_Name);
    }

    int32_t m_Count = 0;
    Api::Vector3 m_Position;
    System::String* m_Name = nullptr;
};
} // namespace NetworkRPCFuzz

using namespace NetworkRPCFuzz;

VORTAN_CLASS_BEGIN(Target, kImage, "NetworkRPCFuzz", "Target", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Position, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Name, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnBool, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnInt, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnFloat, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnString, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnPlayer, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnViewID, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnVector, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnQuaternion, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnInfo, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnBytes, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnInts, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnVectors, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(OnMixed, kVortanMethodAttrPublic, Api::RPC);
    // Carries no RPC attribute and is absent from kMethods: it is reached through state packets
    // for a view that observes the script.
    VORTAN_METHOD(OnSerializeNetworkView, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// The values are the first input byte modulo kModeCount, so kModeCount stays last. Reordering the
// modes or adding one changes what existing inputs select.
enum Mode : uint8_t
{
    kRPC,
    kTransformState,
    kScriptState,
    kInstantiate,
    kModeCount,
};

// The strings must match the methods registered for Target above. An input byte picks one modulo
// 13, so 27 gives index 1, OnInt. The RPC seed stores index 12 for OnMixed, so a name inserted
// before it would redirect that seed.
const char* const kMethods[] = {"OnBool",   "OnInt",  "OnFloat", "OnString", "OnPlayer", "OnViewID", "OnVector",
                                "OnQuaternion", "OnInfo", "OnBytes", "OnInts", "OnVectors", "OnMixed"};
constexpr size_t kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);
// Used for the view, for the seed's header and for the direct invoke, so all three name the same
// target.
const NetworkViewID kTargetID = NetworkViewID::Scene(0, 1);
const GUID kPrefabAsset{{1, 2, 3, 4}};

NetworkManager* g_Server = nullptr;
NetworkView* g_RPCView = nullptr;
NetworkView* g_TransformView = nullptr;
NetworkView* g_ScriptView = nullptr;

// Creates the object on the script side and adds the view to its native counterpart. The view
// first observes the transform; with a script, that is replaced by the new Target.
NetworkView* MakeView(const char* name, const NetworkViewID& id, bool withScript)
{
    auto* object = VortanNew<Api::GameObject>(System::String::New(name));
    // The handle is dropped and never released, so the script object stays reachable for the whole
    // process while the globals point at its native side.
    VortanApiGCHandleNew(object, false);
    GameObject* native = static_cast<GameObject*>(ScriptingObjectToNative(object));
    auto* view = static_cast<NetworkView*>(AddComponentByName(native, "NetworkView", nullptr));
    view->SetObserved(native->FindTransform());
    if (withScript)
    {
        Target* script = object->AddComponentOfType<Target>();
        view->SetObserved(static_cast<Tavix::Component*>(ScriptingObjectToNative(script)));
    }
    view->SetViewID(id);
    return view;
}

// Rejects NaN as well as both infinities.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The abort makes libFuzzer record the current input as a crash. The transform outlives the input,
// so the check has to follow each unpack directly, or a later input would be blamed.
void CheckTransform()
{
    Transform* transform = g_TransformView->GetGameObjectPtr()->FindTransform();
    if (!Finite(transform->GetLocalPosition()) || !Finite(transform->GetLocalScale()))
        std::abort();
}

// The first payload byte holds options and the rest is the packet. Bit 0 picks the message kind
// and bit 1 the sync mode: the seed's 1 means an initial state with reliable delta. A payload of
// one byte leaves an empty stream.
void Unpack(NetworkView& view, const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    BitStream stream(data + 1, size - 1);
    const uint8_t id = (data[0] & 1u) != 0 ? InitialStateMessage : StateUpdateMessage;
    // Set on every call because the view is reused; otherwise the result would depend on the mode
    // the previous input left.
    view.SetStateSynchronization((data[0] & 2u) != 0 ? StateSyncUnreliable : StateSyncReliableDelta);
    view.Unpack(stream, NetworkMessageInfo(), id);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine and its scripts must be up before MakeView creates script objects.
    FuzzEngineInitialize();
    FuzzStartEngineScripts();
    g_Server = NewObject<NetworkManager>();
    SetManagerBySlot(kNetworkManagerSlot, g_Server);
    g_Server->InitializeServer(4, 0);
    for (const char* name : kMethods)
        g_Server->RegisterRPC(name);
    g_RPCView = MakeView("Target", kTargetID, true);
    g_TransformView = MakeView("Moved", NetworkViewID::Scene(0, 2), false);
    g_ScriptView = MakeView("Scripted", NetworkViewID::Scene(0, 3), true);
    // The prefab views get default ids, unlike the three scene views. Parenting the turret under
    // the ship puts both views in one hierarchy.
    NetworkView* prefabRoot = MakeView("Ship", NetworkViewID(), false);
    NetworkView* turret = MakeView("Turret", NetworkViewID(), false);
    turret->GetGameObjectPtr()->FindTransform()->SetParent(prefabRoot->GetGameObjectPtr()->FindTransform());
    g_Server->GetAssetToPrefab()[kPrefabAsset] = prefabRoot->GetGameObjectPtr();
    if (const char* folder = FuzzSeedFolder())
    {
        BitStream rpc;
        RPCHeader header;
        header.viewID = kTargetID;
        header.mode = RPCModeAll | RPCModeBuffered;
        header.Write(rpc);
        // Follows the start of OnMixed's signature, an int and a vector. The string and the array
        // are left out, so the stream ends partway through the parameters.
        rpc.Write(int32_t{3});
        rpc.Write(Vector3f(1, 2, 3));
        // The method byte, 12 % 13 = 12, which is OnMixed.
        std::vector<uint8_t> bytes{12};
        bytes.insert(bytes.end(), rpc.GetData(), rpc.GetData() + rpc.GetNumberOfBytesUsed());
        WriteFuzzSeedWithMode(folder, "rpc-mixed", kRPC, bytes.data(), bytes.size());
        BitStream state;
        // The option byte that Unpack takes off before the stream begins.
        state.Write(uint8_t{1});
        for (int i = 0; i < 10; ++i)
        {
            // The single bit before each float keeps the floats off byte boundaries.
            state.WriteBit(true);
            state.Write(0.5f);
        }
        WriteFuzzSeedWithMode(folder, "transform-state", kTransformState, state.GetData(), state.GetNumberOfBytesUsed());
        BitStream instantiate;
        instantiate.Write(int32_t{0});
        instantiate.WriteBytes(kPrefabAsset.data, sizeof(kPrefabAsset.data));
        instantiate.Write(uint8_t{255});
        instantiate.Write(Vector3f(1, 2, 3));
        instantiate.Write(Quaternionf::identity);
        // The count of the ids that follow, one for each view of the prefab.
        instantiate.Write(int32_t{2});
        NetworkViewID::Allocated(7).WriteCompact(instantiate);
        NetworkViewID::Allocated(8).WriteCompact(instantiate);
        WriteFuzzSeedWithMode(folder, "instantiate", kInstantiate, instantiate.GetData(), instantiate.GetNumberOfBytesUsed());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the mode byte is required. An empty payload is handled per mode: the RPC case breaks,
    // Unpack returns and Instantiate gets an empty stream.
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % kModeCount;
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;
    switch (mode)
    {
    case kRPC:
    {
        if (length == 0)
            break;
        const char* method = kMethods[payload[0] % kMethodCount];
        BitStream parameters(payload + 1, length - 1);
        BitStream packet;
        // Wraps the input in a well-formed packet with a known method name, so the arbitrary bits
        // begin at the RPC header.
        RakPeerInterface::WriteRPCPacket(method, &parameters, nullptr, packet);
        // The header, relay and forwarding path (the sender is no player, so nothing runs there)...
        g_Server->GetPeer()->HandleRPCPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), NetAddress::Unassigned());
        // ...and the same bits as the script parameters of the method.
        parameters.ResetReadPointer();
        // Decoding starts again at the first bit, so bits that served as the header above are now
        // read as parameters.
        g_RPCView->InvokeRPC(method, parameters, NetAddress::Unassigned(), kTargetID, 0);
        // The buffer would grow with the corpus.
        g_Server->RemoveRPCs(-1, NetworkViewID(), ~0u);
        break;
    }
    case kTransformState:
        Unpack(*g_TransformView, payload, length);
        CheckTransform();
        break;
    case kScriptState:
        // No value check follows, since script fields may hold any float; only a crash or a bad
        // memory access counts here.
        Unpack(*g_ScriptView, payload, length);
        break;
    case kInstantiate:
    {
        BitStream stream(payload, length);
        // A null result is a normal outcome for a payload that cannot be instantiated.
        if (Object* clone = g_Server->Instantiate(stream, NetAddress::Unassigned(), 0))
        {
            // The result may be a game object or a component. Either way its game object is
            // destroyed, so clones do not pile up across inputs.
            GameObject* root = DynamicObjectCast<GameObject>(clone);
            if (root == nullptr)
                if (auto* component = DynamicObjectCast<Tavix::Component>(clone))
                    root = component->GetGameObjectPtr();
            DestroyObjectChecked(root, true);
        }
        // Runs even when no clone came back, so nothing buffered carries over to the next input.
        g_Server->RemoveRPCs(-1, NetworkViewID(), ~0u);
        break;
    }
    default:
        break;
    }
    return 0;
}
