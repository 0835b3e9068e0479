#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitMaterial.h"
#include "Runtime/GI/Realtime/ProbeSetPositions.h"

// The chart map of a system: one chart index per albedo texel.
struct GIEcmData
{
    uint32_t* texels = nullptr; // label GI, 16-byte aligned; none when width x height is 0 or less
    int32_t width = 0;
    int32_t height = 0;
};

void FreeEcmData(GIEcmData* data);

// The loaded data of one GI system; the record owns everything it points to.
struct RadiosityData
{
    GIKit::InputWorkspace* inputWorkspace = nullptr;
    GIKit::VisibilityData* visibilityData = nullptr;
    GIKit::RadSystemCore* systemCore = nullptr;
    GIKit::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    GIKit::GeoRGBXTexture* rgbxTexture = nullptr;
    GIEcmData* ecmData = nullptr;
    // Made on first need, from the kit's allocator.
    uint32_t* albedoTextureData = nullptr;
    uint32_t* emissiveTextureData = nullptr;
    GIKit::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    GIKit::AlbedoBuffer* albedoBuffer = nullptr;
    GIKit::EmissiveBuffer* emissiveBuffer = nullptr;

    // Needs the core, the material data and the input workspace; true when all five buffers exist.
    bool AllocateDynamicBuffers();
    void Release();

private:
    void ReleaseDynamicBuffers();
};

// The loaded data of one probe set.
struct GIProbeSetData
{
    GIKit::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;

    void Release();
};
