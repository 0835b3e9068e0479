#include "Runtime/Objects/ManagerSlots.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/PersistentManager.h"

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

bool GetGlobalPlayStateFlag()
{
    return true;
}
