// The multiplayer layer against the same traffic done by hand, server and client in this process on
// loopback, both pumped from the benchmark's thread:
// - 10,000 RPC round trips: a script method taking an int and a vector, answered by an RPC back to
//   the caller, against the same round trips as raw ENet packets between two hosts (goal: within 3x);
// - one send period of 100 synchronised transforms (unreliable, every one moving) against packing the
//   same values by hand into one packet and sending it (goal: within 2x).
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <vector>

#include "Bench/Common/BenchEnetPair.h"
#include "Bench/Common/BenchScriptStage.h"
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Network.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Api = TavixEngine;

namespace NetworkRPCBenchScripts
{
constexpr int kRoundTrips = 10000;
constexpr int kTransforms = 100;
constexpr unsigned kConnectWaitMs = 3000;

// Ping answers through this pointer, so it must be set before the first ping arrives; it is
// cleared once the view's object has been destroyed.
NetworkView* g_ServerView = nullptr;
int g_Answers = 0;

// On the server: answers every ping with a pong to its sender.
class Pinged : public Api::VortanBehaviour
{
    VORTAN_CLASS(Pinged, Api::VortanBehaviour)

public:
    // Echoes both arguments in the order of Pong's parameters. The sender's index from the message
    // info is the target, so only the player who asked gets the answer.
    void Ping(int32_t number, Api::Vector3 position, Api::NetworkMessageInfo info)
    {
        BitStream answer;
        answer.Write(number);
        answer.Write(position.ToEngine());
        g_ServerView->RPC("Pong", RPCModeTarget, &answer, info.m_Sender.m_Index);
    }
};

// On the client: counts the answers.
class Ponged : public Api::VortanBehaviour
{
    VORTAN_CLASS(Ponged, Api::VortanBehaviour)

public:
    // The values are ignored; the benchmark only waits for the count to rise.
    void Pong(int32_t, Api::Vector3) { ++g_Answers; }
};
} // namespace NetworkRPCBenchScripts

using namespace NetworkRPCBenchScripts;

// The method names here must match the strings given to RegisterRPC and to the RPC calls, since a
// call names its method by string.
VORTAN_CLASS_BEGIN(Pinged, "NetworkRPCBench.dll", "Bench", "Pinged", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic, Api::RPC);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Ponged, "NetworkRPCBench.dll", "Bench", "Ponged", kVortanTypeAttrPublic)
    VORTAN_METHOD(Pong, kVortanMethodAttrPublic, Api::RPC);
VORTAN_CLASS_END()

namespace
{
// A server and one client connected on loopback; the manager being pumped sits in slot 13.
struct ConnectedPair
{
    // Both managers are created as soon as a pair is declared, so the benchmarks call
    // TheBenchScriptStage first.
    NetworkManager* server = NewObject<NetworkManager>();
    NetworkManager* client = NewObject<NetworkManager>();

    // Starts the server on port 0, so the system picks a free one, and gives the client the port
    // actually bound. The client's Connect only begins the handshake; both sides then have to be
    // pumped until the client reports PeerClient or three seconds have passed.
    bool Connect()
    {
        Select(server);
        if (server->InitializeServer(2, 0) != 0)
            return false;
        Select(client);
        if (client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetLocalPort()), "") != 0)
            return false;
        const uint64_t until = NetKitGetTimeMs() + kConnectWaitMs;
        while (client->GetPeerType() != PeerClient && NetKitGetTimeMs() < until)
            Pump();
        // Asked again because the loop also ends on the timeout.
        return client->GetPeerType() == PeerClient;
    }
    ~ConnectedPair()
    {
        // The slot is emptied first, so it does not refer to a manager that is being destroyed.
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        DestroyAndFreeObject(client);
        DestroyAndFreeObject(server);
    }
    static void Select(NetworkManager* manager) { SetManagerBySlot(kNetworkManagerSlot, manager); }
    // Each manager is put in the slot before its own update, because both share this process and
    // the slot holds one at a time. The client is left selected afterwards, so code that needs the
    // server must select it again.
    void Pump()
    {
        Select(server);
        server->NetworkUpdate();
        Select(client);
        client->NetworkUpdate();
    }
};

