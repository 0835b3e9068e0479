#include "Runtime/GI/Realtime/HLRTManager.h"

#include "Platform/GIKit/GIKitMemory.h"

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
