/*
 * Makes the kit's CPU systems as AtlasedSystems, which drop their counts on the atlas set when
 * destroyed.
 */
#include "Runtime/GI/Realtime/HLRTManager.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"

AtlasedSystem::~AtlasedSystem()
{
    // Stays null until an atlas set is assigned; without one there is no count to return.
    if (m_AtlasTextures != nullptr)
        m_AtlasTextures->useCount.fetch_sub(GIRuntimeManager::kOutputCount);
}

void AtlasedSystem::Release()
{
    GIKit::KitDelete(this);
}

void HLRTManager::Release()
{
    GIKit::KitDelete(this);
}

GIKit::BaseSystem* HLRTManager::CreateCpuSystem(const GIKit::InputWorkspace* workspace, const GIKit::VisibilityData* visibility)
{
    return GIKit::KitNew<AtlasedSystem>("AtlasedSystem", workspace, visibility);
}
