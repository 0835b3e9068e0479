#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectUserList.h"

// A rig described to the animation runtime: one avatar constant on the avatar's own chain of
// 4096-byte blocks (released with it) and the texts of its path hashes. Animators register as users
// and hear "OnDidModifyAvatar" when the avatar is loaded again or destroyed.
class Avatar : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Avatar, NamedObject)
    TAVIX_DECLARE_TRANSFER(Avatar)

public:
    static constexpr size_t kConstantBlockSize = 4096;

    Avatar(MemoryLabel label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    // An older constant whose human index array does not match its human skeleton gets it rebuilt.
    void CheckConsistency() override;

    // Null without a constant, and for a constant the kernels must not run on (its fault is logged
    // once, naming the avatar). Main thread.
    const gaitmor::AvatarConstant* GetAvatarConstant() const;
    // A usable constant with a human whose skeleton has nodes.
    bool IsHuman() const;

    // Takes a constant built on GetAllocator() with its byte size as built.
    void SetAvatarConstant(gaitmor::AvatarConstant* constant, uint32_t size);
    gaitmor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    std::map<uint32_t, core::string>& GetTOS() { return m_TOS; }
    const std::map<uint32_t, core::string>& GetTOS() const { return m_TOS; }
    ObjectUserList& GetObjectUsers() { return m_Users; }

private:
    enum class ConstantCheck : uint8_t
    {
        kUnchecked,
        kUsable,
        kRefused,
    };

    gaitmor::memory::ChainedAllocator m_Allocator{kConstantBlockSize};
    gaitmor::AvatarConstant* m_Avatar = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    uint32_t m_AvatarSize = 0;
    ObjectUserList m_Users;
    mutable ConstantCheck m_Check = ConstantCheck::kUnchecked;
};

// The humanoid's names for tools and scripts: 92 muscles (52 body, then 20 per hand as "Left Thumb
// Spread") and 54 bones (24 body, then 15 per hand as "Right Little Distal"). Built by the animator's
// class start and freed at its cleanup; empty outside.
void BuildHumanNameLists();
void FreeHumanNameLists();
const std::vector<core::string>& GetHumanMuscleNameList();
const std::vector<core::string>& GetHumanBoneNameList();
