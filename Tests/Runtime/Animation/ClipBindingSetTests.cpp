/*
 * Pins down how the curves of several animation clips merge into one set of value slots: which
 * bindings count as the same property, which curve fills a slot in which clip, and which
 * transforms stand still and can become plain constants. The fixture builds clips from
 * hand-written bindings, hands them to BuildClipBindingSet and checks the resulting tables. Curves
 * are numbered in binding order, with a position, scale or Euler binding taking three numbers, a
 * quaternion four and a float one; the expected indices follow from that count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Runtime/Objects/ObjectLifetime.h"

using namespace gaitmor;

namespace
{
uint32_t ID(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

constexpr uint32_t kArm = 101;
constexpr uint32_t kLeg = 102;
constexpr uint32_t kBone = 103;

// Attribute 1 is a position, 2 a quaternion, 3 a scale and 4 Euler angles. For Euler angles
// customType carries the rotation order plus 10, so 12 comes out as order 2.
GenericBinding Transform(uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = 4;
    binding.customType = customType;
    return binding;
}

GenericBinding OnAnimator(const char* name)
{
    GenericBinding binding;
    binding.attribute = ID(name);
    binding.classID = 95;
    return binding;
}

// Clips made in the test, each with streamedCurves curves in its streamed part and the given constants.
class ClipBindingSetTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The set's clip entries point at the clips, so the set goes before they are freed.
        DestroyClipBindingSet(m_Set, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }

    AnimationClip* MakeClip(std::vector<GenericBinding> bindings, uint32_t streamedCurves, std::vector<float> constants)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        m_Clips.push_back(clip);
        SetClipBindings(*clip, bindings, streamedCurves, constants);
        return clip;
    }

    // Arm moves, Bone turns by a quaternion, Leg stands still at (1, 2, 3); a curve drives "Speed".
    AnimationClip* QuaternionClip()
    {
        // Curves 0-2 are the arm, 3-6 the bone and 7 "Speed", which makes the 8 streamed ones; the
        // leg follows as 8-10 and takes the constants. Standing bindings must come last, because
        // the constants are counted on from the streamed curves.
        return MakeClip({Transform(kArm, 1), Transform(kBone, 2), OnAnimator("Speed"), Transform(kLeg, 1)}, 8, {1, 2, 3});
    }
    // Bone turns by Euler angles (order 2), the gravity weight is animated, Leg stands at legZ.
    AnimationClip* EulerClip(float legZ)
    {
        // Curves 0-2 are the bone's angles and 3 the gravity weight, 4 streamed in total; the leg
        // takes 4-6. With legZ at 3 its pose agrees with QuaternionClip, with another value it
        // does not.
        return MakeClip({Transform(kBone, 4, 12), OnAnimator("GravityWeight"), Transform(kLeg, 1)}, 4, {1, 2, legZ});
    }

    memory::ChainedAllocator m_Allocator{4096};
    ClipBindingSet* m_Set = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

std::vector<uint16_t> Table(const uint16_t* table, uint32_t count)
{
    return table == nullptr ? std::vector<uint16_t>() : std::vector<uint16_t>(table, table + count);
}
} // namespace

TEST(ClipBindingKeys, RotationsAreOnePropertyWhateverTheirForm)
{
    struct Case
    {
        const char* name;
        GenericBinding a, b;
        bool same;
    };
    GenericBinding script = OnAnimator("Speed");
    script.script = 7;
    GenericBinding custom = OnAnimator("Speed");
    custom.customType = 3;
    GenericBinding reference = OnAnimator("Speed");
    reference.isPPtrCurve = 1;
    // Rotation is the exception: attributes 2 and 4 match, and so do customTypes 10 and 12,
    // because one slot has to serve clips that store a turn in different forms.
    const Case cases[] = {
        {"quaternion and Euler rotation", Transform(kBone, 2), Transform(kBone, 4, 14), true},
        {"two Euler orders", Transform(kBone, 4, 10), Transform(kBone, 4, 12), true},
        {"position and scale", Transform(kBone, 1), Transform(kBone, 3), false},
        {"other paths", Transform(kBone, 1), Transform(kArm, 1), false},
        {"another script", OnAnimator("Speed"), script, false},
        {"another custom type off rotations", OnAnimator("Speed"), custom, false},
        {"a reference curve", OnAnimator("Speed"), reference, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameBindingProperty(c.a, c.b), c.same);
        // Equal keys must hash alike for a lookup to find them; unequal ones may collide, so
        // nothing is asked of their hashes.
        if (c.same)
        {
            EXPECT_EQ(BindingLookupHash(c.a), BindingLookupHash(c.b));
        }
    }
    // The attribute enters multiplied by 65537, which puts it in both 16-bit halves. Euler's 4
    // counts as 2 here, giving 2 * 65537 = 0x20002, the same as for a quaternion.
    EXPECT_EQ(BindingLookupHash(Transform(kBone, 4)), kBone ^ 0x20002u);
    EXPECT_EQ(BindingLookupHash(Transform(kBone, 3)), kBone ^ (3u * 65537u));
    const uint32_t counts[] = {1, 3, 4, 3, 3, 1};
    for (uint32_t attribute = 0; attribute < 6; ++attribute)
        EXPECT_EQ(BindingCurveCount(Transform(kBone, attribute)), counts[attribute]) << attribute;
    EXPECT_EQ(BindingCurveCount(OnAnimator("Speed")), 1u);
}

// One bone turned by a quaternion in one clip and Euler angles in the other shares a slot; the
// standing leg comes after the animated transforms with its values; clips without a constant add nothing.
TEST_F(ClipBindingSetTest, SlotsTablesAndConstantsForAMixedClipSet)
{
    AnimationClip* first = QuaternionClip();
    first->GetMuscleClip()->m_IndexArray[7] = 20; // a root curve
    AnimationClip* second = EulerClip(3);
    AnimationClip* bare = NewObject<AnimationClip>();
    m_Clips.push_back(bare);
    // The bare clip has a binding but no muscle constant, so path 999 must not show up among the
    // transforms.
    bare->GetBindingConstant().genericBindings.push_back(Transform(999, 1));

    // "Other" has no curve in the clips and should map to -1. The value array borrows this
    // vector's storage, so the vector has to live until the set is built.
    std::vector<ValueConstant> parameterEntries = {{ID("Other"), kFloatType, 0}, {ID("Speed"), kFloatType, 1}};
    ValueArrayConstant parameters;
    parameters.m_ValueArray.m_Count = 2;
    parameters.m_ValueArray.m_Data.Set(parameterEntries.data());
    AnimationClip* clips[] = {first, second, nullptr, bare};
    m_Set = BuildClipBindingSet(clips, 4, 2, &parameters, m_Allocator);
    ASSERT_NE(m_Set, nullptr);
    const AnimationSet& set = *m_Set->animationSet;

    EXPECT_EQ(set.positionCount, 2u);
    EXPECT_EQ(set.rotationCount, 1u);
    EXPECT_EQ(set.floatCount, 2u);
    ASSERT_EQ(m_Set->transformBindingCount, 3u);
    EXPECT_EQ(m_Set->animatedTransformCount, 2u);
    EXPECT_EQ(m_Set->transformBindings[0].path, kArm);
    EXPECT_EQ(m_Set->transformBindings[1].path, kBone);
    EXPECT_EQ(m_Set->transformBindings[2].path, kLeg);
    ASSERT_EQ(m_Set->constantValueCount, 3u);
    EXPECT_EQ(std::vector<float>(m_Set->constantValues, m_Set->constantValues + 3), (std::vector<float>{1, 2, 3}));

    // Floats by attribute hash, then the transforms.
    const bool speedFirst = ID("Speed") < ID("GravityWeight");
    // Worked out at run time, so the expectations hold whichever of the two hashes is smaller.
    const uint32_t speedSlot = speedFirst ? 0 : 1;
    ASSERT_EQ(set.values->m_ValueArray.m_Count, 5u);
    EXPECT_EQ(set.values->m_ValueArray[speedSlot].m_ID, ID("Speed"));
    EXPECT_EQ(set.values->m_ValueArray[2].m_Type, uint32_t(kPositionType));
    EXPECT_EQ(set.values->m_ValueArray[3].m_Type, uint32_t(kQuaternionType));
    EXPECT_EQ(set.values->m_ValueArray[4].m_ID, kLeg);
    // m_Index counts within one type: the leg is the second position, though it is the fifth
    // value.
    EXPECT_EQ(set.values->m_ValueArray[4].m_Index, 1u);
    EXPECT_EQ(set.gravityWeightIndex, int32_t(1 - speedSlot));
    EXPECT_EQ(std::vector<int32_t>(set.parameterSlots, set.parameterSlots + 2), (std::vector<int32_t>{-1, int32_t(speedSlot)}));
    EXPECT_TRUE(set.hasRootMotion);

    const AnimationSetClip& a = set.clips[0];
    EXPECT_EQ(Table(a.positionIndex, 2), (std::vector<uint16_t>{0, 8}));
    EXPECT_EQ(Table(a.quaternionIndex, 1), (std::vector<uint16_t>{3}));
    // Quaternion and Euler tables share the rotation slot; a clip that fills one has kNotAnimated
    // in the other.
    EXPECT_EQ(Table(a.eulerIndex, 1), (std::vector<uint16_t>{kNotAnimated}));
    EXPECT_EQ(a.floatIndex[speedSlot], 7u);
    EXPECT_EQ(a.floatIndex[1 - speedSlot], kNotAnimated);
    EXPECT_EQ(a.curveCount, 21u); // the root curve's index lies past the last varying curve
    const AnimationSetClip& b = set.clips[1];
    EXPECT_EQ(Table(b.eulerIndex, 1), (std::vector<uint16_t>{0}));
    EXPECT_EQ(Table(b.rotationOrder, 1), (std::vector<uint16_t>{2}));
    EXPECT_EQ(Table(b.quaternionIndex, 1), (std::vector<uint16_t>{kNotAnimated}));
    // The leg has an index, 4, yet curveCount stays at 4: its pose comes from the constants, so
    // curves 4-6 need no sampling.
    EXPECT_EQ(Table(b.positionIndex, 2), (std::vector<uint16_t>{kNotAnimated, 4}));
    EXPECT_EQ(b.curveCount, 4u); // stops after the gravity weight
    for (const uint32_t none : {2u, 3u})
    {
        EXPECT_EQ(set.clips[none].curveCount, 0u);
        EXPECT_EQ(set.clips[none].positionIndex, nullptr);
    }
    ASSERT_EQ(set.layerCount, 2u);
    EXPECT_EQ(set.layerMasks[1]->m_PositionValues[1], 1);
}

TEST_F(ClipBindingSetTest, AStandingBoneThatDiffersBetweenClipsIsAnimated)
{
    // The leg stands at z = 3 in one clip and z = 4 in the other, so no single constant fits both.
    AnimationClip* clips[] = {QuaternionClip(), EulerClip(4)};
    m_Set = BuildClipBindingSet(clips, 2, 1, nullptr, m_Allocator);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_EQ(m_Set->animatedTransformCount, 3u);
    EXPECT_EQ(m_Set->constantValueCount, 0u);
    // The leg's curves 4-6 now have to be evaluated, so the count grows from 4 to 7.
    EXPECT_EQ(m_Set->animationSet->clips[1].curveCount, 7u);
}

// A layer's skeleton mask lets it write the transforms it names and every float; a layer without
// one writes everything; no constant, no set.
TEST_F(ClipBindingSetTest, LayerMasksFollowTheSkeletonMasks)
{
    // Goes out of scope before TearDown, so destroying the set must not need the controller
    // constant any more.
    memory::ChainedAllocator constantAllocator(4096);
    ControllerConstant* constant = CreateEmptyControllerConstant(constantAllocator);
    AllocateBlobArray(constant->m_LayerCount, constant->m_LayerArray, 2, constantAllocator, [&](OffsetPtr<LayerConstant>* slot) {
        new (slot) OffsetPtr<LayerConstant>();
        slot->Set(CreateBlobSlotRecord<LayerConstant>(constantAllocator));
    });
    SkeletonMask* mask = CreateBlobTarget<SkeletonMask>(constantAllocator);
    AllocateBlobArray(mask->m_Data.m_Count, mask->m_Data.m_Data, 2, constantAllocator);
    // The leg is left out of the mask altogether, while the bone is listed at weight 0; both must
    // come out blocked.
    mask->m_Data[0] = {kArm, 1.0f};
    mask->m_Data[1] = {kBone, 0.0f};
    constant->m_LayerArray[0]->m_SkeletonMask.Set(mask);

    dynamic_array<PPtr<AnimationClip>> clips(MemoryLabel::Test);
    clips.push_back(PPtr<AnimationClip>(QuaternionClip()));
    clips.push_back(PPtr<AnimationClip>(123456)); // resolves to nothing
    EXPECT_EQ(BuildClipBindingSet(nullptr, clips, m_Allocator), nullptr);
    m_Set = BuildClipBindingSet(constant, clips, m_Allocator);
    ASSERT_NE(m_Set, nullptr);
    const AnimationSet& set = *m_Set->animationSet;
    EXPECT_EQ(set.clips[1].clip, nullptr);
    const ValueArrayMask& masked = *set.layerMasks[0];
    EXPECT_EQ(masked.m_PositionValues[0], 1); // the arm
    EXPECT_EQ(masked.m_PositionValues[1], 0); // the leg
    EXPECT_EQ(masked.m_QuaternionValues[0], 0); // the bone, at weight 0
    EXPECT_EQ(masked.m_FloatValues[0], 1);
    EXPECT_EQ(set.layerMasks[1]->m_QuaternionValues[0], 1);
}
