/*
 * Keeps an avatar's constant data, checks it before handing it out, and tells registered users
 * when the avatar is loaded or goes away. The data arrives through Transfer or SetAvatarConstant;
 * CheckConsistency may then rebuild the human index array, and GetAvatarConstant validates the
 * result on first use and remembers the verdict in m_Check. Code that replaces or alters the
 * constant has to reset m_Check to kUnchecked, or a stale verdict would be served. The human name
 * lists at the end are separate, file-wide state that stays empty until BuildHumanNameLists runs.
 */
#include "Runtime/Animation/Avatar.h"

#include <type_traits>

#include "Runtime/Animation/IdTextTableTransfer.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Avatar, 90)

namespace
{
// Zero stands for a missing human, a missing skeleton and an empty one alike, so a non-zero result
// lets the caller dereference both.
uint32_t HumanNodeCount(const gaitmor::AvatarConstant& constant)
{
    const gaitmor::human::Human* human = constant.m_Human.Get();
    const gaitmor::Skeleton* skeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}
} // namespace

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

void Avatar::CleanupBeforeDestroy()
{
    // The message has to go out before Clear empties the list, or no user would hear it.
    m_Users.SendMessage(EngineMessages::OnDidModifyAvatar, nullptr);
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void Avatar::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    m_Users.SendMessage(EngineMessages::OnDidModifyAvatar, nullptr);
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_AvatarSkeleton.IsNull())
        return;
    const uint32_t count = HumanNodeCount(*m_Avatar);
    if (count == 0 || m_Avatar->m_HumanSkeletonIndexCount == count)
        return;
    // The array comes from the avatar's own chain, so it is released with the constant and not
    // singly. If the allocation fails, the constant keeps its old array and count.
    auto* index = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * count, alignof(int32_t)));
    if (index == nullptr)
        return;
    gaitmor::BuildSkeletonIndexMap(index, *m_Avatar->m_Human->m_Skeleton, *m_Avatar->m_AvatarSkeleton);
    m_Avatar->m_HumanSkeletonIndexCount = count;
    m_Avatar->m_HumanSkeletonIndexArray.Set(index);
    m_Check = ConstantCheck::kUnchecked;
}

const gaitmor::AvatarConstant* Avatar::GetAvatarConstant() const
{
    if (m_Avatar == nullptr)
        return nullptr;
    // Validation waits for the first request after a change; later calls reuse the cached verdict
    // and neither validate nor log again.
    if (m_Check == ConstantCheck::kUnchecked)
    {
        const char* reason = "";
        m_Check = gaitmor::ValidateAvatarConstant(*m_Avatar, &reason) ? ConstantCheck::kUsable : ConstantCheck::kRefused;
        if (m_Check == ConstantCheck::kRefused)
            ErrorStringObject(Format("The avatar '%s' cannot be evaluated: %s.", GetName(), reason), GetInstanceID());
    }
    return m_Check == ConstantCheck::kUsable ? m_Avatar : nullptr;
}

bool Avatar::IsHuman() const
{
    const gaitmor::AvatarConstant* constant = GetAvatarConstant();
    return constant != nullptr && HumanNodeCount(*constant) > 0;
}

void Avatar::SetAvatarConstant(gaitmor::AvatarConstant* constant, uint32_t size)
{
    // The constant held before is not released here; its memory stays on the chain.
    m_Avatar = constant;
    m_AvatarSize = size;
    m_Check = ConstantCheck::kUnchecked;
}

template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The blob and the texts hold no object references.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // The size is transferred ahead of the blob because the reservation below reads it.
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            // A type tree needs the layout alone, so a scratch constant is walked and the avatar's
            // own data stays untouched.
            gaitmor::AvatarConstant scratch;
            gaitmor::TransferAvatarConstant(transfer, scratch, "m_Avatar", m_Allocator);
        }
        else
        {
            if (m_Avatar == nullptr)
            {
                // The stored size lands the blob in one block (never more than the data left can fill).
                m_Allocator.Reserve(gaitmor::CappedBlobReservation(transfer, m_AvatarSize));
                m_Avatar = gaitmor::CreateBlobTarget<gaitmor::AvatarConstant>(m_Allocator);
            }
            if (m_Avatar != nullptr)
                gaitmor::TransferAvatarConstant(transfer, *m_Avatar, "m_Avatar", m_Allocator);
            if constexpr (kIsReadTransfer<TransferFunction>)
                m_Check = ConstantCheck::kUnchecked;
        }
        TransferIdTextTable(transfer, m_TOS);
    }
}

TAVIX_IMPLEMENT_TRANSFER(Avatar)

namespace
{
std::vector<core::string> s_MuscleNames;
std::vector<core::string> s_BoneNames;
constexpr const char* kSides[] = {"Left ", "Right "};
} // namespace

// The position in a list is the index. Finger muscles follow the body ones by side, then finger,
// then degree of freedom, so the right hand starts kFingerCount * kFingerDoFPerFinger after the
// left: 72 after 52 with the counts given in the header. Freeing first keeps a second call from
// doubling the lists.
void BuildHumanNameLists()
{
    using namespace gaitmor::human;
    FreeHumanNameLists();
    for (int muscle = 0; muscle < kBodyDoFCount; ++muscle)
        s_MuscleNames.push_back(core::string(GetMuscleName(muscle)));
    for (const char* side : kSides)
        for (int finger = 0; finger < kFingerCount; ++finger)
            for (int dof = 0; dof < kFingerDoFPerFinger; ++dof)
                s_MuscleNames.push_back(core::string(side) + GetFingerName(finger) + " " + GetFingerDoFName(dof));
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        s_BoneNames.push_back(core::string(GetBoneName(bone)));
    for (const char* side : kSides)
        for (int finger = 0; finger < kFingerCount; ++finger)
            for (int phalange = 0; phalange < kPhalangeCount; ++phalange)
                s_BoneNames.push_back(core::string(side) + GetFingerName(finger) + " " + GetPhalangeName(phalange));
}

void FreeHumanNameLists()
{
    // Swapping with an empty temporary releases the storage, which clear would keep.
    std::vector<core::string>().swap(s_MuscleNames);
    std::vector<core::string>().swap(s_BoneNames);
}

const std::vector<core::string>& GetHumanMuscleNameList()
{
    return s_MuscleNames;
}

const std::vector<core::string>& GetHumanBoneNameList()
{
    return s_BoneNames;
}
