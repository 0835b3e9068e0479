#pragma once

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Scripts/Game/Core/GameTexts.h"

// The game's tags registered as the bundled managers do, and physics for the objects' colliders;
// each only once per process.
inline void AddGameManagers()
{
    if (GetManagerBySlot(kTagManagerSlot) == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        int id = TagManager::kFirstUserTagID;
        for (const char* tag : Game::Texts::kTags)
            tags->RegisterTag(id++, LabeledString(tag, MemoryLabel::BaseObject));
        SetManagerBySlot(kTagManagerSlot, tags);
    }
    if (GetManagerBySlot(kPhysicsManagerSlot) == nullptr)
        SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
}