// Builds a script game object with a network view observing its transform, while the given manager
// is the current one. The manager stays selected on return. The caller receives the script object
// through the last parameter and has to destroy it before the pair goes away.
NetworkView* MakeView(NetworkManager* manager, const char* name, const NetworkViewID& id, Api::GameObject*& scriptObject)
{
    ConnectedPair::Select(manager);
    scriptObject = VortanNew<Api::GameObject>(System::String::New(name));
    auto* native = static_cast<GameObject*>(ScriptingObjectToNative(scriptObject));
    auto* view = static_cast<NetworkView*>(AddComponentByName(native, "NetworkView", nullptr));
    view->SetObserved(native->FindTransform());
    view->SetStateSynchronization(StateSyncUnreliable);
    view->SetViewID(id);
    return view;
}

void BM_NetworkRPCRoundTrip(benchmark::State& state)
{
    TheBenchScriptStage({});
    ConnectedPair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("the client did not connect");
        return;
    }
    // Both views get the same id, one under each manager, so that a call sent from one side finds
    // its counterpart on the other.
    const NetworkViewID id = NetworkViewID::Scene(0, 1);
    Api::GameObject* serverObject = nullptr;
    Api::GameObject* clientObject = nullptr;
    g_ServerView = MakeView(pair.server, "Server", id, serverObject);
    serverObject->AddComponentOfType<Pinged>();
    NetworkView* clientView = MakeView(pair.client, "Client", id, clientObject);
    clientObject->AddComponentOfType<Ponged>();
    // Each manager gets both names, as each side sends one of the two calls and receives the
    // other.
    for (NetworkManager* manager : {pair.server, pair.client})
        for (const char* name : {"Ping", "Pong"})
            manager->RegisterRPC(name);
    // Written once and sent in every pass. The order, an int and then a vector, must follow the
    // parameters of Ping.
    BitStream parameters;
    parameters.Write(int32_t{7});
    parameters.Write(Vector3f(1, 2, 3));
    g_Answers = 0;
    for (auto _ : state)
    {
        // Only one ping is under way at a time: the pass ends when its own answer has raised the
        // counter by one.
        const int expected = g_Answers + 1;
        ConnectedPair::Select(pair.client);
        clientView->RPC("Ping", RPCModeServer, &parameters);
        while (g_Answers < expected)
            pair.Pump();
    }
    // The objects go while their managers still exist; the pair is destroyed at the end of the
    // function.
    Api::Object::DestroyImmediate(clientObject, false);
    Api::Object::DestroyImmediate(serverObject, false);
    g_ServerView = nullptr;
}
BENCHMARK(BM_NetworkRPCRoundTrip)->Iterations(kRoundTrips)->UseRealTime();

