/*
 * Drives RuntimeSceneManager through resolving, loading, merging and unloading scenes whose level
 * files the tests write themselves. WriteScene stores objects in a file and destroys the
 * originals, and SetBuildScenes lists such files in the build settings. Tests then load them
 * directly with LoadBuildScene, or queue an operation and run frames until it is done. Callbacks
 * registered in SetUp append text to g_Events and CountSweep counts in g_SweepCount, so the order
 * and number of side effects can be compared. The manager slots, callback table and collect
 * function are global, so TearDown has to undo what SetUp changed there.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFilesTestClasses.h"

namespace
{
// Counts calls of the collect function, which SetUp replaces with CountSweep, so a sweep leaves a
// number here and collects nothing.
int g_SweepCount = 0;
void CountSweep(bool)
{
    ++g_SweepCount;
}

// Events of the scene callback lists, in order, as text.
std::vector<std::string> g_Events;
// Lets the plain callback functions reach the manager. SetUp takes the pointer only after the
// manager has been made anew.
RuntimeSceneManager* g_Scenes = nullptr;

void RecordUnloaded(int handle)
{
    g_Events.push_back("unloaded " + std::to_string(handle));
}
// previous is null when no scene was active; it is then written as handle 0 with 0 roots. The new
// scene must not be null.
void RecordActiveChanged(TavixScene* previous, TavixScene* scene)
{
    // The roots the scene still holds when it is replaced as the active one.
    g_Events.push_back("active " + std::to_string(previous != nullptr ? previous->GetHandle() : 0) + " -> " +
                       std::to_string(scene->GetHandle()) + " roots " +
                       std::to_string(previous != nullptr ? previous->GetRootCount() : 0));
}
// Asks for the active scene during the callback itself, which shows whether the new scene already
// answers as active when its objects are ready.
void RecordObjectsReady(int handle, void*, int mode)
{
    TavixScene* active = g_Scenes->GetActiveScene();
    g_Events.push_back("ready " + std::to_string(handle) + " mode " + std::to_string(mode) + " active " +
                       std::to_string(active != nullptr ? active->GetHandle() : 0));
}
void RecordLoadComplete(int handle, void*, int mode)
{
    g_Events.push_back("complete " + std::to_string(handle) + " mode " + std::to_string(mode));
}

std::vector<std::string> RootNames(const TavixScene& scene)
{
    std::vector<std::string> names;
    // Follows the links from root to root, so the names come in the scene's own order, which the
    // tests compare.
    for (Transform* root = scene.GetFirstRoot(); root != nullptr; root = TavixScene::GetNextRoot(*root))
        names.push_back(root->GetGameObjectPtr()->GetName());
    return names;
}

class RuntimeSceneManagerTest : public PersistentManagerFixture
{
protected:
    void SetUp() override
    {
        PersistentManagerFixture::SetUp();
        // Scenes left by an earlier test would change the counts checked here, so each test starts
        // with a new manager.
        DestroyRuntimeSceneManager();
        CreateRuntimeSceneManager();
        g_Scenes = GetRuntimeSceneManager();
        g_Events.clear();
        g_SweepCount = 0;
        m_SavedCollect = UnloadUnusedAssetsOperation::GetCollectFunction();
        UnloadUnusedAssetsOperation::SetCollectFunction(CountSweep);
        ManagerSlotTable& slots = GetManagerSlotTable();
        // All four slots are saved because all four are overwritten below. Only the second one
        // keeps a type, so SceneProbeManager is the one manager type these scenes deal with.
        for (int i = 0; i < 4; ++i)
            m_SavedSlotTypes[i] = slots.expectedTypes[kFirstLevelManagerSlot + i];
        slots.expectedTypes[kFirstLevelManagerSlot] = nullptr;
        slots.expectedTypes[kFirstLevelManagerSlot + 1] = TypeOf<SceneProbeManager>();
        slots.expectedTypes[kFirstLevelManagerSlot + 2] = nullptr;
        slots.expectedTypes[kFirstLevelManagerSlot + 3] = nullptr;

        m_Settings = NewObject<BuildSettings>();
        SetManagerBySlot(kBuildSettingsSlot, m_Settings);
        EngineCallbackTable& table = EngineCallbackTable::Instance();
        table.sceneUnloadedCallbacks().Register(&RecordUnloaded, nullptr, nullptr);
        table.activeSceneChangedCallbacks().Register(&RecordActiveChanged, nullptr, nullptr);
        table.sceneObjectsReadyCallbacks().Register(&RecordObjectsReady, nullptr, nullptr);
        table.sceneLoadCompleteCallbacks().Register(&RecordLoadComplete, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Goes first, while the callbacks, scenes and build settings that a load may use still
        // exist.
        DestroyPreloadManager();
        EngineCallbackTable& table = EngineCallbackTable::Instance();
        // Unregistering takes the same function and user data as the registration did, here null.
        table.sceneUnloadedCallbacks().Unregister(&RecordUnloaded, nullptr);
        table.activeSceneChangedCallbacks().Unregister(&RecordActiveChanged, nullptr);
        table.sceneObjectsReadyCallbacks().Unregister(&RecordObjectsReady, nullptr);
        table.sceneLoadCompleteCallbacks().Unregister(&RecordLoadComplete, nullptr);
        // Every scene object and manager goes, then the scenes.
        dynamic_array<int32_t> ids(MemoryLabel::Test);
        Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
        Object::FindInstanceIDsOfType(TypeOf<SceneProbeManager>(), ids, false);
        for (int32_t id : ids)
        {
            // Looked up again for each id, because the list is a snapshot: destroying a root can
            // take its children along, and their ids, listed too, then find nothing. Persistent
            // objects are left alone.
            Object* object = FindRegisteredObject(id);
            if (object != nullptr && !object->IsPersistent())
                DestroyObjectChecked(object, false);
        }
        // The managers have just been destroyed, so the slot must not go on pointing at one.
        SetManagerBySlot(kFirstLevelManagerSlot + 1, nullptr);
        DestroyRuntimeSceneManager();
        // The manager is made again, so code that runs after this test finds one without scenes.
        CreateRuntimeSceneManager();
        g_Scenes = nullptr;
        // Emptied before the settings object is freed, so a lookup by slot cannot return a
        // dangling pointer.
        SetManagerBySlot(kBuildSettingsSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        ManagerSlotTable& slots = GetManagerSlotTable();
        for (int i = 0; i < 4; ++i)
            slots.expectedTypes[kFirstLevelManagerSlot + i] = m_SavedSlotTypes[i];
        UnloadUnusedAssetsOperation::SetCollectFunction(m_SavedCollect);
        PersistentManagerFixture::TearDown();
    }

    RuntimeSceneManager& Scenes() { return *GetRuntimeSceneManager(); }

    // A level file of root game objects with transforms, named as given; each root may carry one
    // child, and the file may hold scene managers.
    core::string WriteScene(const std::string& file, const std::vector<std::string>& roots, bool withChildren = false, int managers = 0)
    {
        SerializedFileWriter writer;
        std::vector<Object*> written;
        // Ids count up from 1 in writing order: root, its transform, child, child's transform, and
        // the managers last. With children, two roots get 1 and 5; one root without a child and
        // two managers give 1 and 2, then 3 and 4.
        int64_t localID = 1;
        for (const std::string& name : roots)
        {
            GameObject* root = CreateGameObjectWithTransform(name.c_str());
            writer.AddObject(*root, localID++);
            writer.AddObject(*root->FindTransform(), localID++);
            // Only the root is remembered for the destruction below, since the child hangs under
            // it.
            written.push_back(root);
            if (withChildren)
            {
                GameObject* child = CreateGameObjectWithTransform((name + " child").c_str());
                child->FindTransform()->SetParent(root->FindTransform());
                writer.AddObject(*child, localID++);
                writer.AddObject(*child->FindTransform(), localID++);
            }
        }
        for (int i = 0; i < managers; ++i)
        {
            SceneProbeManager* manager = NewObject<SceneProbeManager>();
            // Values of 100, 101 and so on tell which of several managers in a file was kept by
            // the load.
            manager->m_Value = 100 + i;
            writer.AddObject(*manager, localID++);
            written.push_back(manager);
        }
        const core::string path = CoreAt(file);
        EXPECT_TRUE(writer.WriteToFile(path));
        // The originals have to go once the file is written; otherwise they would live on beside
        // the copies a load creates, and could sit as extra roots in the active scene.
        for (Object* object : written)
            DestroyObjectChecked(object, false);
        return path;
    }

    // Build scenes: the given scene paths, each with its level file.
    void SetBuildScenes(const std::vector<std::pair<std::string, core::string>>& scenes)
    {
        // The position in both lists is the build index, so they must grow in step. Earlier
        // entries are dropped, so a second call replaces the build scenes.
        m_Settings->scenes.clear();
        m_Settings->levels.clear();
        for (const auto& [scenePath, levelPath] : scenes)
        {
            m_Settings->scenes.push_back(core::ToCore(scenePath));
            m_Settings->levels.push_back(levelPath);
        }
    }

    TavixScene* LoadBuildScene(int index, int mode)
    {
        // The scene comes back from the call itself, so no Pump is needed. index must lie within
        // the lists last given to SetBuildScenes.
        return Scenes().LoadScene(m_Settings->scenes[index], m_Settings->levels[index], core::string(), Hash128{}, index, mode);
    }

    void Pump(AsyncOperation* operation)
    {
        // Ends after 5000 frames, at least 2.5 seconds of sleep, so that a stuck load fails the
        // caller's IsDone check and does not hang the run. The sleep gives the loading thread time
        // to work.
        for (int frame = 0; frame < 5000 && !operation->IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            ThreadSleep(0.0005);
        }
    }

    // Created and freed by the fixture; the build settings slot only points at it.
    BuildSettings* m_Settings = nullptr;
    UnloadUnusedAssetsOperation::CollectFunction m_SavedCollect = nullptr;
    // Entry i belongs to slot kFirstLevelManagerSlot + i.
    const TypeRecord* m_SavedSlotTypes[4] = {};
};
} // namespace

TEST_F(RuntimeSceneManagerTest, NamesAndBuildIndicesResolveToTheirFilesOrFailWithTheirMessage)
{
    // Two scenes share a file name apart from case, so a bare name is ambiguous and the build
    // order decides. The level files are not written, because names are resolved without opening
    // them.
    SetBuildScenes({{"Assets/Levels/Forest.tavix", "level0"}, {"Assets/Levels/Cave.tavix", "level1"}, {"Assets/Other/forest.tavix", "level2"}});
    struct Case
    {
        const char* name;
        int index;
        int expected; // -1: not resolved
    } cases[] = {
        {"FOREST", -1, 0},          // file name without extension, ASCII case ignored, first match
        {"cave", -1, 1},
        {"Assets/Other/forest.tavix", -1, 2}, // a full path
        {"other/FOREST", -1, 2},    // path without "Assets/" and extension
        {"Levels/Cave.tavix", -1, -1},
        {"Desert", -1, -1},
        {"", 1, 1},                 // the index wins over the name
        {"Forest", 2, 2},
        {"", 3, -1},                // the number of build scenes
        {"", -2, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases)
    {
        SceneFileInfo info;
        // Set beforehand to show that a successful resolve overwrites what the caller left in the
        // structure.
        info.scenePath = "stale";
        const bool resolved = Scenes().ResolveSceneFiles(c.name, c.index, info);
        EXPECT_EQ(resolved, c.expected >= 0) << c.name << " " << c.index;
        // There is nothing to compare after a failure, and an expected value of -1 would index
        // outside the lists.
        if (!resolved)
            continue;
        EXPECT_EQ(info.buildIndex, c.expected) << c.name;
        EXPECT_EQ(info.scenePath, m_Settings->scenes[c.expected]);
        EXPECT_EQ(info.levelPath, m_Settings->levels[c.expected]);
        // Made from the build index and not from the level name: index 2 gives
        // "sharedassets2.assets".
        EXPECT_EQ(info.sharedAssetsPath, core::ToCore("sharedassets" + std::to_string(c.expected) + ".assets"));
    }

    LogCapture log;
    // Three kinds of failure: an index past the end, neither a name nor an index, and an unknown
    // name. Each has its own message, which must be logged exactly once.
    EXPECT_EQ(Scenes().LoadSceneByNameOrIndex("", 3, false, false), nullptr);
    EXPECT_EQ(Scenes().LoadSceneByNameOrIndex("", -1, false, false), nullptr);
    EXPECT_EQ(Scenes().LoadSceneByNameOrIndex("Desert", -1, true, false), nullptr);
    EXPECT_EQ(log.CountContaining("Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo "
                                  "add a scene to the build settings use the menu File->Build Settings...",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(log.CountContaining("Cannot load scene: Invalid scene name (empty string) and invalid build index -1", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Scene 'Desert' couldn't be loaded because it has not been added to the build settings or the "
                                  "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                                  kLogTypeError),
              1u);
    // Nothing was created for the failed loads.
    EXPECT_TRUE(Scenes().GetScenes().empty());
    EXPECT_FALSE(GetPreloadManager().HasWork());
}

TEST_F(RuntimeSceneManagerTest, ASingleLoadReplacesTheWorldKeepsDontDestroyOnLoadObjectsAndQueuesOneSweep)
{
    // The first scene gets children so that the test can follow a whole hierarchy, not just a
    // root, through the load.
    SetBuildScenes({{"Assets/First.tavix", WriteScene("level0", {"a", "b"}, true)}, {"Assets/Second.tavix", WriteScene("level1", {"c", "d", "e"})}});
    Scenes().CreateInitialScene();
    TavixScene* initial = Scenes().GetActiveScene();
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->GetLoadState(), TavixScene::kLoaded);
    EXPECT_LT(initial->GetHandle(), 0);
    EXPECT_EQ(initial->GetHandle() % 2, 0);

    TavixScene* first = LoadBuildScene(0, LoadSceneOperation::kLoadFirstScene);
    EXPECT_EQ(Scenes().GetActiveScene(), first);
    EXPECT_EQ(RootNames(*first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(first->GetName(), core::string("First"));
    EXPECT_EQ(Scenes().GetScenes().size(), 1u); // the initial scene was replaced
    EXPECT_TRUE(Scenes().GetLoadingScenes().empty());
    EXPECT_EQ(g_SweepCount, 0); // LoadScene with mode 2 queues none

    GameObject* survivor = first->GetFirstRoot()->GetGameObjectPtr();
    // The ids are taken before the load, because a pointer to a destroyed object could not be
    // checked afterwards, while an id simply finds nothing.
    const int32_t survivorID = survivor->GetInstanceID();
    const int32_t childID = survivor->FindTransform()->GetChild(0)->GetGameObjectPtr()->GetInstanceID();
    const int32_t doomedID = TavixScene::GetNextRoot(*first->GetFirstRoot())->GetGameObjectPtr()->GetInstanceID();
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(survivor));
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(survivor->FindTransform())); // a component on it: stored again
    // The object and its transform have separate ids, so marking both stores two entries for one
    // hierarchy.
    EXPECT_EQ(Scenes().GetDontDestroyOnLoadIDs().size(), 2u);
    // The root leaves its scene as soon as it is marked, not only when the next scene is loaded.
    EXPECT_EQ(survivor->FindTransform()->GetScene(), nullptr);
    EXPECT_EQ(RootNames(*first), (std::vector<std::string>{"b"}));

    const int32_t firstHandle = first->GetHandle();
    g_Events.clear();
    LoadSceneOperation* operation = Scenes().LoadSceneByNameOrIndex("second", -1, false, false);
    ASSERT_NE(operation, nullptr);
    Pump(operation);
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    // The caller holds a reference to the operation, so its state is read before this and not
    // after.
    operation->Release();
    // The sweep is separate work queued with the load, so the operation can be done before it has
    // run. Completing everything makes the count final.
    GetPreloadManager().CompleteAll();
    EXPECT_EQ(g_SweepCount, 1);

    ASSERT_EQ(Scenes().GetScenes().size(), 1u);
    TavixScene* second = Scenes().GetActiveScene();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetBuildIndex(), 1);
    EXPECT_EQ(RootNames(*second), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(FindRegisteredObject(doomedID), nullptr);
    // The survivor keeps its hierarchy, stays outside every scene and carries no leftover marker.
    ASSERT_NE(FindRegisteredObject(survivorID), nullptr);
    EXPECT_NE(FindRegisteredObject(childID), nullptr);
    EXPECT_EQ(survivor->FindTransform()->GetScene(), nullptr);
    EXPECT_EQ(survivor->GetHideFlags() & 4u, 0u);
    const std::string h2 = std::to_string(second->GetHandle());
    // No scene is active while the new one is activated, so it answers as the active scene.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"unloaded " + std::to_string(firstHandle), "ready " + h2 + " mode 0 active " + h2,
                                                   "complete " + h2 + " mode 0", "active 0 -> " + h2 + " roots 0"}));
}

TEST_F(RuntimeSceneManagerTest, AnAdditiveLoadJoinsKeepsTheActiveSceneAndItsManagersAndQueuesNoSweep)
{
    // One, two and no stored managers: the plain case, the duplicate, and the one where a manager
    // has to be made.
    SetBuildScenes({{"Assets/Base.tavix", WriteScene("level0", {"a"}, false, 1)},
                    {"Assets/Extra.tavix", WriteScene("level1", {"b"}, false, 2)},
                    {"Assets/Bare.tavix", WriteScene("level2", {"c"})}});
    Scenes().CreateInitialScene();
    TavixScene* base = LoadBuildScene(0, LoadSceneOperation::kLoadSingle);
    // Slot 25 is where the scene's SceneProbeManager is found, the only manager type SetUp leaves
    // expected.
    SceneProbeManager* baseManager = static_cast<SceneProbeManager*>(base->GetManager(25));
    ASSERT_NE(baseManager, nullptr);
    EXPECT_EQ(baseManager->m_Value, 100); // the stored one, woken with the scene
    EXPECT_EQ(baseManager->m_AfterLoadModes, std::vector<int>{3});
    EXPECT_EQ(GetManagerBySlot(25), baseManager);
    // The sweep of a single load has already run here although no frame was pumped.
    EXPECT_EQ(g_SweepCount, 1);

    LogCapture log;
    LoadSceneOperation* operation = Scenes().LoadSceneByNameOrIndex("", 1, true, true);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().UpdatePreloading(); // completes at once: the load asked for it
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    // Still the one from loading the base scene.
    EXPECT_EQ(g_SweepCount, 1);
    ASSERT_EQ(Scenes().GetScenes().size(), 2u);
    // A newly loaded scene is appended, so the base stays at index 0.
    TavixScene* extra = Scenes().GetScenes()[1];
    EXPECT_EQ(Scenes().GetActiveScene(), base);
    // The global slot follows the active scene. The added scene keeps its manager to itself until
    // it becomes active, which the SetActiveScene calls below show.
    EXPECT_EQ(GetManagerBySlot(25), baseManager);
    // Two managers of one slot in a file: the first stays.
    EXPECT_EQ(log.CountContaining("Multiple managers are loaded of type: SceneProbeManager", kLogTypeError), 1u);
    SceneProbeManager* extraManager = static_cast<SceneProbeManager*>(extra->GetManager(25));
    ASSERT_NE(extraManager, nullptr);
    // 100 is the manager written first; the second one carried 101.
    EXPECT_EQ(extraManager->m_Value, 100);

    EXPECT_TRUE(Scenes().SetActiveScene(extra));
    // False because the scene is active already, so nothing changes.
    EXPECT_FALSE(Scenes().SetActiveScene(extra));
    EXPECT_EQ(GetManagerBySlot(25), extraManager);

    // A scene without a stored manager gets a fresh one, reset and named after its class.
    TavixScene* bare = LoadBuildScene(2, LoadSceneOperation::kLoadAdditive);
    SceneProbeManager* made = static_cast<SceneProbeManager*>(bare->GetManager(25));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Name, "SceneProbeManager");
    EXPECT_EQ(made->m_AfterLoadModes, std::vector<int>{0});
    EXPECT_EQ(Scenes().GetScenes().size(), 3u);
}

TEST_F(RuntimeSceneManagerTest, UnloadingTheActiveSceneHandsOverBeforeItsRootsGoAndTheLastLoadedSceneStays)
{
    SetBuildScenes({{"Assets/One.tavix", WriteScene("level0", {"a", "b"}, false, 1)}, {"Assets/Two.tavix", WriteScene("level1", {"c"})}});
    TavixScene* one = LoadBuildScene(0, LoadSceneOperation::kLoadSingle);
    TavixScene* two = LoadBuildScene(1, LoadSceneOperation::kLoadAdditive);
    // Takes the position among the scene's own managers, so 1 matches kFirstLevelManagerSlot + 1,
    // where SetUp put the type.
    const int32_t managerID = one->GetManagerID(1);
    ASSERT_NE(FindRegisteredObject(managerID), nullptr);
    one->Retain(); // to read it after it left the list
    const int32_t oneHandle = one->GetHandle();

    g_Events.clear();
    EXPECT_TRUE(Scenes().UnloadScene(one));
    EXPECT_EQ(Scenes().GetActiveScene(), two);
    // "roots 2" shows that a and b were still in the old scene when the change was announced; the
    // unload is reported only after that.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"active " + std::to_string(oneHandle) + " -> " + std::to_string(two->GetHandle()) + " roots 2",
                                                  "unloaded " + std::to_string(oneHandle)}));
    EXPECT_EQ(one->GetLoadState(), TavixScene::kNotLoaded);
    EXPECT_EQ(one->GetRootCount(), 0u);
    EXPECT_EQ(FindRegisteredObject(managerID), nullptr);
    // The id is reset as well, so the unloaded scene does not name a manager that no longer
    // exists.
    EXPECT_EQ(one->GetManagerID(1), 0);
    // Gives back the reference taken above; the scene must not be used from here on.
    one->Release();
    EXPECT_EQ(Scenes().GetScenes().size(), 1u);

    LogCapture log;
    // Refused because it is the only scene left, and the checks below show that it stays loaded
    // with its root.
    EXPECT_FALSE(Scenes().UnloadScene(two));
    EXPECT_EQ(log.CountContaining("Unloading the last loaded scene Assets/Two.tavix(build index: 1), is not supported. Please use "
                                  "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                  kLogTypeWarning),
              1u);
    EXPECT_EQ(two->GetLoadState(), TavixScene::kLoaded);
    EXPECT_EQ(RootNames(*two), std::vector<std::string>{"c"});
}

TEST_F(RuntimeSceneManagerTest, MergingMovesRootsInOrderAndNewRootsJoinTheActiveScene)
{
    SetBuildScenes({{"Assets/One.tavix", WriteScene("level0", {"a", "b"})}, {"Assets/Two.tavix", WriteScene("level1", {"c", "d"})}});
    TavixScene* one = LoadBuildScene(0, LoadSceneOperation::kLoadSingle);
    TavixScene* two = LoadBuildScene(1, LoadSceneOperation::kLoadAdditive);
    EXPECT_EQ(Scenes().GetSceneByHandle(two->GetHandle()), two);

    GameObject* created = CreateGameObjectWithTransform("made");
    // The second scene was added without becoming active, so a new root still joins the first.
    EXPECT_EQ(created->FindTransform()->GetScene(), one);
    // Makes the source of the merge the active scene, so that the merge also has to hand that role
    // to the target.
    ASSERT_TRUE(Scenes().SetActiveScene(two));
    // Kept as a number because the scene is gone after the merge and its pointer can no longer be
    // asked.
    const int32_t twoHandle = two->GetHandle();
    EXPECT_TRUE(Scenes().MergeScenes(two, one));
    // Moved roots go behind those already there and keep their own order.
    EXPECT_EQ(RootNames(*one), (std::vector<std::string>{"a", "b", "made", "c", "d"}));
    EXPECT_EQ(Scenes().GetSceneByHandle(twoHandle), nullptr);
    EXPECT_EQ(Scenes().GetActiveScene(), one);
    // Being in the list is not enough: each moved transform must also name the new scene as its
    // own.
    for (Transform* root = one->GetFirstRoot(); root != nullptr; root = TavixScene::GetNextRoot(*root))
        EXPECT_EQ(root->GetScene(), one);

    // A child that leaves its parent becomes a root of the parent's scene.
    GameObject* parent = CreateGameObjectWithTransform("parent");
    GameObject* child = CreateGameObjectWithTransform("child");
    child->FindTransform()->SetParent(parent->FindTransform());
    // The child was made as a root after the parent, so finding the parent last shows that
    // SetParent took the child out of the root list.
    EXPECT_EQ(RootNames(*one).back(), "parent");
    child->FindTransform()->SetParent(nullptr);
    EXPECT_EQ(RootNames(*one).back(), "child");
}

TEST_F(RuntimeSceneManagerTest, ARefusedMergeMovesNoRoot)
{
    SetBuildScenes({{"Assets/One.tavix", WriteScene("level0", {"a", "b"})}});
    TavixScene* one = LoadBuildScene(0, LoadSceneOperation::kLoadSingle);
    // The last loaded scene cannot be unloaded, so it cannot be merged away either.
    TavixScene* outside = TAVIX_NEW(TavixScene, MemoryLabel::SceneManager, 999999, core::string(), core::string(), Hash128{}, -1);
    LogCapture log;
    // The outside scene was never given to the manager, so it does not count as another loaded
    // scene. The refusal has to come before the first root moves, or the roots would be split
    // between the two.
    EXPECT_FALSE(Scenes().MergeScenes(one, outside));
    EXPECT_EQ(log.CountContaining("Unloading the last loaded scene", kLogTypeWarning), 1u);
    EXPECT_EQ(RootNames(*one), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outside->GetRootCount(), 0u);
    for (Transform* root = one->GetFirstRoot(); root != nullptr; root = TavixScene::GetNextRoot(*root))
        EXPECT_EQ(root->GetScene(), one);
    // The test created this scene itself, so it also has to drop the reference.
    outside->Release();
}

TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadRefusesChildrenAndOtherObjectsAndForgetsDestroyedOnes)
{
    Scenes().CreateInitialScene();
    GameObject* parent = CreateGameObjectWithTransform("parent");
    GameObject* child = CreateGameObjectWithTransform("child");
    child->FindTransform()->SetParent(parent->FindTransform());
    SceneProbeManager* notInScene = NewObject<SceneProbeManager>();
    Track(notInScene);

    LogCapture log;
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(child));
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(child->FindTransform()));
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(notInScene));
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(nullptr));
    // The four refusals, null among them, log the same warning, and none of them leaves an id in
    // the list.
    EXPECT_EQ(log.CountContaining("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", kLogTypeWarning), 4u);
    EXPECT_TRUE(Scenes().GetDontDestroyOnLoadIDs().empty());

    GameObject* gone = CreateGameObjectWithTransform("gone");
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(gone));
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(parent));
    // The id stays stored when its object is destroyed, so the list now has one live and one dead
    // entry.
    DestroyObjectChecked(gone, false);
    InstanceIDSet ids{LabelAllocator<int32_t>(MemoryLabel::Test)};
    // An id put in beforehand shows whether the call below replaces the contents of the set or
    // adds to them.
    ids.insert(12345);
    // Changes both sides: the set is filled anew, and the dead id is dropped from the stored list,
    // which shrinks from 2 to 1.
    Scenes().CollectDontDestroyOnLoadObjects(ids);
    EXPECT_EQ(Scenes().GetDontDestroyOnLoadIDs().size(), 1u);
    // The parent, its child and their transforms.
    EXPECT_TRUE(ids.count(parent->GetInstanceID()));
    EXPECT_TRUE(ids.count(child->GetInstanceID()));
    EXPECT_TRUE(ids.count(child->FindTransform()->GetInstanceID()));
    EXPECT_FALSE(ids.count(12345));
}

TEST_F(RuntimeSceneManagerTest, AHeldActivationKeepsTheSceneLoadingAndShutdownUnloadsScenesStillLoading)
{
    SetBuildScenes({{"Assets/One.tavix", WriteScene("level0", {"a"})}, {"Assets/Two.tavix", WriteScene("level1", {"b"})}});
    LoadBuildScene(0, LoadSceneOperation::kLoadSingle);
    TavixScene* held = nullptr;
    LoadSceneOperation* operation = Scenes().LoadSceneAsync(m_Settings->scenes[1], m_Settings->levels[1], core::string(), Hash128{}, 1,
                                                           LoadSceneOperation::kLoadAdditive, false, &held);
    // Must be set before the first frame is pumped, or the load could activate its scene.
    operation->SetAllowSceneActivation(false);
    // Frames until the loading thread has done its part (bounded, the machine may be busy), then a few
    // more: a held activation must keep the operation waiting however many frames pass.
    for (int frame = 0; frame < 20000 && operation->GetProgress() < 0.9f; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        ThreadSleep(0.0005);
    }
    for (int frame = 0; frame < 50; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    // Progress stops at 0.9 while activation is held; an operation that is done reports 1.
    EXPECT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_EQ(held->GetLoadState(), TavixScene::kLoading);
    ASSERT_EQ(Scenes().GetLoadingScenes().size(), 1u);
    dynamic_array<TavixScene*> live(MemoryLabel::Test);
    Scenes().CollectLiveScenes(live);
    // Live scenes include those still loading: the active one and the held one.
    EXPECT_EQ(live.size(), 2u);

    // Shutdown: the preload manager stops first (completing the started load without waiting for
    // activation), then scenes still listed as loading are unloaded. The loading thread is held in its
    // wake-up until the stop is requested, so the queued load is one it never starts.
    auto holdUntilStop = [] {
        while (!GetPreloadManager().IsStopRequested())
            ThreadSleep(0.0005);
    };
    // A lambda without captures converts to a plain function pointer. Keeping it in a variable
    // gives Register and Unregister the same address.
    void (*hold)() = holdUntilStop;
    // Has to be in place before the next load is queued, or the loading thread could pick that
    // load up first.
    ASSERT_TRUE(EngineCallbackTable::Instance().loadingThreadWakeUpCallbacks().Register(hold, nullptr, nullptr));
    LoadSceneOperation* queued = Scenes().LoadSceneAsync(m_Settings->scenes[1], m_Settings->levels[1], core::string(), Hash128{}, 1,
                                                         LoadSceneOperation::kLoadAdditive, false, nullptr);
    StopPreloadManager();
    // Removed only after the stop, because until then the loading thread may be inside it.
    EngineCallbackTable::Instance().loadingThreadWakeUpCallbacks().Unregister(hold, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(queued->IsDone());
    // The held scene has left this list by completing; the entry that remains belongs to the
    // queued load.
    EXPECT_EQ(Scenes().GetLoadingScenes().size(), 1u);
    Scenes().UnloadAllLoadingScenes();
    EXPECT_TRUE(Scenes().GetLoadingScenes().empty());
    // The first scene and the formerly held one. The scene of the load that never started is not
    // among them.
    EXPECT_EQ(Scenes().GetScenes().size(), 2u);
    operation->Release();
    // The caller's reference has to be given back even though this operation never ran.
    queued->Release();
}
