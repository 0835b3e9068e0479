/*
 * Checks the step that ties the curves of a clip set to live objects. Binding resolves a curve's
 * path and attribute to a transform or component field, and the write functions later carry values
 * from the value array into those targets. A test lays out its curves with Set, binds them, then
 * inspects the bound curves or writes through them. The order matters, because binding takes
 * starting values and rest poses from the objects or the avatar as they are at that moment. There
 * are two forms, one bound straight to the hierarchy and one bound through an avatar and its
 * exposed transforms.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/BoundValueApply.h"
#include "Runtime/Animation/gaitmor/ControllerBindings.h"
#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Animation/gaitmor/LayerConstant.h"
#include "Runtime/Animation/gaitmor/StateMachineConstant.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Animation/AnimatedHierarchy.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"
#include "Tests/Runtime/Animation/PathAvatar.h"

using namespace gaitmor;

namespace
{
// Paths are relative to the root and leave out its name: the hand is "Arm/Hand", not
// "Root/Arm/Hand".
uint32_t PathHash(const char* path)
{
    return TextHash(path);
}

// The kBoundCurve kinds double as binding attributes, and a test below relies on it by comparing a
// bound curve's kind with the attribute.
GenericBinding TransformCurve(const char* path, uint32_t kind)
{
    GenericBinding binding;
    binding.path = PathHash(path);
    binding.attribute = kind;
    binding.classID = 4;
    return binding;
}

GenericBinding FieldCurve(const char* path, int32_t classID, const char* attribute)
{
    GenericBinding binding;
    CreateGenericBinding(CreateAnimationBindingRegistry(), path, classID, 0, attribute, false, binding);
    return binding;
}

// "Root" > "Arm" > "Hand" and "Root" > "Leg" on real game objects; clips whose curves the set lays out.
class ControllerBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Root, arm, hand, leg is also the node order of the avatars made below, so their node
        // indices 0 to 3 can be read in this order.
        m_Arm = Add("Arm", Root());
        m_Hand = Add("Hand", m_Arm);
        m_Leg = Add("Leg", Root());
    }
    void TearDown() override
    {
        // Bindings hold pointers to the transforms and go first, while those still exist; the set
        // goes before the clips its entries point at.
        DestroyControllerBindings(m_Bindings, m_Allocator);
        DestroyClipBindingSet(m_Set, m_Allocator);
        m_Hierarchy.Destroy();
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }

    Transform* Root() { return m_Hierarchy.Root(); }
    Transform* Add(const char* name, Transform* parent) { return m_Hierarchy.Add(name, parent); }
    // One clip's curves: the first streamed ones vary, the rest stand at constants.
    const ClipBindingSet& Set(const std::vector<GenericBinding>& curves, uint32_t streamed, const std::vector<float>& constants)
    {
        // Meant to be called once per test, since m_Set is simply replaced. The single clip is
        // laid out with one layer and no controller parameters.
        AnimationClip* clip = NewObject<AnimationClip>();
        m_Clips.push_back(clip);
        SetClipBindings(*clip, curves, streamed, constants);
        AnimationClip* clips[] = {clip};
        m_Set = BuildClipBindingSet(clips, 1, 1, nullptr, m_Allocator);
        EXPECT_NE(m_Set, nullptr);
        return *m_Set;
    }
    ControllerBindings& Bind(bool allowConstantSkip)
    {
        // Drops earlier bindings, so a test can bind repeatedly against changed transforms;
        // references from an earlier call are dead afterwards.
        DestroyControllerBindings(m_Bindings, m_Allocator);
        m_Bindings = BindControllerToHierarchy(*m_Set, Root(), nullptr, nullptr, allowConstantSkip, m_Allocator);
        EXPECT_NE(m_Bindings, nullptr);
        return *m_Bindings;
    }
    // The transform a set's transform curve names.
    Transform* ByPath(uint32_t path)
    {
        // The root goes by path 0. A path outside the four yields null, which is also the target
        // expected of a curve that finds no transform.
        for (Transform* t : {Root(), m_Arm, m_Hand, m_Leg})
            if (path == (t == Root() ? 0u : t == m_Arm ? PathHash("Arm") : t == m_Hand ? PathHash("Arm/Hand") : PathHash("Leg")))
                return t;
        return nullptr;
    }

    memory::ChainedAllocator m_Allocator{1 << 16};
    ClipBindingSet* m_Set = nullptr;
    ControllerBindings* m_Bindings = nullptr;
    Transform* m_Arm = nullptr;
    Transform* m_Hand = nullptr;
    Transform* m_Leg = nullptr;

private:
    AnimatedHierarchy m_Hierarchy{"Root"};
    std::vector<AnimationClip*> m_Clips;
};
} // namespace

TEST_F(ControllerBindingsTest, ConstantCurvesAtTheRestPoseAreSkippedUpToTheLastOneThatDiffers)
{
    const ClipBindingSet& set = Set({TransformCurve("Arm", kBoundCurvePosition), TransformCurve("Leg", kBoundCurvePosition),
                                     TransformCurve("Arm/Hand", kBoundCurvePosition)},
                                    3, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(set.transformBindingCount, 3u);
    ASSERT_EQ(set.animatedTransformCount, 1u);
    ASSERT_EQ(set.constantValueCount, 6u);
    // Which of the two standing curves comes first is left to the set, so their transforms are
    // found by path. constantValues runs in the same order, three floats per curve.
    Transform* first = ByPath(set.transformBindings[1].path);
    Transform* second = ByPath(set.transformBindings[2].path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const float* c = set.constantValues;
    struct Case
    {
        const char* name;
        float firstOffset;
        float secondOffset;
        bool allowSkip;
        uint64_t kept;
        // Tells that no standing curve is left. It is false in the third case although one curve
        // was dropped there.
        bool skipped;
    };
    // The list is cut only from its end. If the last curve differs, all 3 stay even though the one
    // before it matches; if only the first differs, the last goes and 2 remain, the animated one
    // included.
    const Case cases[] = {
        {"all within 1e-5", 5e-6f, -5e-6f, true, 1, true},
        {"the last differs: all kept", 0.0f, 1e-3f, true, 3, false},
        {"the first differs: kept up to it", 1e-3f, 0.0f, true, 2, false},
        {"no skipping allowed", 0.0f, 0.0f, false, 3, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The rest pose has to be in place before Bind, which compares the constants with it.
        // Offsets of 5e-6 lie inside the tolerance of 1e-5, those of 1e-3 outside.
        first->SetLocalPosition(Vector3f(c[0] + k.firstOffset, c[1], c[2]));
        second->SetLocalPosition(Vector3f(c[3], c[4] + k.secondOffset, c[5]));
        const ControllerBindings& bindings = Bind(k.allowSkip);
        EXPECT_EQ(bindings.transformCurveCount, k.kept);
        EXPECT_EQ(bindings.constantCurvesSkipped, k.skipped);
        ASSERT_NE(bindings.boundValues, nullptr);
        EXPECT_EQ(bindings.boundValues->values->m_PositionCount, uint32_t(k.kept)) << "the value array ends with the kept curves";
    }
}

TEST_F(ControllerBindingsTest, CurvesBindToTheirTargetsWithRootOrdinalsFlagsAndCurrentValues)
{
    Light* light = static_cast<Light*>(AddComponentUnchecked(m_Arm->GetGameObjectPtr(), Light::GetTypeStatic()->classID));
    // Set before binding, since intensity and root scale are expected back as the initial contents
    // of the value array.
    light->SetIntensity(0.75f);
    Root()->SetLocalScale(Vector3f(2, 2, 2));
    m_Arm->SetLocalPosition(Vector3f(0, 1, 0));
    const ClipBindingSet& set = Set({TransformCurve("Arm", kBoundCurvePosition), TransformCurve("", kBoundCurveScale),
                                     TransformCurve("", kBoundCurvePosition), TransformCurve("Missing", kBoundCurveRotation),
                                     FieldCurve("Arm", Light::GetTypeStatic()->classID, "m_Intensity"),
                                     FieldCurve("Nowhere", Light::GetTypeStatic()->classID, "m_Intensity")},
                                    10, {});
    const ControllerBindings& bindings = Bind(false);
    ASSERT_EQ(bindings.transformCurveCount, 4u);
    for (uint64_t i = 0; i < set.transformBindingCount; ++i)
    {
        const BoundCurve& curve = bindings.transformCurves[i];
        EXPECT_EQ(curve.kind, int32_t(set.transformBindings[i].attribute)) << "every curve keeps its kind, bound or not";
        EXPECT_EQ(curve.target, ByPath(set.transformBindings[i].path));
    }
    // Root indices count within one kind of curve, and -1 stands for no such curve. The only
    // rotation curve is on "Missing", so rootRotationIndex stays at -1 although a rotation exists
    // in the set.
    EXPECT_EQ(bindings.rootScaleIndex, 0) << "the only scale curve";
    EXPECT_NE(bindings.rootPositionIndex, -1);
    EXPECT_EQ(bindings.rootRotationIndex, -1);
    EXPECT_EQ(bindings.bindFlags, kBoundScaleCurveFlags | kBoundTransformCurveFlags);
    EXPECT_EQ(bindings.boundValues->values->m_ScaleValues[0].x, 2.0f) << "values start from the transforms";

    ASSERT_EQ(bindings.floatCurveCount, 2u);
    int bound = 0;
    for (uint64_t i = 0; i < bindings.floatCurveCount; ++i)
    {
        const BoundCurve& curve = bindings.floatCurves[i];
        // The set decides the order of the two float curves, so the bound one is searched for
        // instead of expected at a fixed index.
        if (curve.kind == kBoundCurveUnbound)
            continue;
        ++bound;
        EXPECT_EQ(curve.target, light);
        EXPECT_FLOAT_EQ(GetBoundFloatValue(curve), 0.75f);
        EXPECT_FLOAT_EQ(bindings.boundValues->values->m_FloatValues[i], 0.75f);
    }
    EXPECT_EQ(bound, 1) << "a curve whose path is not found stays unbound";
}

TEST_F(ControllerBindingsTest, ADestroyedTargetIsZeroedAndNeverWrittenAgain)
{
    Set({TransformCurve("Arm", kBoundCurvePosition), TransformCurve("Leg", kBoundCurvePosition), TransformCurve("Leg", kBoundCurveScale)},
        10, {});
    ControllerBindings& bindings = Bind(false);
    // Destroying the object must itself clear the curves that target it, as nothing here binds
    // again.
    DestroyObjectChecked(m_Leg->GetGameObjectPtr(), false);
    m_Leg = nullptr;
    int bound = 0;
    for (uint64_t i = 0; i < bindings.transformCurveCount; ++i)
    {
        const BoundCurve& curve = bindings.transformCurves[i];
        if (curve.kind != kBoundCurveUnbound)
        {
            ++bound;
            EXPECT_EQ(curve.target, m_Arm);
        }
    }
    EXPECT_EQ(bound, 1) << "both curves of the destroyed transform read as unbound";
    ValueArray& values = *bindings.boundValues->values;
    // The leg's position slot still exists and is filled too; the write has to pass over it
    // because its curve is unbound.
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        values.m_PositionValues[i] = math::float3{5, 6, 7};
    WriteTransformCurves(bindings, values, nullptr);
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(5, 6, 7));
}

TEST_F(ControllerBindingsTest, TransformWritesSkipOneTransformAndRootWritesFollowRootMotion)
{
    const ClipBindingSet& set = Set({TransformCurve("Arm", kBoundCurvePosition), TransformCurve("Leg", kBoundCurvePosition),
                                     TransformCurve("", kBoundCurvePosition), TransformCurve("", kBoundCurveRotation),
                                     TransformCurve("", kBoundCurveScale)},
                                    20, {});
    ControllerBindings& bindings = Bind(false);
    ValueArray& values = *bindings.boundValues->values;
    // Distinct and nonzero, so a written position cannot be mistaken for the origin.
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        values.m_PositionValues[i] = math::float3{float(i + 1), 0, 0};
    // A unit quaternion: 0.36 + 0.64 = 1.
    values.m_QuaternionValues[0] = math::float4{0, 0.6f, 0, 0.8f};
    values.m_ScaleValues[0] = math::float3{3, 3, 3};

    // The last argument is the transform to leave alone; the null in the test above leaves none
    // out.
    WriteTransformCurves(bindings, values, m_Leg);
    for (uint64_t i = 0; i < set.transformBindingCount; ++i)
    {
        if (set.transformBindings[i].attribute != kBoundCurvePosition)
            continue;
        Transform* target = ByPath(set.transformBindings[i].path);
        if (target == m_Leg)
        {
            EXPECT_EQ(m_Leg->GetLocalPosition(), Vector3f(0, 0, 0)) << "the skipped transform";
        }
    }
    EXPECT_NE(m_Arm->GetLocalPosition(), Vector3f(0, 0, 0));

    Root()->SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_TRUE(HasRootTransformCurves(bindings, true)) << "the root scale is written under root motion";
    // Under root motion only the scale curve still reaches the root. The second call, without root
    // motion, writes position and rotation as well.
    WriteRootTransform(bindings, values, Root(), true);
    EXPECT_EQ(Root()->GetLocalPosition(), Vector3f(0, 0, 0)) << "root motion moves the root, not its curves";
    EXPECT_EQ(Root()->GetLocalScale(), Vector3f(3, 3, 3));
    WriteRootTransform(bindings, values, Root(), false);
    const math::float3 rootPosition = values.m_PositionValues[bindings.rootPositionIndex];
    EXPECT_EQ(Root()->GetLocalPosition(), Vector3f(rootPosition.x, 0, 0));
    EXPECT_NEAR(Root()->GetLocalRotation().y, 0.6f, 1e-6f);

    // With the scale gone, position and rotation remain, and these count only without root motion.
    bindings.rootScaleIndex = -1;
    EXPECT_FALSE(HasRootTransformCurves(bindings, true));
    EXPECT_TRUE(HasRootTransformCurves(bindings, false));
}

TEST_F(ControllerBindingsTest, HumanBonesAreDroppedFromTheFullFormButKeepTheirOrdinals)
{
    // "Arm" is the hips, "Arm/Hand" a human bone, "Leg" a generic node.
    const AvatarConstant* avatar = MakePathAvatar({"", "Arm", "Arm/Hand", "Leg"}, {-1, 0, 1, 0}, {1, 2}, m_Allocator);
    // Nodes 1 and 2 are human, so of these three curves only the leg's position may bind.
    const ClipBindingSet& set =
        Set({TransformCurve("Arm", kBoundCurvePosition), TransformCurve("Leg", kBoundCurvePosition), TransformCurve("Arm/Hand", kBoundCurveScale)},
            10, {});
    m_Bindings = BindControllerToHierarchy(set, Root(), avatar, nullptr, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    // The leg's ordinal also counts the arm's position if that comes earlier. Dropping a curve
    // must not shift the numbers of those after it, because they index the value array.
    int32_t legOrdinal = -1;
    int32_t positions = 0;
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const bool leg = set.transformBindings[i].path == PathHash("Leg");
        if (set.transformBindings[i].attribute == kBoundCurvePosition && leg)
            legOrdinal = positions;
        positions += set.transformBindings[i].attribute == kBoundCurvePosition ? 1 : 0;
        EXPECT_EQ(m_Bindings->transformCurves[i].target, leg ? m_Leg : nullptr) << "human bones follow the human pose";
    }
    ASSERT_NE(m_Bindings->boundValues->boneCurves, nullptr);
    // boneCurves is indexed by avatar node: 3 is the leg, 1 the arm and 2 the hand. The human ones
    // read -1 although the set has curves for them.
    EXPECT_EQ(m_Bindings->boundValues->boneCurves[3].position, legOrdinal);
    EXPECT_EQ(m_Bindings->boundValues->boneCurves[1].position, -1);
    EXPECT_EQ(m_Bindings->boundValues->boneCurves[2].scale, -1);
    EXPECT_EQ(m_Bindings->bindFlags, kBoundTransformCurveFlags) << "only the leg's position is bound";
}

TEST_F(ControllerBindingsTest, TheExposedFormBindsNoTransformCurveAndMarksScaledNodes)
{
    Light* light = static_cast<Light*>(AddComponentUnchecked(m_Arm->GetGameObjectPtr(), Light::GetTypeStatic()->classID));
    light->SetIntensity(0.25f);
    const AvatarConstant* avatar = MakePathAvatar({"", "Arm", "Arm/Hand", "Leg"}, {-1, 0, 1, 0}, {}, m_Allocator);
    AvatarBindings* exposed = BindAvatarToExposedTransforms(Root(), avatar, m_Allocator);
    ASSERT_NE(exposed, nullptr);
    ASSERT_EQ(exposed->exposedCount, 2u);
    const ClipBindingSet& set = Set({TransformCurve("Arm", kBoundCurveScale), TransformCurve("Leg", kBoundCurvePosition),
                                     FieldCurve("Arm", Light::GetTypeStatic()->classID, "m_Intensity")},
                                    10, {});
    m_Bindings = BindControllerToAvatar(set, Root(), avatar, nullptr, exposed, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    EXPECT_EQ(m_Bindings->transformCurveCount, 0u);
    EXPECT_EQ(m_Bindings->rootPositionIndex, -1);
    ASSERT_NE(m_Bindings->exposedScaleFlags, nullptr);
    // One flag per exposed transform: the arm has a scale curve and gets 1, while the leg's
    // position curve sets none.
    for (uint64_t e = 0; e < exposed->exposedCount; ++e)
        EXPECT_EQ(m_Bindings->exposedScaleFlags[e], exposed->exposed[e].transform == m_Arm ? 1 : 0);
    ASSERT_EQ(m_Bindings->floatCurveCount, 1u);
    EXPECT_EQ(m_Bindings->floatCurves[0].target, light) << "placed on the transform of the curve's skeleton node";
    EXPECT_FLOAT_EQ(m_Bindings->boundValues->values->m_FloatValues[0], 0.25f);
    const BoneValueIndices& arm = m_Bindings->boundValues->boneCurves[1];
    EXPECT_EQ(arm.scale, 0) << "bone curve indices by path in the exposed form";
    // The fixture does not know of the exposed bindings, so the test returns them itself.
    DestroyAvatarBindings(exposed, m_Allocator);
}

TEST_F(ControllerBindingsTest, LayersMayMoveTheRootByTheirMasks)
{
    Set({TransformCurve("Arm", kBoundCurvePosition)}, 10, {});
    // Entry 0 now names curve 0. This happens after the set was built, so binding has to look at
    // the clip itself to notice it.
    m_Set->animationSet->clips[0].clip->GetMuscleClip()->m_IndexArray[0] = 0; // the clip moves the root
    ControllerConstant* controller = CreateBlobTarget<ControllerConstant>(m_Allocator);
    controller_test::AddRecords(controller->m_LayerCount, controller->m_LayerArray, 5, m_Allocator);
    // Layer 4 plays that clip from a blend-tree leaf of its state machine's one state.
    controller_test::AddRecords(controller->m_StateMachineArray, 2, m_Allocator);
    StateConstant* state = controller_test::AddRecords(controller->m_StateMachineArray[1]->m_StateConstantArray, 1, m_Allocator);
    // Indexed by motion set: set 0 has no tree, set 1 uses blend tree 0. That is what separates
    // layers 3 and 4, which share this state machine.
    controller_test::Fill(state->m_BlendTreeConstantIndexArray, {-1, 0}, m_Allocator);
    BlendTreeConstant* tree = controller_test::AddRecords(state->m_BlendTreeConstantArray, 1, m_Allocator);
    controller_test::AddRecords(tree->m_NodeArray, 1, m_Allocator)->m_ClipID = 0;
    controller->m_LayerArray[4]->m_StateMachineIndex = 1;
    controller->m_LayerArray[4]->m_StateMachineMotionSetIndex = 1;
    controller->m_LayerArray[3]->m_StateMachineIndex = 1; // motion set 0 has no tree
    const auto mask = [&](float weight) {
        SkeletonMask* skeletonMask = CreateBlobTarget<SkeletonMask>(m_Allocator);
        controller_test::Fill(skeletonMask->m_Data, {SkeletonMaskElement{0, weight}}, m_Allocator); // the root's id is 0
        return skeletonMask;
    };
    // Both masks list the root, so the weight alone decides between layers 1 and 2.
    controller->m_LayerArray[1]->m_SkeletonMask.Set(mask(1.0f));
    controller->m_LayerArray[2]->m_SkeletonMask.Set(mask(0.0f));
    m_Bindings = BindControllerToHierarchy(*m_Set, Root(), nullptr, controller, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    // Being unmasked is enough for layer 0, but not for the later ones: layer 1 gets its flag from
    // the mask's weight on the root, layer 4 from a clip that moves it.
    const uint8_t* flags = m_Bindings->boundValues->layerRootMotion;
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[0], 1) << "layer 0 without a mask";
    EXPECT_EQ(flags[1], 1) << "a mask that weighs the root";
    EXPECT_EQ(flags[2], 0) << "a mask that lists the root at weight 0";
    EXPECT_EQ(flags[3], 0) << "another layer without a mask, its motion set without a tree";
    EXPECT_EQ(flags[4], 1) << "a layer whose clip moves the root";
}

TEST_F(ControllerBindingsTest, TheExposedFormComparesEulerRestValuesInDegrees)
{
    // The stored constants are degrees; the avatar's rest rotation of "Leg" turns 30 degrees about y.
    AvatarConstant* avatar = MakePathAvatar({"", "Arm", "Arm/Hand", "Leg"}, {-1, 0, 1, 0}, {}, m_Allocator);
    // The y and w parts are the sine and cosine of 15 degrees, half the angle of the turn.
    const math::float4 rest{0.0f, 0.25881904f, 0.0f, 0.96592583f};
    // Node 3 is the leg. The turn goes into the avatar's pose and not onto the transform, since
    // the exposed form takes its rest values from the avatar.
    avatar->m_AvatarSkeletonPose->m_X[3].q = rest;
    const math::float3 radians = math::QuaternionToEulerRadians(rest);
    ASSERT_NEAR(radians.y, 0.5235988f, 1e-5f);
    constexpr float kDegrees = 57.2957764f;
    GenericBinding euler = TransformCurve("Leg", kBoundCurveEuler);
    euler.customType = 14; // rotation order 4
    const ClipBindingSet& set = Set({euler}, 0, {radians.x * kDegrees, radians.y * kDegrees, radians.z * kDegrees});
    ASSERT_EQ(set.animatedTransformCount, 0u);
    // Skipping is allowed here, so the result hangs on the comparison alone. With the rest value
    // left in radians, 0.52 would stand against 30 and the curve would be kept.
    m_Bindings = BindControllerToAvatar(set, Root(), avatar, nullptr, nullptr, true, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    EXPECT_TRUE(m_Bindings->constantCurvesSkipped) << "30 degrees at rest equals the stored 30 degrees";
}
