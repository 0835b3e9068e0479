#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/EngineCallbackTable.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

namespace SceneScriptTests
{
void LinkSceneScriptClasses();

// The script side of the scene events; the scene value arrives as its handle.
class SceneManager : public System::Object
{
    VORTAN_CLASS(SceneManager, System::Object)

public:
    static void Internal_SceneLoaded(int32_t scene, int32_t mode) { s_Calls.push_back("loaded " + std::to_string(scene) + " " + std::to_string(mode)); }
    static void Internal_SceneUnloaded(int32_t scene) { s_Calls.push_back("unloaded " + std::to_string(scene)); }
    static void Internal_ActiveSceneChanged(int32_t previous, int32_t scene)
    {
        s_Calls.push_back("active " + std::to_string(previous) + " " + std::to_string(scene));
    }

    static inline std::vector<std::string> s_Calls;
};

VORTAN_CLASS_BEGIN(SceneManager, "TavixEngine.dll", "TavixEngine.SceneManagement", "SceneManager", kVortanTypeAttrPublic)
    VORTAN_METHOD(Internal_SceneLoaded, kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_SceneUnloaded, kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_ActiveSceneChanged, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void LinkSceneScriptClasses()
{
    SceneManager::StaticClass();
}
} // namespace SceneScriptTests

TEST(SceneScriptCallbacks, SceneEventsReachTheScriptMethodsWithTheSceneHandles)
{
    using SceneScriptTests::SceneManager;
    DestroyRuntimeSceneManager();
    CreateRuntimeSceneManager();
    SceneManager::s_Calls.clear();
    RuntimeSceneManager& scenes = *GetRuntimeSceneManager();
    scenes.CreateInitialScene();
    TavixScene* initial = scenes.GetActiveScene();
    ASSERT_NE(initial, nullptr);
    TavixScene* second = scenes.CreateEmptyScene();
    const std::string first = std::to_string(initial->GetHandle()), other = std::to_string(second->GetHandle());
    ASSERT_TRUE(scenes.SetActiveScene(second));
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneLoadCompleteCallbacks().Invoke<int, void*, int>(second->GetHandle(), nullptr, 1);
    EXPECT_TRUE(scenes.UnloadScene(initial)); // released here

    EXPECT_EQ(SceneManager::s_Calls, (std::vector<std::string>{"active 0 " + first, "active " + first + " " + other, "loaded " + other + " 1",
                                                               "unloaded " + first}));
    DestroyRuntimeSceneManager();
    CreateRuntimeSceneManager();
}
