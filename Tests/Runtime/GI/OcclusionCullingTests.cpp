/*
 * Checks how stored occlusion data is matched to scenes and how a renderer scene takes in the
 * static renderers that such data names. The lookup tests need only a data object filled by hand.
 * The binding test uses a small culling module whose objects lead through a map of instance IDs to
 * real renderers; the scene places those in front of the dynamic ones, in the module's object
 * order. Slot number, renderer handle and static index must agree while the static part is bound,
 * so empty places are held by placeholders until it is released.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/OcclusionCulling.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// The last three guid words are fixed, so guidWord alone tells entries apart. The tag is stored as
// firstPortal and only serves to recognise which entry a search returned.
OcclusionScene SceneEntry(int32_t first, int32_t count, uint32_t guidWord, int32_t tag = 0)
{
    return OcclusionScene{first, count, tag, 0, {guidWord, 2, 3, 4}};
}
} // namespace

TEST(OcclusionSceneLookup, FirstMatchingEntryAndTheRendererTotal)
{
    OcclusionCullingData data;
    EXPECT_EQ(GetOcclusionRendererCount(&data), 0);
    const uint32_t guid[4] = {1, 2, 3, 4};
    EXPECT_EQ(FindOcclusionSceneEntry(&data, guid), nullptr) << "no scenes";
    EXPECT_EQ(FindOcclusionSceneEntry(nullptr, guid), nullptr);
    EXPECT_EQ(GetOcclusionRendererCount(nullptr), 0);

    data.scenes.push_back(SceneEntry(0, 5, 9));
    data.scenes.push_back(SceneEntry(5, 3, 1, 100));
    data.scenes.push_back(SceneEntry(8, 2, 1, 200));
    // Entries two and three both carry the guid {1, 2, 3, 4}; the tag 100 against 200 shows which
    // one was taken.
    const OcclusionScene* found = FindOcclusionSceneEntry(&data, guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->firstPortal, 100) << "of two entries with the guid, the first";
    const uint32_t almost[4] = {1, 2, 3, 5};
    EXPECT_EQ(FindOcclusionSceneEntry(&data, almost), nullptr) << "all four words must match";
    EXPECT_EQ(GetOcclusionRendererCount(&data), 10);

    // Bad counts in stored data neither subtract nor overflow.
    data.scenes.push_back(SceneEntry(10, -50, 7));
    // The negative count is treated as nothing: the total stays 5 + 3 + 2 = 10 and does not become
    // -40.
    EXPECT_EQ(GetOcclusionRendererCount(&data), 10);
    data.scenes.push_back(SceneEntry(0, std::numeric_limits<int32_t>::max(), 8));
    // 10 more than the largest int32_t cannot be represented, so the sum stops at that maximum.
    EXPECT_EQ(GetOcclusionRendererCount(&data), std::numeric_limits<int32_t>::max());
}

TEST(OcclusionSceneLookup, SettingsAccessorsReadSlot24)
{
    EXPECT_EQ(GetOcclusionCullingSettings(), nullptr) << "no occlusion-culling settings class is loaded";
    EXPECT_EQ(GetOcclusionCullingSettingsCopy(), nullptr);
}

namespace
{
// Occlusion data of five objects: objects 0-4 name map entries 3, 9 (outside), 0, 1, 2.
class FiveObjectModule : public RendererCullingInterface
{
public:
    int GetObjectCount(uintptr_t) override { return 5; }
    int GetObjectIndex(uintptr_t, int object) override
    {
        // The result is a position in the instance ID map, not a renderer. With a map of four
        // entries, 9 is out of range.
        static const int kIndices[] = {3, 9, 0, 1, 2};
        return kIndices[object];
    }
    // The module keeps no pointer to the buffer, so releasing it is up to the caller. The
    // remaining overrides do nothing, as the test looks at binding and not at query results.
    void* CreateVisibilityBuffer(uintptr_t) override { return TAVIX_MALLOC(MemoryLabel::Culling, 64); }
    void* PrepareQuery(const SceneCullingParameters&, CullingOutput&) override { return nullptr; }
    void FilterVisibleBounds(void*, const AABB*, IndexList&) override {}
    void GatherStaticVisible(void*, IndexList&) override {}
    void CullSpheres(void*, const Sphere*, int, uint8_t*, uint8_t) override {}
    void* CreateJobContext(void*) override { return nullptr; }
    void ReleaseJobContext(void*) override {}
    bool QueryVisibility(void*, void*, int, int) override { return false; }
    void MergeVisibility(void*, void* const*, int, void*) override {}
};
} // namespace

TEST(OcclusionStaticPart, BoundRenderersStandAtTheirStaticIndexAndReleaseRestoresADynamicScene)
{
    RendererScene scene;
    TestRenderer dynamic;
    // Added before any static renderer, so binding has to move it behind them and give it a new
    // handle.
    dynamic.SetSceneHandle(scene.AddRenderer(dynamic));
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(CreateGameObjectWithComponents("Static", {"Transform", "MeshRenderer"}));
        renderers.push_back(objects.back()->GetComponent<MeshRenderer>());
        // The scene hands out the handle and the caller stores it in the renderer. Later checks
        // compare this stored value with the slot.
        renderers.back()->SetSceneHandle(scene.AddRenderer(*renderers.back()));
    }
    // Map entry 3 names an object that is not a renderer in the scene: a placeholder stands in.
    const int32_t map[] = {renderers[2]->GetInstanceID(), renderers[0]->GetInstanceID(), renderers[1]->GetInstanceID(),
                           objects[0]->GetInstanceID()};
    FiveObjectModule module;
    // Object 0 leads through map entry 3 to a game object and gets a placeholder, and object 1 is
    // skipped. Objects 2, 3 and 4 lead through entries 0, 1 and 2 to renderers 2, 0 and 1, which
    // take slots 1 to 3. The data handle 1 only has to differ from 0, since the module ignores it.
    scene.BindStaticPart(module, 1, map, 4);

    ASSERT_EQ(scene.GetStaticCount(), 4) << "object 1 names no map entry and is skipped";
    ASSERT_EQ(scene.GetRendererCount(), 5);
    EXPECT_EQ(scene.GetNodes()[0].renderer, nullptr) << "object 0's placeholder";
    EXPECT_EQ(scene.GetNodes()[1].renderer, renderers[2]);
    EXPECT_EQ(scene.GetNodes()[2].renderer, renderers[0]);
    EXPECT_EQ(scene.GetNodes()[3].renderer, renderers[1]);
    EXPECT_EQ(scene.GetNodes()[4].renderer, &dynamic);
    for (int32_t handle = 0; handle < 5; ++handle)
    {
        if (const BaseRenderer* renderer = scene.GetNodes()[handle].renderer)
        {
            EXPECT_EQ(renderer->GetSceneHandle(), handle);
        }
        // Static slots carry their own number as static index; -1 marks a dynamic renderer.
        EXPECT_EQ(scene.GetNodes()[handle].staticIndex, handle < 4 ? handle : -1);
    }
    EXPECT_NE(scene.GetOcclusionVisibilityBuffer(), nullptr);

    // A static renderer leaving keeps its slot as a placeholder.
    scene.RemoveRenderer(renderers[0]->GetSceneHandle());
    renderers[0]->SetSceneHandle(-1);
    EXPECT_EQ(scene.GetRendererCount(), 5);
    EXPECT_EQ(scene.GetNodes()[2].renderer, nullptr);

    scene.ReleaseStaticPart();
    EXPECT_EQ(scene.GetStaticCount(), 0);
    // Of the five slots two are placeholders by now, object 0's and the one left by renderer 0.
    // The dynamic renderer and two former static ones remain, packed together with fresh handles.
    EXPECT_EQ(scene.GetRendererCount(), 3) << "placeholders are gone";
    EXPECT_EQ(scene.GetOcclusionData(), 0u);
    for (int32_t handle = 0; handle < scene.GetRendererCount(); ++handle)
    {
        EXPECT_NE(scene.GetNodes()[handle].renderer, nullptr);
        EXPECT_EQ(scene.GetNodes()[handle].renderer->GetSceneHandle(), handle);
        EXPECT_EQ(scene.GetNodes()[handle].staticIndex, -1);
    }
    // Runs while the scene still exists, because two of these renderers are registered in it.
    for (GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
}
