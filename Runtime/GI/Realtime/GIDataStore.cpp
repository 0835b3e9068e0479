/*
 * Fills the records of the system and probe set maps from GI data files. Each loader pairs a file
 * reader with the record field it feeds, and the shared Load template reads first and touches the
 * map only on success, so the several files of one hash gather in one record.
 */
#include "Runtime/GI/Realtime/GIDataStore.h"

#include "Runtime/GI/Realtime/GIDataFiles.h"

namespace
{
// Names that carry a platform end in ".neo" with this value.
constexpr int kLoaderPlatform = -1;

// Reads into a local first: the map gains an entry only for data that arrived.
template <class T, class Map, class Record>
bool Load(bool (*read)(T**, const core::string&, const Hash128&, int, bool), T* Record::*field, const core::string& folder,
          const Hash128& hash, Map& map)
{
    T* result = nullptr;
    // Readers may return true with a null result when quiet; the null test keeps that out of the
    // map whatever the flag.
    if (!read(&result, folder, hash, kLoaderPlatform, false) || result == nullptr)
        return false;
    // Other fields of an existing record keep their values.
    map[hash].*field = result;
    return true;
}
} // namespace

bool GIDataStore::LoadInputWorkspace(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGIInputWorkspace, &RadiosityData::inputWorkspace, folder, hash, map);
}

bool GIDataStore::LoadVisibilityData(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGIVisibilityData, &RadiosityData::visibilityData, folder, hash, map);
}

bool GIDataStore::LoadClusterAlbedoData(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGIClusterAlbedoData, &RadiosityData::materialData, folder, hash, map);
}

bool GIDataStore::LoadSystemCore(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGISystemCore, &RadiosityData::systemCore, folder, hash, map);
}

bool GIDataStore::LoadRGBXTexture(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGIRGBXTexture, &RadiosityData::rgbxTexture, folder, hash, map);
}

bool GIDataStore::LoadEcmData(const core::string& folder, const Hash128& hash, GISystemDataMap& map)
{
    return Load(&ReadGIEcmData, &RadiosityData::ecmData, folder, hash, map);
}

// The member pointer must belong to the map's record type; mixing the two maps does not compile.
bool GIDataStore::LoadProbeSetCore(const core::string& folder, const Hash128& hash, GIProbeSetDataMap& map)
{
    return Load(&ReadGIProbeSetCore, &GIProbeSetData::probeSetCore, folder, hash, map);
}

bool GIDataStore::LoadProbeSetPositions(const core::string& folder, const Hash128& hash, GIProbeSetDataMap& map)
{
    return Load(&ReadGIProbeSetPositions, &GIProbeSetData::positions, folder, hash, map);
}
