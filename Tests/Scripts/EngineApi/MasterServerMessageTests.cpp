/*
 * Drives a NetworkManager and a MasterServerInterface against a master server on loopback and
 * checks which messages reach a script component. The component's handlers append a word and the
 * received number to one shared list, which the tests compare or poll. Replies that cross the
 * network need both engine objects updated, so the tests wait for them through the fixture's pump,
 * while messages raised inside a call are compared at once. The last test uses none of this: it
 * resolves an internal call by name and parses the address it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <string>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tools/NetServers/TestMasterServer.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

// Scripts hear the master server's events from a registration and a query against our own master
// server on loopback, and its going away.
namespace MasterServerMessageTests
{
// The list is built on first use and lives for the whole run, so entries outlast a test until
// SetUp clears them.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

class MasterServerListener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MasterServerListener, TavixEngine::VortanBehaviour)

public:
    // The number becomes part of the text: a call with 3 adds "event 3", so one string comparison
    // checks both the handler and its value.
    void OnMasterServerEvent(int32_t value) { Heard().push_back("event " + std::to_string(value)); }
    void OnFailedToConnectToMasterServer(int32_t value) { Heard().push_back("failed " + std::to_string(value)); }
    void OnDisconnectedFromMasterServer(int32_t value) { Heard().push_back("disconnected " + std::to_string(value)); }
};
} // namespace MasterServerMessageTests

using namespace MasterServerMessageTests;

VORTAN_CLASS_BEGIN(MasterServerListener, "MasterServerMessageTests.dll", "Game", "MasterServerListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnMasterServerEvent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnFailedToConnectToMasterServer, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisconnectedFromMasterServer, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Nothing here advances this value, so the engine clock stands still at 100 during a test. The
// pump measures its deadline with NetKitGetTimeMs instead, or it could never time out.
double s_Now = 100.0;

class MasterServerMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureBehaviourMessageDispatch();
        // The 2-second registration rule reads this clock.
        m_PreviousClock = SetTimeSinceStartupSource([] { return s_Now; });
        m_GameObject = VortanNew<Api::GameObject>(Text("Listener"));
        m_GameObject->AddComponentOfType<MasterServerListener>();
        m_Network = NewObject<NetworkManager>();
        m_Master = NewObject<MasterServerInterface>();
        SetManagerBySlot(kNetworkManagerSlot, m_Network);
        SetManagerBySlot(kMasterServerInterfaceSlot, m_Master);
        // Must start before its address is read. If it fails, gtest skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(m_Server.Start());
        m_Master->SetMasterServerAddress(m_Server.Address());
        // Cleared last, because tests compare the whole list and must not see anything heard
        // during setup.
        Heard().clear();
    }
    void TearDown() override
    {
        // Disconnects while both managers are still registered. The slots are then emptied before
        // the objects are freed, so neither slot points at freed memory.
        m_Network->Disconnect(0, true);
        SetManagerBySlot(kMasterServerInterfaceSlot, nullptr);
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        DestroyAndFreeObject(m_Master);
        DestroyAndFreeObject(m_Network);
        // The shutdown test has already stopped the server by now, so Stop has to accept a second
        // call.
        m_Server.Stop();
        Api::Object::DestroyImmediate(m_GameObject, false);
        SetTimeSinceStartupSource(m_PreviousClock);
    }
    // Searches the whole list, so a message heard earlier returns true without any pumping.
    // Otherwise it updates both objects, sleeping a millisecond between rounds, until the exact
    // text appears or five seconds pass.
    bool PumpUntilHeard(const std::string& name)
    {
        const uint64_t until = NetKitGetTimeMs() + 5000;
        while (std::find(Heard().begin(), Heard().end(), name) == Heard().end())
        {
            if (NetKitGetTimeMs() >= until)
                return false;
            m_Network->NetworkUpdate();
            m_Master->Update();
            NetKitSleepMs(1);
        }
        return true;
    }

    TimeSinceStartupSource m_PreviousClock = nullptr;
    Api::GameObject* m_GameObject = nullptr;
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Master = nullptr;
    TestMasterServer m_Server;
};
} // namespace

TEST_F(MasterServerMessageTest, ScriptsHearRegistrationQueryAndTheMasterServerLeaving)
{
    m_Master->RegisterHost("tavix-cubes", "Cube race", "");
    // Compared without pumping, so the message has to be raised within RegisterHost itself.
    EXPECT_EQ(Heard(), std::vector<std::string>{"event 2"}) << "not running yet";

    ASSERT_EQ(m_Network->InitializeServer(4, 0), 0);
    m_Master->RegisterHost("tavix-cubes", "Cube race", "");
    ASSERT_TRUE(PumpUntilHeard("event 3")) << "the identifier";
    m_Master->QueryHostList("tavix-cubes");
    ASSERT_TRUE(PumpUntilHeard("event 4")) << "the host list";
    // Read after "event 4" has been heard, since the list comes from the server's reply.
    EXPECT_EQ(m_Master->GetHostList().size(), 1u);

    // The master server shuts down: both peers hear it close.
    m_Server.Stop();
    ASSERT_TRUE(PumpUntilHeard("disconnected 19"));
}

// Hands a one-byte packet straight to the interface, so no ban has to be provoked over a
// connection. The packet points at a local byte, which must outlive the ProcessMessage call.
TEST_F(MasterServerMessageTest, ABanIsHeardAsAFailedConnection)
{
    uint8_t banned = kNetIdConnectionBanned;
    Packet packet;
    packet.systemAddress = m_Server.Address();
    packet.data = &banned;
    packet.length = 1;
    m_Master->ProcessMessage(packet);
    EXPECT_EQ(Heard(), std::vector<std::string>{"failed 22"});
}

TEST(NetworkPlayerLocalIP, TheScriptCallGivesADottedAddress)
{
    using GetLocalIP = ScriptingString* (*)();
    // The lookup result carries no signature, so this cast must match the internal call exactly:
    // no arguments, a script string returned.
    auto call = reinterpret_cast<GetLocalIP>(VortanApiResolveInternalCall("TavixEngine.NetworkPlayer::Internal_GetLocalIP()"));
    ASSERT_NE(call, nullptr);
    const core::string text = ScriptingStringToUtf8(call());
    in_addr parsed{};
    // The address depends on the machine, so only its form is checked: inet_pton returns 1 for a
    // valid dotted IPv4 address and 0 for other text.
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &parsed), 1) << text;
}
