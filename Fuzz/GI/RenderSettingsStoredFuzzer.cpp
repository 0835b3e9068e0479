// Arbitrary bytes read as a stored RenderSettings, then the consistency checks and applying: no crash
// and no non-finite value for the device. The first byte picks the reader (bits 0-1: 0 the stream
// reader, 1 the swapping stream reader, 2 and 3 the converting reader over the class's type tree, 3 in
// the other byte order), the stored class version of the converting reads (bits 2-4: version 1 + the
// value modulo 7) and, with bit 5, a legacy "m_Ambient" colour appended to the stored tree. The rest is
// the stored data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
constexpr TransferMetaFlags kValueTypeMetaFlag = 0x200000;

void RequireFinite(const Vector4f& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        __builtin_trap(); // a built-in value for the device is not finite
}

void RequireFinite(float value)
{
    if (!std::isfinite(value))
        __builtin_trap();
}

void AddFloatChild(TypeTree& tree, TypeTreeIterator parent, const char* name)
{
    TypeTreeIterator node = tree.AddChildNode(parent);
    tree.SetTypeName(node, "float");
    tree.SetName(node, name);
    tree.GetMutableNode(node).m_ByteSize = 4;
}

// The class's own tree at a stored version, with the colour older files kept as "m_Ambient".
void MakeStoredTree(RenderSettings& settings, int version, bool legacyAmbient, TypeTree& tree)
{
    GenerateTypeTree(settings, tree, 0);
    tree.GetMutableNode(tree.Root()).m_Version = static_cast<int16_t>(version);
    if (!legacyAmbient)
        return;
    TypeTreeIterator color = tree.AddChildNode(tree.Root());
    tree.SetTypeName(color, "ColorRGBA");
    tree.SetName(color, "m_Ambient");
    TypeTreeNode& node = tree.GetMutableNode(color);
    node.m_ByteSize = 16;
    node.m_MetaFlags = kValueTypeMetaFlag;
    for (const char* channel : {"r", "g", "b", "a"})
        AddFloatChild(tree, color, channel);
}

void WriteSeeds(const char* folder)
{
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->Reset();
    settings->m_Fog = true;
    settings->m_FogMode = RenderSettings::kFogLinear;
    settings->m_LinearFogStart = 5.0f;
    settings->m_LinearFogEnd = 60.0f;
    settings->m_AmbientMode = RenderSettings::kAmbientTrilight;
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(*settings, bytes, 0);
    struct Seed
    {
        const char* name;
        uint8_t mode;
    } seeds[] = {{"stream", 0}, {"converted-v7", 2 | (6 << 2)}, {"converted-v1-legacy", 2 | (0 << 2) | (1 << 5)},
                 {"converted-v5", 2 | (4 << 2)}};
    for (const Seed& seed : seeds)
    {
        dynamic_array<uint8_t> payload(MemoryLabel::TempAlloc);
        payload.assign(bytes.data(), bytes.data() + bytes.size());
        if ((seed.mode & (1 << 5)) != 0)
        {
            const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(ambient);
            for (size_t i = 0; i < sizeof(ambient); ++i)
                payload.push_back(raw[i]);
        }
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, payload.data(), payload.size());
    }
    DestroyAndFreeObject(settings);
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
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->Reset();
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    const int reader = selector & 3;
    if (reader == 0)
        FuzzReadStream<StreamReader>(*settings, bytes);
    else if (reader == 1)
        FuzzReadStream<SwappingStreamReader>(*settings, bytes);
    else
    {
        TypeTree tree(MemoryLabel::Test);
        MakeStoredTree(*settings, 1 + ((selector >> 2) & 7) % RenderSettings::kClassVersion, (selector & (1 << 5)) != 0, tree);
        FuzzReadConverting(*settings, tree, bytes, reader == 3);
    }
    settings->CheckConsistency();
    settings->ApplyRenderSettings();
    settings->SetFogEnabledAndApply(!settings->m_Fog);

    const RenderSettings::FogValues fog = settings->CalculateFogValues();
    for (const Vector4f& value : {fog.start, fog.end, fog.density, fog.params, fog.color})
        RequireFinite(value);
    const RenderSettings::AmbientValues ambient = settings->CalculateAmbientValues();
    for (const Vector4f& value : {ambient.sky, ambient.equator, ambient.ground, ambient.indirectSpecular, ambient.legacyAmbient})
        RequireFinite(value);
    for (float coefficient : settings->GetRenderingAmbientProbe().sh)
        RequireFinite(coefficient);
    DestroyAndFreeObject(settings);
    return 0;
}
