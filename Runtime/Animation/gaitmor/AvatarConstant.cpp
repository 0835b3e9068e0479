/*
 * Moves an avatar's constant data through whichever transfer backend is given, fills in what older
 * stored versions lack, and tests the result for consistency. TransferAvatarConstant opens the
 * record and hands it to TransferConstantFields, which descends into skeletons, poses and the
 * human. The converting reader alone then runs the upgrade steps, which build on fields already
 * loaded. ValidateAvatarConstant is a separate step that nothing here calls, so a caller runs it
 * after reading and before using code that follows the stored indices without testing them.
 */
#include "Runtime/Animation/gaitmor/AvatarConstant.h"

#include <algorithm>

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
using human::Collider;
using human::Hand;
using human::Handle;
using human::Human;
using math::xform;

// The BlobRecord specializations list each struct's fields under their stored names. kStoredBytes
// is the sum of what Fields moves, here two 4-byte integers, so adding or removing a field changes
// both.
template <>
struct BlobRecord<Node>
{
    static constexpr const char* kType = "Node";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 8;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Node& value)
    {
        transfer.Transfer(value.m_ParentId, "m_ParentId");
        transfer.Transfer(value.m_AxesId, "m_AxesId");
    }
};

// The two vectors take 12 bytes each, three floats, which makes the 24.
template <>
struct BlobRecord<Limit>
{
    static constexpr const char* kType = "Limit";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 24;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Limit& value)
    {
        TransferBlobValue(transfer, value.m_Min, "m_Min");
        TransferBlobValue(transfer, value.m_Max, "m_Max");
    }
};

// 76 bytes: 16 each for the two quaternions, 12 for m_Sgn, 24 for the nested Limit record, and 4
// each for m_Length and m_Type.
template <>
struct BlobRecord<Axes>
{
    static constexpr const char* kType = "Axes";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 76;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Axes& value)
    {
        TransferBlobValue(transfer, value.m_PreQ, "m_PreQ");
        TransferBlobValue(transfer, value.m_PostQ, "m_PostQ");
        TransferBlobValue(transfer, value.m_Sgn, "m_Sgn");
        TransferBlobValue(transfer, value.m_Limit, "m_Limit");
        transfer.Transfer(value.m_Length, "m_Length");
        transfer.Transfer(value.m_Type, "m_Type");
    }
};

// 48 bytes: 40 for the transform (three floats of position, four of rotation, three of scale) and
// 4 for each of the two integers.
template <>
struct BlobRecord<Handle>
{
    static constexpr const char* kType = "Handle";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 48;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Handle& value)
    {
        TransferBlobValue(transfer, value.m_X, "m_X");
        transfer.Transfer(value.m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(value.m_ID, "m_ID");
    }
};

