#pragma once

#include <filesystem>
#include <fstream>
#include <vector>

#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

// The facing patches of the kit's fixtures as GI data files in a scene's GI folder, for the runtime
// manager's tests: one system (stored under kGISystemHash) and the probe between the patches.
namespace GIRuntimeFixtures
{
using namespace GIKitFixtures;

const Hash128 kGISystemHash{{0x0123456789abcdefull, 0xfedcba9876543210ull}};
const Hash128 kGIProbeHash{{0x55aa55aa55aa55aaull, 0x1ull}};
const Hash128 kGIAtlasHash{{0xa71a5ull, 0x2ull}};
const Hash128 kGIInstanceA{{0xa, 0x1}};
const Hash128 kGIInstanceB{{0xb, 0x1}};

inline void WriteGIFile(const core::string& folder, const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(folder.c_str()) / GetGIFileName(hash, extension).c_str();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file of the system and the probe set; patch A's texels belong to kGIInstanceA, B's to kGIInstanceB.
inline void WriteFacingPatchesData(const core::string& folder)
{
    WriteGIFile(folder, kGISystemHash, "iws.neo", Bytes(&WriteInputWorkspace, FacingPatchesWorkspace()));
    std::vector<uint8_t> vis;
    MemoryGeoStream visStream(vis);
    WriteVisibilityData(visStream, {255, 255});
    WriteGIFile(folder, kGISystemHash, "vis", vis);
    ClusterAlbedoSource albedo = FacingPatchesAlbedo();
    albedo.entries[0].instance = ToGeoGuid(kGIInstanceA);
    albedo.entries[1].instance = ToGeoGuid(kGIInstanceB);
    WriteGIFile(folder, kGISystemHash, "caw", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, albedo));
    WriteGIFile(folder, kGISystemHash, "rsc.neo", Bytes(&WriteRadSystemCore, FacingPatchesCore()));
    GeoRGBXTexture* texture = GeoRGBXTexture::Create();
    texture->Resize(2, 1);
    texture->GetTexels()[0] = 0x11223344u;
    texture->GetTexels()[1] = 0x55667788u;
    std::vector<uint8_t> rgb;
    MemoryGeoStream rgbStream(rgb);
    texture->Save(rgbStream);
    texture->Release();
    WriteGIFile(folder, kGISystemHash, "rgb", rgb);
    std::vector<uint8_t> ecm;
    MemoryGeoStream ecmStream(ecm);
    WriteValue(ecmStream, int32_t(2));
    WriteValue(ecmStream, int32_t(1));
    WriteValue(ecmStream, uint32_t(1));
    WriteValue(ecmStream, uint32_t(2));
    WriteGIFile(folder, kGISystemHash, "ecm", ecm);
    WriteGIFile(folder, kGIProbeHash, "rpc.neo", Bytes(&WriteRadProbeSetCore, ProbeBetweenPatches()));
    std::vector<uint8_t> pos;
    MemoryGeoStream posStream(pos);
    WriteValue(posStream, uint32_t(1));
    WriteValue(posStream, Vector4f(0, 0.5f, 0, 1));
    WriteGIFile(folder, kGIProbeHash, "pos", pos);
}

// The facing patches' system in the mapping: its output at (offsetX, offsetY) of one atlas, the probe set.
inline void MapFacingPatches(GISceneMapping& mapping, int atlasSize, int offsetX, int offsetY)
{
    mapping.Clear();
    mapping.GetSystems().push_back(
        GISystemInformation{0, 0, 0, offsetX, offsetY, ToHash128(kSystemGuid), kGISystemHash});
    mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{atlasSize, kGIAtlasHash, 0});
    mapping.GetProbesets().push_back(kGIProbeHash);
    mapping.RebuildRendererIndex();
}
} // namespace GIRuntimeFixtures
