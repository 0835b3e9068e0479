#include <gtest/gtest.h>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Game/GameImage.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

namespace
{
// The player's script images: the engine's, the game's, and the receivers these suites register.
class GameScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    GameScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Game::kImage, HubTests::kImage}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        Game::LinkGame();
        HubTests::LinkReceivers();
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GameScriptsEnvironment);
} // namespace
