// The stored forms of a mesh renderer (the renderer fields first), a mesh filter, the quality
// settings, the lightmap settings with their GI scene mapping, and the line, trail and sprite
// renderers, from arbitrary bytes. The first byte picks the reader (bits 0-1: stream, byte-swapped
// stream, converting reader under the class's type tree, the same with swapped bytes), bit 2 overlays
// the input on the first bytes of a valid stored object, bits 4-6 the class. Every object read is checked, loaded (after-load mode from the second
// byte), written again and destroyed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
// Reads arbitrary bytes into one of seven object classes and takes the result through the steps a
// loaded object meets. At start MakeTemplates fills g_Templates with a valid stored form and a
// type tree per class, and the seeds are written from these. Each input then builds a fresh
// object, reads into it with its class's template at hand, checks, loads, rewrites and destroys
// it. The class number ties everything together: it indexes the templates and the seed names and
// selects the case in MakeObject. The templates are only read once the run has begun.
constexpr size_t kOverlayBytes = 96;
// Has to equal the number of classes MakeObject can return, 0 to 6 with the default as 6; it also
// sizes the template array and the seed name list.
constexpr int kClassCount = 7;

// The caller owns the object and frees it with DestroyAndFreeObject. Reordering the cases changes
// which class an existing input selects and puts the seed names out of step.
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
        case 3:
            return NewObject<LightmapSettings>();
        case 4:
            return NewObject<LineRenderer>();
        case 5:
            return NewObject<TrailRenderer>();
        default:
            return NewObject<SpriteRenderer>();
    }
}

// A stored object with something in every list.
Object* MakeTemplateObject(int kind)
{
    // The class is found again by casting, so the branches need not follow the numbering. No
    // branch names MeshFilter: kind 1 is returned just as MakeObject built it.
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
    else if (auto* line = DynamicObjectCast<LineRenderer>(object))
    {
        // The count comes first because position 2 is the last of these three.
        line->SetVertexCount(3);
        line->SetPosition(2, Vector3f(1, 2, 3));
        line->GetParametersForWrite().numCornerVertices = 4;
        line->GetParametersForWrite().widthCurve.AddKey(Keyframe(0.5f, 2.0f));
    }
    else if (auto* trail = DynamicObjectCast<TrailRenderer>(object))
    {
        trail->m_Time = 2.0f;
        trail->m_Autodestruct = true;
        trail->GetParameters()->numCapVertices = 3;
    }
    else if (auto* sprite = DynamicObjectCast<SpriteRenderer>(object))
    {
        sprite->m_FlipX = true;
        sprite->m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    }
    else if (auto* lightmaps = DynamicObjectCast<LightmapSettings>(object))
    {
        dynamic_array<LightmapData> maps(MemoryLabel::TempAlloc);
        maps.resize_initialized(2, LightmapData{});
        lightmaps->SetLightmaps(maps);
        GISceneMapping& mapping = lightmaps->GetSceneMapping();
        // One element in each of the four mapping lists, so the stored form carries element data
        // and not just empty arrays.
        mapping.GetRenderers().push_back(GIRendererInformation{0, Vector4f(1, 1, 0, 0), 0, {}});
        mapping.GetSystems().push_back(GISystemInformation{0, 1, 0, 0, 0, {}, {}});
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{32, {}, 0});
        mapping.GetTerrainChunks().push_back(GITerrainChunksInformation{0, 1, 1});
    }
    return object;
}

// What an input needs from its class: valid bytes to overlay, and the type tree that the
// converting readers follow.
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
        // Bytes and tree are taken from the same object, so they describe the same layout, and
        // both are used long after that object is destroyed.
        g_Templates[kind].bytes = FuzzWriteStoredForm(*object);
        FuzzBuildTypeTree(*object, g_Templates[kind].tree);
        DestroyAndFreeObject(object);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // Needs the engine running, since it creates objects, and must precede the seeds, which copy
    // the template bytes.
    MakeTemplates();
    if (const char* folder = FuzzSeedFolder())
    {
        const char* names[kClassCount] = {"mesh-renderer", "mesh-filter", "quality", "lightmaps", "line", "trail", "sprite"};
        for (int kind = 0; kind < kClassCount; ++kind)
        {
            for (int reader : {0, 2})
            {
                // Mirrors the decoding in LLVMFuzzerTestOneInput. The trail renderer (5) with the
                // converting reader (2) gives 5 << 4 | 2 = 0x52, which decodes to reader 2, no
                // overlay, kind 5. The second byte asks for after-load mode 1.
                std::vector<uint8_t> seed = {static_cast<uint8_t>(reader | (kind << 4)), 1};
                seed.insert(seed.end(), g_Templates[kind].bytes.begin(), g_Templates[kind].bytes.end());
                const std::string name = std::string(names[kind]) + (reader == 0 ? "-stream" : "-converting");
                WriteFuzzSeed(folder, name.c_str(), seed.data(), seed.size());
            }
        }
        // A seed run ends here, before any input is tried.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both selector bytes must be present; exactly two bytes is accepted and leaves an empty
    // payload.
    if (size < 2)
        return 0;
    const int reader = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    // Three bits give 0 to 7, and the modulo folds 7 back to 0, so MeshRenderer is reached by two
    // values and the index stays inside g_Templates. Bits 3 and 7 of the first byte have no
    // effect.
    const int kind = ((data[0] >> 4) & 7) % kClassCount;
    const unsigned afterLoadMode = data[1];
    FuzzInput input{data + 2, size - 2};

    Object* object = MakeObject(kind);
    const Template& form = g_Templates[kind];
    FuzzReadStoredForm(*object, reader, overlay, input, form.tree, form.bytes, kOverlayBytes);
    // Comes before the load step, so OnAfterLoad works on fields that have been through the
    // consistency check and not on the values as read.
    object->CheckConsistency();
    object->OnAfterLoad(afterLoadMode);
    // Extra queries for the lightmap settings, run on the mapping that was just read; for the
    // other classes the cast gives null.
    if (auto* lightmaps = DynamicObjectCast<LightmapSettings>(object))
    {
        lightmaps->GetLightmapDecodeValues();
        dynamic_array<Hash128> hashes(MemoryLabel::TempAlloc);
        lightmaps->GetSceneMapping().GetRadiositySystemHashes(hashes);
    }
    FuzzWriteStoredForm(*object);
    DestroyAndFreeObject(object);
    // Works on renderer updates as a whole, not on this object, so it can follow the destruction;
    // what this input queued is handled before the next one starts.
    Renderer::ProcessPendingSceneUpdates(true);
    return 0;
}
