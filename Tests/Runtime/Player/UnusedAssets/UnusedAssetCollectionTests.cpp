/*
 * Checks which objects a collection of unused assets keeps. The first test runs UnloadUnusedAssets
 * as a whole, twice, and looks at what is still registered after each run. The second goes through
 * the marking stages by hand, from filling a ReachabilityTable to tracing references with the
 * collector, and unloads nothing.
 */
#include <gtest/gtest.h>

#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Player/UnusedAssetCollection.h"

namespace
{
// Goes by instance ID because the object may already be freed, when its pointer could no longer be
// used.
bool IsAlive(int32_t id)
{
    return FindRegisteredObject(id) != nullptr;
}

// The callback receives only the collector, so the ID to mark reaches it through this global,
// which must be set before the collection runs.
int32_t g_HeldByCallback = 0;
void MarkHeldObject(ObjectReachabilityMarker* collector)
{
    collector->MarkReachable(g_HeldByCallback);
}
} // namespace

TEST(UnusedAssetCollection, SceneReferencesAndKeptAssetsSurviveEverythingElseIsUnloaded)
{
    GameObject* floor = CreateGameObjectWithComponents("Floor", {"Transform", "MeshRenderer"});
    MeshRenderer* renderer = static_cast<MeshRenderer*>(floor->FindComponentOfType(MeshRenderer::GetTypeStatic()));
    ASSERT_NE(renderer, nullptr);
    Material* used = NewObject<Material>();
    Material* unused = NewObject<Material>();
    Material* kept = NewObject<Material>();
    kept->SetHideFlags(ReachabilityTable::kDontUnloadHideFlag);
    // Nothing references this material; only the mark from MarkHeldObject can carry it through the
    // first run.
    Material* held = NewObject<Material>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(used), 0);
    // Taken before the first run, since the pointers to unloaded materials dangle afterwards.
    const int32_t usedID = used->GetInstanceID(), unusedID = unused->GetInstanceID(), keptID = kept->GetInstanceID();
    const int32_t rendererID = renderer->GetInstanceID(), floorID = floor->GetInstanceID(), heldID = held->GetInstanceID();

    g_HeldByCallback = heldID;
    FixedCallbackList& roots = EngineCallbackTable::Instance().unloadRootsCallbacks();
    roots.Register(MarkHeldObject, nullptr, nullptr);
    UnloadUnusedAssets(true);
    EXPECT_TRUE(IsAlive(usedID)) << "referenced by a scene renderer";
    EXPECT_FALSE(IsAlive(unusedID));
    EXPECT_TRUE(IsAlive(keptID)) << "hide flag 32 keeps an asset";
    EXPECT_TRUE(IsAlive(heldID)) << "marked by an unload-roots callback";
    EXPECT_TRUE(IsAlive(rendererID)) << "scene components are never candidates";
    EXPECT_TRUE(IsAlive(floorID));

    // Once nothing uses it, the next run unloads it.
    roots.Unregister(MarkHeldObject, nullptr);
    // Empties the slot that kept the first material alive. The held one lost its mark with the
    // callback, while the kept one needs no reference and has to survive again.
    renderer->SetMaterial(PPtr<Material>(), 0);
    UnloadUnusedAssets(false);
    EXPECT_FALSE(IsAlive(usedID));
    EXPECT_FALSE(IsAlive(heldID));
    EXPECT_TRUE(IsAlive(keptID));
    EXPECT_TRUE(IsAlive(rendererID));
}

TEST(UnusedAssetCollection, ReferenceChainsAreFollowedAndLeavesAreNotScanned)
{
    EXPECT_TRUE(ReachabilityTable::IsLeafClass(28));  // Texture2D
    EXPECT_TRUE(ReachabilityTable::IsLeafClass(147)); // ResourceManager: listing an asset keeps nothing
    EXPECT_FALSE(ReachabilityTable::IsLeafClass(21)); // Material

    // A chain renderer -> material; a second, unreferenced renderer's game object is a scene object
    // too, so its component stays and keeps what it references.
    GameObject* a = CreateGameObjectWithComponents("A", {"Transform", "MeshRenderer"});
    GameObject* b = CreateGameObjectWithComponents("B", {"Transform", "MeshRenderer"});
    MeshRenderer* rendererB = static_cast<MeshRenderer*>(b->FindComponentOfType(MeshRenderer::GetTypeStatic()));
    Material* material = NewObject<Material>();
    rendererB->SetMaterialCount(2);
    // Slot 0 is never assigned, so the material is found only if the scan goes on past the first
    // slot.
    rendererB->SetMaterial(PPtr<Material>(material), 1);
    const int32_t materialID = material->GetInstanceID();

    ReachabilityTable table;
    table.FindLiveObjects();
    // Counted before the roots are marked, because marking them takes entries out of the table.
    const size_t liveEntries = table.GetEntries().size();
    table.MarkSceneAndKeptRoots();
    EXPECT_LT(table.GetEntries().size(), liveEntries) << "scene game objects and transforms leave the table";
    // The mapping is made once the roots have left the table and before the collector is built on
    // it.
    table.CreateObjectMapping();
    GenericSlowGarbageCollector collector(table, false);
    // Still unmarked here, so the material is no root itself and its later mark must come from
    // following the renderer's reference.
    EXPECT_FALSE(collector.IsMarked(materialID));
    collector.MarkObjects();
    EXPECT_TRUE(collector.IsMarked(materialID));
    // An empty pending list means the trace ran to its end, with no reached object left unscanned.
    EXPECT_TRUE(collector.GetPending().empty());
    (void)a;
}
