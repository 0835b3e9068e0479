/*
 * Runs a server and a client manager in one process over loopback and records which connection
 * messages a script component hears. A shared list of names links the two sides: the listener adds
 * to it and the tests search it. Replies arrive over several updates, so the tests pump both
 * managers until the expected names appear or time runs out. The last test needs no connection: it
 * resolves internal calls by their signature text and runs them on an object that carries a packer
 * pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

// Scripts hear the connection messages of a real handshake on loopback; the bit stream's script calls
// run on a stand-in of the managed BitStream (its script class comes with the networking script API).
namespace NetworkMessageTests
{
// Shared by all tests here, because the listener is reached by message and the tests keep no
// pointer to it. SetUp empties it.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

class ConnectionListener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ConnectionListener, TavixEngine::VortanBehaviour)

public:
    void OnServerInitialized() { Heard().push_back("OnServerInitialized"); }
    void OnPlayerConnected() { Heard().push_back("OnPlayerConnected"); }
    void OnConnectedToServer() { Heard().push_back("OnConnectedToServer"); }
    void OnPlayerDisconnected() { Heard().push_back("OnPlayerDisconnected"); }
    void OnFailedToConnect() { Heard().push_back("OnFailedToConnect"); }
    void OnDisconnectedFromServer() { Heard().push_back("OnDisconnectedFromServer"); }
};

// The managed BitStream's layout: the packer pointer right after the object header.
class StandInBitStream : public System::Object
{
    VORTAN_CLASS(StandInBitStream, System::Object)

public:
    // The native calls read this pointer straight after the object header, so no field may be
    // placed above it. Null means that no packer is bound.
    StatePacker* m_Packer = nullptr;
};
} // namespace NetworkMessageTests

using namespace NetworkMessageTests;

VORTAN_CLASS_BEGIN(ConnectionListener, "NetworkMessageTests.dll", "Game", "ConnectionListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnServerInitialized, kVortanMethodAttrPrivate);
    // Registered as private on purpose: messages reach script methods whatever their visibility.
    VORTAN_METHOD(OnPlayerConnected, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnConnectedToServer, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnPlayerDisconnected, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnFailedToConnect, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisconnectedFromServer, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StandInBitStream, "NetworkMessageTests.dll", "Game", "StandInBitStream", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
class NetworkMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so that message dispatch is in place before a component or manager exists
        // to use it.
        EnsureBehaviourMessageDispatch();
        m_GameObject = VortanNew<Api::GameObject>(Text("Listener"));
        m_GameObject->AddComponentOfType<ConnectionListener>();
        m_Server = NewObject<NetworkManager>();
        m_Client = NewObject<NetworkManager>();
        // The slot holds the client. The server isn't in it, yet its messages must reach the
        // listener as well.
        SetManagerBySlot(kNetworkManagerSlot, m_Client);
        // Cleared last, so that nothing heard during the set-up counts in a test.
        Heard().clear();
    }
    void TearDown() override
    {
        // The slot is emptied before the client is freed, so that no lookup can return a dead
        // manager.
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        DestroyAndFreeObject(m_Client);
        DestroyAndFreeObject(m_Server);
        Api::Object::DestroyImmediate(m_GameObject, false);
    }
    // Updates both ends in turn, since the handshake needs answers from each. The condition is
    // tested first, so one that already holds returns true without an update. After about three
    // seconds the result is false, which stops a lost message from hanging the run.
    bool PumpUntil(const std::function<bool()>& cond)
    {
        const uint64_t until = NetKitGetTimeMs() + 3000;
        while (!cond())
        {
            if (NetKitGetTimeMs() >= until)
                return false;
            m_Server->NetworkUpdate();
            m_Client->NetworkUpdate();
            NetKitSleepMs(1);
        }
        return true;
    }
    // Checks presence only: order, repeats and other entries don't matter, and an empty list of
    // names gives true.
    bool HeardAll(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names)
            if (std::find(Heard().begin(), Heard().end(), name) == Heard().end())
                return false;
        return true;
    }

    Api::GameObject* m_GameObject = nullptr;
    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
};
} // namespace

TEST_F(NetworkMessageTest, ScriptsHearTheConnectionAndItsEnd)
{
    // Port 0 lets the system choose a free port, which the client then asks for, so parallel runs
    // don't collide.
    ASSERT_EQ(m_Server->InitializeServer(2, 0), 0);
    // No update has run yet, so this message must have been sent from inside InitializeServer.
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnServerInitialized"});
    ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Server->GetLocalPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return HeardAll({"OnPlayerConnected", "OnConnectedToServer"}); }));

    m_Client->Disconnect(200, true);
    // The client hears its own end inside Disconnect, without an update. The server learns of it
    // from the network, so the next line has to pump.
    EXPECT_TRUE(HeardAll({"OnDisconnectedFromServer"})) << "the client's own end";
    ASSERT_TRUE(PumpUntil([&] { return HeardAll({"OnPlayerDisconnected"}); }));
    EXPECT_TRUE(m_Server->GetPlayers().empty());
}

TEST_F(NetworkMessageTest, AWrongPasswordIsHeardAsAFailedConnection)
{
    ASSERT_EQ(m_Server->InitializeServer(2, 0), 0);
    m_Server->SetIncomingPassword("right");
    // A result of 0 means that the attempt has started, not that it succeeded: the wrong password
    // shows up later, as a message.
    ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Server->GetLocalPort(), "wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] { return HeardAll({"OnFailedToConnect"}); }));
    // The list has been kept since SetUp, so this covers the whole attempt and not just its end.
    EXPECT_FALSE(HeardAll({"OnConnectedToServer"}));
    EXPECT_FALSE(HeardAll({"OnPlayerConnected"}));
}

TEST_F(NetworkMessageTest, BitStreamCallsPackThroughTheBoundPacker)
{
    using Serializeb = void (*)(ScriptingObject*, int32_t&);
    using Serializei = void (*)(ScriptingObject*, int32_t&);
    using IsReading = bool (*)(ScriptingObject*);
    // The calls are found by their full signature text. The cast checks nothing, so each function
    // type above must match the native signature exactly.
    auto serializeb = reinterpret_cast<Serializeb>(VortanApiResolveInternalCall("TavixEngine.BitStream::Serializeb(System.Int32&)"));
    auto serializei = reinterpret_cast<Serializei>(VortanApiResolveInternalCall("TavixEngine.BitStream::Serializei(System.Int32&)"));
    auto isReading = reinterpret_cast<IsReading>(VortanApiResolveInternalCall("TavixEngine.BitStream::get_isReading()"));
    ASSERT_TRUE(serializeb != nullptr && serializei != nullptr && isReading != nullptr);

    StandInBitStream* managed = VortanNew<StandInBitStream>();
    ScriptingObject* self = reinterpret_cast<ScriptingObject*>(managed);
    int32_t flag = 7;
    // Has to run before a packer is bound below.
    EXPECT_ANY_THROW(serializeb(self, flag)) << "no packer bound";

    BitStream stream;
    // The flag selects the direction: false writes to the stream and true reads from it.
    StatePacker writer(stream, false);
    managed->m_Packer = &writer;
    serializeb(self, flag);
    EXPECT_EQ(flag, 1) << "7 is written as true";
    int32_t number = -5;
    serializei(self, number);
    EXPECT_FALSE(isReading(self));
    // The bool takes 1 bit and the int 32, which makes 33.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 33u);

    // Reads the same stream from its start. The values carry no tags, so they must be read in the
    // order in which they were written.
    StatePacker reader(stream, true);
    managed->m_Packer = &reader;
    int32_t readFlag = 0;
    int32_t readNumber = 0;
    serializeb(self, readFlag);
    serializei(self, readNumber);
    EXPECT_TRUE(isReading(self));
    EXPECT_EQ(readFlag, 1);
    EXPECT_EQ(readNumber, -5);

    using GetString = ScriptingString* (*)(NetworkViewID&);
    auto getString = reinterpret_cast<GetString>(
        VortanApiResolveInternalCall("TavixEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(TavixEngine.NetworkViewID&)"));
    ASSERT_NE(getString, nullptr);
    // The first argument is the level prefix and the second the ID, the reverse of their order in
    // the text.
    NetworkViewID id = NetworkViewID::Scene(1, 9);
    EXPECT_STREQ(ScriptingStringToUtf8(getString(id)).c_str(), "SceneID: 9 Level Prefix: 1");
    using GetGUID = ScriptingString* (*)(int32_t);
    auto getGUID = reinterpret_cast<GetGUID>(VortanApiResolveInternalCall("TavixEngine.NetworkPlayer::Internal_GetGUID(System.Int32)"));
    ASSERT_NE(getGUID, nullptr);
    EXPECT_STREQ(ScriptingStringToUtf8(getGUID(12)).c_str(), "0") << "not in the table";
}
