/*
 * Builds the content folder into a temporary directory, loads the animator controller from
 * "level0" through the persistent manager and compares its constant with the values the level
 * spells out. The checks go from the layers down through the state machine, state, transition and
 * blend tree, then on to the parameter values, the names and the clips. The current directory, the
 * persistent manager and the loaded objects are shared process state, so the test sets them up in
 * order and takes them down before it deletes the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t kGrounded = 862969536; // the CRC-32 of the names
constexpr uint32_t kJump = 125937960;
constexpr uint32_t kSpeed = 3471299058;
constexpr uint32_t kTile = 3602712122;
} // namespace

// The level's controller in its stored form, built from its JSON and loaded with the level. New array
// elements start from zero in that form, not from their record's defaults: the level spells them.
TEST(ContentAnimatorController, TheLevelsControllerLoadsRecordByRecord)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const fs::path folder = fs::temp_directory_path() / ("tavix-content-controller-" + std::to_string(getpid()));
    fs::remove_all(folder);
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (folder / "Out").string(), true, error)) << error;

    // The level is asked for below by its bare name "level0", so the build's output folder has to
    // be current first.
    SetCurrentDirectory(core::ToCore((folder / "Out").string()));
    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    // The cast gives null for an object of another type as well as for a missing one, so the
    // assertion after it covers both.
    auto* controller = DynamicObjectCast<AnimatorController>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID("level0", 30)));
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->GetName(), "TileController");
    const gaitmor::ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(gaitmor::IsCompleteControllerConstant(*constant));

    ASSERT_EQ(constant->m_LayerCount, 2u);
    const gaitmor::LayerConstant& base = *constant->m_LayerArray[0];
    EXPECT_FALSE(base.m_IKPass);
    ASSERT_EQ(base.m_SkeletonMask->m_Data.m_Count, 1u);
    EXPECT_EQ(base.m_SkeletonMask->m_Data[0].m_PathHash, 1046397131u);
    const gaitmor::LayerConstant& top = *constant->m_LayerArray[1];
    EXPECT_EQ(top.m_LayerBlendingMode, 1);
    // The fractions compared in this test (0.5, 1.5, 0.75, 0.25) are exact in binary, so plain
    // equality holds without a tolerance.
    EXPECT_EQ(top.m_DefaultWeight, 0.5f);
    EXPECT_TRUE(top.m_SyncedLayerAffectsTiming);
    EXPECT_TRUE(top.m_IKPass);

    // Two layers but one state machine: it is shared, and its motion set count of 2 matches the
    // number of layers.
    ASSERT_EQ(constant->m_StateMachineArray.m_Count, 1u);
    const gaitmor::StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    ASSERT_EQ(machine.m_StateConstantArray.m_Count, 1u);
    const gaitmor::StateConstant& state = *machine.m_StateConstantArray[0];
    EXPECT_EQ(state.m_NameID, kTile);
    EXPECT_EQ(state.m_SpeedParamID, kSpeed);
    EXPECT_EQ(state.m_Speed, 1.5f);
    EXPECT_TRUE(state.m_WriteDefaultValues);
    EXPECT_FALSE(state.m_Mirror);
    ASSERT_EQ(state.m_TransitionConstantArray.m_Count, 1u);
    const gaitmor::TransitionConstant& transition = *state.m_TransitionConstantArray[0];
    EXPECT_EQ(transition.m_ExitTime, 0.75f);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    ASSERT_EQ(transition.m_ConditionConstantArray.m_Count, 1u);
    EXPECT_EQ(transition.m_ConditionConstantArray[0]->m_EventID, kGrounded);
    ASSERT_EQ(state.m_BlendTreeConstantArray.m_Count, 1u);
    const gaitmor::BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[0];
    // Node 0 is the blend over the speed parameter and carries no clip of its own; its two
    // thresholds belong to two children. Node 2 is a leaf and names a clip.
    ASSERT_EQ(tree.m_NodeArray.m_Count, 3u);
    EXPECT_EQ(tree.m_NodeArray[0]->m_BlendEventID, kSpeed);
    ASSERT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray.m_Count, 2u);
    EXPECT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, gaitmor::kNoClip);
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 1u);
    EXPECT_EQ(tree.m_NodeArray[2]->m_Duration, 2.0f);

    ASSERT_EQ(constant->m_Values->m_ValueArray.m_Count, 3u);
    EXPECT_EQ(constant->m_Values->m_ValueArray[2].m_ID, kJump);
    EXPECT_EQ(constant->m_Values->m_ValueArray[2].m_Type, uint32_t(gaitmor::kTriggerType));
    // Three parameters but two bools: the speed takes the float default, and the trigger is held
    // among the bools beside the grounded flag.
    ASSERT_EQ(constant->m_DefaultValues->m_BoolCount, 2u);
    EXPECT_TRUE(constant->m_DefaultValues->m_BoolValues[0]);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.25f);

    EXPECT_EQ(controller->StringFromID(kJump), "Jump");
    EXPECT_EQ(controller->GetTOS().size(), 5u);
    ASSERT_EQ(controller->GetAnimationClips().size(), 2u);
    AnimationClip* second = controller->GetAnimationClips()[1];
    ASSERT_NE(second, nullptr);
    // Asking for the same path and local id again must give the id the clip already has, which
    // shows that the reference was resolved to the level's own object.
    EXPECT_EQ(second->GetInstanceID(), persistence.InstanceIDForPathAndLocalID("level0", 12));

    // The clips came with the controller's references: they go with it.
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
    {
        // A reference converts to null when its object is not loaded, and such entries are
        // skipped.
        if (AnimationClip* loaded = clip)
            DestroyAndFreeObject(loaded);
    }
    // The loop above reads the clip list from the controller, so the controller is destroyed after
    // its clips.
    DestroyAndFreeObject(controller);
    DestroyPersistentManager();
    ResetCurrentDirectory();
    fs::remove_all(folder);
}
