#include "Runtime/Objects/ManagerSlots.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/PersistentManager.h"

ManagerSlotTable g_ManagerSlotTable;

namespace
{
const char* const kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "VortanManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "TavixAdsManager",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "TavixAnalyticsManager",
    "TavixConnectSettings",
    "CrashReportManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidSlot(int slot)
{
    return static_cast<unsigned>(slot) < static_cast<unsigned>(kManagerSlotCount);
}

core::string ManagerLoadFailure(int slot)
{
    return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\n"
                  "editor and platform support versions.",
                  kSlotClassNames[slot], slot);
}
} // namespace

const char* ManagerSlotClassName(int slot)
{
    return IsValidSlot(slot) ? kSlotClassNames[slot] : "";
}

void InitManagerSlotTypes()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        g_ManagerSlotTable.expectedTypes[slot] = nullptr;
    const TypeRegistry& registry = GetTypeRegistry();
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        g_ManagerSlotTable.expectedTypes[slot] = registry.TypeRecordForName(kSlotClassNames[slot], false);
}

GameManager* GetManagerBySlotCopy(int slot)
{
    return GetManagerBySlot(slot);
}

bool HasManagerInSlot(int slot)
{
    return GetManagerBySlot(slot) != nullptr;
}

void SetManagerBySlot(int slot, GameManager* manager)
{
    if (!IsValidSlot(slot))
    {
        ErrorString(Format("Manager slot %i is out of range", slot));
        return;
    }
    g_ManagerSlotTable.managers[slot] = manager;
}

ManagerSlotTable& GetManagerSlotTable()
{
    return g_ManagerSlotTable;
}

core::string LoadGlobalManagers(const core::string& path)
{
    static const int kEarlySlots[] = {kPlayerSettingsSlot, kInputManagerSlot,    kBuildSettingsSlot,
                                      kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};
    PersistentManager* persistence = GetPersistentManagerPtr();
    for (int slot : kEarlySlots)
    {
        const int instanceID = persistence != nullptr ? persistence->InstanceIDForPathAndLocalID(path.c_str(), slot + 1) : 0;
        Object* object = InstanceIDToObject(instanceID);
        const TypeRecord* expected = g_ManagerSlotTable.expectedTypes[slot];
        // A manager of another class must not stay in the slot: every reader casts it to the slot's class.
        if (object == nullptr || expected == nullptr || !object->IsDerivedFrom(expected))
        {
            g_ManagerSlotTable.managers[slot] = nullptr;
            return ManagerLoadFailure(slot);
        }
        g_ManagerSlotTable.managers[slot] = static_cast<GameManager*>(object);
    }
    return core::string();
}

core::string LoadRemainingGlobalManagers(const char* managersPath, const char* assetsPath, unsigned slotMask)
{
    PersistentManager* persistence = GetPersistentManagerPtr();
    auto resolve = [persistence](const char* path, int64_t localID) {
        return InstanceIDToObject(persistence != nullptr ? persistence->InstanceIDForPathAndLocalID(path, localID) : 0);
    };

    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        const TypeRecord* expected = g_ManagerSlotTable.expectedTypes[slot];
        if ((slotMask & (1u << slot)) == 0 || expected == nullptr)
            continue;
        Object* object = resolve(managersPath, slot + 1);
        // Later managers are optional, but one of another class must not stay in the slot.
        if (object != nullptr && !object->IsDerivedFrom(expected))
        {
            ErrorString(ManagerLoadFailure(slot).c_str());
            object = nullptr;
        }
        g_ManagerSlotTable.managers[slot] = static_cast<GameManager*>(object);
    }

    const Object* preloadData = resolve(assetsPath, 1);
    dynamic_array<int> instanceIDs(MemoryLabel::TempJobAlloc);
    if (preloadData == nullptr || !CopyPreloadListAssets(*preloadData, instanceIDs))
        return "PreloadData is missing. It should always be there.";
    if (!instanceIDs.empty())
        persistence->LoadObjects(instanceIDs.data(), static_cast<int>(instanceIDs.size()));
    if (persistence->LoadFileCompletely(assetsPath))
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return core::string();
}

bool GetGlobalPlayStateFlag()
{
    return true;
}