// 72 bytes: 40 for the transform as in Handle, then eight 4-byte values.
template <>
struct BlobRecord<Collider>
{
    static constexpr const char* kType = "Collider";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 72;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Collider& value)
    {
        TransferBlobValue(transfer, value.m_X, "m_X");
        transfer.Transfer(value.m_Type, "m_Type");
        transfer.Transfer(value.m_XMotionType, "m_XMotionType");
        transfer.Transfer(value.m_YMotionType, "m_YMotionType");
        transfer.Transfer(value.m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(value.m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(value.m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(value.m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(value.m_MaxLimitZ, "m_MaxLimitZ");
    }
};

namespace human
{
// -1 means that a bone is not mapped. Zero would not do as a default, because 0 is a valid node
// index.
Hand::Hand()
{
    std::fill(std::begin(m_HandBoneIndex), std::end(m_HandBoneIndex), -1);
}

Human::Human()
{
    std::fill(std::begin(m_HumanBoneIndex), std::end(m_HumanBoneIndex), -1);
    std::fill(std::begin(m_ColliderIndex), std::end(m_ColliderIndex), -1);
    // Masses are held as fractions of kDefaultBoneMassSum rather than as absolute values.
    for (int i = 0; i < kHumanBoneCount; ++i)
        m_HumanBoneMass[i] = kDefaultBoneMass[i] / kDefaultBoneMassSum;
}
} // namespace human

namespace
{
// Versions rise as fields are added. The two limits below are inclusive: data of version 1 lacks
// both the root-motion skeleton and the reverse index, data of version 2 only the reverse index.
constexpr int kAvatarConstantVersion = 3;
constexpr int kLastVersionWithoutRootMotionSkeleton = 1;
constexpr int kLastVersionWithoutReverseIndex = 2;

template <class TransferFunction>
void TransferSkeleton(TransferFunction& transfer, OffsetPtr<Skeleton>& pointer, const char* name, memory::Allocator* allocator)
{
    TransferOffsetPtr(transfer, pointer, name, "Skeleton", allocator, [&](auto& t, Skeleton& skeleton) {
        // m_Node and m_ID share one count: a stored id array of another length must not leave a
        // count that reaches past either array, so the smaller is kept.
        uint32_t idCount = skeleton.m_NodeCount;
        // When reading, this sets m_NodeCount from the stored node array, which is why the id
        // array gets its own counter below.
        TransferBlobArray(t, skeleton.m_NodeCount, skeleton.m_Node, "m_Node", allocator);
        if constexpr (kIsReadTransfer<std::remove_reference_t<decltype(t)>>)
        {
            TransferBlobArray(t, idCount, skeleton.m_ID, "m_ID", allocator);
            // With 60 stored nodes and 58 ids the skeleton ends up with 58 nodes. Cutting the tail
            // leaves no dangling parent in a valid skeleton, because parents come before their
            // children.
            skeleton.m_NodeCount = std::min(skeleton.m_NodeCount, idCount);
        }
        else
        {
            TransferBlobArray(t, skeleton.m_NodeCount, skeleton.m_ID, "m_ID", allocator);
        }
        TransferBlobArray(t, skeleton.m_AxesCount, skeleton.m_AxesArray, "m_AxesArray", allocator);
    });
}

// The pose carries its own count and is not tied to a skeleton here; ValidPose compares the two
// later.
template <class TransferFunction>
void TransferPose(TransferFunction& transfer, OffsetPtr<SkeletonPose>& pointer, const char* name, memory::Allocator* allocator)
{
    TransferOffsetPtr(transfer, pointer, name, "SkeletonPose", allocator,
                      [&](auto& t, SkeletonPose& pose) { TransferBlobArray(t, pose.m_Count, pose.m_X, "m_X", allocator); });
}

template <class TransferFunction>
void TransferHand(TransferFunction& transfer, OffsetPtr<Hand>& pointer, const char* name, memory::Allocator* allocator)
{
    TransferOffsetPtr(transfer, pointer, name, "Hand", allocator,
                      [&](auto& t, Hand& hand) { TransferStaticVector(t, hand.m_HandBoneIndex, "m_HandBoneIndex"); });
}

// Skeleton, pose and hands are separate targets behind offset pointers and may be null, whereas
// the bone, mass and collider tables are fixed-size arrays inside Human itself. The closing
// alignment pads after the trailing flags.
template <class TransferFunction>
void TransferHumanFields(TransferFunction& transfer, Human& human, memory::Allocator* allocator)
{
    TransferBlobValue(transfer, human.m_RootX, "m_RootX");
    TransferSkeleton(transfer, human.m_Skeleton, "m_Skeleton", allocator);
    TransferPose(transfer, human.m_SkeletonPose, "m_SkeletonPose", allocator);
    TransferHand(transfer, human.m_LeftHand, "m_LeftHand", allocator);
    TransferHand(transfer, human.m_RightHand, "m_RightHand", allocator);
    TransferBlobArray(transfer, human.m_HandlesCount, human.m_Handles, "m_Handles", allocator);
    TransferBlobArray(transfer, human.m_ColliderCount, human.m_ColliderArray, "m_ColliderArray", allocator);
    TransferStaticVector(transfer, human.m_HumanBoneIndex, "m_HumanBoneIndex");
    TransferStaticVector(transfer, human.m_HumanBoneMass, "m_HumanBoneMass");
    TransferStaticVector(transfer, human.m_ColliderIndex, "m_ColliderIndex");
    transfer.Transfer(human.m_Scale, "m_Scale");
    transfer.Transfer(human.m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(human.m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(human.m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(human.m_LegTwist, "m_LegTwist");
    transfer.Transfer(human.m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(human.m_LegStretch, "m_LegStretch");
    transfer.Transfer(human.m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(human.m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(human.m_HasRightHand, "m_HasRightHand");
    transfer.Transfer(human.m_HasTDoF, "m_HasTDoF");
    TransferAlign(transfer);
}

// Version 1 stored no root-motion skeleton: it is the avatar skeleton, mapped onto itself.
void UpgradeRootMotion(AvatarConstant& constant, memory::Allocator& allocator)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    // Without a root-motion bone there is nothing to drive, so the root-motion fields stay empty,
    // which ValidateAvatarConstant accepts.
    if (constant.m_RootMotionBoneIndex == -1 || avatar == nullptr)
        return;
    Skeleton* skeleton = CreateSkeleton(avatar->m_NodeCount, avatar->m_AxesCount, allocator);
    if (skeleton == nullptr)
        return;
    CopySkeleton(*avatar, *skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    if (pose == nullptr)
        return;
    // If the avatar has no pose, the new one keeps the values CreateSkeletonPose gave it.
    if (const SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get())
        CopySkeletonPose(*avatarPose, *pose);
    // Both pointers are set only after both objects exist. A skeleton with nodes but no pose would
    // be refused by ValidPose.
    constant.m_RootMotionSkeleton.Set(skeleton);
    constant.m_RootMotionSkeletonPose.Set(pose);
    // The lambda counts up as it fills, so three nodes give 0, 1, 2: each root-motion node maps to
    // the avatar node of the same index. This relies on the elements being initialized once each
    // and in ascending order.
    AllocateBlobArray(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray, avatar->m_NodeCount,
                      allocator, [index = int32_t(0)](int32_t* element) mutable { *element = index++; });
}

// Version 2 stored no reverse index: it is rebuilt from the forward one.
void UpgradeReverseIndex(AvatarConstant& constant, memory::Allocator& allocator)
{
    const Human* human = constant.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // Leaves the reverse array empty when there are no human nodes to point at. ValidIndexArray
    // takes a count of 0 as no mapping.
    if (humanSkeleton == nullptr || humanSkeleton->m_NodeCount == 0)
        return;
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const uint32_t avatarCount = avatar != nullptr ? avatar->m_NodeCount : 0;
    // One entry per avatar node, starting at -1, since many avatar nodes may have no human
    // counterpart.
    AllocateBlobArray(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray, avatarCount, allocator,
                      [](int32_t* element) { *element = -1; });
    // A count other than the requested one means the array was not allocated, and the loop below
    // must not write to it.
    if (constant.m_HumanSkeletonReverseIndexCount != avatarCount)
        return;
    // The forward array is not validated yet at this point and may be shorter or longer than the
    // human skeleton, so the smaller count bounds the loop.
    const uint32_t mapped = std::min(humanSkeleton->m_NodeCount, constant.m_HumanSkeletonIndexCount);
    for (uint32_t j = 0; j < mapped; ++j)
    {
        const int32_t i = constant.m_HumanSkeletonIndexArray[j];
        // Inverts the mapping: forward entries 2, 0, -1 on a four-node avatar give reverse entries
        // 1, -1, 0, -1. Entries that are -1 or out of range are skipped, and if two human nodes
        // name the same avatar node, the later one stays.
        if (i >= 0 && uint32_t(i) < avatarCount)
            constant.m_HumanSkeletonReverseIndexArray[uint32_t(i)] = int32_t(j);
    }
}

template <class TransferFunction>
void TransferConstantFields(TransferFunction& transfer, AvatarConstant& constant, memory::Allocator* allocator)
{
    // Comes before the fields, and the version it deals with is what the upgrade conditions at the
    // end ask about.
    TransferClassVersion(transfer, kAvatarConstantVersion);
    TransferSkeleton(transfer, constant.m_AvatarSkeleton, "m_AvatarSkeleton", allocator);
    TransferPose(transfer, constant.m_AvatarSkeletonPose, "m_AvatarSkeletonPose", allocator);
    TransferPose(transfer, constant.m_DefaultPose, "m_DefaultPose", allocator);
    TransferBlobArray(transfer, constant.m_SkeletonNameIDCount, constant.m_SkeletonNameIDArray, "m_SkeletonNameIDArray", allocator);
    TransferOffsetPtr(transfer, constant.m_Human, "m_Human", "Human", allocator,
                      [&](auto& t, Human& human) { TransferHumanFields(t, human, allocator); });
    TransferBlobArray(transfer, constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", allocator);
    TransferBlobArray(transfer, constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray,
                      "m_HumanSkeletonReverseIndexArray", allocator);
    transfer.Transfer(constant.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    TransferBlobValue(transfer, constant.m_RootMotionBoneX, "m_RootMotionBoneX");
    TransferSkeleton(transfer, constant.m_RootMotionSkeleton, "m_RootMotionSkeleton", allocator);
    TransferPose(transfer, constant.m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose", allocator);
    TransferBlobArray(transfer, constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray,
                      "m_RootMotionSkeletonIndexArray", allocator);
    TransferAlign(transfer);
    // Decided at compile time, so backends without StoredVersionAtMost still compile.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // The upgrades run after every field has been transferred, because they copy from loaded
        // skeletons and a later transfer would overwrite their results. Version 1 data passes both
        // conditions, version 2 only the second, version 3 neither.
        if (transfer.StoredVersionAtMost(kLastVersionWithoutRootMotionSkeleton))
            UpgradeRootMotion(constant, *allocator);
        if (transfer.StoredVersionAtMost(kLastVersionWithoutReverseIndex))
            UpgradeReverseIndex(constant, *allocator);
    }
}

// Returns false so that a caller can report and leave in one statement, or write "condition ||
// Fail(...)". Only the pointer is stored, so the text must outlive the call, as string literals
// do. A null reason is allowed.
bool Fail(const char** reason, const char* text)
{
    if (reason != nullptr)
        *reason = text;
    return false;
}

// -1 passes for any count, even 0, because it means "none". With a count of 5 the accepted values
// are -1 to 4.
bool InRange(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && uint32_t(index) < count);
}

uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}

// A missing skeleton is valid and counts as one with no nodes.
bool ValidSkeleton(const Skeleton* skeleton, const char** reason)
{
    if (skeleton == nullptr)
        return true;
    if (skeleton->m_NodeCount != 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()))
        return Fail(reason, "a skeleton's node count has no node array");
    if (skeleton->m_AxesCount != 0 && skeleton->m_AxesArray.IsNull())
        return Fail(reason, "a skeleton's axes count has no axes array");
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
    {
        const Node& node = skeleton->m_Node[i];
        // Node 3 may have parent -1, 0, 1 or 2. Node 0 must therefore be a root, no cycle can
        // form, and every walk up the parents ends. Several roots are allowed.
        if (node.m_ParentId < -1 || node.m_ParentId >= int32_t(i))
            return Fail(reason, "a skeleton node's parent does not come before it");
        if (!InRange(node.m_AxesId, skeleton->m_AxesCount))
            return Fail(reason, "a skeleton node's axes id is outside the axes array");
    }
    return true;
}

bool ValidPose(const SkeletonPose* pose, const Skeleton* skeleton, const char** reason)
{
    // No pose is needed when the skeleton has no nodes.
    if (pose == nullptr)
        return NodeCount(skeleton) == 0 || Fail(reason, "a skeleton has no pose");
    if (pose->m_Count != 0 && pose->m_X.IsNull())
        return Fail(reason, "a pose's count has no transforms");
    // A longer pose is accepted, as reading by node index stays inside it; a shorter one is not.
    return pose->m_Count >= NodeCount(skeleton) || Fail(reason, "a pose is shorter than its skeleton");
}

// An index array of 0 or `length` entries, each -1 or below `targetCount`.
bool ValidIndexArray(uint32_t count, const OffsetPtr<int32_t>& array, uint32_t length, uint32_t targetCount, const char** reason)
{
    // An absent mapping is valid even when the skeleton has nodes, so users of these arrays must
    // look at the count before indexing.
    if (count == 0)
        return true;
    if (count != length || array.IsNull())
        return Fail(reason, "an index array does not have one entry per skeleton node");
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!InRange(array[i], targetCount))
            return Fail(reason, "an index array points outside its skeleton");
    }
    return true;
}

// Taking the array by reference lets one function serve tables of different sizes. -1 entries pass
// here; whether a bone may be missing is decided in ValidHumanoidBones.
template <size_t N>
bool ValidBoneIndices(const int32_t (&indices)[N], uint32_t count, const char** reason, const char* text)
{
    for (int32_t index : indices)
    {
        if (!InRange(index, count))
            return Fail(reason, text);
    }
    return true;
}
// The bones the body placement and the limb solvers read without looking: hips, legs, feet, spine,
// arms and hands.
constexpr int kHipsBone = 0;
// Positions in m_HumanBoneIndex, not skeleton nodes. Positions 8 to 12 are not listed, so a
// humanoid may leave them unmapped.
constexpr int kBonesABodyNeeds[] = {kHipsBone, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18};

// A human that maps any bone is evaluated as a humanoid and must map all of kBonesABodyNeeds.
bool ValidHumanoidBones(const Human& human, const char** reason)
{
    // One mapped bone is enough to require the full set, so a partly mapped human is refused while
    // a wholly unmapped one passes.
    const bool humanoid = std::any_of(std::begin(human.m_HumanBoneIndex), std::end(human.m_HumanBoneIndex), [](int32_t i) { return i >= 0; });
    if (!humanoid)
        return true;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    for (int bone : kBonesABodyNeeds)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // A node that is not negative is already known to lie inside the skeleton, because
        // ValidateAvatarConstant calls ValidBoneIndices first. The parent lookup below depends on
        // that order.
        if (node < 0)
            return Fail(reason, "a humanoid lacks a hips, leg, foot, spine, arm or hand bone");
        // The limb solvers turn every bone below the hips in its parent's frame.
        if (bone != kHipsBone && (skeleton == nullptr || skeleton->m_Node[node].m_ParentId < 0))
            return Fail(reason, "a humanoid's leg, foot, spine, arm or hand bone has no parent");
    }
    return true;
}
} // namespace

// The backend type picks one of three branches at compile time. The type tree branch describes the
// layout from a local default record and leaves the caller's constant untouched; the last branch
// reads or writes that constant.
template <class TransferFunction>
void TransferAvatarConstant(TransferFunction& transfer, AvatarConstant& constant, const char* name, memory::Allocator& allocator)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return; // no object references in the blob
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // Declared from a default record: every target is scratch, nothing is allocated.
        AvatarConstant scratch;
        TransferBlobRecord(transfer, name, "AvatarConstant", &scratch, kNoTransferMetaFlags,
                           [&](auto& t) { TransferConstantFields(t, scratch, &allocator); });
    }
    else
    {
        TransferBlobRecord(transfer, name, "AvatarConstant", &constant, kNoTransferMetaFlags,
                           [&](auto& t) { TransferConstantFields(t, constant, &allocator); });
    }
}

// Lets data stored under the two old names load into the current fields. The names must match the
// strings used in TransferConstantFields. Because the renames apply to AvatarConstant, the fields
// called m_Skeleton and m_SkeletonPose in Human keep their own names.
void RegisterAvatarConstantFieldRenames()
{
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Stops at the first problem and returns false, with its text in reason if one was given. Missing
// parts count as empty, so a constant without any skeleton or human is valid.
bool ValidateAvatarConstant(const AvatarConstant& constant, const char** reason)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const Skeleton* rootMotion = constant.m_RootMotionSkeleton.Get();
    const Human* human = constant.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    const uint32_t avatarCount = NodeCount(avatar);
    const uint32_t humanCount = NodeCount(humanSkeleton);
    // Skeletons go first, since their node counts are the limits for all the later tests.
    if (!ValidSkeleton(avatar, reason) || !ValidSkeleton(rootMotion, reason) || !ValidSkeleton(humanSkeleton, reason))
        return false;
    // Avatar pose and default pose are both measured against the avatar skeleton, so an avatar
    // with nodes needs both.
    if (!ValidPose(constant.m_AvatarSkeletonPose.Get(), avatar, reason) || !ValidPose(constant.m_DefaultPose.Get(), avatar, reason) ||
        !ValidPose(constant.m_RootMotionSkeletonPose.Get(), rootMotion, reason))
        return false;
    if (!InRange(constant.m_RootMotionBoneIndex, avatarCount))
        return Fail(reason, "the root-motion bone is outside the avatar skeleton");
    // Length and target swap between the first two arrays. With 50 human and 80 avatar nodes, the
    // forward array has 50 entries from -1 to 79 and the reverse one 80 entries from -1 to 49.
    // Without a human the count is 0, so a forward array with entries is refused.
    if (!ValidIndexArray(constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray, humanCount, avatarCount, reason) ||
        !ValidIndexArray(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray, avatarCount, humanCount, reason) ||
        !ValidIndexArray(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray, NodeCount(rootMotion), avatarCount,
                         reason))
        return false;
    if (human == nullptr)
        return true;
    if (!ValidPose(human->m_SkeletonPose.Get(), humanSkeleton, reason))
        return false;
    // The range test on the bone table has to come before ValidHumanoidBones, which indexes
    // skeleton nodes with its entries.
    if (!ValidBoneIndices(human->m_HumanBoneIndex, humanCount, reason, "a human bone is outside the human skeleton") ||
        !ValidBoneIndices(human->m_ColliderIndex, human->m_ColliderCount, reason, "a human bone's collider is outside the collider array") ||
        !ValidHumanoidBones(*human, reason))
        return false;
    // Finger bones index the human skeleton, just as the body bones do. A missing hand is
    // accepted, and the m_HasLeftHand and m_HasRightHand flags are not consulted.
    for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
    {
        if (hand != nullptr && !ValidBoneIndices(hand->m_HandBoneIndex, humanCount, reason, "a finger bone is outside the human skeleton"))
            return false;
    }
    return true;
}

// The template's body is in this source file, so other files can link only against the
// instantiations made here. The backend list expands the macro once per backend, and the expansion
// ignores Arg.
#define TAVIX_INSTANTIATE_AVATAR_CONSTANT(Arg, Backend) \
    template void TransferAvatarConstant(Backend& transfer, AvatarConstant& constant, const char* name, memory::Allocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_AVATAR_CONSTANT, 0)
} // namespace gaitmor
