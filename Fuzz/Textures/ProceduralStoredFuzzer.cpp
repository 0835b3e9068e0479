// The stored forms of procedural materials, their textures and their package from arbitrary bytes.
// The first byte picks the reader (bits 0-1: stream, byte-swapped stream, converting reader under the
// class's type tree, the same with swapped bytes), whether the input overlays the first bytes of a
// valid stored object (bit 2) and the class (bits 3-4). Every object that reads is after-loaded
// without a procedural system; a material then takes inputs of arbitrary names and values, a texture
// gives its pixels, and the object is written again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

namespace
{
constexpr size_t kOverlayBytes = 96;
constexpr int kClassCount = 3;
// Pixels GetPixels32 may be asked for: larger stored sizes are read through ExtractImage alone.
constexpr int64_t kMaxPixelsAsked = 1 << 16;

struct Template
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    TypeTree tree{MemoryLabel::TempAlloc};
};
Template g_Templates[kClassCount];

Object* NewOfClass(int kind)
{
    switch (kind)
    {
    case 0: return NewObject<ProceduralMaterial>();
    case 1: return NewObject<ProceduralTexture>();
    default: return NewObject<SubstanceArchive>();
    }
}

void MakeTemplates()
{
    auto* material = NewObject<ProceduralMaterial>();
    material->SetName("Fuzz");
    SubstanceInput input;
    input.name = "$randomseed";
    input.internalType = kSubstanceInputInteger;
    input.componentLabels = {"x"};
    input.alteredTexturesUID = {1, 2};
    input.enumValues = {SubstanceEnumItem{1, "one"}};
    material->GetInputs() = {input, input};
    material->SetTextures({PPtr<ProceduralTexture>(3)});
    auto* texture = NewObject<ProceduralTexture>();
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    texture->SetBakedData(TextureParameters{2, 2, 1, kTexFormatRGBA32}, pixels, sizeof(pixels));
    texture->GetRecord().format = ProceduralTexture::kFormatRaw;
    auto* archive = NewObject<SubstanceArchive>();
    archive->GetPackageData()->packageBytes.assign(pixels, pixels + 5);
    archive->GetPackageData()->linkedGraphs["Fuzz"].assign(pixels, pixels + 3);
    Object* objects[kClassCount] = {material, texture, archive};
    for (int kind = 0; kind < kClassCount; ++kind)
    {
        g_Templates[kind].bytes = FuzzWriteStoredForm(*objects[kind]);
        FuzzBuildTypeTree(*objects[kind], g_Templates[kind].tree);
        DestroyAndFreeObject(objects[kind]);
    }
}

void ExerciseMaterial(ProceduralMaterial& material, FuzzInput input)
{
    material.OnAfterLoad(kAfterLoadThreaded);
    // Names and values from the tail of the input: the stored names, and anything.
    for (size_t at = 0; at + 17 <= input.size; at += 17)
    {
        float values[4];
        std::memcpy(values, input.data + at + 1, sizeof(values));
        const uint8_t pick = input.data[at];
        const std::vector<SubstanceInput>& inputs = material.GetInputs();
        const core::string name = !inputs.empty() && (pick & 1) != 0 ? inputs[pick % inputs.size()].name
                                                                     : core::string(reinterpret_cast<const char*>(input.data + at + 1), 4);
        material.SetInput(name, values);
    }
}

void ExerciseTexture(ProceduralTexture& texture)
{
    // The pixels must be read before the after-load upload releases them.
    const TextureParameters& baked = texture.GetBakedParameters();
    if (baked.width > 0 && baked.height > 0 && static_cast<int64_t>(baked.width) * baked.height <= kMaxPixelsAsked)
    {
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(baked.width) * static_cast<size_t>(baked.height));
        texture.GetPixels32(pixels.data());
    }
    OwnedImage image(8, 8, kTexFormatARGB32);
    texture.ExtractImage(image, kImageBlitBilinear, false, 0);
    texture.OnAfterLoad(kAfterLoadThreaded);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    MakeTemplates();
    if (const char* folder = FuzzSeedFolder())
    {
        const char* names[kClassCount] = {"material", "texture", "archive"};
        for (int kind = 0; kind < kClassCount; ++kind)
        {
            std::vector<uint8_t> seed = {static_cast<uint8_t>(kind << 3)};
            seed.insert(seed.end(), g_Templates[kind].bytes.begin(), g_Templates[kind].bytes.end());
            WriteFuzzSeed(folder, names[kind], seed.data(), seed.size());
            seed[0] |= 2;
            WriteFuzzSeed(folder, (core::string(names[kind]) + "-converting").c_str(), seed.data(), seed.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int reader = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    const int kind = ((data[0] >> 3) & 3) % kClassCount;
    FuzzInput input{data + 1, size - 1};

    Object* object = NewOfClass(kind);
    FuzzReadStoredForm(*object, reader, overlay, input, g_Templates[kind].tree, g_Templates[kind].bytes, kOverlayBytes);
    if (auto* material = DynamicObjectCast<ProceduralMaterial>(object))
        ExerciseMaterial(*material, input);
    else if (auto* texture = DynamicObjectCast<ProceduralTexture>(object))
        ExerciseTexture(*texture);
    FuzzWriteStoredForm(*object);
    DestroyAndFreeObject(object);
    return 0;
}
