#pragma once

#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"
#include "Runtime/Foundation/Hash/Crc32.h"

// An avatar of the given paths below the animator (node i's parent parents[i], ids and name ids the
// CRC-32 of the path); with human nodes, a human whose skeleton holds those nodes in order (the hips
// first). Everything on allocator.
inline gaitmor::AvatarConstant* MakePathAvatar(const std::vector<const char*>& paths, const std::vector<int32_t>& parents,
                                               const std::vector<int>& humanNodes, gaitmor::memory::Allocator& allocator)
{
    using namespace gaitmor;
    const auto hash = [](const char* path) {
        return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(path), std::strlen(path)));
    };
    Skeleton* skeleton = CreateSkeleton(uint32_t(paths.size()), 0, allocator);
    SkeletonPose* pose = CreateSkeletonPose(uint32_t(paths.size()), allocator);
    auto* names = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * paths.size(), 4));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_ID[i] = hash(paths[i]);
        names[i] = skeleton->m_ID[i];
    }
    human::Human* human = nullptr;
    if (!humanNodes.empty())
    {
        human = CreateBlobTarget<human::Human>(allocator);
        Skeleton* humanSkeleton = CreateSkeleton(uint32_t(humanNodes.size()), 0, allocator);
        for (size_t j = 0; j < humanNodes.size(); ++j)
        {
            humanSkeleton->m_Node[j].m_ParentId = int32_t(j) - 1;
            humanSkeleton->m_ID[j] = skeleton->m_ID[humanNodes[j]];
        }
        human->m_Skeleton.Set(humanSkeleton);
    }
    AvatarConstant* constant = CreateAvatarConstantFromParts(skeleton, pose, pose, human, nullptr, -1, math::xform{}, allocator);
    constant->m_SkeletonNameIDCount = uint32_t(paths.size());
    constant->m_SkeletonNameIDArray.Set(names);
    return constant;
}