// The same exchange as raw ENet packets of the same size (the RPC packets' bytes), both hosts
// serviced from this thread.
void BM_RawEnetRPCSizedRoundTrip(benchmark::State& state)
{
    BenchEnetPair pair;
    ENetHost* server = pair.server;
    ENetHost* client = pair.client;
    ENetEvent event;
    BitStream parameters;
    parameters.Write(int32_t{7});
    parameters.Write(Vector3f(1, 2, 3));
    BitStream packet;
    // Built by the same writer as a real RPC, so the raw packets have a realistic size and
    // content.
    RakPeerInterface::WriteRPCPacket("Ping", &parameters, nullptr, packet);
    for (auto _ : state)
    {
        // ENet takes over the packet once it is queued, so it is not destroyed here. The flush
        // sends it at once instead of at the next service call.
        enet_peer_send(pair.peer, 2, enet_packet_create(packet.GetData(), packet.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
        bool answered = false;
        while (!answered)
        {
            // A timeout of 0 returns immediately. Both hosts run on this thread, so waiting in one
            // would keep the other from making progress.
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // enet_packet_create copies the bytes, so the received packet, which belongs to
                // the receiver, can be destroyed right after the answer is queued.
                enet_peer_send(event.peer, 2, enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(server);
                enet_packet_destroy(event.packet);
            }
            if (enet_host_service(client, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                enet_packet_destroy(event.packet);
                answered = true;
            }
        }
    }
}
BENCHMARK(BM_RawEnetRPCSizedRoundTrip)->Iterations(kRoundTrips)->UseRealTime();

// 100 moving transforms: the views' send period, and the client's receive queue drained outside the
// timing.
void BM_NetworkStateSend100Transforms(benchmark::State& state)
{
    TheBenchScriptStage({});
    ConnectedPair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("the client did not connect");
        return;
    }
    std::vector<Api::GameObject*> objects(kTransforms);
    std::vector<Transform*> transforms;
    for (int i = 0; i < kTransforms; ++i)
    {
        // Ids run from 1 to 100, so each view has its own.
        NetworkView* view = MakeView(pair.server, "Cube", NetworkViewID::Scene(0, static_cast<uint32_t>(i + 1)), objects[static_cast<size_t>(i)]);
        transforms.push_back(view->GetGameObjectPtr()->FindTransform());
    }
    ConnectedPair::Select(pair.server);
    float step = 0.0f;
    for (auto _ : state)
    {
        // Growing the step gives every transform a new position in each pass: x is 1, then 2, then
        // 3.
        step += 1.0f;
        for (Transform* transform : transforms)
            transform->SetLocalPosition(Vector3f(step, 0, 0));
        // Called directly instead of through NetworkUpdate, so the timing covers the sending of
        // states and not the rest of the update.
        pair.server->SendStates();
        state.PauseTiming();
        // Takes whatever has arrived, without expecting a number, since unreliable states may be
        // late or lost. Each packet goes back to the peer that handed it out.
        while (Packet* packet = pair.client->GetPeer()->ReceiveIgnoreRPC())
            pair.client->GetPeer()->DeallocatePacket(packet);
        state.ResumeTiming();
    }
    for (Api::GameObject* object : objects)
        Api::Object::DestroyImmediate(object, false);
}
BENCHMARK(BM_NetworkStateSend100Transforms)->UseRealTime();

void BM_HandPacked100Transforms(benchmark::State& state)
{
    TheBenchScriptStage({});
    ConnectedPair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("the client did not connect");
        return;
    }
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kTransforms; ++i)
    {
        // Plain native objects with no network view, so nothing but the loop below packs their
        // values.
        objects.push_back(CreateGameObject("Cube", {"Transform"}));
        transforms.push_back(objects.back()->FindTransform());
    }
    // The pair has a single client, so the first player is the one to send to.
    const NetAddress client = pair.server->GetPlayers()[0].address;
    float step = 0.0f;
    BitStream packet;
    for (auto _ : state)
    {
        step += 1.0f;
        // Empties the stream, which would otherwise keep the previous pass's values and grow.
        packet.Reset();
        packet.Write(uint8_t{StateUpdateMessage});
        for (Transform* transform : transforms)
        {
            // Moving the transforms is timed here as it is in the benchmark above, so the two
            // differ only in how the state is packed and sent.
            transform->SetLocalPosition(Vector3f(step, 0, 0));
            packet.Write(transform->GetLocalPosition());
            packet.Write(transform->GetLocalRotation());
            packet.Write(transform->GetLocalScale());
        }
        pair.server->GetPeer()->Send(&packet, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 0, client, false);
        state.PauseTiming();
        while (Packet* received = pair.client->GetPeer()->ReceiveIgnoreRPC())
            pair.client->GetPeer()->DeallocatePacket(received);
        state.ResumeTiming();
    }
    for (GameObject* object : objects)
        DestroyObjectChecked(object, true);
}
BENCHMARK(BM_HandPacked100Transforms)->UseRealTime();
} // namespace
