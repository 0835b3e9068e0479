/*
 * Turns albedo and emission textures into one colour per cluster. Each texel entry names a texel
 * and a cluster; the entries' decoded colours are averaged into the workspace, and the averages
 * are then copied into the buffers. Emission is also kept per entry, so that entries marked
 * dynamic can hold a set colour through later texture updates. To change emission by instance,
 * mark the instance dynamic, set its colour, then call UpdateEmissiveBuffer, since setting the
 * colour changes only the workspace.
 */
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
    return sizeof(ClusterColorBuffer) + sizeof(Float4) * clusters;
}

// Builds the record and its colour array in one caller-owned block, which must hold at least
// ColourBufferSize bytes. Without initial colours every cluster starts black with alpha 1.
ClusterColorBuffer* CreateColourBuffer(uint32_t clusters, const Float3* initial, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) ClusterColorBuffer();
    buffer->clusterCount = clusters;
    buffer->colours = reinterpret_cast<Float4*>(static_cast<uint8_t*>(memory) + sizeof(ClusterColorBuffer));
    for (uint32_t c = 0; c < clusters; ++c)
    {
        const Float3 colour = initial != nullptr ? initial[c] : Float3{};
        buffer->colours[c] = Float4{colour.x, colour.y, colour.z, 1.0f};
    }
    return buffer;
}

// Equal cluster counts are what keep the averaging and the copy inside the workspace and buffer
// arrays.
bool Matches(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
             const ClusterColorBuffer* buffer)
{
    return workspace != nullptr && data != nullptr && buffer != nullptr && workspace->clusterCount == data->clusterCount &&
           buffer->clusterCount == data->clusterCount;
}

bool TextureCovers(const ClusterAlbedoWorkspaceMaterialData* data, const TextureView& texture)
{
    // The texture may be larger than the albedo size. The row size is worked out in 64 bits so
    // that a large width can't overflow.
    return texture.texels != nullptr && texture.width >= data->albedoWidth && texture.height >= data->albedoHeight &&
           texture.rowPitch >= static_cast<int64_t>(texture.width) * 4;
}

uint32_t TexelAt(const ClusterAlbedoWorkspaceMaterialData* data, const TextureView& texture, uint32_t index)
{
    // The index counts texels in rows of albedoWidth, not of the texture's width, so a larger
    // texture is read from its first rows and columns. With albedoWidth 4, index 6 is x 2, y 1,
    // which lies at rowPitch + 8 bytes.
    const uint32_t x = index % static_cast<uint32_t>(data->albedoWidth);
    const uint32_t y = index / static_cast<uint32_t>(data->albedoWidth);
    uint32_t texel = 0;
    // Row steps are in bytes, and copying the texel out means rowPitch need not be a multiple of
    // four.
    std::memcpy(&texel, reinterpret_cast<const uint8_t*>(texture.texels) + static_cast<size_t>(y) * texture.rowPitch + x * 4u,
                sizeof(texel));
    return texel;
}

// Mean of the entries' colours per cluster; clusters without entries get zero. counts is scratch
// of one uint32 per cluster.
template <class ColorOf>
void AverageEntries(const ClusterAlbedoWorkspaceMaterialData* data, Float4* out, uint32_t* counts, ColorOf colourOf)
{
    // Both arrays are cleared first because counts is uninitialised scratch and out still holds
    // the previous averages.
    std::fill(counts, counts + data->clusterCount, 0u);
    std::fill(out, out + data->clusterCount, Float4{});
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        const Float4 colour = colourOf(i);
        // The entry's cluster indexes out and counts directly, so it must be below clusterCount.
        Float4& sum = out[data->entries[i].cluster];
        sum = Float4{sum.x + colour.x, sum.y + colour.y, sum.z + colour.z, sum.w + colour.w};
        ++counts[data->entries[i].cluster];
    }
    for (uint32_t c = 0; c < data->clusterCount; ++c)
    {
        // Skipping empty clusters avoids a division by zero and leaves them at the zero set above.
        if (counts[c] == 0)
            continue;
        // Two entries with red 1.0 and 0.5 sum to 1.5, and a scale of 0.5 gives 0.75.
        const float scale = 1.0f / static_cast<float>(counts[c]);
        out[c] = Float4{out[c].x * scale, out[c].y * scale, out[c].z * scale, out[c].w * scale};
    }
}

bool InstanceMatches(const GeoGuid& entry, const GeoGuid& instance, const GeoGuid& mask)
{
    // XOR leaves the bits that differ and the mask keeps those that matter. A mask of all zeros
    // therefore matches every entry.
    return ((entry.a ^ instance.a) & mask.a) == 0 && ((entry.b ^ instance.b) & mask.b) == 0;
}

float Channel(uint32_t texel, int index)
{
    // Channel 0 is the lowest byte: texel 0xFF000080 gives 128 / 255 for channel 0 and 1.0 for
    // channel 3.
    return static_cast<float>((texel >> (8 * index)) & 0xFFu) / 255.0f;
}

// The unused float gives this the same signature as DecodeEmissive.
Float4 DecodeAlbedo(uint32_t texel, float)
{
    return Float4{Channel(texel, 0), Channel(texel, 1), Channel(texel, 2), Channel(texel, 3)};
}

