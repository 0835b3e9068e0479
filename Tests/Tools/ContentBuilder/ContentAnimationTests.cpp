#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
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
// names, the record defaults where the description is silent, the clips it plays.
TEST_F(ContentAnimation, TheLevelsControllerLoadsRecordByRecord)
{
    auto* controller = LevelObject<AnimatorController>(30);
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->GetName(), "TileController");
    const gaitmor::ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(gaitmor::IsCompleteControllerConstant(*constant));
    EXPECT_GT(controller->GetControllerSize(), 0u);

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
    // The second leaf plays at twice its clip's speed.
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
    EXPECT_EQ(second, LevelObject<AnimationClip>(32));

    // The clips came with the controller's references: they go with it.
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
    {
        if (AnimationClip* loaded = clip)
            DestroyAndFreeObject(loaded);
    }
    DestroyAndFreeObject(controller);
}

namespace
{
// A clip's sampled values laid into the binding set's value layout through the clip's tables
// (positions and floats: what the level's clips animate).
void LayOut(const AnimationSetClip& clip, const AnimationSet& set, const float* sampled, gaitmor::ValueArray& values,
            gaitmor::ValueArrayMask& mask)
{
    gaitmor::ClearValueArrayMask(mask);
    for (uint32_t slot = 0; slot < set.positionCount; ++slot)
    {
        if (clip.positionIndex[slot] == kNotAnimated)
            continue;
        const float* p = sampled + clip.positionIndex[slot];
        values.m_PositionValues[slot] = {p[0], p[1], p[2], 0.0f};
        mask.m_PositionValues[slot] = 1;
    }
    for (uint32_t slot = 0; slot < set.floatCount; ++slot)
    {
        if (clip.floatIndex[slot] == kNotAnimated)
            continue;
        values.m_FloatValues[slot] = sampled[clip.floatIndex[slot]];
        mask.m_FloatValues[slot] = 1;
    }
}
} // namespace

