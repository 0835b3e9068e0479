// Arbitrary bytes read as a stored Light, then the consistency checks and the derived values: no crash,
// and the light maths see only finite values with the intensity in [0, 8]. The first byte picks the
// reader (bits 0-1: 0 the stream reader, 1 the swapping stream reader, 2 and 3 the converting reader over
// the class's type tree, 3 in the other byte order), the stored class version of the converting reads
// (bits 2-4: version 1 + the value modulo 7) and, with bit 5, an older "m_ActuallyLightmapped" flag
// appended to the stored tree. The rest is the stored data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
void RequireFinite(float value)
{
    if (!std::isfinite(value))
        __builtin_trap(); // a light value for culling or the shaders is not finite
}

void RequireFinite(const Vector4f& v)
{
    RequireFinite(v.x);
    RequireFinite(v.y);
    RequireFinite(v.z);
    RequireFinite(v.w);
}

// The class's own tree at a stored version, with the flag older files kept in place of the baked index.
void MakeStoredTree(Light& light, int version, bool lightmappedFlag, TypeTree& tree)
{
    GenerateTypeTree(light, tree, 0);
    tree.GetMutableNode(tree.Root()).m_Version = static_cast<int16_t>(version);
    if (!lightmappedFlag)
        return;
    TypeTreeIterator flag = tree.AddChildNode(tree.Root());
    tree.SetTypeName(flag, "bool");
    tree.SetName(flag, "m_ActuallyLightmapped");
    tree.GetMutableNode(flag).m_ByteSize = 1;
}

void WriteSeeds(const char* folder)
{
    Light* light = NewObject<Light>();
    light->Reset();
    light->SetLightType(kLightSpot);
    light->SetColor(ColorRGBAf(1.0f, 0.8f, 0.6f, 1.0f));
    light->SetIntensity(2.0f);
    light->SetRange(12.0f);
    light->SetDrawHalo(true);
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(*light, bytes, 0);
    struct Seed
    {
        const char* name;
        uint8_t mode;
    } seeds[] = {{"stream", 0}, {"converted-v7", 2 | (6 << 2)}, {"converted-v2", 2 | (1 << 2)},
                 {"converted-v6-lightmapped", 2 | (5 << 2) | (1 << 5)}, {"swapped-v5", 3 | (4 << 2)}};
    for (const Seed& seed : seeds)
    {
        dynamic_array<uint8_t> payload(MemoryLabel::TempAlloc);
        payload.assign(bytes.data(), bytes.data() + bytes.size());
        if ((seed.mode & (1 << 5)) != 0)
            payload.push_back(1);
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, payload.data(), payload.size());
    }
    DestroyAndFreeObject(light);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    static bool s_Hooked = false;
    if (!s_Hooked)
    {
        s_Hooked = true;
        RegisterDefaultConversions();
    }
    if (size < 1)
        return 0;

    const uint8_t selector = data[0];
    Light* light = NewObject<Light>();
    light->Reset();
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    const int reader = selector & 3;
    if (reader == 0)
        FuzzReadStream<StreamReader>(*light, bytes);
    else if (reader == 1)
        FuzzReadStream<SwappingStreamReader>(*light, bytes);
    else
    {
        TypeTree tree(MemoryLabel::Test);
        MakeStoredTree(*light, 1 + ((selector >> 2) & 7) % Light::kClassVersion, (selector & (1 << 5)) != 0, tree);
        FuzzReadConverting(*light, tree, bytes, reader == 3);
    }
    light->CheckConsistency();
    light->OnChanged();

    const SharedLightData& shared = light->GetSharedLightData();
    if (!(shared.m_Intensity >= 0.0f && shared.m_Intensity <= Light::kMaximumIntensity))
        __builtin_trap();
    for (float value : {shared.m_Range, shared.m_SpotAngle, shared.m_CookieSize, shared.m_SpotCotangent, shared.m_SpotInverseCosine,
                        shared.m_AreaRange, shared.m_RenderData.range, shared.m_RenderData.attenuation})
        RequireFinite(value);
    RequireFinite(shared.m_RenderData.color);
    RequireFinite(shared.m_RenderData.position);
    for (int i = 0; i < 4; ++i)
        RequireFinite(shared.m_FinalColor[i]);
    DestroyAndFreeObject(light);
    return 0;
}
