#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;
} // namespace

// The bundled content built into a loose data folder and opened as the player opens it; closed and
// removed again after each test.
class ContentAnimation : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("tavix-content-animation-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        std::string error;
        ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (m_Folder / "Out").string(), true, error)) << error;
        SetCurrentDirectory(core::ToCore((m_Folder / "Out").string()));
        CreatePersistentManager();
        m_Open = true;
    }
    void TearDown() override
    {
        if (m_Open)
        {
            DestroyPersistentManager();
            ResetCurrentDirectory();
        }
        fs::remove_all(m_Folder);
    }

    // The level's object of that local id, loaded.
    template <class T>
    static T* LevelObject(int64_t localID)
    {
        return DynamicObjectCast<T>(InstanceIDToObject(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID("level0", localID)));
    }

private:
    fs::path m_Folder;
    bool m_Open = false;
};

// The bundled level's clips, built from their JSON and loaded with the level: the plain one as
// written, the compressed one with its rotation curve stored packed and read back decompressed.
TEST_F(ContentAnimation, TheLevelsClipsLoadWithTheirCurvesEventsAndBindings)
{
    auto* spin = LevelObject<AnimationClip>(11);
    auto* bounce = LevelObject<AnimationClip>(12);
    ASSERT_TRUE(spin != nullptr && bounce != nullptr);

    EXPECT_STREQ(spin->GetName(), "TileSpin");
    EXPECT_TRUE(spin->IsLegacy());
    EXPECT_FALSE(spin->IsCompressed());
    EXPECT_EQ(spin->GetSampleRate(), 30.0f);
    EXPECT_EQ(spin->GetWrapMode(), 2);
    ASSERT_EQ(spin->GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternion& rotation = spin->GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(rotation.GetKey(1).value.y, 0.7071068f);
    ASSERT_EQ(spin->GetPositionCurves().size(), 1u);
    EXPECT_EQ(spin->GetPositionCurves()[0].curve.GetKey(0).outSlope.y, 2.0f);
    ASSERT_EQ(spin->GetFloatCurves().size(), 1u);
    EXPECT_EQ(spin->GetFloatCurves()[0].attribute, "m_Color.a");
    EXPECT_FLOAT_EQ(spin->GetFloatCurves()[0].curve.Evaluate(0.5f), 0.75f);
    EXPECT_EQ(spin->GetBounds().m_Extent.y, 0.5f);
    ASSERT_EQ(spin->GetBindingConstant().genericBindings.size(), 1u);
    EXPECT_EQ(spin->GetBindingConstant().genericBindings[0].path, 1046397131u);
    ASSERT_EQ(spin->GetEvents().size(), 1u);
    EXPECT_EQ(spin->GetEvents()[0].functionName, "OnHalfTurn");
    EXPECT_EQ(spin->GetEvents()[0].intParameter, 1);

    EXPECT_TRUE(bounce->IsCompressed());
    ASSERT_EQ(bounce->GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternion& packed = bounce->GetRotationCurves()[0].curve;
    ASSERT_EQ(packed.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(packed.GetKey(1).time, 0.25f);
    EXPECT_NEAR(packed.GetKey(1).value.x, 0.3826834f, 4e-3f);
    EXPECT_EQ(packed.m_PostInfinity, 1);
    EXPECT_EQ(bounce->GetRotationCurves()[0].path, "Tile");
    ASSERT_EQ(bounce->GetScaleCurves().size(), 1u);
    EXPECT_FLOAT_EQ(bounce->GetScaleCurves()[0].curve.GetKey(1).value.y, 0.8f);

    DestroyAndFreeObject(spin);
    DestroyAndFreeObject(bounce);
}

// The level's Animation on the board plays the spin clip onto the tile below it.
TEST_F(ContentAnimation, TheLevelsAnimationComponentMovesItsTile)
{
    auto* animation = LevelObject<Animation>(7100);
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->GetClip()->GetName(), "TileSpin");
    ASSERT_EQ(animation->GetStateCount(), 2);
    GameObject* board = animation->GetGameObjectPtr();
    ASSERT_NE(board, nullptr);
    Transform* tile = board->FindTransform()->FindDescendantByPath("Tile", false);
    ASSERT_NE(tile, nullptr);

    AnimationState* spin = animation->GetState("TileSpin");
    animation->Play(*spin, Animation::kPlayAllLayers);
    spin->SetLastTime(0.0);
    animation->UpdateAnimation(0.5);
    // Half-way: a quarter turn about y, lifted by the Hermite arch of slopes 2 and -2 (0.5).
    EXPECT_NEAR(tile->GetLocalRotation().y, 0.7071068f, 1e-4f);
    EXPECT_NEAR(tile->GetLocalPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(tile->GetLocalPosition().x, 0.0f, 1e-4f);
    animation->UpdateAnimation(1.25); // loops to 0.25
    EXPECT_NEAR(spin->GetWrappedTime(), 0.25f, 1e-5f);

    AnimationClip* clips[2] = {animation->GetClips()[0], animation->GetClips()[1]};
    DestroyObjectChecked(board, true);
    for (AnimationClip* clip : clips)
        DestroyAndFreeObject(clip);
}

namespace
{
constexpr uint32_t kGrounded = 862969536; // the CRC-32 of the names
constexpr uint32_t kJump = 125937960;
constexpr uint32_t kSpeed = 3471299058;
constexpr uint32_t kTile = 3602712122;
constexpr uint32_t kBaseLayerTile = 4290927720;
constexpr uint32_t kAir = 2217606683;
} // namespace

// The level's controller, built from its description by name and loaded with the level: ids from
// names, the record defaults where the description is silent, leaf durations from the clips, and the
// stored size that puts the whole constant in one block.
TEST_F(ContentAnimation, TheLevelsControllerLoadsRecordByRecord)
{
    auto* controller = LevelObject<AnimatorController>(30);
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->GetName(), "TileController");
    const gaitmor::ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(gaitmor::IsCompleteControllerConstant(*constant));
    // The reservation of the stored size held every record the reader made.
    EXPECT_GT(controller->GetControllerSize(), 0u);
    EXPECT_EQ(controller->GetControllerAllocator().GetBlockCount(), 1u);

    ASSERT_EQ(constant->m_LayerCount, 2u);
    const gaitmor::LayerConstant& base = *constant->m_LayerArray[0];
    EXPECT_FALSE(base.m_IKPass);
    EXPECT_EQ(base.m_DefaultWeight, 1.0f);
    ASSERT_EQ(base.m_SkeletonMask->m_Data.m_Count, 1u);
    EXPECT_EQ(base.m_SkeletonMask->m_Data[0].m_PathHash, kTile);
    const gaitmor::LayerConstant& top = *constant->m_LayerArray[1];
    EXPECT_EQ(top.m_StateMachineIndex, 0u);
    EXPECT_EQ(top.m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(top.m_LayerBlendingMode, 1);
    EXPECT_EQ(top.m_DefaultWeight, 0.5f);
    EXPECT_TRUE(top.m_SyncedLayerAffectsTiming);
    EXPECT_TRUE(top.m_IKPass);

    ASSERT_EQ(constant->m_StateMachineArray.m_Count, 1u);
    const gaitmor::StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_DefaultState, 0u);
    ASSERT_EQ(machine.m_StateConstantArray.m_Count, 2u);
    const gaitmor::StateConstant& state = *machine.m_StateConstantArray[0];
    EXPECT_EQ(state.m_NameID, kTile);
    EXPECT_EQ(state.m_PathID, kBaseLayerTile);
    EXPECT_EQ(state.m_SpeedParamID, kSpeed);
    EXPECT_EQ(state.m_Speed, 1.5f);
    EXPECT_TRUE(state.m_Loop);
    EXPECT_TRUE(state.m_WriteDefaultValues);
    EXPECT_FALSE(state.m_Mirror);
    ASSERT_EQ(state.m_BlendTreeConstantIndexArray.m_Count, 2u);
    EXPECT_EQ(state.m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(state.m_BlendTreeConstantIndexArray[1], 1);
    ASSERT_EQ(state.m_TransitionConstantArray.m_Count, 1u);
    const gaitmor::TransitionConstant& transition = *state.m_TransitionConstantArray[0];
    EXPECT_EQ(transition.m_DestinationState, 1u);
    EXPECT_EQ(transition.m_ExitTime, 0.75f);
    EXPECT_TRUE(transition.m_HasExitTime);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    ASSERT_EQ(transition.m_ConditionConstantArray.m_Count, 1u);
    EXPECT_EQ(transition.m_ConditionConstantArray[0]->m_ConditionMode, 2u);
    EXPECT_EQ(transition.m_ConditionConstantArray[0]->m_EventID, kGrounded);
    ASSERT_EQ(state.m_BlendTreeConstantArray.m_Count, 2u);
    const gaitmor::BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[0];
    ASSERT_EQ(tree.m_NodeArray.m_Count, 3u);
    EXPECT_EQ(tree.m_NodeArray[0]->m_BlendEventID, kSpeed);
    ASSERT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray.m_Count, 2u);
    EXPECT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, gaitmor::kNoClip);
    // The leaves last as long as their clips' curves.
    EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 0u);
    EXPECT_EQ(tree.m_NodeArray[1]->m_Duration, 1.0f);
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 1u);
    EXPECT_EQ(tree.m_NodeArray[2]->m_Duration, 0.5f);
    EXPECT_EQ(state.m_BlendTreeConstantArray[1]->m_NodeArray[0]->m_ClipID, 1u);
    const gaitmor::StateConstant& hop = *machine.m_StateConstantArray[1];
    EXPECT_EQ(hop.m_TagID, kAir);
    EXPECT_EQ(hop.m_BlendTreeConstantIndexArray[1], -1);
    ASSERT_EQ(machine.m_AnyStateTransitionConstantArray.m_Count, 1u);
    const gaitmor::TransitionConstant& jump = *machine.m_AnyStateTransitionConstantArray[0];
    EXPECT_EQ(jump.m_DestinationState, 1u);
    EXPECT_EQ(jump.m_InterruptionSource, 2);
    EXPECT_EQ(jump.m_ConditionConstantArray[0]->m_EventID, kJump);

    ASSERT_EQ(constant->m_Values->m_ValueArray.m_Count, 3u);
    EXPECT_EQ(constant->m_Values->m_ValueArray[2].m_ID, kJump);
    EXPECT_EQ(constant->m_Values->m_ValueArray[2].m_Type, uint32_t(gaitmor::kTriggerType));
    EXPECT_EQ(constant->m_Values->m_ValueArray[2].m_Index, 1u);
    ASSERT_EQ(constant->m_DefaultValues->m_BoolCount, 2u);
    EXPECT_TRUE(constant->m_DefaultValues->m_BoolValues[0]);
    EXPECT_FALSE(constant->m_DefaultValues->m_BoolValues[1]);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.25f);

    EXPECT_EQ(controller->StringFromID(kJump), "Jump");
    EXPECT_EQ(controller->StringFromID(kBaseLayerTile), "Base Layer.Tile");
    ASSERT_EQ(controller->GetAnimationClips().size(), 2u);
    AnimationClip* second = controller->GetAnimationClips()[1];
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, LevelObject<AnimationClip>(12));

    // The clips came with the controller's references: they go with it.
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
    {
        if (AnimationClip* loaded = clip)
            DestroyAndFreeObject(loaded);
    }
    DestroyAndFreeObject(controller);
}
