#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterObserver.h"

namespace
{
// The engine's classes, the game-service platform among them, and the script runtime over the
// engine image, which also holds the suites' own leaderboard owner.
class GameCenterEnvironment : public ScriptEngineEnvironment
{
public:
    GameCenterEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        LinkGameCenterObserver();
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GameCenterEnvironment);
} // namespace
