// The stored forms of a mesh renderer (the renderer fields first), a mesh filter, the quality
// settings and the lightmap settings with their GI scene mapping, from arbitrary bytes. The first byte
// picks the reader (bits 0-1: stream, byte-swapped stream, converting reader under the class's type
// tree, the same with swapped bytes), bit 2 overlays the input on the first bytes of a valid stored
// object, bits 4-5 the class. Every object read is checked, loaded (after-load mode from the second
// byte), written again and destroyed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Meshes/LightmapSettings.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
constexpr size_t kOverlayBytes = 96;
constexpr int kClassCount = 4;

Object* MakeObject(int kind)
{
    switch (kind)
    {
        case 0:
            return NewObject<MeshRenderer>();
        case 1:
            return NewObject<MeshFilter>();
        case 2:
            return NewObject<QualitySettings>();
        default:
            return NewObject<LightmapSettings>();
    }
}

// A stored object with something in every list.
Object* MakeTemplateObject(int kind)
{
    Object* object = MakeObject(kind);
    if (auto* renderer = DynamicObjectCast<MeshRenderer>(object))
    {
        renderer->SetMaterialCount(2);
        renderer->SetStaticBatchInfo(1, 1);
        renderer->SetLightmapIndex(3);
        renderer->SetSortingOrder(-2);
    }
    else if (auto* quality = DynamicObjectCast<QualitySettings>(object))
    {
        quality->Reset();
    }
    else if (auto* lightmaps = DynamicObjectCast<LightmapSettings>(object))
    {
        dynamic_array<LightmapData> maps(MemoryLabel::TempAlloc);
        maps.resize_initialized(2, LightmapData{});
        lightmaps->SetLightmaps(maps);
        GISceneMapping& mapping = lightmaps->GetSceneMapping();
        mapping.GetRenderers().push_back(GIRendererInformation{0, Vector4f(1, 1, 0, 0), 0, {}});
        mapping.GetSystems().push_back(GISystemInformation{0, 1, 0, 0, 0, {}, {}});
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{32, {}, 0});
        mapping.GetTerrainChunks().push_back(GITerrainChunksInformation{0, 1, 1});
    }
    return object;
}

struct Template
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    TypeTree tree{MemoryLabel::TempAlloc};
};
Template* g_Templates = nullptr;

void MakeTemplates()
{
    g_Templates = new Template[kClassCount];
    for (int kind = 0; kind < kClassCount; ++kind)
    {
        Object* object = MakeTemplateObject(kind);
        g_Templates[kind].bytes = FuzzWriteStoredForm(*object);
        FuzzBuildTypeTree(*object, g_Templates[kind].tree);
        DestroyAndFreeObject(object);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    MakeTemplates();
    if (const char* folder = FuzzSeedFolder())
    {
        const char* names[kClassCount] = {"mesh-renderer", "mesh-filter", "quality", "lightmaps"};
        for (int kind = 0; kind < kClassCount; ++kind)
        {
            for (int reader : {0, 2})
            {
                std::vector<uint8_t> seed = {static_cast<uint8_t>(reader | (kind << 4)), 1};
                seed.insert(seed.end(), g_Templates[kind].bytes.begin(), g_Templates[kind].bytes.end());
                const std::string name = std::string(names[kind]) + (reader == 0 ? "-stream" : "-converting");
                WriteFuzzSeed(folder, name.c_str(), seed.data(), seed.size());
            }
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int reader = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    const int kind = (data[0] >> 4) & 3;
    const unsigned afterLoadMode = data[1];
    FuzzInput input{data + 2, size - 2};

    Object* object = MakeObject(kind);
    const Template& form = g_Templates[kind];
    FuzzReadStoredForm(*object, reader, overlay, input, form.tree, form.bytes, kOverlayBytes);
    object->CheckConsistency();
    object->OnAfterLoad(afterLoadMode);
    if (auto* lightmaps = DynamicObjectCast<LightmapSettings>(object))
    {
        lightmaps->GetLightmapDecodeValues();
        dynamic_array<Hash128> hashes(MemoryLabel::TempAlloc);
        lightmaps->GetSceneMapping().GetRadiositySystemHashes(hashes);
    }
    FuzzWriteStoredForm(*object);
    DestroyAndFreeObject(object);
    Renderer::ProcessPendingSceneUpdates(true);
    return 0;
}
