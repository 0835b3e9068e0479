#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"

namespace
{
std::vector<int> g_Calls;
void First() { g_Calls.push_back(1); }
void Second() { g_Calls.push_back(2); }
} // namespace

TEST(EngineCallbackTable, EachPositionIsAListOfItsOwn)
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    ASSERT_EQ(&table, &EngineCallbackTable::Instance());
    constexpr int kPosition = 7;
    uint32_t countsBefore[EngineCallbackTable::kListCount];
    for (int i = 0; i < EngineCallbackTable::kListCount; ++i)
        countsBefore[i] = table.GetList(i).GetCount();

    g_Calls.clear();
    table.GetList(kPosition).Register(&First, nullptr, nullptr);
    table.GetList(kPosition).Register(&Second, nullptr, nullptr);
    for (int i = 0; i < EngineCallbackTable::kListCount; ++i)
        EXPECT_EQ(table.GetList(i).GetCount(), countsBefore[i] + (i == kPosition ? 2u : 0u)) << "position " << i;
    table.GetList(kPosition).Invoke();
    EXPECT_EQ(g_Calls, (std::vector<int>{1, 2}));

    table.GetList(kPosition).Unregister(&First, nullptr);
    table.GetList(kPosition).Unregister(&Second, nullptr);
    EXPECT_EQ(table.GetList(kPosition).GetCount(), countsBefore[kPosition]);
}

// The test run installs no player-loop hooks of its own, so the table is as the static start and the
// class callbacks left it: only the physics modules, started by their settings classes, the canvas
// class (rectangle updates, the build before rendering, the overlays, the emission to cameras), the legacy animation manager,
// the renderer class (the frame's renderer-scene update), the skinned renderer class (the frame's
// skinning pass), the particle system class (the particle update and its finishing pass), the asset
// bundle streams (their start-up registrar, linked in with the web requests), the network manager
// class (its packet pump) and the GI module (the realtime GI update, made by its init callback) hold slots.
TEST(EngineCallbackTable, StaticStartLeavesThePlayerLoopHookTableEmpty)
{
    constexpr int kClassSlots[] = {38, 39, 42, 43, kLoopCanvasUpdate, kLoopCanvasUpdateAgain, kHookCanvasWorldPass,
                                     kHookCanvasWillRender, kHookOverlayCanvases, kHookCameraSpaceCanvasesMode1,
                                     kHookCameraSpaceCanvasesMode2, kLoopLegacyAnimationFixedUpdate,
                                     kLoopLegacyAnimationUpdate, kLoopRendererSceneUpdate, kLoopSkinnedMeshes,
                                     // the director manager, made by its init callback at start-up
                                     kLoopDirectorPrepareFrame, kLoopDirectorFixedUpdate, kLoopDirectorPhase0,
                                     kLoopDirectorPhase1, kLoopDirectorPhase2, kLoopDirectorPhase3,
                                     kLoopDirectorPhase4, kLoopDirectorPhase5, kLoopDirectorPhase6,
                                     kLoopParticleUpdate, kLoopParticleLateUpdate, kLoopAssetBundleStreams,
                                     kLoopNetworkUpdate, kLoopGlobalIllumination};
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (int slot = 0; slot < PlayerLoopCallbacks::kEntryCount; ++slot)
    {
        if (std::find(std::begin(kClassSlots), std::end(kClassSlots), slot) != std::end(kClassSlots))
            continue;
        EXPECT_EQ(table.entries[slot], nullptr) << "slot " << slot;
    }
}
