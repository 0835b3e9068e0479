#include <gtest/gtest.h>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/PlayerPrefsBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"
#include "Tests/Scripts/Game/PreferenceRefusal.h"

namespace
{
bool TrySetIntUnlessRefused(ScriptingString* key, int32_t value)
{
    return !GameTests::g_RefusePreferenceStores && PlayerPrefs::SetInt(ScriptingStringToUtf8(key), value);
}

// The player's script images: the engine's, the UI framework's, the game's, and the receivers these
// suites register; the message table with the physics components' handlers.
class GameScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    GameScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", TavixEngine::UI::kImage, Game::kImage, HubTests::kImage}) {}
    void SetUp() override
    {
        HubTests::LinkReceivers();
        ScriptEngineEnvironment::SetUp();
        // Colliders and bodies follow their transforms, as in the player, so pieces walk through triggers.
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Collider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        // Before any store resolves the engine's own (the call keeps the first it resolves).
        RegisterInternalCall<PlayerPrefs_TrySetInt>(&TrySetIntUnlessRefused);
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GameScriptsEnvironment);
} // namespace
