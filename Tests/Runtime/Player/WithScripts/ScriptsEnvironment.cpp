#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"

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
VortanManager* g_Manager = nullptr;

// The engine's classes, the script runtime and the engine's script image, as the player has them.
// A suite of its own: it collects unused assets, which frees every object nothing reaches.
class ScriptsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        LivenessTests::LinkLivenessTestClasses();
        SceneScriptTests::LinkSceneScriptClasses();
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
        g_Manager = NewObject<VortanManager>();
        g_Manager->GetAssemblyNames() = {"TavixEngine.dll", "LivenessTests.dll"};
        g_Manager->OnAfterLoad(0);
        g_Manager->ClearNativeTypeClasses();
        g_Manager->SetClassForNativeType(TypeOf<EditorExtension>(), TavixEngine::Object::StaticClass());
    }
    void TearDown() override
    {
        DestroyAndFreeObject(g_Manager);
        ShutdownScriptingRuntime();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptsEnvironment);
} // namespace

