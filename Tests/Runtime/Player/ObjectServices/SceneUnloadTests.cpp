/*
 * Tests which objects survive a scene unload and that a full cleanup spares nothing. The first
 * test builds a small hierarchy of plain, flagged and persistent objects, unloads the scene and
 * checks each object by its instance ID. The second runs in a process of its own, because it
 * destroys every engine object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Runtime/Materials/Material.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/SceneUnload.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
// The unload callback is a plain function without a context, so it counts in a global.
int g_Unloads = 0;
void CountUnload()
{
    ++g_Unloads;
}

// Takes an ID and not a pointer, since a pointer to a destroyed object must not be used.
bool IsAlive(int32_t id)
{
    return FindRegisteredObject(id) != nullptr;
}

// The parent must have a transform, because the child is attached through it.
GameObject* MakeChild(const char* name, GameObject& parent)
{
    GameObject* child = CreateGameObject(name, {"Transform"});
    EXPECT_TRUE(child->FindTransform()->SetParent(parent.FindTransform()));
    return child;
}

// Asks for the base class Object, so objects of every class are counted.
size_t LiveObjects()
{
    dynamic_array<int32_t> ids(MemoryLabel::Test);
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids, false);
    return ids.size();
}
} // namespace

TEST(SceneUnload, KeptObjectsAndAssetsSurviveAndNonKeptChildrenGoInTheSecondPass)
{
    GameObject* scene = CreateGameObject("Scene", {"Transform"});
    GameObject* sceneChild = MakeChild("SceneChild", *scene);
    GameObject* kept = CreateGameObject("Kept", {"Transform"});
    GameObject* keptChild = MakeChild("KeptChild", *kept);
    // This child does not get the keep flag although its parent does, which is the case for the
    // second pass.
    GameObject* looseChild = MakeChild("LooseChild", *kept);
    GameObject* asset = CreateGameObject("Asset", {});
    // Persistent objects count as assets and stay without any hide flag.
    asset->SetIsPersistent(true);
    kept->SetHideFlags(kHideFlagKeepOnSceneUnload);
    keptChild->SetHideFlags(kHideFlagKeepOnSceneUnload);

    dynamic_array<int32_t> collected(MemoryLabel::Test);
    CollectSceneGameObjects(collected);
    // Neither the asset nor the flagged root may be among the objects collected for the unload.
    EXPECT_EQ(std::count(collected.begin(), collected.end(), asset->GetInstanceID()), 0);
    EXPECT_EQ(std::count(collected.begin(), collected.end(), kept->GetInstanceID()), 0);

    // The IDs are read before the unload, while all six pointers are still valid.
    const int32_t gone[] = {scene->GetInstanceID(), sceneChild->GetInstanceID(), looseChild->GetInstanceID()};
    const int32_t stay[] = {kept->GetInstanceID(), keptChild->GetInstanceID(), asset->GetInstanceID()};
    g_Unloads = 0;
    EngineCallbackTable::Instance().didUnloadSceneObjects().Register(&CountUnload, nullptr, nullptr);
    ConsoleCapture console;
    UnloadSceneObjects();
    // Unregistered at once, so the second unload below does not reach the counter.
    EngineCallbackTable::Instance().didUnloadSceneObjects().Unregister(&CountUnload, nullptr);

    for (int32_t id : gone)
        EXPECT_FALSE(IsAlive(id)) << id;
    for (int32_t id : stay)
        EXPECT_TRUE(IsAlive(id)) << id;
    // Kept had two children; the loose one is gone and must also have left its parent's child
    // list.
    EXPECT_EQ(kept->FindTransform()->GetChildrenCount(), 1u);
    EXPECT_EQ(g_Unloads, 1);
    EXPECT_TRUE(console.Contains("UnloadTime: "));

    // Nothing left to unload: the callbacks and the time line still come.
    kept->SetHideFlags(kHideFlagKeepOnSceneUnload);
    UnloadSceneObjects();
    EXPECT_TRUE(IsAlive(kept->GetInstanceID()));

    // The persistent mark and the keep flags are taken off before the survivors are destroyed, so
    // nothing stays for later tests.
    asset->SetIsPersistent(false);
    DestroyObjectChecked(asset, false);
    kept->SetHideFlags(0);
    keptChild->SetHideFlags(0);
    DestroyObjectChecked(kept, false);
}

TEST(SceneUnload, CleanupAllObjectsLeavesNothing)
{
    // In this style the child process starts the test program again and runs only this test,
    // instead of going on from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GameObject* kept = CreateGameObject("Kept", {"Transform"});
            MakeChild("Child", *kept);
            kept->SetHideFlags(kHideFlagKeepOnSceneUnload);
            NewObject<Material>()->SetHideFlags(kHideFlagKeepOnSceneUnload);
            NewObject<Material>();
            CleanupAllObjects();
            std::exit(LiveObjects() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
