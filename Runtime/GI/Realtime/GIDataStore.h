#pragma once

#include <map>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/GI/Realtime/SortedHashSet.h"

using GISystemDataMap = std::map<Hash128, RadiosityData, Hash128Order>;
using GIProbeSetDataMap = std::map<Hash128, GIProbeSetData, Hash128Order>;

// The loaded GI data of the scenes: one record per radiosity system and per probe set. The
// runtime manager releases the records' contents before the store goes (RadiosityData::Release,
// GIProbeSetData::Release); destruction frees the containers only.
struct GIDataStore
{
    SortedHashSet<Hash128> m_LoadedSystems;
    SortedHashSet<Hash128> m_NewSystems;
    GISystemDataMap m_SystemData;
    SortedHashSet<Hash128> m_LoadedProbeSets;
    SortedHashSet<Hash128> m_NewProbeSets;
    GIProbeSetDataMap m_ProbeSetData;

    // Each reads one file (platform -1, not quiet) and stores it in the entry of hash, found or
    // made with all fields null. A failed read stores nothing and makes no entry.
    static bool LoadInputWorkspace(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadVisibilityData(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadClusterAlbedoData(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadSystemCore(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadRGBXTexture(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadEcmData(const core::string& folder, const Hash128& hash, GISystemDataMap& map);
    static bool LoadProbeSetCore(const core::string& folder, const Hash128& hash, GIProbeSetDataMap& map);
    static bool LoadProbeSetPositions(const core::string& folder, const Hash128& hash, GIProbeSetDataMap& map);
};
