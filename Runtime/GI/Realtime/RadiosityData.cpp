/*
 * Frees the loaded data of GI systems and probe sets, and makes a system's working buffers for
 * changing materials. Their sizes come from the loaded core, material data and input workspace, so
 * those must be in place first. Each part goes back the way it was allocated: kit data through the
 * kit's release calls, working buffers through KitFree, chart maps and probe positions to the
 * engine's GI label.
 */
#include "Runtime/GI/Realtime/RadiosityData.h"

#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

void FreeEcmData(GIEcmData* data)
{
    if (data == nullptr)
        return;
    // The texels are a separate block, absent for an empty map, and must go while data can still
    // be read.
    if (data->texels != nullptr)
        TAVIX_FREE(MemoryLabel::GI, data->texels);
    TAVIX_DELETE(data, MemoryLabel::GI);
}

void RadiosityData::ReleaseDynamicBuffers()
{
    GIKit::KitFree(albedoTextureData);
    GIKit::KitFree(emissiveTextureData);
    GIKit::KitFree(dynamicMaterialWorkspace);
    GIKit::KitFree(albedoBuffer);
    GIKit::KitFree(emissiveBuffer);
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
}

bool RadiosityData::AllocateDynamicBuffers()
{
    if (systemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // The albedo data's cluster count is only its own claim: a workspace sized from it for other
    // clusters than the input workspace's would never match the buffers, and the claim can be huge.
    if (materialData->clusterCount != inputWorkspace->clusterCount)
    {
        ErrorString(Format("GI system data: the cluster albedo data has %u clusters, the input workspace %u.",
                           materialData->clusterCount, inputWorkspace->clusterCount));
        return false;
    }
    // Old buffers go only after the checks pass, so a refused call leaves them as they were. A
    // failure further down leaves a partial set owned by the record, which the next call or
    // Release frees.
    ReleaseDynamicBuffers();
    using namespace GIKit;
    dynamicMaterialWorkspace = CreateDynamicMaterialWorkspace(
        materialData, KitAllocate(CalcDynamicMaterialWorkspaceSize(materialData), kKitAlignment, "DynamicMaterialWorkspace"));
    albedoBuffer =
        CreateAlbedoBuffer(inputWorkspace, KitAllocate(CalcAlbedoBufferSize(inputWorkspace), kKitAlignment, "AlbedoBuffer"));
    emissiveBuffer = CreateEmissiveBuffer(inputWorkspace,
                                          KitAllocate(CalcEmissiveBufferSize(inputWorkspace), kKitAlignment, "EmissiveBuffer"));
    int32_t width = 0;
    int32_t height = 0;
    // Without a usable size both texel arrays stay null, so the result is false even if the three
    // kit buffers were made.
    if (GetTextureSize(systemCore, 1, width, height) && width > 0 && height > 0)
    {
        // One uint32_t per texel, so 256 x 128 needs 131072 bytes. The casts come first so that
        // the product is not formed in int.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
        albedoTextureData = static_cast<uint32_t*>(KitAllocate(bytes, kKitAlignment, "albedoTextureData"));
        emissiveTextureData = static_cast<uint32_t*>(KitAllocate(bytes, kKitAlignment, "emissiveTextureData"));
        if (albedoTextureData != nullptr)
            std::memset(albedoTextureData, 0, bytes);
        if (emissiveTextureData != nullptr)
            std::memset(emissiveTextureData, 0, bytes);
    }
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
           albedoTextureData != nullptr && emissiveTextureData != nullptr;
}

// Frees what the record points to, not the record itself; the pointers are nulled so that a second
// call cannot free a part twice.
void RadiosityData::Release()
{
    GIKit::ReleaseInputWorkspace(inputWorkspace);
    GIKit::ReleaseVisibilityData(visibilityData);
    GIKit::ReleaseRadSystemCore(systemCore);
    GIKit::ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    FreeEcmData(ecmData);
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    systemCore = nullptr;
    materialData = nullptr;
    rgbxTexture = nullptr;
    ecmData = nullptr;
    ReleaseDynamicBuffers();
}

void GIProbeSetData::Release()
{
    GIKit::ReleaseRadProbeSetCore(probeSetCore);
    TAVIX_DELETE(positions, MemoryLabel::GI);
    probeSetCore = nullptr;
    positions = nullptr;
}
