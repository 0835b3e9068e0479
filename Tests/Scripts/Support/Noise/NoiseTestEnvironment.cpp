/*
 * Brings up the script engine with the engine and support images for the noise tests, linking the
 * engine API, the support scripts and the core library before the base set-up runs.
 */
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/SupportScripts.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine image and the support image over the script runtime.
class NoiseEnvironment : public ScriptEngineEnvironment
{
public:
    NoiseEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImageName}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        Support::LinkSupportScripts();
        VortanCorlib::LinkCoreLibrary();
        ScriptEngineEnvironment::SetUp();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new NoiseEnvironment);
} // namespace
