#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/DeferredApplicationEvents.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

// The application's pause and quit messages as script behaviours receive them from the player
// interface and the shutdown path.
namespace PauseQuitTests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

class PauseWatcher : public BridgeTests::CoreBehaviour
{
    VORTAN_CLASS(PauseWatcher, BridgeTests::CoreBehaviour)

public:
    void OnApplicationPause(bool paused) { Calls().push_back(std::string("pause ") + (paused ? "1" : "0")); }
    void OnApplicationFocus(bool focused) { Calls().push_back(std::string("focus ") + (focused ? "1" : "0")); }
    void OnApplicationQuit() { Calls().push_back("quit"); }
};

// Refuses to quit, as a script cancelling the quit does: the requests are cleared again.
class QuitRefuser : public BridgeTests::CoreBehaviour
{
    VORTAN_CLASS(QuitRefuser, BridgeTests::CoreBehaviour)

public:
    void OnApplicationQuit()
    {
        Calls().push_back("refuse");
        GetInputManager()->SetQuitRequested(false);
        GetInputManager()->SetUnloadRequested(false);
    }
};
} // namespace PauseQuitTests

using namespace PauseQuitTests;

VORTAN_CLASS_BEGIN(PauseWatcher, BridgeTests::kImage, "PauseQuitTests", "PauseWatcher", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnApplicationPause, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnApplicationFocus, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnApplicationQuit, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(QuitRefuser, BridgeTests::kImage, "PauseQuitTests", "QuitRefuser", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnApplicationQuit, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// One active game object with script behaviours, and the global managers the pause and quit paths
// read (build settings, player settings, input).
class PlayerPauseQuitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BridgeTests::TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), BridgeTests::EngineComponent::StaticClass());
        MessageDispatchTable& table = GetMessageDispatchTable();
        if (table.GetMessageEntryCount() == 0)
        {
            table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
            table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage, &VortanBehaviour::HandlesMessage);
            table.BuildHandledBits();
        }
        SetPlayerPauseState(kPlayerRunning);
        ProcessDeferredApplicationEvents(); // nothing left over from other tests
        m_GameObject = CreateGameObjectWithTransform("App");
        m_GameObject->Activate();
        m_GameObjectID = m_GameObject->GetInstanceID();
        Calls().clear();
    }
    void TearDown() override
    {
        DestroyGameObjectAndComponents();
        SetPlayerPauseState(kPlayerRunning);
    }
    void Add(ScriptingClass* klass) { ASSERT_NE(AddComponentWithType(m_GameObject, ScriptingClassGetSystemType(klass)), nullptr); }
    void DestroyGameObjectAndComponents()
    {
        // An accepted quit unloads the scenes, and the object with them.
        if (FindRegisteredObject(m_GameObjectID) != m_GameObject)
            return;
        while (m_GameObject->GetComponentCount() > 0)
        {
            Tavix::Component* component = m_GameObject->GetComponentPtrAtIndex(0);
            m_GameObject->RemoveComponentAtIndex(0);
            DestroyAndFreeObject(component);
        }
        DestroyAndFreeObject(m_GameObject);
    }

    NewManagerInSlot<BuildSettings> m_Build{kBuildSettingsSlot};
    NewManagerInSlot<PlayerSettings> m_Settings{kPlayerSettingsSlot};
    NewManagerInSlot<InputManager> m_Input{kInputManagerSlot};
    GameObject* m_GameObject = nullptr;
    int32_t m_GameObjectID = 0;
};

TEST_F(PlayerPauseQuitTest, APauseAnnouncedByTheShellReachesScriptsOnceAtTheNextFrame)
{
    Add(PauseWatcher::StaticClass());

    // Unannounced: the pause call itself sends the message.
    TavixPause(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pause 1"}));
    EXPECT_TRUE(PlayerIsPaused());

    // Announced resume: the call is silent, the next frame's deferred events send it once.
    Calls().clear();
    PlayerNoteWillResume();
    TavixPause(0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(PlayerIsPaused());
    ProcessDeferredApplicationEvents();
    ProcessDeferredApplicationEvents();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pause 0"}));

    // The skip covers one call only; focus follows its own message.
    Calls().clear();
    PlayerNoteWillPause();
    PlayerSetFocus(false);
    TavixPause(1);
    TavixPause(0);
    ProcessDeferredApplicationEvents();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"focus 0", "pause 0", "pause 1"}));
}

TEST_F(PlayerPauseQuitTest, AScriptThatCancelsTheQuitKeepsThePlayerRunningUnlessTheQuitIsForced)
{
    Add(PauseWatcher::StaticClass());
    Add(QuitRefuser::StaticClass());

    EXPECT_FALSE(NotifyPlayerQuit(false));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"quit", "refuse"}));
    EXPECT_FALSE(m_Input->GetQuitRequested());

    // The cleanup that asked is refused too, and the player runs on.
    Calls().clear();
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"quit", "refuse"}));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);

    // Forced: the scripts hear it, and the quit goes ahead regardless.
    Calls().clear();
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"quit", "refuse"}));
}

TEST_F(PlayerPauseQuitTest, WithoutARefusalTheQuitIsAcceptedWithTheRequestsSet)
{
    Add(PauseWatcher::StaticClass());
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"quit"}));
    EXPECT_TRUE(m_Input->GetQuitRequested());
    EXPECT_TRUE(m_Input->GetUnloadRequested());
}
} // namespace
