#include <gtest/gtest.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace LivenessTests
{
void LinkLivenessTestClasses();
}
namespace SceneScriptTests
{
void LinkSceneScriptClasses();
}

namespace
{
// The engine's classes, the script runtime and the engine's script image, as the player has them.
// A suite of its own: it collects unused assets, which frees every object nothing reaches.
class ScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    ScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", "LivenessTests.dll"}) {}
    void SetUp() override
    {
        LivenessTests::LinkLivenessTestClasses();
        SceneScriptTests::LinkSceneScriptClasses();
        ScriptEngineEnvironment::SetUp();
        if (Manager() == nullptr)
            return;
        Manager()->ClearNativeTypeClasses();
        Manager()->SetClassForNativeType(TypeOf<EditorExtension>(), TavixEngine::Object::StaticClass());
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptsEnvironment);
} // namespace

