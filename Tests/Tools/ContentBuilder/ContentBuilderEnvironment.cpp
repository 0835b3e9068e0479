#include <gtest/gtest.h>

#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Tools/ContentBuilder/ContentTestScripts.h"

namespace
{
// The builder's process: the engine's classes, the script runtime with the engine image and the test
// scripts' image, which a test's content names in its own script manager.
class ContentBuilderEnvironment : public ScriptEngineEnvironment
{
public:
    ContentBuilderEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", ContentTests::kImage}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ContentBuilderEnvironment);
} // namespace
