/*
 * Checks how an avatar constant is written, read back, upgraded, moved in memory and validated.
 * MakeConstant builds one small, valid rig in an allocator; Write turns it into stream bytes, and
 * Read or ReadConvertedConstant fills a fresh constant from them, which ExpectSameConstant holds
 * against the source. TreeOf describes the same layout as a type tree, which the byte swapper and
 * the converting reader need to walk the bytes. All of these go through AvatarHolder, so the field
 * name and the transfer call are the same on each path. Constants live in their allocator's
 * memory, which must outlast them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

using namespace gaitmor;
using gaitmor::human::Collider;
using gaitmor::human::Hand;
using gaitmor::human::Handle;
using gaitmor::human::Human;
using gaitmor::math::xform;
using gaitmor::memory::Allocator;
using gaitmor::memory::ChainedAllocator;

namespace
{
// The constant as the asset stores it: one field "m_Avatar".
struct AvatarHolder
{
    // The holder owns neither pointer. Both must outlive the transfer, since reading and writing
    // can allocate pointees that the constant then refers to.
    AvatarConstant* constant;
    Allocator* allocator;
    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAvatarConstant(transfer, *constant, "m_Avatar", *allocator);
    }
};

// Remembers the largest request; refuses nothing.
class WatchingAllocator final : public Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // Recorded before the inner allocator runs, so the figure is the size asked for, without
        // alignment or block overhead.
        largest = std::max(largest, size);
        return m_Inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override { m_Inner.Deallocate(pointer); }
    size_t largest = 0;

private:
    ChainedAllocator m_Inner{4096};
};

// Placement new into allocator memory, aligned to the 16 bytes the type needs. No destructor is
// run; the storage goes when the allocator does.
AvatarConstant* NewConstant(Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
}

// Gives each transform values that follow from base, so a mixed-up node shows in a comparison. For
// base 4 the translation is (4, 5, 6), the scale (1, 2, 4) and the rotation (4, 1, 2, 3)
// normalised.
xform Numbered(float base)
{
    xform x;
    x.t = {base, base + 1, base + 2, 0};
    x.q = math::QuatNormalize(math::float4{base, 1, 2, 3});
    x.s = {1, 2, base, 1};
    return x;
}

// A 10-node avatar (a chain), a 3-node human mapped onto nodes 0, 4 and 7, one handle, one collider.
AvatarConstant* MakeConstant(ChainedAllocator& allocator, int32_t rootMotionBone = 3)
{
    AvatarConstant* c = NewConstant(allocator);
    Skeleton* avatar = CreateSkeleton(10, 2, allocator);
    for (uint32_t i = 0; i < 10; ++i)
    {
        // Node 0 gets parent -1 and is the root; node i hangs below i - 1. Parents thus come
        // before their children, which validation demands.
        avatar->m_Node[i].m_ParentId = int32_t(i) - 1;
        avatar->m_ID[i] = 1000 + i;
    }
    // The skeleton has two axes records, so 1 is the highest id that validation accepts. The
    // distinct length and limit set on that record let the comparison notice if records 0 and 1
    // change places.
    avatar->m_Node[4].m_AxesId = 1;
    avatar->m_AxesArray[1].m_Length = 2.5f;
    avatar->m_AxesArray[1].m_Limit.m_Max.y = 0.75f;
    c->m_AvatarSkeleton.Set(avatar);
    SkeletonPose* pose = CreateSkeletonPose(*avatar, allocator);
    SkeletonPose* defaults = CreateSkeletonPose(*avatar, allocator);
    for (uint32_t i = 0; i < 10; ++i)
    {
        pose->m_X[i] = Numbered(float(i));
        // The half-unit offset keeps the default pose different from the skeleton pose at each
        // node, so reading one into the other cannot pass.
        defaults->m_X[i] = Numbered(float(i) + 0.5f);
    }
    c->m_AvatarSkeletonPose.Set(pose);
    c->m_DefaultPose.Set(defaults);
    // Ten 32-bit ids need 40 bytes. The count and the array are set separately and must agree.
    uint32_t* names = static_cast<uint32_t*>(allocator.Allocate(40, 4));
    for (uint32_t i = 0; i < 10; ++i)
        names[i] = 77 + i;
    c->m_SkeletonNameIDCount = 10;
    c->m_SkeletonNameIDArray.Set(names);

    Human* human = new (allocator.Allocate(sizeof(Human), 16)) Human();
    Skeleton* humanSkeleton = CreateSkeleton(3, 0, allocator);
    const uint32_t mapped[3] = {0, 4, 7};
    for (uint32_t j = 0; j < 3; ++j)
    {
        humanSkeleton->m_Node[j].m_ParentId = int32_t(j) - 1;
        // Human nodes carry the ids of the avatar nodes they stand for: 1000, 1004 and 1007. The
        // index map built further down pairs the two skeletons through these ids.
        humanSkeleton->m_ID[j] = 1000 + mapped[j];
    }
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, allocator));
    human->m_SkeletonPose->m_X[2] = Numbered(9);
    Hand* left = new (allocator.Allocate(sizeof(Hand), 8)) Hand();
    // Slot 14 is the last of the 15 finger entries, so a transfer that stops short of the end
    // loses this value.
    left->m_HandBoneIndex[14] = 2;
    human->m_LeftHand.Set(left);
    human->m_RightHand.Set(new (allocator.Allocate(sizeof(Hand), 8)) Hand());
    Handle* handle = new (allocator.Allocate(sizeof(Handle), 16)) Handle();
    handle->m_ID = 5;
    human->m_HandlesCount = 1;
    human->m_Handles.Set(handle);
    Collider* collider = new (allocator.Allocate(sizeof(Collider), 16)) Collider();
    collider->m_MaxLimitZ = 0.25f;
    human->m_ColliderCount = 1;
    human->m_ColliderArray.Set(collider);
    human->m_HumanBoneIndex[0] = 0;
    human->m_HumanBoneIndex[7] = 1;
    human->m_HumanBoneIndex[8] = 2;
    // The limbs a humanoid must have share the spine's node in this small rig.
    for (int bone : {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18})
        human->m_HumanBoneIndex[bone] = 1;
    // Index 0 is the only valid one with a single collider; the other entries keep their default
    // of -1, meaning none.
    human->m_ColliderIndex[8] = 0;
    human->m_Scale = 1.75f;
    // The left-hand flag stays at its default, false, so the three stored bools are not all alike
    // and a shifted read would show.
    human->m_HasRightHand = true;
    human->m_HasTDoF = true;
    c->m_Human.Set(human);

    int32_t* index = static_cast<int32_t*>(allocator.Allocate(12, 4));
    // Yields, for each human node, its avatar node: {0, 4, 7}. The reverse map is computed from
    // this array, so it has to be filled first.
    BuildSkeletonIndexMap(index, *humanSkeleton, *avatar);
    c->m_HumanSkeletonIndexCount = 3;
    c->m_HumanSkeletonIndexArray.Set(index);
    int32_t* reverse = static_cast<int32_t*>(allocator.Allocate(40, 4));
    // One entry per avatar node, -1 where no human node maps there: {0, -1, -1, -1, 1, -1, -1, 2,
    // -1, -1}.
    BuildReverseIndexMap(reverse, index, *humanSkeleton, *avatar);
    c->m_HumanSkeletonReverseIndexCount = 10;
    c->m_HumanSkeletonReverseIndexArray.Set(reverse);
    c->m_RootMotionBoneIndex = rootMotionBone;
    c->m_RootMotionBoneX = Numbered(4);
    return c;
}

// Compares bits, not values within a tolerance, because a transfer must not alter a float.
// Translation and scale are compared over 12 of their 16 bytes: the stream holds three floats for
// each, so the fourth lane is not carried over.
void ExpectSameXform(const xform& a, const xform& b)
{
    EXPECT_EQ(std::memcmp(&a.t, &b.t, 12), 0);
    EXPECT_EQ(std::memcmp(&a.q, &b.q, 16), 0);
    EXPECT_EQ(std::memcmp(&a.s, &b.s, 12), 0);
}

void ExpectSameSkeleton(const Skeleton& a, const Skeleton& b)
{
    // The counts are asserted first because the loops index both skeletons by a's count. A failed
    // assertion leaves only this helper; the calling comparison goes on.
    ASSERT_EQ(a.m_NodeCount, b.m_NodeCount);
    ASSERT_EQ(a.m_AxesCount, b.m_AxesCount);
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
    {
        EXPECT_EQ(a.m_Node[i].m_ParentId, b.m_Node[i].m_ParentId);
        EXPECT_EQ(a.m_Node[i].m_AxesId, b.m_Node[i].m_AxesId);
        EXPECT_EQ(a.m_ID[i], b.m_ID[i]);
    }
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        EXPECT_EQ(a.m_AxesArray[i].m_Length, b.m_AxesArray[i].m_Length);
        EXPECT_EQ(a.m_AxesArray[i].m_Limit.m_Max.y, b.m_AxesArray[i].m_Limit.m_Max.y);
        EXPECT_EQ(a.m_AxesArray[i].m_Type, b.m_AxesArray[i].m_Type);
    }
}

// Compares a field of nearly every record rather than every field. It reads fixed places, such as
// name 9, human pose node 2, handle 0 and collider 0, so it only suits constants shaped like the
// one from MakeConstant.
void ExpectSameConstant(const AvatarConstant& a, const AvatarConstant& b)
{
    ExpectSameSkeleton(*a.m_AvatarSkeleton, *b.m_AvatarSkeleton);
    ASSERT_EQ(a.m_AvatarSkeletonPose->m_Count, b.m_AvatarSkeletonPose->m_Count);
    for (uint32_t i = 0; i < a.m_AvatarSkeletonPose->m_Count; ++i)
    {
        ExpectSameXform(a.m_AvatarSkeletonPose->m_X[i], b.m_AvatarSkeletonPose->m_X[i]);
        ExpectSameXform(a.m_DefaultPose->m_X[i], b.m_DefaultPose->m_X[i]);
    }
    ASSERT_EQ(a.m_SkeletonNameIDCount, b.m_SkeletonNameIDCount);
    EXPECT_EQ(a.m_SkeletonNameIDArray[9], b.m_SkeletonNameIDArray[9]);
    const Human& ha = *a.m_Human;
    const Human& hb = *b.m_Human;
    ExpectSameSkeleton(*ha.m_Skeleton, *hb.m_Skeleton);
    ExpectSameXform(ha.m_SkeletonPose->m_X[2], hb.m_SkeletonPose->m_X[2]);
    EXPECT_EQ(std::memcmp(ha.m_LeftHand->m_HandBoneIndex, hb.m_LeftHand->m_HandBoneIndex, sizeof(Hand)), 0);
    ASSERT_EQ(ha.m_HandlesCount, hb.m_HandlesCount);
    EXPECT_EQ(ha.m_Handles[0].m_ID, hb.m_Handles[0].m_ID);
    EXPECT_EQ(ha.m_Handles[0].m_ParentHumanIndex, hb.m_Handles[0].m_ParentHumanIndex);
    ASSERT_EQ(ha.m_ColliderCount, hb.m_ColliderCount);
    EXPECT_EQ(ha.m_ColliderArray[0].m_MaxLimitZ, hb.m_ColliderArray[0].m_MaxLimitZ);
    EXPECT_EQ(ha.m_ColliderArray[0].m_Type, hb.m_ColliderArray[0].m_Type);
    EXPECT_EQ(std::memcmp(ha.m_HumanBoneIndex, hb.m_HumanBoneIndex, sizeof(ha.m_HumanBoneIndex)), 0);
    EXPECT_EQ(std::memcmp(ha.m_HumanBoneMass, hb.m_HumanBoneMass, sizeof(ha.m_HumanBoneMass)), 0);
    EXPECT_EQ(std::memcmp(ha.m_ColliderIndex, hb.m_ColliderIndex, sizeof(ha.m_ColliderIndex)), 0);
    EXPECT_EQ(ha.m_Scale, hb.m_Scale);
    EXPECT_EQ(ha.m_LegStretch, hb.m_LegStretch);
    EXPECT_EQ(ha.m_HasRightHand, hb.m_HasRightHand);
    EXPECT_EQ(ha.m_HasTDoF, hb.m_HasTDoF);
    ASSERT_EQ(a.m_HumanSkeletonIndexCount, b.m_HumanSkeletonIndexCount);
    for (uint32_t j = 0; j < a.m_HumanSkeletonIndexCount; ++j)
        EXPECT_EQ(a.m_HumanSkeletonIndexArray[j], b.m_HumanSkeletonIndexArray[j]);
    ASSERT_EQ(a.m_HumanSkeletonReverseIndexCount, b.m_HumanSkeletonReverseIndexCount);
    for (uint32_t i = 0; i < a.m_HumanSkeletonReverseIndexCount; ++i)
        EXPECT_EQ(a.m_HumanSkeletonReverseIndexArray[i], b.m_HumanSkeletonReverseIndexArray[i]);
    EXPECT_EQ(a.m_RootMotionBoneIndex, b.m_RootMotionBoneIndex);
    ExpectSameXform(a.m_RootMotionBoneX, b.m_RootMotionBoneX);
}

// Takes the constant by non-const reference because writing can change it: pointees that are null
// get default records from the allocator.
std::vector<uint8_t> Write(AvatarConstant& constant, Allocator& allocator)
{
    AvatarHolder holder{&constant, &allocator};
    return WriteWithOptions(0, [&](StreamWriter& writer) { holder.Transfer(writer); });
}

// Returns how many bytes the reader consumed. Callers compare that with the stream's size to catch
// a field read too short or too long, even where the values happen to match.
template <class Reader>
size_t Read(AvatarConstant& constant, Allocator& allocator, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    AvatarHolder holder{&constant, &allocator};
    return ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { holder.Transfer(reader); });
}

// Runs the same Transfer over an empty sample, so the tree follows the code's current layout. The
// sample's pointees are made in the given allocator, and the node names and types are what the
// tests look up later.
TypeTree TreeOf(Allocator& allocator)
{
    AvatarConstant sample;
    AvatarHolder holder{&sample, &allocator};
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &holder, int32_t(sizeof(holder)));
    builder.BeginTransfer("Base", "Avatar", &holder, kNoTransferMetaFlags);
    holder.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

bool ReadConvertedConstant(const TypeTree& tree, const std::vector<uint8_t>& bytes, AvatarConstant& constant, Allocator& allocator)
{
    AvatarHolder holder{&constant, &allocator};
    // The renames must be in the global table before the conversion starts, or a tree that still
    // uses a former field name would not find its field.
    RegisterAvatarConstantFieldRenames();
    return ReadConverted(tree, bytes, holder, "Avatar", 0, GetGlobalFieldRenameTable());
}
} // namespace

TEST(GaitmorAvatarConstant, RecordsHaveTheirDefaults)
{
    const Human human;
    float sum = 0;
    for (int b = 0; b < human::kHumanBoneCount; ++b)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[b], -1);
        EXPECT_EQ(human.m_ColliderIndex[b], -1);
        sum += human.m_HumanBoneMass[b];
    }
    // The masses are fractions of the whole body, each a weight over 82.5; bone 8, for instance,
    // holds 24 / 82.5, about 0.29. The tolerance allows for rounding in the float sum.
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneMass[23], 0.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_EQ(Hand().m_HandBoneIndex[14], -1);
    EXPECT_EQ(Handle().m_ParentHumanIndex, 0xFFFFFFFFu);
    EXPECT_EQ(Collider().m_Type, 1u);
    EXPECT_EQ(sizeof(Human) % 16, 0u);
    EXPECT_EQ(alignof(AvatarConstant), 16u);
}

// Sends one source constant through three readers: the plain one, the byte-swapping one and the
// converting one. Each reads into a fresh constant, so nothing left by an earlier reader can make
// a later one pass.
TEST(GaitmorAvatarConstant, StreamFormRoundTripsNativeAndSwapped)
{
    ChainedAllocator allocator(4096);
    AvatarConstant* source = MakeConstant(allocator);
    const std::vector<uint8_t> bytes = Write(*source, allocator);

    AvatarConstant* native = NewConstant(allocator);
    EXPECT_EQ(Read<StreamReader>(*native, allocator, bytes), bytes.size());
    ExpectSameConstant(*source, *native);
    EXPECT_TRUE(ValidateAvatarConstant(*native));

    TypeTree tree = TreeOf(allocator);
    dynamic_array<uint8_t> data(MemoryLabel::Test);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    TreeByteSwapper swapper(data);
    std::vector<uint8_t> swappedBytes;
    // Swapping needs the tree because the width of each value decides which bytes change places.
    // Ending exactly at the stream's size shows that tree and writer agree on the layout.
    ASSERT_TRUE(swapper.Swap(tree.Root(), swappedBytes));
    EXPECT_EQ(swapper.Position(), bytes.size()) << "the tree describes the stream exactly";
    AvatarConstant* swapped = NewConstant(allocator);
    EXPECT_EQ(Read<SwappingStreamReader>(*swapped, allocator, swappedBytes, kTransferSwapEndianess), bytes.size());
    ExpectSameConstant(*source, *swapped);

    AvatarConstant* converted = NewConstant(allocator);
    // The tree is unmodified here, so this covers conversion between identical layouts, without an
    // upgrade or a rename.
    EXPECT_TRUE(ReadConvertedConstant(tree, bytes, *converted, allocator));
    ExpectSameConstant(*source, *converted);
}

TEST(GaitmorAvatarConstant, StreamSizesAndTypeTree)
{
    ChainedAllocator allocator(4096);
    // An empty constant: every pointee is made on writing, and the sizes follow from the records.
    AvatarConstant* empty = NewConstant(allocator);
    const std::vector<uint8_t> bytes = Write(*empty, allocator);
    ASSERT_NE(empty->m_Human.Get(), nullptr) << "the writer made a default human";
    ASSERT_NE(empty->m_Human->m_LeftHand.Get(), nullptr);
    // Skeleton 3 counts, two poses 1 count each, names, human (xform 40, skeleton 12, pose 4, two hands
    // 4 + 60 each, handles 4, colliders 4, three fixed arrays 4 + 96 each, 8 floats, 3 bools, 1 pad),
    // two index arrays, bone index, xform, skeleton 12, pose 4, index array.
    const size_t human = 40 + 12 + 4 + 2 * 64 + 4 + 4 + 3 * 100 + 32 + 3 + 1;
    // In stream order: avatar skeleton, its pose, default pose, names, human, the two human index
    // arrays, bone index, bone transform, root-motion skeleton, its pose and its index array. With
    // the human at 528 bytes the empty constant takes 624.
    EXPECT_EQ(bytes.size(), 12 + 4 + 4 + 4 + human + 4 + 4 + 4 + 40 + 12 + 4 + 4);
    EXPECT_EQ(bytes[12 + 12 + human - 1], 0) << "the byte after the three bools is alignment";
    int32_t handCount = 0;
    // The human starts at byte 24. Its transform takes 40 bytes, its empty skeleton and pose 16,
    // so the left hand's element count lies at byte 80.
    std::memcpy(&handCount, bytes.data() + 24 + 40 + 16, 4);
    EXPECT_EQ(handCount, 15);

    AvatarConstant* read = NewConstant(allocator);
    EXPECT_EQ(Read<StreamReader>(*read, allocator, bytes), bytes.size());
    ASSERT_NE(read->m_Human.Get(), nullptr);
    EXPECT_EQ(read->m_Human->m_Skeleton->m_NodeCount, 0u);
    // An array with a count of zero is read back as a null pointer, so readers of the constant
    // must check the count before they touch the array.
    EXPECT_TRUE(read->m_Human->m_Skeleton->m_Node.IsNull());
    EXPECT_TRUE(read->m_SkeletonNameIDArray.IsNull());
    EXPECT_EQ(read->m_Human->m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_TRUE(ValidateAvatarConstant(*read));

    // One collider and one axes record: 72 and 76 stream bytes.
    ChainedAllocator more(4096);
    AvatarConstant* one = NewConstant(more);
    Skeleton* skeleton = CreateSkeleton(0, 1, more);
    one->m_AvatarSkeleton.Set(skeleton);
    Human* withCollider = new (more.Allocate(sizeof(Human), 16)) Human();
    withCollider->m_ColliderCount = 1;
    withCollider->m_ColliderArray.Set(new (more.Allocate(sizeof(Collider), 16)) Collider());
    one->m_Human.Set(withCollider);
    // Adds exactly one record of each kind to the empty stream: 624 + 72 + 76 = 772. The human
    // given here has no hands; the writer fills those in as it did for the empty constant.
    EXPECT_EQ(Write(*one, more).size(), bytes.size() + 72 + 76);

    const TypeTree tree = TreeOf(allocator);
    const TypeTreeIterator avatar = tree.Root().FindChild("m_Avatar");
    ASSERT_FALSE(avatar.IsNull());
    EXPECT_STREQ(avatar.Type(), "AvatarConstant");
    EXPECT_EQ(avatar.GetNode().m_Version, 3);
    const TypeTreeIterator first = avatar.FirstChild();
    EXPECT_STREQ(first.Name(), "m_AvatarSkeleton");
    EXPECT_STREQ(first.Type(), "OffsetPtr");
    EXPECT_STREQ(first.FirstChild().Name(), "data");
    EXPECT_STREQ(first.FirstChild().Type(), "Skeleton");
    // Each offset pointer contributes a level called data, so a path into the human has to pass
    // through m_Human.data.
    const TypeTreeIterator bones = avatar.FindChild("m_Human.data.m_HumanBoneIndex");
    ASSERT_FALSE(bones.IsNull());
    EXPECT_STREQ(bones.Type(), "staticvector");
    const TypeTreeIterator t = avatar.FindChild("m_RootMotionBoneX.t");
    ASSERT_FALSE(t.IsNull());
    EXPECT_STREQ(t.Type(), "float3");
    EXPECT_NE(t.GetNode().m_MetaFlags & 0x200000u, 0u);
    EXPECT_EQ(t.FirstChild().GetNode().m_ByteSize, 4);
    const TypeTreeIterator tdof = avatar.FindChild("m_Human.data.m_HasTDoF");
    ASSERT_FALSE(tdof.IsNull());
    EXPECT_EQ(tdof.GetNode().m_ByteSize, 1);
    // The align flag on the last bool accounts for the padding byte counted above: three bools and
    // one byte make four.
    EXPECT_NE(tdof.GetNode().m_MetaFlags & kTransferMetaFlagAlignBytes, 0u);
    EXPECT_NE(avatar.FindChild("m_RootMotionSkeletonIndexArray").GetNode().m_MetaFlags & kTransferMetaFlagAlignBytes, 0u);
}

// Replays the upgrades from versions 1 and 2 by writing a current stream and relabelling its tree.
// Version 1 data with a root-motion bone gains a root-motion skeleton copied from the avatar's;
// version 2 data gets its reverse index rebuilt; version 3 data is taken as stored.
TEST(GaitmorAvatarConstant, ConvertingReaderUpgradesOlderVersionsAndRenames)
{
    ChainedAllocator allocator(4096);
    struct Case
    {
        int version;
        int32_t rootMotionBone;
        bool emptyHuman;
        uint32_t rootMotionNodes;
        // The reverse index expected after reading, whose length also gives the expected count.
        std::vector<int32_t> reverse;
    };
    const std::vector<int32_t> stored = {0, -1, -1, -1, 1, -1, -1, 2, -1, -1};
    // The third row has no root-motion bone (-1), so version 1 gains no root-motion nodes. The
    // last has an empty human skeleton to rebuild from, so the stored pair {5, 6} must survive.
    const Case cases[] = {
        {3, 3, false, 0, stored},
        {1, 3, false, 10, {0, -1, -1, -1, 1, -1, -1, 2, -1, -1}},
        {1, -1, false, 0, stored},
        {2, 3, false, 0, {0, -1, -1, -1, 1, -1, -1, 2, -1, -1}},
        {2, 3, true, 0, {5, 6}},
    };
    for (const Case& c : cases)
    {
        AvatarConstant* source = MakeConstant(allocator, c.rootMotionBone);
        // A reverse index the upgrade must rebuild (or, for an empty human, keep).
        int32_t* reverse = source->m_HumanSkeletonReverseIndexArray.Get();
        // 9 is no valid human node in a skeleton of three. Version 2 with a real human writes
        // these nines, so an entry that the upgrade fails to rebuild stands out.
        std::fill(reverse, reverse + 10, 9);
        if (c.emptyHuman)
        {
            source->m_Human->m_Skeleton.Set(CreateSkeleton(0, 0, allocator));
            source->m_HumanSkeletonReverseIndexCount = 2;
            reverse[0] = 5;
            reverse[1] = 6;
        }
        else if (c.version == 3 || c.version == 1)
        {
            BuildReverseIndexMap(reverse, source->m_HumanSkeletonIndexArray.Get(), *source->m_Human->m_Skeleton, *source->m_AvatarSkeleton);
        }
        const std::vector<uint8_t> bytes = Write(*source, allocator);
        TypeTree tree = TreeOf(allocator);
        const TypeTreeIterator avatar = tree.Root().FindChild("m_Avatar");
        // Only the label changes; the bytes stay as the current writer made them. The converting
        // reader picks its upgrade steps from this number.
        tree.GetMutableNode(avatar).m_Version = int16_t(c.version);
        tree.SetName(avatar.FirstChild(), "m_Skeleton"); // the first field's former name

        AvatarConstant* read = NewConstant(allocator);
        ASSERT_TRUE(ReadConvertedConstant(tree, bytes, *read, allocator));
        ASSERT_NE(read->m_AvatarSkeleton.Get(), nullptr) << "read through the former name";
        ExpectSameSkeleton(*source->m_AvatarSkeleton, *read->m_AvatarSkeleton);
        EXPECT_EQ(read->m_RootMotionSkeleton->m_NodeCount, c.rootMotionNodes) << "version " << c.version;
        EXPECT_EQ(read->m_RootMotionSkeletonIndexCount, c.rootMotionNodes);
        if (c.rootMotionNodes != 0)
        {
            ExpectSameSkeleton(*read->m_AvatarSkeleton, *read->m_RootMotionSkeleton);
            ExpectSameXform(read->m_RootMotionSkeletonPose->m_X[6], source->m_AvatarSkeletonPose->m_X[6]);
            // The copied skeleton has the avatar's own nodes in the same order, so its index array
            // is the identity 0 to 9.
            for (uint32_t i = 0; i < 10; ++i)
                EXPECT_EQ(read->m_RootMotionSkeletonIndexArray[i], int32_t(i));
        }
        ASSERT_EQ(read->m_HumanSkeletonReverseIndexCount, c.reverse.size()) << "version " << c.version;
        for (uint32_t i = 0; i < c.reverse.size(); ++i)
            EXPECT_EQ(read->m_HumanSkeletonReverseIndexArray[i], c.reverse[i]) << "version " << c.version << " entry " << i;
    }
}

// Shows that a constant refers to its parts by relative offsets: the bytes are copied to another
// address and the original is overwritten, after which the copy must still compare equal and
// validate.
TEST(GaitmorAvatarConstant, ABlobCopiedElsewhereReadsTheSame)
{
    ChainedAllocator scratch(4096);
    AvatarConstant* source = MakeConstant(scratch);
    const std::vector<uint8_t> bytes = Write(*source, scratch);

    // Read into one reserved block, so that the whole blob is one range of bytes.
    ChainedAllocator allocator(4096);
    // Room for the whole blob up front keeps it in one block; the block count asserted below
    // confirms that, since one memcpy cannot cover two blocks.
    allocator.Reserve(64 * 1024);
    AvatarConstant* read = NewConstant(allocator);
    Read<StreamReader>(*read, allocator, bytes);
    // A one-byte allocation made last marks the end of what the reader allocated. The constant was
    // allocated first, so the distance between them spans the blob.
    const uint8_t* end = static_cast<uint8_t*>(allocator.Allocate(1, 1));
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    const size_t size = size_t(end - reinterpret_cast<uint8_t*>(read));
    std::vector<uint8_t> storage(size + 16);
    // Moves up to the next 16-byte boundary, within the 16 spare bytes. An address with remainder
    // 8 moves by 8; with remainder 0 the outer modulo turns 16 into 0.
    uint8_t* copy = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    std::memcpy(copy, read, size);
    // A pointer that still led into the old block would now read 0xCD bytes and fail the
    // comparison.
    std::memset(static_cast<void*>(read), 0xCD, size); // the original is gone
    const AvatarConstant& moved = *reinterpret_cast<const AvatarConstant*>(copy);
    ExpectSameConstant(*source, moved);
    EXPECT_TRUE(ValidateAvatarConstant(moved));
}

TEST(GaitmorAvatarConstant, CorruptCountsAllocateNothingAndIdsNeverOutrunNodes)
{
    ChainedAllocator scratch(4096);
    AvatarConstant* source = MakeConstant(scratch);
    const std::vector<uint8_t> bytes = Write(*source, scratch);

    // A huge node count (the stream's first value) reads as corrupt data; nothing is sized by it.
    for (int32_t huge : {0x7FFFFFFF, -5, 0x10000000})
    {
        std::vector<uint8_t> corrupt = bytes;
        std::memcpy(corrupt.data(), &huge, 4);
        // A new allocator for each value, so the recorded maximum belongs to this read alone.
        WatchingAllocator allocator;
        AvatarConstant* read = NewConstant(allocator);
        Read<StreamReader>(*read, allocator, corrupt);
        // The limit is tied to the stream's length, which a read sized by the corrupt count would
        // far exceed.
        EXPECT_LE(allocator.largest, 2 * corrupt.size()) << huge;
        ASSERT_NE(read->m_AvatarSkeleton.Get(), nullptr);
        EXPECT_EQ(read->m_AvatarSkeleton->m_NodeCount, 0u);
    }

    // A stream whose m_Node holds 1 node while m_ID holds 10 ids: the count is the smaller.
    std::vector<uint8_t> fewer;
    const int32_t one = 1;
    AppendBytes(fewer, one);
    // Copies one node of 8 bytes, a parent and an axes id. The next insertion resumes after the
    // count and all ten nodes, 4 + 80 bytes in, where the ids begin.
    fewer.insert(fewer.end(), bytes.begin() + 4, bytes.begin() + 12);
    fewer.insert(fewer.end(), bytes.begin() + 4 + 80, bytes.end());
    ChainedAllocator allocator(4096);
    AvatarConstant* read = NewConstant(allocator);
    // All ten ids are still consumed although one is kept; otherwise each later field would be
    // read from the wrong place.
    EXPECT_EQ(Read<StreamReader>(*read, allocator, fewer), fewer.size());
    EXPECT_EQ(read->m_AvatarSkeleton->m_NodeCount, 1u);
    EXPECT_EQ(read->m_AvatarSkeleton->m_ID[0], 1000u);
    const char* reason = nullptr;
    EXPECT_FALSE(ValidateAvatarConstant(*read, &reason)) << "the stored index arrays still name ten avatar nodes";
    EXPECT_NE(reason, nullptr);
}

TEST(GaitmorAvatarConstant, ValidationRefusesWhatTheKernelsCannotTrust)
{
    struct Case
    {
        const char* what;
        std::function<void(AvatarConstant&)> breakIt;
    };
    // Each entry breaks one rule, mostly by the smallest step: axes id 2 with two axes, avatar
    // index 10 with ten nodes, reverse index 3 with three human nodes, a pose count of 9 for ten
    // nodes.
    const Case cases[] = {
        {"a parent after its node", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[3].m_ParentId = 5; }},
        {"a parent equal to its node", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = 2; }},
        {"a root with a parent", [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[0].m_ParentId = 0; }},
        {"a parent below -1", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[4].m_ParentId = -2; }},
        {"an axes id past the axes", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_AxesId = 2; }},
        {"a human bone past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 3; }},
        {"a finger past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_RightHand->m_HandBoneIndex[0] = 40; }},
        {"a collider index past the colliders", [](AvatarConstant& c) { c.m_Human->m_ColliderIndex[0] = 1; }},
        {"an index past the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 10; }},
        {"a reverse index past the human", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[9] = 3; }},
        {"an index array of the wrong length", [](AvatarConstant& c) { c.m_HumanSkeletonIndexCount = 2; }},
        {"a root-motion bone past the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 10; }},
        {"a pose shorter than its skeleton", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 9; }},
        {"a humanoid without its left hand", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[17] = -1; }},
        {"a humanoid without hips", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[0] = -1; }},
    };
    ChainedAllocator allocator(4096);
    EXPECT_TRUE(ValidateAvatarConstant(*MakeConstant(allocator)));
    // A generic rig's human maps no bone and needs none.
    AvatarConstant* generic = MakeConstant(allocator);
    // With no bone mapped at all the required-limb rules do not apply, whereas a human with some
    // bones mapped but no hips is refused.
    std::fill(std::begin(generic->m_Human->m_HumanBoneIndex), std::end(generic->m_Human->m_HumanBoneIndex), -1);
    EXPECT_TRUE(ValidateAvatarConstant(*generic));
    for (const Case& c : cases)
    {
        // Rebuilt for each case, so one broken field cannot cause the refusal expected from the
        // next.
        AvatarConstant* constant = MakeConstant(allocator);
        c.breakIt(*constant);
        const char* reason = nullptr;
        EXPECT_FALSE(ValidateAvatarConstant(*constant, &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
    }
}