// The level's two baked clips, loaded with the controller that plays them: their constants sample as
// their own curves (streamed exactly, dense between frames linearly), and the controller's 1D tree
// at its default speed blends them by its weights.
TEST_F(ContentAnimation, TheLevelsBakedClipsSampleAndBlendAsTheirCurves)
{
    auto* controller = LevelObject<AnimatorController>(30);
    auto* sway = LevelObject<AnimationClip>(31);
    auto* lift = LevelObject<AnimationClip>(32);
    ASSERT_TRUE(controller != nullptr && sway != nullptr && lift != nullptr);
    ASSERT_NE(sway->GetMuscleClip(), nullptr);
    ASSERT_NE(lift->GetMuscleClip(), nullptr);
    const ClipMuscleConstant& swayConstant = *sway->GetMuscleClip();
    const Clip& swayData = *swayConstant.m_Clip;
    EXPECT_TRUE(swayConstant.m_LoopTime);
    EXPECT_EQ(swayConstant.m_StartTime, 0.0f);
    EXPECT_EQ(swayConstant.m_StopTime, 1.0f);
    EXPECT_EQ(swayData.m_StreamedClip.curveCount, 4u); // the position and the alpha; the scale never changes
    ASSERT_EQ(swayData.m_ConstantClip.data.m_Count, 3u);
    EXPECT_EQ(swayData.m_ConstantClip.data[0], 1.0f);
    ASSERT_EQ(swayConstant.m_ValueArrayDelta.m_Count, 7u);
    EXPECT_FLOAT_EQ(swayConstant.m_ValueArrayDelta[3].m_Stop, 0.4f);
    ASSERT_EQ(sway->GetBindingConstant().genericBindings.size(), 3u);
    EXPECT_EQ(sway->GetBindingConstant().genericBindings[0].path, kTile);
    const Clip& liftData = *lift->GetMuscleClip()->m_Clip;
    EXPECT_EQ(liftData.m_StreamedClip.curveCount, 0u);
    EXPECT_EQ(liftData.m_DenseClip.m_FrameCount, 11);
    EXPECT_EQ(liftData.m_DenseClip.m_CurveCount, 3u);

    const ClipBindingSet* set = controller->GetClipBindingSet();
    ASSERT_NE(set, nullptr);
    const AnimationSet& animation = *set->animationSet;
    EXPECT_EQ(animation.positionCount, 1u);
    EXPECT_EQ(animation.scaleCount, 1u);
    EXPECT_EQ(animation.floatCount, 1u);
    EXPECT_EQ(set->animatedTransformCount, 1u); // the scale is (1, 1, 1) in both clips
    ASSERT_EQ(set->constantValueCount, 3u);
    ASSERT_EQ(animation.clipCount, 2u);
    EXPECT_EQ(animation.clips[0].clip, sway);

    gaitmor::memory::ChainedAllocator allocator(4096);
    const AnimationCurveVector3& swayCurve = sway->GetPositionCurves()[0].curve;
    const AnimationCurve& alphaCurve = sway->GetFloatCurves()[0].curve;
    const AnimationCurveVector3& liftCurve = lift->GetPositionCurves()[0].curve;
    gaitmor::ClipMemory* swayMemory = gaitmor::CreateClipMemory(swayData, gaitmor::GetClipCurveCount(swayData), allocator);
    gaitmor::ClipMemory* liftMemory = gaitmor::CreateClipMemory(liftData, gaitmor::GetClipCurveCount(liftData), allocator);
    gaitmor::ClipOutput* swayOut = gaitmor::CreateClipOutput(swayData, allocator);
    gaitmor::ClipOutput* liftOut = gaitmor::CreateClipOutput(liftData, allocator);

    // The tree's weights at the controller's default speed 0.25.
    const gaitmor::ControllerConstant& constant = *controller->GetControllerConstant();
    const gaitmor::BlendTreeConstant& tree = *constant.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0];
    gaitmor::BlendTreeScratchSet* scratch = gaitmor::CreateBlendTreeScratchSet(1, 8, 8, allocator);
    gaitmor::BlendTreeEvalContext context{constant.m_Values.Get(), constant.m_DefaultValues.Get()};
    const ClipMuscleConstant* table[] = {sway->GetMuscleClip(), lift->GetMuscleClip()};
    gaitmor::EvaluateBlendTree(tree, context, *scratch->leafSets[0], *scratch->scratches[0], {table, 2});
    const gaitmor::BlendTreeLeafSet& leaves = *scratch->leafSets[0];
    ASSERT_EQ(leaves.leaves[0].clipId, 0u);
    EXPECT_FLOAT_EQ(leaves.leaves[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(leaves.leaves[1].weight, 0.25f);
    EXPECT_FLOAT_EQ(leaves.duration, 0.75f * 1.0f + 0.25f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(leaves.leaves[1].speed, 2.0f);

    gaitmor::ValueArray& swayValues = *gaitmor::CreateValueArray(*animation.values, allocator);
    gaitmor::ValueArray& liftValues = *gaitmor::CreateValueArray(*animation.values, allocator);
    gaitmor::ValueArrayMask& swayMask = *gaitmor::CreateValueArrayMask(*animation.values, allocator);
    gaitmor::ValueArrayMask& liftMask = *gaitmor::CreateValueArrayMask(*animation.values, allocator);
    for (const float t : {0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.8f})
    {
        SCOPED_TRACE(t);
        gaitmor::EvaluateClip(swayData, t, *swayMemory, *swayOut);
        const Vector3f expected = swayCurve.EvaluateClamp(t);
        EXPECT_FLOAT_EQ(swayOut->values[0], expected.x);
        EXPECT_FLOAT_EQ(swayOut->values[1], expected.y);
        EXPECT_FLOAT_EQ(swayOut->values[3], alphaCurve.EvaluateClamp(t));
        EXPECT_EQ(swayOut->values[4], 1.0f);

        // Dense frames every 0.05 s: exact on a frame, linear between.
        gaitmor::EvaluateClip(liftData, t, *liftMemory, *liftOut);
        const float frame = std::min(std::floor(t * 20.0f), 10.0f);
        const float fraction = std::min(t * 20.0f - frame, 1.0f);
        const float before = liftCurve.EvaluateClamp(frame / 20.0f).y;
        const float after = liftCurve.EvaluateClamp(std::min(frame + 1.0f, 10.0f) / 20.0f).y;
        EXPECT_NEAR(liftOut->values[1], before + fraction * (after - before), 1e-5f);

        // Blended by the tree's weights: no defaults, so the plain weighted sum.
        gaitmor::ValueArray& blended = *gaitmor::CreateValueArray(*animation.values, allocator);
        gaitmor::ValueArrayMask& blendedMask = *gaitmor::CreateValueArrayMask(*animation.values, allocator);
        gaitmor::ValueArrayWeight& weights = *gaitmor::CreateValueArrayWeight(*animation.values, allocator);
        LayOut(animation.clips[0], animation, swayOut->values, swayValues, swayMask);
        LayOut(animation.clips[1], animation, liftOut->values, liftValues, liftMask);
        gaitmor::AccumulateValues(blended, weights, blendedMask, swayValues, swayMask, leaves.leaves[0].weight);
        gaitmor::AccumulateValues(blended, weights, blendedMask, liftValues, liftMask, leaves.leaves[1].weight);
        gaitmor::CompleteValues(blended, blendedMask, weights, nullptr);
        EXPECT_NEAR(blended.m_PositionValues[0].y, 0.75f * swayOut->values[1] + 0.25f * liftOut->values[1], 1e-6f);
        EXPECT_NEAR(blended.m_PositionValues[0].z, 0.25f * liftOut->values[2], 1e-6f);
        // Only the sway animates the alpha: its weight alone.
        EXPECT_NEAR(blended.m_FloatValues[0], 0.75f * alphaCurve.EvaluateClamp(t), 1e-6f);
    }

    for (Object* object : {static_cast<Object*>(controller), static_cast<Object*>(sway), static_cast<Object*>(lift)})
        DestroyAndFreeObject(object);
}

// The level's generic avatar, stored in its blob form: a skeleton of the board and its tile (ids the
// hashes of the paths below the board), its poses and the texts of the paths.
TEST_F(ContentAnimation, TheLevelsAvatarLoadsItsSkeletonPosesAndPaths)
{
    auto* avatar = LevelObject<Avatar>(7101);
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetName(), "BoardAvatar");
    EXPECT_EQ(avatar->GetAvatarSize(), 512u);
    EXPECT_GE(avatar->GetAllocator().GetTotalCapacity(), 512u) << "the stored size was reserved";
    const gaitmor::AvatarConstant* constant = avatar->GetAvatarConstant();
    ASSERT_NE(constant, nullptr) << "the stored constant passes the checks";
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    const gaitmor::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    ASSERT_EQ(skeleton.m_NodeCount, 2u);
    EXPECT_EQ(skeleton.m_Node[0].m_ParentId, -1);
    EXPECT_EQ(skeleton.m_Node[1].m_ParentId, 0);
    EXPECT_EQ(skeleton.m_ID[0], 0u) << "the root's path is empty";

    // The tile below the board: its path's hash, its text and its place in the pose.
    Transform* board = LevelObject<Transform>(5);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->GetChildrenCount(), 1u);
    const char* name = board->GetChild(0)->GetGameObjectPtr()->GetName();
    const uint32_t hash = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
    EXPECT_EQ(skeleton.m_ID[1], hash);
    ASSERT_EQ(avatar->GetTOS().count(hash), 1u);
    EXPECT_EQ(avatar->GetTOS().at(hash), name);
    EXPECT_EQ(constant->m_AvatarSkeletonPose->m_X[1].t.x, board->GetChild(0)->GetLocalPositionSerialized().x);
    EXPECT_EQ(constant->m_DefaultPose->m_X[1].q.w, 1.0f);
    ASSERT_EQ(constant->m_SkeletonNameIDCount, 2u);
    EXPECT_EQ(constant->m_SkeletonNameIDArray[1], hash);

    // The board went up with its components; the clips only when something resolved them.
    DestroyObjectChecked(board->GetGameObjectPtr(), true);
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    for (int64_t clip : {11, 12})
    {
        if (Object* loaded = FindRegisteredObject(persistence.InstanceIDForPathAndLocalID("level0", clip)))
            DestroyAndFreeObject(loaded);
    }
    DestroyAndFreeObject(avatar);
}

