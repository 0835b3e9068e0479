/*
 * Looks up scenes and totals renderer counts in baked occlusion data, and fetches the occlusion
 * settings manager from its slot. The functions keep no state of their own.
 */
#include "Runtime/GI/OcclusionCulling.h"

#include <limits>

#include "Runtime/Objects/ManagerSlots.h"

const OcclusionScene* FindOcclusionSceneEntry(const OcclusionCullingData* data, const uint32_t guid[4])
{
    if (data == nullptr)
        return nullptr;
    for (const OcclusionScene& scene : data->scenes)
    {
        if (scene.guid[0] == guid[0] && scene.guid[1] == guid[1] && scene.guid[2] == guid[2] && scene.guid[3] == guid[3])
            return &scene;
    }
    return nullptr;
}

int32_t GetOcclusionRendererCount(const OcclusionCullingData* data)
{
    if (data == nullptr)
        return 0;
    // The 64-bit sum cannot overflow before the check below: 2,000,000,000 plus 1,000,000,000 is
    // held as 3,000,000,000 and returned as 2,147,483,647.
    int64_t total = 0;
    for (const OcclusionScene& scene : data->scenes)
    {
        if (scene.rendererCount > 0)
            total += scene.rendererCount;
        if (total >= std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(total);
}

GameManager* GetOcclusionCullingSettings()
{
    return GetManagerBySlot(kOcclusionCullingSettingsSlot);
}

GameManager* GetOcclusionCullingSettingsCopy()
{
    return GetManagerBySlotCopy(kOcclusionCullingSettingsSlot);
}
