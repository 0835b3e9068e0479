#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterPlatformStandIn.h"

namespace
{
// The engine's classes and the script runtime over the engine image, which holds the stand-in
// game-service classes.
class GameCenterEnvironment : public ScriptEngineEnvironment
{
public:
    GameCenterEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        VortanCorlib::LinkCoreLibrary();
        LinkGameCenterStandIn();
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GameCenterEnvironment);
} // namespace