namespace
{
constexpr int64_t kMoverAnimator = 62;
constexpr int64_t kMoverObjects[] = {60, 61, 62, 63, 64, 68, 69};
constexpr double kFrameStep = 1.0 / 60.0;
constexpr float kSlideBlend = 0.25f; // the Idle to Slide transition, in seconds of the 1 s Idle
constexpr int kAnimatorTestWorkers = 2;

// The slide: x from -1 to 1 in half a second and back.
float SlideX(float time)
{
    const float t = std::fmod(time, 1.0f);
    return t < 0.5f ? -1.0f + 4.0f * t : 3.0f - 4.0f * t;
}
} // namespace

// The level's animator plays its controller onto the cube below it, stepped in-process at 1/60 s: Idle
// holds the cube at -1; the bool blends Slide in over a quarter second and Slide follows its curve;
// cleared, Slide runs on to its exit time and Idle takes the cube back.
TEST_F(ContentAnimation, TheLevelsAnimatorSlidesItsCubeOnTheBool)
{
    const bool ownJobs = !JobSystemExists();
    if (ownJobs)
        CreateJobSystem(kAnimatorTestWorkers);
    auto* animator = LevelObject<Animator>(kMoverAnimator);
    ASSERT_NE(animator, nullptr);
    GameObject* mover = animator->GetGameObjectPtr();
    ASSERT_NE(mover, nullptr);
    // As a scene load leaves them: the mover's objects belong to the scene, no longer to the file.
    for (int64_t localID : kMoverObjects)
    {
        Object* object = LevelObject<Object>(localID);
        ASSERT_NE(object, nullptr) << localID;
        GetPathNamePersistentManager()->MakeObjectUnpersistent(object->GetInstanceID(), PersistentManager::kForgetObject);
    }
    mover->Activate();
    Transform* cube = mover->FindTransform()->FindDescendantByPath("MoverCube", false);
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(animator->EnsureReady());
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    const int moving = Animator::StringToHash("Moving");

    DirectorGraph graph;
    dynamic_array<DirectorGraphEntry> entries(MemoryLabel::TempAlloc);
    entries.push_back(DirectorGraphEntry{&graph, animator, 0, animator->GetOwnControllerPlayable(), 0});
    const auto frame = [&] {
        graph.frameData.lastTime = graph.frameData.time;
        graph.frameData.time += kFrameStep;
        Animator::UpdateAnimators(entries, true, true, true);
    };
    // "Moving" starts true: the start began the blend to Slide, which runs out to Slide's exit time.
    EXPECT_EQ(animator->SetBool(moving, false), kParameterDone);
    for (int f = 0; f < 120; ++f)
    {
        frame();
        if (cube->GetLocalPosition().x == -1.0f)
            break;
    }
    for (int f = 0; f < 10; ++f)
    {
        frame();
        ASSERT_EQ(cube->GetLocalPosition().x, -1.0f) << "Idle holds the cube, frame " << f;
    }
    EXPECT_EQ(animator->SetBool(moving, true), kParameterDone);
    for (int j = 1; j <= 40; ++j)
    {
        frame();
        const float weight = std::min(1.0f, float(j - 1) * float(kFrameStep) / kSlideBlend);
        // The frame after the bool starts the blend: Slide has played the steps since then.
        const float expected = (1.0f - weight) * -1.0f + weight * SlideX(float((j - 1) * kFrameStep));
        ASSERT_NEAR(cube->GetLocalPosition().x, expected, 2e-4f) << "frame " << j;
    }
    bool value = false;
    EXPECT_EQ(animator->GetBool(moving, value), kParameterDone);
    EXPECT_TRUE(value);
    EXPECT_EQ(animator->SetBool(moving, false), kParameterDone);
    int j = 40;
    while (cube->GetLocalPosition().x != -1.0f && j < 200)
    {
        frame();
        ++j;
    }
    EXPECT_GT(float((j - 1) * kFrameStep), 1.5f) << "Slide ran on to its exit time in its second cycle";
    EXPECT_LE(float((j - 1) * kFrameStep), 1.5f + 2.0f * float(kFrameStep) + 1e-4f);

    DestroyObjectChecked(mover, true);
    // Whatever the activation loaded from the files (the controller, its clips, the cube's mesh and
    // material with what they use) goes with the files: the next test's ids start again.
    dynamic_array<Object*> loaded(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Object>(), loaded, false);
    for (Object* object : loaded)
        if (object->GetInstanceID() > 0 && object->IsPersistent())
            DestroyAndFreeObject(object);
    if (ownJobs)
        DestroyJobSystem();
}
