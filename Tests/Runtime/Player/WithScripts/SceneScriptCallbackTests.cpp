/*
 * Takes the runtime scene manager through creating, activating and unloading scenes and checks
 * that script handlers receive the events in order. Three delegates append a line per event to a
 * shared list, which is compared with the expected text at the end. The manager is built anew
 * before and after, so scenes do not carry over between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Application.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

namespace SceneScriptTests
{
void LinkSceneScriptClasses();

std::vector<std::string> g_Calls;

void LinkSceneScriptClasses()
{
    TavixEngine::SceneManagement::SceneManager::StaticClass();
}
} // namespace SceneScriptTests

TEST(SceneScriptCallbacks, SceneEventsReachTheScriptMethodsWithTheSceneHandles)
{
    namespace Scenes = TavixEngine::SceneManagement;
    using Scenes::SceneManager;
    using SceneScriptTests::g_Calls;
    DestroyRuntimeSceneManager();
    CreateRuntimeSceneManager();
    g_Calls.clear();
    // The script side's handlers see each event with its scene values.
    SceneManager::sceneLoadedHandler = VortanDelegateForCallable<Scenes::SceneLoadedAction, void, Scenes::Scene, Scenes::LoadSceneMode>(
        [](Scenes::Scene scene, Scenes::LoadSceneMode mode) {
            g_Calls.push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(static_cast<int>(mode)));
        });
    SceneManager::sceneUnloadedHandler = VortanDelegateForCallable<Scenes::SceneAction, void, Scenes::Scene>(
        [](Scenes::Scene scene) { g_Calls.push_back("unloaded " + std::to_string(scene.m_Handle)); });
    SceneManager::activeSceneChangedHandler = VortanDelegateForCallable<Scenes::ScenePairAction, void, Scenes::Scene, Scenes::Scene>(
        [](Scenes::Scene previous, Scenes::Scene scene) {
            g_Calls.push_back("active " + std::to_string(previous.m_Handle) + " " + std::to_string(scene.m_Handle));
        });
    RuntimeSceneManager& scenes = *GetRuntimeSceneManager();
    scenes.CreateInitialScene();
    TavixScene* initial = scenes.GetActiveScene();
    ASSERT_NE(initial, nullptr);
    TavixScene* second = scenes.CreateEmptyScene();
    // The handles are turned into text now, because the initial scene is gone after the unload
    // while its handle is still expected in the list.
    const std::string first = std::to_string(initial->GetHandle()), other = std::to_string(second->GetHandle());
    ASSERT_TRUE(scenes.SetActiveScene(second));
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    // The load event is raised by hand. The last argument arrives as the mode, so a scene with
    // handle 2 would give "loaded 2 1".
    table.sceneLoadCompleteCallbacks().Invoke<int, void*, int>(second->GetHandle(), nullptr, 1);
    EXPECT_TRUE(scenes.UnloadScene(initial)); // released here

    // The handlers go before the manager is rebuilt, so later scene events no longer append to the
    // list.
    SceneManager::sceneLoadedHandler = nullptr;
    SceneManager::sceneUnloadedHandler = nullptr;
    SceneManager::activeSceneChangedHandler = nullptr;
    // The first line has 0 as the previous handle, since no scene was active before the initial
    // one.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"active 0 " + first, "active " + first + " " + other, "loaded " + other + " 1",
                                                               "unloaded " + first}));
    DestroyRuntimeSceneManager();
    CreateRuntimeSceneManager();
}
