/*
 * Times two engine paths, each beside a plainer one over equivalent data. The upload pair builds
 * one byte chain with OutputChain, uploads it once before timing, then repeats the upload followed
 * by a device finish. The reading pair serialises its materials into memory with StoredForms and
 * shares ReadMaterials, where a flag picks the class, so both kinds go through identical steps.
 * Each benchmark opens its device scope before it makes objects and frees them before that scope
 * closes.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Texture2D.h"

// Procedural textures and materials on the OpenGL ES device (Mesa's llvmpipe), every upload finished
// with glFinish: a computed 1024 x 1024 RGBA8 output with its mips handed to UploadSubstanceTexture
// against the Texture2D upload of the same bytes; and 1,000 stored materials of 20 inputs each read
// through the stream reader, against plain materials of the same saved properties (report).
namespace
{
constexpr int kOutputSize = 1024;
constexpr int kKitFormatRgba8 = 0;
constexpr int kMaterialCount = 1000;
constexpr int kInputsPerMaterial = 20;

std::vector<uint8_t> OutputChain()
{
    // A chain from 1024 down to 1 has 11 levels and, at four bytes a pixel, takes 5,592,404 bytes.
    const int levels = ComputeMipmapCount(kOutputSize, kOutputSize, 1);
    std::vector<uint8_t> bytes(ComputeMipChainSize(kOutputSize, kOutputSize, kTexFormatRGBA32, levels));
    // The cast keeps the low byte of the sum. Bytes 0, 1 and 2 become 0, 131 and 6, and byte 4096,
    // the start of the second row of the top level, becomes 1, so neighbouring rows differ.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    return bytes;
}

void BM_UploadSubstanceTexture1024(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const std::vector<uint8_t> chain = OutputChain();
    ProceduralTexture* texture = ProceduralTexture::Create(kAfterLoadCreated);
    // The descriptor only points into chain, so the vector must stay alive and unresized while
    // uploads run.
    const SubstanceKitTexture output{chain.data(), chain.size(), kOutputSize, kOutputSize, 0, kKitFormatRgba8};
    // An upload before the loop keeps the making of the device texture out of the measured time.
    texture->UploadSubstanceTexture(output);
    for (auto _ : state)
    {
        texture->UploadSubstanceTexture(output);
        // Without the finish the loop could time the queuing of commands instead of the completed
        // upload.
        scope.device->Finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chain.size()));
    DestroyAndFreeObject(texture);
}
BENCHMARK(BM_UploadSubstanceTexture1024)->Unit(benchmark::kMillisecond);

void BM_Texture2DUpload1024(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const std::vector<uint8_t> chain = OutputChain();
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(kOutputSize, kOutputSize, kTexFormatRGBA32, Texture2D::kMipmapMask);
    const int levels = ComputeMipmapCount(kOutputSize, kOutputSize, 1);
    size_t at = 0;
    // Copies the packed chain level by level. Mip 0 takes bytes 0 to 4,194,303, and mip 1 starts
    // at 4,194,304 and takes 1,048,576. The level count of 1 passed for each size makes it that
    // level's size alone, and the total of the steps is the length of the chain.
    for (int mip = 0; mip < levels; ++mip)
    {
        const size_t size = ComputeMipChainSize(std::max(1, kOutputSize >> mip), std::max(1, kOutputSize >> mip), kTexFormatRGBA32, 1);
        std::memcpy(texture->GetWritableLevelData(0, mip), chain.data() + at, size);
        at += size;
    }
    // As in the other upload benchmark, the first upload is left untimed.
    texture->UploadTexture();
    for (auto _ : state)
    {
        texture->UploadTexture();
        scope.device->Finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chain.size()));
    DestroyAndFreeObject(texture);
}
BENCHMARK(BM_Texture2DUpload1024)->Unit(benchmark::kMillisecond);

// Saved properties both material kinds carry: a few floats, colours and textures.
void FillSavedProperties(Material& material)
{
    TavixPropertySheet& properties = material.GetSavedProperties();
    for (const char* name : {"_Glossiness", "_Metallic", "_BumpScale", "_Parallax"})
    {
        FastPropertyName property;
        property.Init(name);
        properties.m_Floats[property] = 0.5f;
    }
    for (const char* name : {"_Color", "_EmissionColor"})
    {
        FastPropertyName property;
        property.Init(name);
        properties.m_Colors[property] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    }
    for (const char* name : {"_MainTex", "_BumpMap", "_ParallaxMap"})
    {
        FastPropertyName property;
        property.Init(name);
        // Texture ID 0 fills the slot without a texture object being made, so reading the form
        // back needs none either.
        properties.m_TexEnvs[property].m_Texture.SetInstanceID(0);
    }
}

// Gives a material the same 20 inputs on each call, with names and identifiers that differ within
// the material: input 7 is input_7 with identifier 107 and a first scalar of 1.75.
void FillInputs(ProceduralMaterial& material)
{
    std::vector<SubstanceInput>& inputs = material.GetInputs();
    inputs.resize(kInputsPerMaterial);
    for (int i = 0; i < kInputsPerMaterial; ++i)
    {
        SubstanceInput& input = inputs[i];
        input.name = core::string("input_") + core::string(std::to_string(i).c_str());
        input.label = "Input label";
        input.group = "Group";
        // The remainder cycles through 0 to 4, so each type number is used by four of the 20
        // inputs. Inputs of the integer type also get a two-entry enum list.
        input.internalType = i % 5;
        input.internalIdentifier = 100 + i;
        input.value.scalar[0] = 0.25f * i;
        input.componentLabels = {"x", "y"};
        input.alteredTexturesUID = {1u, 2u};
        if (i % 5 == kSubstanceInputInteger)
            input.enumValues = {SubstanceEnumItem{0, "Off"}, SubstanceEnumItem{1, "On"}};
    }
}

// Serialises freshly made materials one at a time and keeps only their bytes, so no material from
// here is alive when the timed reading starts.
std::vector<dynamic_array<uint8_t>> StoredForms(bool procedural)
{
    std::vector<dynamic_array<uint8_t>> forms;
    for (int i = 0; i < kMaterialCount; ++i)
    {
        Material* material = procedural ? NewObject<ProceduralMaterial>() : NewObject<Material>();
        material->SetName("Stored material");
        FillSavedProperties(*material);
        // The downcast is valid because the same flag chose the class created above.
        if (procedural)
            FillInputs(*static_cast<ProceduralMaterial*>(material));
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        material->VirtualTransfer(writer);
        // Writing is completed before the array is moved, so that bytes still held by the cached
        // writer reach the form. The writer and sink must not be used after the move, since they
        // refer to the emptied array.
        writer.GetCachedWriter().CompleteWriting();
        forms.push_back(std::move(bytes));
        DestroyAndFreeObject(material);
    }
    return forms;
}

// Each iteration reads every stored form into a fresh object, as a file's load does.
void ReadMaterials(benchmark::State& state, bool procedural)
{
    BenchGLESDevice scope;
    // The forms are built before the loop, so only reading is measured.
    const std::vector<dynamic_array<uint8_t>> forms = StoredForms(procedural);
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (const dynamic_array<uint8_t>& form : forms)
        {
            // Creation and destruction of the object are inside the timed loop for both kinds, so
            // the difference between the two results includes their cost as well as the
            // transfer's.
            Material* material = procedural ? NewObject<ProceduralMaterial>() : NewObject<Material>();
            MemoryCacheReader source(form);
            StreamReader reader(0, MemoryLabel::TempAlloc);
            // The range read is the whole form, from 0 to its size.
            reader.GetCachedReader().InitRead(source, 0, form.size());
            material->VirtualTransfer(reader);
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(material);
            DestroyAndFreeObject(material);
            // The two kinds store different amounts of data, so bytes are summed from the forms
            // actually read.
            bytes += form.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_ReadProceduralMaterials1000(benchmark::State& state) { ReadMaterials(state, true); }
BENCHMARK(BM_ReadProceduralMaterials1000)->Unit(benchmark::kMillisecond);

void BM_ReadPlainMaterials1000(benchmark::State& state) { ReadMaterials(state, false); }
BENCHMARK(BM_ReadPlainMaterials1000)->Unit(benchmark::kMillisecond);
} // namespace
