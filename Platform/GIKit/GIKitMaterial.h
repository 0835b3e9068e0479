#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/GIKitData.h"

// Surface properties per cluster: the albedo and emission the solve multiplies and adds. Both are
// averaged from the system's albedo and emission textures through the cluster albedo data.
namespace GIKit
{
struct ClusterColorBuffer
{
    uint32_t clusterCount = 0;
    Float4* colours = nullptr; // follows the record in the same memory
};
using AlbedoBuffer = ClusterColorBuffer;
using EmissiveBuffer = ClusterColorBuffer;

// Per-cluster averages of the last textures, kept so that the buffers can be refreshed alone, and
// the emission of every texel entry: entries of an instance made dynamic keep the colour set for
// them instead of the texture's.
struct DynamicMaterialWorkspace
{
    uint32_t clusterCount = 0;
    uint32_t entryCount = 0;
    Float4* albedo = nullptr;
    Float4* emissive = nullptr;
    Float4* entryEmissive = nullptr;
    uint8_t* entryDynamic = nullptr;
};

// A texture the caller owns: RGBA texels of 8 bits, rowPitch bytes apart.
struct TextureView
{
    const uint32_t* texels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowPitch = 0;
};

// Sizes first, then creation in memory of that size that the caller owns and frees.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* data, void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);

// Averages the texture's texels per cluster into the workspace and the buffer. False when a size
// does not match (texture smaller than the albedo size, buffer of another cluster count).
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureView& texture, int textureType, AlbedoBuffer* buffer);
// Emission texels are RGBM: colour = rgb / 255 x (alpha / 255 x maxValue).
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureView& texture, int textureType, EmissiveBuffer* buffer, float maxValue);
// Per-instance emission. An entry matches when its instance GUID equals instance in the bits of
// instanceMask; the material mask is for data that keeps material GUIDs, which ours does not. Both
// answer false when no entry matches. The lookup workspace is scratch of the size asked for.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data);
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         GeoGuid instance, GeoGuid instanceMask, GeoGuid materialMask, void* lookupWorkspace);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                               GeoGuid instance, GeoGuid instanceMask, GeoGuid materialMask, const Float4& colour,
                               void* lookupWorkspace);

// Copy the workspace's averages into the buffers again.
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                        AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                          EmissiveBuffer* buffer);
} // namespace GIKit