Float4 DecodeEmissive(uint32_t texel, float maxValue)
{
    // Alpha 51 with maxValue 10 gives a scale of 2, so a red byte of 255 decodes to 2.0. Results
    // can exceed 1.
    const float scale = Channel(texel, 3) * maxValue;
    return Float4{Channel(texel, 0) * scale, Channel(texel, 1) * scale, Channel(texel, 2) * scale, 1.0f};
}

bool CopyColours(const Float4* from, ClusterColorBuffer* buffer)
{
    std::memcpy(buffer->colours, from, sizeof(Float4) * buffer->clusterCount);
    return true;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return 0;
    // Must agree with the layout in CreateDynamicMaterialWorkspace: the record, two colours per
    // cluster, one colour per entry, one flag byte per entry. Two clusters and three entries need
    // seven Float4 and three bytes after the record.
    return sizeof(DynamicMaterialWorkspace) + 2 * sizeof(Float4) * data->clusterCount + sizeof(Float4) * data->entryCount +
           data->entryCount;
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* data, void* memory)
{
    if (data == nullptr || memory == nullptr)
        return nullptr;
    auto* workspace = new (memory) DynamicMaterialWorkspace();
    workspace->clusterCount = data->clusterCount;
    workspace->albedo = reinterpret_cast<Float4*>(static_cast<uint8_t*>(memory) + sizeof(DynamicMaterialWorkspace));
    workspace->entryCount = data->entryCount;
    workspace->emissive = workspace->albedo + data->clusterCount;
    workspace->entryEmissive = workspace->emissive + data->clusterCount;
    // The byte flags come last so that they don't disturb the alignment of the colour arrays.
    workspace->entryDynamic = reinterpret_cast<uint8_t*>(workspace->entryEmissive + data->entryCount);
    // The three colour arrays lie end to end, so one fill starting at albedo clears them all.
    std::fill(workspace->albedo, workspace->albedo + 2 * static_cast<size_t>(data->clusterCount) + data->entryCount, Float4{});
    std::fill(workspace->entryDynamic, workspace->entryDynamic + data->entryCount, uint8_t{0});
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : ColourBufferSize(workspace->clusterCount);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    // A workspace without default albedo gives a black buffer until a texture or an update fills
    // it.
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
    // On a mismatch neither the workspace nor the buffer has been touched.
    if (!Matches(workspace, data, buffer) || !TextureCovers(data, texture))
        return false;
    std::vector<uint32_t> counts(data->clusterCount);
    // The averages go to the workspace first, so that UpdateAlbedoBuffer can copy them again
    // without the texture.
    AverageEntries(data, workspace->albedo, counts.data(),
                   [&](uint32_t i) { return DecodeAlbedo(TexelAt(data, texture, data->entries[i].texel), 1.0f); });
    return CopyColours(workspace->albedo, buffer);
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureView& texture, int, EmissiveBuffer* buffer, float maxValue)
{
    if (!Matches(workspace, data, buffer) || !TextureCovers(data, texture))
        return false;
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        // Dynamic entries keep their colour here but still count in the averages below, so a
        // cluster can mix texture and set colours.
        if (workspace->entryDynamic[i] == 0)
            workspace->entryEmissive[i] = DecodeEmissive(TexelAt(data, texture, data->entries[i].texel), maxValue);
    }
    std::vector<uint32_t> counts(data->clusterCount);
    AverageEntries(data, workspace->emissive, counts.data(), [&](uint32_t i) { return workspace->entryEmissive[i]; });
    return CopyColours(workspace->emissive, buffer);
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    // SetMaterialEmissiveColour uses one counter per cluster; the extra one keeps the size above
    // zero when there are no clusters.
    return data == nullptr ? 0 : sizeof(uint32_t) * (static_cast<size_t>(data->clusterCount) + 1);
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         GeoGuid instance, GeoGuid instanceMask, GeoGuid, void*)
{
    // The flags are indexed by the data's entries, so the two entry counts must agree.
    if (workspace == nullptr || data == nullptr || workspace->entryCount != data->entryCount)
        return false;
    bool found = false;
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        if (InstanceMatches(data->entries[i].instance, instance, instanceMask))
        {
            // Marking leaves the entry's colour as it was until one is set. None of the functions
            // here clears the flag; creating the workspace anew does.
            workspace->entryDynamic[i] = 1;
            found = true;
        }
    }
    return found;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                               GeoGuid instance, GeoGuid instanceMask, GeoGuid, const Float4& colour, void* lookupWorkspace)
{
    if (workspace == nullptr || data == nullptr || lookupWorkspace == nullptr || workspace->entryCount != data->entryCount)
        return false;
    bool found = false;
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        // Entries not marked by InitialiseMaterialEmissiveAsDynamic are passed over even when
        // their instance matches, so marking must come first.
        if (workspace->entryDynamic[i] != 0 && InstanceMatches(data->entries[i].instance, instance, instanceMask))
        {
            workspace->entryEmissive[i] = colour;
            found = true;
        }
    }
    // Every cluster is averaged again, even when nothing matched. The scratch memory must be
    // aligned for uint32_t.
    AverageEntries(data, workspace->emissive, static_cast<uint32_t*>(lookupWorkspace),
                   [&](uint32_t i) { return workspace->entryEmissive[i]; });
    return found;
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                        AlbedoBuffer* buffer)
{
    // Copies stored averages only; no texture is read.
    return Matches(workspace, data, buffer) && CopyColours(workspace->albedo, buffer);
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                          EmissiveBuffer* buffer)
{
    return Matches(workspace, data, buffer) && CopyColours(workspace->emissive, buffer);
}
} // namespace GIKit
