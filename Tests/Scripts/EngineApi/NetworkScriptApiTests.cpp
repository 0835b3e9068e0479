/*
 * Covers the networking script types by value, then remote calls and state updates that reach
 * script methods. A call travels as a name and a bit stream: the view looks the name up on its
 * scripts, decodes the bits by the declared parameter types and runs the method, which leaves a
 * line in a shared list. State goes through one script method for both directions, steered by the
 * packer bound to its stream. Bad input must end in a log message and no call. Several tests put
 * managers into their slots for the length of the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Platform/NetKit/StringCompressor.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Network.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

// The networking script classes, and RPCs run on scripts: parameters decoded by their declared
// types, the RPC attribute, exceptions, and OnSerializeNetworkView through a bound BitStream.
namespace NetworkScriptApiTests
{
// The scripts write here and the tests compare it. It outlives a single test, so a test empties it
// before it listens.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// Drops fractions, which keeps the expected texts short. It suits the whole numbers used here: (1,
// 2, 3) becomes "1,2,3".
std::string Text(const Api::Vector3& v)
{
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + "," + std::to_string(static_cast<int>(v.z));
}

// The declared parameter types decide how the bits of a call are read, so changing a signature
// changes what a test must write. A successful call to Numbers, Words, Ids or Bytes adds exactly
// one line, which the test with arbitrary streams counts on.
class RpcTarget : public Api::VortanBehaviour
{
    VORTAN_CLASS(RpcTarget, Api::VortanBehaviour)

public:
    void Numbers(int32_t number, bool flag, float value)
    {
        Heard().push_back("Numbers " + std::to_string(number) + " " + (flag ? "true" : "false") + " " + std::to_string(value));
    }
    void Words(System::String* text) { Heard().push_back("Words " + (text != nullptr ? text->ToUtf8() : std::string("null"))); }
    void Ids(Api::NetworkPlayer player, Api::NetworkViewID id, Api::Vector3 position, Api::NetworkMessageInfo info)
    {
        // The time stamp is in seconds and is cut to a whole number: a call made with 2500
        // milliseconds prints 2.
        Heard().push_back("Ids " + std::to_string(player.m_Index) + " " + std::to_string(id.b) + " " + Text(position) + " " +
                          std::to_string(info.m_Sender.m_Index) + " " + std::to_string(static_cast<int>(info.m_TimeStamp)));
    }
    void Bytes(System::ArrayOf<uint8_t>* bytes)
    {
        std::string text = "Bytes";
        // An empty array leaves the bare word "Bytes", which tells a call with no bytes from no
        // call at all.
        for (int32_t i = 0; i < static_cast<int32_t>(bytes->Length()); ++i)
            text += " " + std::to_string((*bytes)[i]);
        Heard().push_back(text);
    }
    // Carries the RPC attribute, but int16_t is not among the types that can be decoded, so a call
    // is refused.
    void Short(int16_t value) { Heard().push_back("Short " + std::to_string(value)); }
    void Plain(int32_t) { Heard().push_back("Plain"); }
    void Twice() { Heard().push_back("Twice first"); }
    void Boom() { VortanThrow<System::InvalidOperationException>("boom"); }
};

// Shares two method names with RpcTarget, to show what happens when more than one script on the
// object could answer.
class SecondTarget : public Api::VortanBehaviour
{
    VORTAN_CLASS(SecondTarget, Api::VortanBehaviour)

public:
    void Twice() { Heard().push_back("Twice second"); }
    void Boom() { Heard().push_back("Boom second"); }
};

// Only the registration test uses this class, so its cache is built there.
class Registrant : public Api::VortanBehaviour
{
    VORTAN_CLASS(Registrant, Api::VortanBehaviour)

public:
    // Empty, because its registration is tested and not its effect.
    void Greet() {}
    void NotCallable() {}
};

// An RPC that returns an enumerator: it runs on as a coroutine.
class Waves : public Api::VortanBehaviour
{
    VORTAN_CLASS(Waves, Api::VortanBehaviour)

public:
    // Each co_yield suspends the method until a later frame. With count 2 it records "wave 0",
    // then "wave 1" after the first resumption and "waved" after the second.
    VortanCoroutine Wave(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Heard().push_back("wave " + std::to_string(i));
            co_yield nullptr;
        }
        Heard().push_back("waved");
    }
};

// Told when a network instantiation made it.
class Spawned : public Api::VortanBehaviour
{
    VORTAN_CLASS(Spawned, Api::VortanBehaviour)

public:
    void OnNetworkInstantiate(Api::NetworkMessageInfo info)
    {
        Heard().push_back("Spawned " + std::to_string(static_cast<int>(info.m_TimeStamp)) + " " + std::to_string(info.m_ViewID.b));
    }
};

// Packs a counter and a position from OnSerializeNetworkView.
class SerializedState : public Api::VortanBehaviour
{
    VORTAN_CLASS(SerializedState, Api::VortanBehaviour)

public:
    // The same three lines pack and unpack. The bound packer decides whether the fields are read
    // or overwritten, so their order is also the data layout and must be the same on both ends.
    void OnSerializeNetworkView(Api::BitStream* stream, Api::NetworkMessageInfo)
    {
        stream->Serialize(m_Counter);
        stream->Serialize(m_Position);
        stream->Serialize(m_Flag);
    }

    // The defaults differ from what the test sends, so a field that was not unpacked is noticed.
    int32_t m_Counter = 0;
    Api::Vector3 m_Position;
    bool m_Flag = false;
};
} // namespace NetworkScriptApiTests

using namespace NetworkScriptApiTests;

VORTAN_CLASS_BEGIN(RpcTarget, "NetworkScriptApiTests.dll", "Game", "RpcTarget", kVortanTypeAttrPublic)
    VORTAN_METHOD(Numbers, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Words, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Ids, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Bytes, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Short, kVortanMethodAttrPublic, Api::RPC);
    // Left without the RPC attribute, so that a call by name can be shown to be refused.
    VORTAN_METHOD(Plain, kVortanMethodAttrPublic);
    VORTAN_METHOD(Twice, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Boom, kVortanMethodAttrPublic, Api::RPC);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SecondTarget, "NetworkScriptApiTests.dll", "Game", "SecondTarget", kVortanTypeAttrPublic)
    VORTAN_METHOD(Twice, kVortanMethodAttrPublic, Api::RPC);
    VORTAN_METHOD(Boom, kVortanMethodAttrPublic, Api::RPC);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Registrant, "NetworkScriptApiTests.dll", "Game", "Registrant", kVortanTypeAttrPublic)
    VORTAN_METHOD(Greet, kVortanMethodAttrPublic, Api::RPC);
    // No RPC attribute here: its name must stay unknown to the peer although the class is
    // registered.
    VORTAN_METHOD(NotCallable, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Waves, "NetworkScriptApiTests.dll", "Game", "Waves", kVortanTypeAttrPublic)
    VORTAN_METHOD(Wave, kVortanMethodAttrPublic, Api::RPC);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Spawned, "NetworkScriptApiTests.dll", "Game", "Spawned", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnNetworkInstantiate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SerializedState, "NetworkScriptApiTests.dll", "Game", "SerializedState", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Counter, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Position, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Flag, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnSerializeNetworkView, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Adds the view by class name on the engine object behind the script one. The cast is not checked,
// so the name must stay that of a NetworkView.
NetworkView* AddView(ScriptGameObject& object)
{
    return static_cast<NetworkView*>(AddComponentByName(NativeOfGameObject(object.Get()), "NetworkView", nullptr));
}

TEST(NetworkScriptValueTest, IdsAndPlayersCompareHashAndPrintByValue)
{
    struct Case
    {
        ::NetworkViewID id;
        int32_t hash;
        const char* text;
    };
    // The hash is the XOR of the three numbers: 1 ^ 2 ^ 3 = 0 and 4 ^ 9 ^ 1 = 12. A scene ID
    // prints differently from an allocated one.
    for (const Case& c : {Case{{1, 2, 3}, 0, "AllocatedID: 2"}, Case{::NetworkViewID::Scene(4, 9), 4 ^ 9 ^ 1, "SceneID: 9 Level Prefix: 4"},
                          Case{{0, 0, 0}, 0, "AllocatedID: 0"}})
    {
        const Api::NetworkViewID id = Api::NetworkViewID::FromEngine(c.id);
        EXPECT_EQ(id.GetHashCode(), c.hash) << c.text;
        EXPECT_EQ(id.ToString()->ToUtf8(), c.text);
        EXPECT_TRUE(Api::NetworkViewID::Equal(id, Api::NetworkViewID::FromEngine(c.id)));
        // The boxed copy is another object, so equality has to come from the contents.
        EXPECT_TRUE(id.EqualsObject(VortanBox(Api::NetworkViewID::StaticClass(), &id)));
        Api::NetworkViewID other = id;
        // A change in one of the numbers is enough to make two IDs differ.
        other.b += 1;
        EXPECT_TRUE(Api::NetworkViewID::NotEqual(id, other));
    }
    EXPECT_TRUE(Api::NetworkViewID::Equal(Api::NetworkViewID::get_unassigned(), Api::NetworkViewID()));

    const Api::NetworkPlayer unassigned = Api::NetworkPlayer::get_unassigned();
    EXPECT_EQ(unassigned.m_Index, -1);
    EXPECT_EQ(unassigned.ToString()->ToUtf8(), "-1");
    const Api::NetworkPlayer three(3);
    EXPECT_TRUE(Api::NetworkPlayer::Equal(three, Api::NetworkPlayer(3)));
    EXPECT_EQ(three.GetHashCode(), Api::NetworkPlayer(3).GetHashCode());
    // The boxed int holds the same 3, so only a check of the type can tell it from the player.
    int32_t boxedInt = 3;
    EXPECT_FALSE(three.EqualsObject(VortanBox(VortanCorlib::Int32(), &boxedInt))) << "a boxed int is no player";
    EXPECT_TRUE(three.EqualsObject(VortanBox(Api::NetworkPlayer::StaticClass(), &three)));
    LogCapture log;
    // An address that belongs to no known player gives index 0 and one log message instead of an
    // exception.
    EXPECT_EQ(Api::NetworkPlayer(Text("10.0.0.1"), 25000).m_Index, 0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(NetworkScriptValueTest, BitStreamOverloadsAndAnUnboundStream)
{
    auto* stream = VortanNew<Api::BitStream>();
    int32_t value = 1;
    EXPECT_EQ(Raised([&] { stream->Serialize(value); }), "System.NullReferenceException: CHECK_PTR");

    // The float overload without a tolerance takes 1e-05: against a base of 1 a change of 5e-06 is
    // not sent, 2e-05 is.
    EXPECT_EQ(std::bit_cast<uint32_t>(Api::BitStream::kDefaultMaxDelta), 0x3727C5ACu);
    const float base = 1.0f;
    // The packer compares against the raw bytes of the last state, so the base value is stored as
    // its four bytes.
    std::vector<uint8_t> baseRecord(sizeof(base));
    std::memcpy(baseRecord.data(), &base, sizeof(base));
    for (const auto& [moved, changed] : {std::pair{1.000005f, false}, std::pair{1.00002f, true}})
    {
        BitStream bits;
        std::vector<uint8_t> record;
        StatePacker packer(bits, &record, baseRecord.data(), static_cast<int>(baseRecord.size()), false);
        stream->m_Ptr = &packer;
        // Serialize takes a reference it may write through, and the loop's value is const, so it
        // gets a copy.
        float sent = moved;
        stream->Serialize(sent);
        EXPECT_EQ(packer.HasChanged(), changed) << moved;
    }
    // The packers were local to the loop, so the pointer to the last one must not remain.
    stream->m_Ptr = nullptr;

    // A bool travels as an int: any non-zero read is true; a player as its index.
    BitStream bits;
    StatePacker writer(bits, false);
    stream->m_Ptr = &writer;
    bool flag = true;
    Api::NetworkPlayer player(12);
    // The reader below takes the values in this order, since the stream holds no names or types.
    stream->Serialize(flag);
    stream->Serialize(player);
    StatePacker reader(bits, true);
    stream->m_Ptr = &reader;
    bool readFlag = false;
    Api::NetworkPlayer readPlayer;
    stream->Serialize(readFlag);
    stream->Serialize(readPlayer);
    EXPECT_TRUE(readFlag);
    EXPECT_EQ(readPlayer.m_Index, 12);
    stream->m_Ptr = nullptr;

    auto* host = VortanNew<Api::HostData>();
    host->set_useNat(true);
    // The property is a bool but the field behind it is an int, in which true is stored as 1.
    EXPECT_EQ(host->m_Nat, 1);
    // The conversion must fail at the field before the callback is of any use, so an empty one is
    // enough.
    EXPECT_EQ(Raised([&] { VortanMarshalCall(host, [](void*, void*) {}, nullptr); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_IP' of type 'HostData'.");
    host->set_passwordProtected(false);
    EXPECT_FALSE(host->get_passwordProtected());
}

class NetworkRPCInvokeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Heard().clear();
        // The view belongs to m_Object and is destroyed with it, so m_View is valid only during
        // the test.
        m_View = AddView(m_Object);
        // RpcTarget goes on before SecondTarget. The cases for Twice and Boom depend on that
        // order.
        m_Object->AddComponentOfType<RpcTarget>();
        m_Object->AddComponentOfType<SecondTarget>();
    }
    // Runs name with the parameter bits made by write.
    void Invoke(const char* name, const std::function<void(BitStream&)>& write)
    {
        BitStream stream;
        write(stream);
        // No sender address makes the sender index -1 in the message info, and 2500 milliseconds
        // become 2.5 seconds.
        m_View->InvokeRPC(name, stream, NetAddress::Unassigned(), ::NetworkViewID::Scene(0, 1), 2500);
    }

    ScriptGameObject m_Object{"Target"};
    NetworkView* m_View = nullptr;
};

TEST_F(NetworkRPCInvokeTest, ParametersDecodeByTheirDeclaredTypes)
{
    struct Case
    {
        const char* name;
        std::function<void(BitStream&)> write;
        std::vector<std::string> heard;
        const char* error;
    };
    // A stream that ends too early refuses the whole call: Numbers without its float leaves no
    // line. Bytes starts with a length, so 4 followed by one byte, -1 and 0x7FFFFFFF are all
    // refused, while 0 is valid. Twice runs in the first script alone. Boom throws in the first,
    // which is logged, and the second still runs.
    const Case cases[] = {
        {"Numbers", [](BitStream& s) { s.Write(int32_t{-7}); s.WriteBit(true); s.Write(2.5f); }, {"Numbers -7 true 2.500000"}, nullptr},
        {"Numbers", [](BitStream& s) { s.Write(int32_t{-7}); s.WriteBit(true); }, {}, "parameters didn't match"},
        {"Words", [](BitStream& s) { StringCompressor::Instance().EncodeString("hello", StatePacker::kMaximumStringLength, s); }, {"Words hello"}, nullptr},
        {"Ids",
         [](BitStream& s) {
             // Three values are written for four parameters: the message info is filled in by the
             // receiver and takes no bits.
             s.Write(int32_t{4});
             ::NetworkViewID::Allocated(77).WriteCompact(s);
             s.Write(Vector3f(1, 2, 3));
         },
         {"Ids 4 77 1,2,3 -1 2"},
         nullptr},
        {"Bytes", [](BitStream& s) { s.Write(int32_t{3}); s.Write(uint8_t{9}); s.Write(uint8_t{8}); s.Write(uint8_t{7}); }, {"Bytes 9 8 7"}, nullptr},
        {"Bytes", [](BitStream& s) { s.Write(int32_t{0}); }, {"Bytes"}, nullptr},
        {"Bytes", [](BitStream& s) { s.Write(int32_t{4}); s.Write(uint8_t{9}); }, {}, "parameters didn't match"},
        {"Bytes", [](BitStream& s) { s.Write(int32_t{-1}); }, {}, "parameters didn't match"},
        {"Bytes", [](BitStream& s) { s.Write(int32_t{0x7FFFFFFF}); }, {}, "parameters didn't match"},
        {"Short", [](BitStream& s) { s.Write(int16_t{5}); }, {}, "parameters didn't match"},
        {"Plain", [](BitStream& s) { s.Write(int32_t{5}); }, {}, "does not have the RPC attribute"},
        {"Missing", [](BitStream&) {}, {}, "does not exist in any script attached to'Target'"},
        {"Twice", [](BitStream&) {}, {"Twice first"}, nullptr},
        {"Boom", [](BitStream&) {}, {"Boom second"}, "boom"},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        LogCapture log;
        Invoke(c.name, c.write);
        EXPECT_EQ(Heard(), c.heard) << c.name;
        // Without an expected error the log must be entirely empty, so an unrelated message fails
        // the case too.
        if (c.error != nullptr)
            EXPECT_EQ(log.CountContaining(c.error), 1u) << c.name << ": " << c.error;
        else
            EXPECT_EQ(log.Count(), 0u) << c.name;
    }
}

TEST_F(NetworkRPCInvokeTest, ArbitraryParameterStreamsAreReadOrRefused)
{
    // A fixed start makes each run produce the same streams, so a failing round can be repeated.
    uint32_t seed = 99;
    for (const char* name : {"Numbers", "Words", "Ids", "Bytes"})
        for (int round = 0; round < 200; ++round)
        {
            LogCapture log;
            Heard().clear();
            Invoke(name, [&](BitStream& s) {
                const int bits = static_cast<int>(seed % 200);
                for (int i = 0; i < bits; ++i)
                {
                    seed = seed * 1103515245u + 12345u;
                    // Takes bit 16, because the lowest bits of such a generator repeat after a few
                    // steps.
                    s.WriteBit((seed >> 16) & 1u);
                }
            });
            // Exactly one of the two must happen: the script ran once, or the call was refused
            // with one message. Both, or neither, would break the sum.
            EXPECT_EQ(Heard().size() + log.CountContaining("parameters didn't match"), 1u) << name << " round " << round;
        }
}

TEST(NetworkScriptStateTest, OnSerializeNetworkViewPacksAndUnpacksTheScript)
{
    ScriptGameObject source("Source");
    ScriptGameObject target("Target");
    NetworkView* sourceView = AddView(source);
    NetworkView* targetView = AddView(target);
    auto* sent = source->AddComponentOfType<SerializedState>();
    auto* received = target->AddComponentOfType<SerializedState>();
    // A view observes engine components, so each script object is first turned into the component
    // behind it.
    sourceView->SetObserved(static_cast<Tavix::Component*>(ScriptingObjectToNative(sent)));
    targetView->SetObserved(static_cast<Tavix::Component*>(ScriptingObjectToNative(received)));
    sent->m_Counter = 41;
    sent->m_Position = Api::Vector3{1, 2, 3};
    sent->m_Flag = true;

    BitStream stream;
    std::vector<uint8_t> record;
    // The first state has no earlier one to compare with, hence the null. What was sent is kept in
    // record and serves as the base for the updates below.
    sourceView->Pack(stream, &record, nullptr, InitialStateMessage);
    // Past the timestamp, the id and the view ID.
    ::NetworkViewID id;
    stream.IgnoreBytes(10);
    // Unpack expects the stream to stand at the script's data, so the view ID has to be read past
    // even though its value isn't used.
    ASSERT_TRUE(id.ReadCompact(stream));
    targetView->Unpack(stream, NetworkMessageInfo(), InitialStateMessage);
    EXPECT_EQ(received->m_Counter, 41);
    EXPECT_EQ(Text(received->m_Position), "1,2,3");
    EXPECT_TRUE(received->m_Flag);

    // A still script sends nothing against its last state.
    std::vector<uint8_t> next;
    // Pack returns whether there is something to send. Both calls compare with the same record, in
    // which the counter is 41, so changing it to 42 is enough to turn the answer.
    EXPECT_FALSE(sourceView->Pack(stream, &next, &record, StateUpdateMessage));
    sent->m_Counter = 42;
    EXPECT_TRUE(sourceView->Pack(stream, &next, &record, StateUpdateMessage));
}
// The clone's scripts hear OnNetworkInstantiate with the sender's time and no view, even when the
// packet holds fewer view IDs than the prefab has views.
TEST(NetworkScriptStateTest, AnInstantiatedCloneTellsItsScripts)
{
    NewManagerInSlot<NetworkManager> manager(kNetworkManagerSlot);
    {
        // The inner block ends the prefab while the manager is still in its slot.
        ScriptGameObject prefab("Ship");
        AddView(prefab);
        AddView(prefab);
        prefab->AddComponentOfType<Spawned>();
        const GUID asset{{5, 6, 7, 8}};
        // Instantiate finds the prefab through this table by the GUID in the packet, so both must
        // use the same key.
        manager->GetAssetToPrefab()[asset] = NativeOfGameObject(prefab.Get());
        BitStream stream;
        // The values have no tags, so they must be written in the order and with the sizes that
        // Instantiate reads.
        stream.Write(int32_t{0});
        stream.WriteBytes(asset.data, sizeof(asset.data));
        stream.Write(uint8_t{255});
        stream.Write(Vector3f(0, 0, 0));
        stream.Write(Quaternionf::identity);
        // Announces one view ID although the prefab has two views, which causes the mismatch
        // message checked below.
        stream.Write(int32_t{1});
        ::NetworkViewID::Allocated(3).WriteCompact(stream);
        Heard().clear();
        LogCapture log;
        auto* clone = DynamicObjectCast<GameObject>(manager->Instantiate(stream, NetAddress::Unassigned(), 4000));
        ASSERT_NE(clone, nullptr);
        // 4000 milliseconds arrive as 4 seconds, and the 0 is the ID of a message that has no
        // view.
        EXPECT_EQ(Heard(), std::vector<std::string>{"Spawned 4 0"});
        EXPECT_EQ(log.CountContaining("non-matching number of view id's"), 1u);
        // The clone belongs to no scope object, so the test has to destroy it.
        DestroyObjectChecked(clone, true);
    }
}

TEST(NetworkScriptValueTest, AMessageWithoutAViewHasNone)
{
    Api::NetworkMessageInfo info;
    LogCapture log;
    // A default message info names no view: the answer is null with one log message, not an
    // exception.
    EXPECT_EQ(info.get_networkView(), nullptr);
    EXPECT_EQ(log.Count(), 1u);
}
TEST(NetworkScriptStateTest, AnRPCThatReturnsAnEnumeratorRunsAsACoroutine)
{
    // A coroutine needs both managers to go on after its first step. They are declared before the
    // object so that they outlive it.
    NewManagerInSlot<TimeManager> time(kTimeManagerSlot);
    NewManagerInSlot<DelayedCallManager> calls(kDelayedCallManagerSlot);
    {
        ScriptGameObject object("Waver");
        NetworkView* view = AddView(object);
        object->AddComponentOfType<Waves>();
        Heard().clear();
        BitStream stream;
        stream.Write(int32_t{2});
        view->InvokeRPC("Wave", stream, NetAddress::Unassigned(), ::NetworkViewID::Scene(0, 1), 0);
        // InvokeRPC runs the method up to its first yield at once, so "wave 0" is there before a
        // frame has passed.
        EXPECT_EQ(Heard(), std::vector<std::string>{"wave 0"});
        double now = 0.0;
        // Each round sets a new time and frame count and then runs the delayed calls, which resume
        // the coroutine once. Frame 1 adds "wave 1"; in frame 2 the loop is over and "waved"
        // follows.
        for (int frame = 1; frame <= 2; ++frame)
        {
            now += 0.1;
            time->SetFrameTime(now);
            time->SetFrameCount(frame);
            calls->Update(FramePass);
        }
        EXPECT_EQ(Heard(), (std::vector<std::string>{"wave 0", "wave 1", "waved"}));
    }
}
// Building a script class's cache registers its RPC methods, and only those, on the game peer.
TEST(NetworkScriptStateTest, AScriptClassRegistersItsRPCNamesOnTheGamePeer)
{
    NewManagerInSlot<NetworkManager> manager(kNetworkManagerSlot);
    // Sends the peer a call packet that holds just a name. A null result means that the name was
    // known, otherwise it is an error text.
    auto handled = [&](const char* name) {
        BitStream packet;
        RakPeerInterface::WriteRPCPacket(name, nullptr, nullptr, packet);
        const char* error = manager->GetPeer()->HandleRPCPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), NetAddress::Unassigned());
        return error == nullptr;
    };
    // Must be asked before the first Registrant is created, because creating one builds the class
    // cache and so registers the name.
    EXPECT_FALSE(handled("Greet"));
    {
        ScriptGameObject object("Greeter");
        object->AddComponentOfType<Registrant>();
    }
    // The object is already gone here: the registration belongs to the class and outlasts its
    // instances.
    EXPECT_TRUE(handled("Greet"));
    EXPECT_FALSE(handled("NotCallable"));
}
} // namespace
