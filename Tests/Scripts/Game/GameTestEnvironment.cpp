#include <gtest/gtest.h>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Game/GameImage.h"
#include "Scripts/UI/UiImage.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

namespace
{
// The player's script images: the engine's, the UI framework's, the game's, and the receivers these suites register.
class GameScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    GameScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", TavixEngine::UI::kUiImage, Game::kImage, HubTests::kImage}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        TavixEngine::UI::LinkUiFramework();
        Game::LinkGame();
        HubTests::LinkReceivers();
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GameScriptsEnvironment);
} // namespace
