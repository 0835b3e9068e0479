#include "Platform/GIKit/GIKitMaterial.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace GIKit
{
namespace
{
size_t ColourBufferSize(uint32_t clusters)
{
    return sizeof(ClusterColourBuffer) + sizeof(Float4) * clusters;
}

ClusterColourBuffer* CreateColourBuffer(uint32_t clusters, const Float3* initial, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) ClusterColourBuffer();
    buffer->clusterCount = clusters;
    buffer->colours = reinterpret_cast<Float4*>(static_cast<uint8_t*>(memory) + sizeof(ClusterColourBuffer));
    for (uint32_t c = 0; c < clusters; ++c)
    {
        const Float3 colour = initial != nullptr ? initial[c] : Float3{};
        buffer->colours[c] = Float4{colour.x, colour.y, colour.z, 1.0f};
    }
    return buffer;
}

bool Matches(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
             const ClusterColourBuffer* buffer)
{
    return workspace != nullptr && data != nullptr && buffer != nullptr && workspace->clusterCount == data->clusterCount &&
           buffer->clusterCount == data->clusterCount;
}

// Mean of the decoded texels that feed each cluster; clusters without texels get zero.
bool AverageTexels(const ClusterAlbedoWorkspaceMaterialData* data, const TextureView& texture, Float4* out,
                   Float4 (*decode)(uint32_t texel, float maxValue), float maxValue)
{
    if (texture.texels == nullptr || texture.width < data->albedoWidth || texture.height < data->albedoHeight ||
        texture.rowPitch < texture.width * 4)
        return false;
    std::vector<uint32_t> counts(data->clusterCount, 0);
    for (uint32_t c = 0; c < data->clusterCount; ++c)
        out[c] = Float4{};
    const uint8_t* base = reinterpret_cast<const uint8_t*>(texture.texels);
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        const AlbedoTexelEntry& entry = data->entries[i];
        const uint32_t x = entry.texel % static_cast<uint32_t>(data->albedoWidth);
        const uint32_t y = entry.texel / static_cast<uint32_t>(data->albedoWidth);
        uint32_t texel = 0;
        std::memcpy(&texel, base + static_cast<size_t>(y) * texture.rowPitch + x * 4u, sizeof(texel));
        const Float4 colour = decode(texel, maxValue);
        Float4& sum = out[entry.cluster];
        sum.x += colour.x;
        sum.y += colour.y;
        sum.z += colour.z;
        sum.w += colour.w;
        ++counts[entry.cluster];
    }
    for (uint32_t c = 0; c < data->clusterCount; ++c)
    {
        if (counts[c] == 0)
            continue;
        const float scale = 1.0f / static_cast<float>(counts[c]);
        out[c] = Float4{out[c].x * scale, out[c].y * scale, out[c].z * scale, out[c].w * scale};
    }
    return true;
}

float Channel(uint32_t texel, int index)
{
    return static_cast<float>((texel >> (8 * index)) & 0xFFu) / 255.0f;
}

Float4 DecodeAlbedo(uint32_t texel, float)
{
    return Float4{Channel(texel, 0), Channel(texel, 1), Channel(texel, 2), Channel(texel, 3)};
}

Float4 DecodeEmissive(uint32_t texel, float maxValue)
{
    const float scale = Channel(texel, 3) * maxValue;
    return Float4{Channel(texel, 0) * scale, Channel(texel, 1) * scale, Channel(texel, 2) * scale, 1.0f};
}

bool CopyColours(const Float4* from, ClusterColourBuffer* buffer)
{
    std::memcpy(buffer->colours, from, sizeof(Float4) * buffer->clusterCount);
    return true;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    return data == nullptr ? 0 : sizeof(DynamicMaterialWorkspace) + 2 * sizeof(Float4) * data->clusterCount;
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* data, void* memory)
{
    if (data == nullptr || memory == nullptr)
        return nullptr;
    auto* workspace = new (memory) DynamicMaterialWorkspace();
    workspace->clusterCount = data->clusterCount;
    workspace->albedo = reinterpret_cast<Float4*>(static_cast<uint8_t*>(memory) + sizeof(DynamicMaterialWorkspace));
    workspace->emissive = workspace->albedo + data->clusterCount;
    std::fill(workspace->albedo, workspace->albedo + 2 * static_cast<size_t>(data->clusterCount), Float4{});
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : ColourBufferSize(workspace->clusterCount);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return workspace == nullptr ? nullptr : CreateColourBuffer(workspace->clusterCount, workspace->defaultAlbedo, memory);
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : ColourBufferSize(workspace->clusterCount);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return workspace == nullptr ? nullptr : CreateColourBuffer(workspace->clusterCount, nullptr, memory);
}

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureView& texture, int, AlbedoBuffer* buffer)
{
    return Matches(workspace, data, buffer) && AverageTexels(data, texture, workspace->albedo, &DecodeAlbedo, 1.0f) &&
           CopyColours(workspace->albedo, buffer);
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureView& texture, int, EmissiveBuffer* buffer, float maxValue)
{
    return Matches(workspace, data, buffer) && AverageTexels(data, texture, workspace->emissive, &DecodeEmissive, maxValue) &&
           CopyColours(workspace->emissive, buffer);
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                        AlbedoBuffer* buffer)
{
    return Matches(workspace, data, buffer) && CopyColours(workspace->albedo, buffer);
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                          EmissiveBuffer* buffer)
{
    return Matches(workspace, data, buffer) && CopyColours(workspace->emissive, buffer);
}
} // namespace GIKit
