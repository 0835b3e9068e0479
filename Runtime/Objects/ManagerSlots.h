#pragma once

#include "Runtime/Foundation/Containers/String.h"

class GameManager;
struct TypeRecord;

// Every manager has a fixed slot: 0-23 project-wide (GlobalGameManager), 24-27 per scene
// (LevelGameManager, filled when a scene becomes active). Slots whose class is not in the build have
// no expected type and stay empty.
constexpr int kManagerSlotCount = 28;
constexpr int kFirstLevelManagerSlot = 24;

enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kVortanManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshProjectSettingsSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kTavixAdsManagerSlot = 17,
    kClusterInputManagerSlot = 18,
    kRuntimeInitializeOnLoadManagerSlot = 19,
    kCloudWebServicesManagerSlot = 20,
    kTavixAnalyticsManagerSlot = 21,
    kTavixConnectSettingsSlot = 22,
    kCrashReportManagerSlot = 23,
    kOcclusionCullingSettingsSlot = 24,
    kRenderSettingsSlot = 25,
    kLightmapSettingsSlot = 26,
    kNavMeshSettingsSlot = 27,
};

// One static record, zeroed before any code runs.
struct ManagerSlotTable
{
    GameManager* managers[kManagerSlotCount];
    const TypeRecord* expectedTypes[kManagerSlotCount];
};

// The class name each slot expects.
const char* ManagerSlotClassName(int slot);

// Fills the expected types by exact class name from the numbered registry; clears them first. Engine
// start, after numbering.
void InitManagerSlotTypes();

// Main thread only; the table is not locked. A slot outside 0-27 reads as empty.
inline GameManager* GetManagerBySlot(int slot);
GameManager* GetManagerBySlotCopy(int slot);
bool HasManagerInSlot(int slot);
// Stores the pointer (null empties the slot); a slot outside 0-27 is reported and nothing is stored.
// The table does not own the manager: a manager empties its own slots when it is destroyed.
void SetManagerBySlot(int slot, GameManager* manager);
ManagerSlotTable& GetManagerSlotTable();

// Loads the managers needed before graphics (slots 0, 1, 10, 6, 11, 19, in that order) from the global
// managers file through the persistence layer. Returns "" on success, else the error text; a missing
// or mistyped manager leaves its slot empty and stops the load.
core::string LoadGlobalManagers(const core::string& path);
// Loads the global managers of the slots 0-23 selected by slotMask (a missing one leaves its slot
// empty), then the preload data at local id 1 of assetsPath and the assets it lists, and finishes that
// file. Returns "" on success, else the error text.
core::string LoadRemainingGlobalManagers(const char* managersPath, const char* assetsPath, unsigned slotMask);

// The process-wide "player is running" flag; always true in this engine.
bool GetGlobalPlayStateFlag();

extern ManagerSlotTable g_ManagerSlotTable;

inline GameManager* GetManagerBySlot(int slot)
{
    return static_cast<unsigned>(slot) < static_cast<unsigned>(kManagerSlotCount) ? g_ManagerSlotTable.managers[slot] : nullptr;
}
