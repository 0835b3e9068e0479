/*
 * Builds one stored shader in memory and times loading it as a whole object, then times the least
 * that such a load must do with the same bytes. StoredShader makes the bytes on first use and both
 * benchmarks share them, so their byte rates divide by the same size. The floor benchmark first
 * calls FindChunk, which performs one untimed load to learn the decompressed size and then
 * searches the bytes for the compressed data. The object model has to be up before a Shader is
 * created, and StoredShader sees to that, so it must be called before FindChunk.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/MemoryCacheReader.h"

// Loading a stored shader of 64 keyword variants per stage (the parsed form, its name tables and the
// platform chunk decompressed) against the floor of that work: reading its bytes and decompressing the
// chunk alone.
namespace
{
constexpr int kKeywordCount = 6;
// A keyword is either on or off, so six of them give 1 << 6 = 64 combinations, numbered 0 to 63.
constexpr int kVariantCount = 1 << kKeywordCount;

void EnsureObjectModel()
{
    // An existing manager is taken as the sign that the types are already set up, which makes
    // repeated calls harmless and keeps registration from running twice.
    if (GetBehaviourManagerPtr() != nullptr)
        return;
    // The order matters: classes are registered first, then the registry initializes the types it
    // holds, and the class callbacks run last, when the types are ready.
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// GLSL-sized code: about 2 KB per variant, different per variant.
dynamic_array<uint8_t> VariantCode(int variant)
{
    std::string code = "#version 300 es\n";
    // The size is tested before a line is appended, so the text ends at or slightly past 2048
    // bytes and its last line is whole.
    for (int line = 0; code.size() < 2048; ++line)
        code += "uniform highp vec4 _Param" + std::to_string(line) + "; // variant " + std::to_string(variant) + "\n";
    dynamic_array<uint8_t> bytes(MemoryLabel::Shader);
    bytes.assign(reinterpret_cast<const uint8_t*>(code.data()), reinterpret_cast<const uint8_t*>(code.data()) + code.size());
    return bytes;
}

// Fills in the parameters, channels and keywords of one variant but leaves m_Code empty for the
// caller to set. The variant number is a bit mask over the keywords: variant 5 is binary 000101,
// so it enables keywords[0] and keywords[2].
SerializedSubProgram Variant(int variant, int stage, const char* const* keywords)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = 4;
    program.m_Channels.Bind(0, 12);
    program.m_Channels.Bind(3, 13);
    program.AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4);
    program.AddVectorParam("_Color", 1, 0, 0, 4);
    program.AddVectorParam("_MainTex_ST", 2, 0, 0, 4);
    program.AddVectorParam(stage == kShaderStageVertex ? "_WorldSpaceCameraPos" : "_Glossiness", 3, 0, 0, 4);
    program.AddTextureParam("_MainTex", 0, 0, 2);
    program.AddTextureParam("_BumpMap", 1, 1, 2);
    for (int k = 0; k < kKeywordCount; ++k)
    {
        if (variant & (1 << k))
            program.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrAddKeyword(keywords[k]));
    }
    return program;
}

const dynamic_array<uint8_t>& StoredShader()
{
    // A static local, so the shader is built once on the first call and the returned reference
    // stays valid for later callers.
    static const dynamic_array<uint8_t> stored = [] {
        EnsureObjectModel();
        static const char* const kKeywords[kKeywordCount] = {"BENCH_FOG", "BENCH_SHADOWS", "BENCH_LIGHTMAP",
                                                             "BENCH_NORMALMAP", "BENCH_ALPHATEST", "BENCH_INSTANCING"};
        auto parsed = std::make_unique<SerializedShader>();
        parsed->m_Name = "Bench/Variants";
        SerializedPass pass;
        pass.m_Name = "MAIN";
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        std::vector<dynamic_array<uint8_t>> entries;
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            for (int variant = 0; variant < kVariantCount; ++variant)
            {
                SerializedSubProgram program = Variant(variant, stage, kKeywords);
                // The stage is mixed into the number so that the vertex and fragment programs of
                // one variant do not carry identical text.
                program.m_Code = VariantCode(variant * 2 + stage);
                entries.emplace_back(MemoryLabel::Shader);
                // The entry must be written while m_Code is still set. The code is then cleared,
                // leaving the parsed form with an index into the blob instead of a second copy of
                // the code.
                WriteBinaryProgramEntry(program, entries.back());
                program.m_Code.clear();
                // The index runs on across both stages: vertex variants take entries 0 to 63 and
                // fragment variants 64 to 127, so fragment variant 3 is entry 67. WriteProgramBlob
                // gets the entries in this same order.
                program.m_BlobIndex = static_cast<uint32_t>(entries.size() - 1);
                pass.m_Programs[stage].m_SubPrograms.push_back(std::move(program));
            }
        }
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(std::move(pass));
        parsed->m_SubShaders.push_back(std::move(subShader));

        std::vector<PlatformProgramChunk> chunks(1);
        chunks[0].platform = kShaderCompilerPlatformGLES3x;
        WriteProgramBlob(entries.data(), entries.size(), chunks[0].programBlob);
        Shader* shader = NewObject<Shader>();
        shader->SetName("Bench/Variants");
        // The parsed form and the chunks are moved into the shader, so neither local may be used
        // after this.
        shader->SetParsedForm(std::move(parsed));
        shader->SetBuilderProgramChunks(std::move(chunks));
        dynamic_array<uint8_t> bytes(MemoryLabel::Shader);
        WriteObjectToBuffer(*shader, bytes, 0);
        DestroyAndFreeObject(shader);
        return bytes;
    }();
    return stored;
}

// Where the chunk lies in the stored bytes: found once by loading the shader, then located by its
// decompressed bytes' LZ4 form (the last "compressedBlob" of the stream).
struct ChunkPlace
{
    size_t offset = 0;
    // Zero means that no chunk was found, and the floor benchmark tests for it.
    size_t compressedSize = 0;
    size_t decompressedSize = 0;
};

// Loads the shader once to learn the size of its decompressed blob, then scans the stored bytes
// for that size followed by a plausible count. The scan goes in steps of four bytes, so it counts
// on both words being 4-byte aligned in the stream.
ChunkPlace FindChunk(const dynamic_array<uint8_t>& stored)
{
    // The stream ends with: compressedBlob (u32 count, bytes, padding), m_Dependencies (u32 0),
    // m_ShaderIsBaked (1 byte, padding). Walk back from the end.
    ChunkPlace place;
    Shader* shader = NewObject<Shader>();
    ReadObjectFromBuffer(*shader, stored, 0);
    place.decompressedSize = shader->GetProgramBlob().size();
    DestroyAndFreeObject(shader);
    // The four length arrays have one element each: decompressedLengths[0] sits just before the
    // compressedBlob count. Search for that pair of words.
    for (size_t at = 0; at + 12 <= stored.size(); at += 4)
    {
        uint32_t decompressed, count;
        std::memcpy(&decompressed, stored.data() + at, 4);
        std::memcpy(&count, stored.data() + at + 4, 4);
        // The count must be non-zero and its bytes must fit in the stream. The loop does not stop
        // at a match, so a later one replaces an earlier one.
        if (decompressed == place.decompressedSize && count > 0 && at + 8 + count <= stored.size())
        {
            // The data begins after the two words: a pair found at byte 400 puts the chunk at 408.
            place.offset = at + 8;
            place.compressedSize = count;
        }
    }
    return place;
}

void BM_ShaderLoad64Variants(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stored = StoredShader();
    size_t blobSize = 0;
    for (auto _ : state)
    {
        // Creating and destroying the object is part of the measured time, and each iteration
        // loads into a new shader.
        Shader* shader = NewObject<Shader>();
        ReadObjectFromBuffer(*shader, stored, 0);
        blobSize = shader->GetProgramBlob().size();
        benchmark::DoNotOptimize(blobSize);
        DestroyAndFreeObject(shader);
    }
    state.counters["storedKB"] = static_cast<double>(stored.size()) / 1024.0;
    state.counters["blobKB"] = static_cast<double>(blobSize) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.size()));
}
BENCHMARK(BM_ShaderLoad64Variants);

// The floor: the stored bytes read once into a buffer and the chunk LZ4-decompressed.
void BM_ShaderBytesReadAndDecompress(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stored = StoredShader();
    const ChunkPlace place = FindChunk(stored);
    if (place.compressedSize == 0)
    {
        state.SkipWithError("chunk not found");
        return;
    }
    // Made outside the loop, so its setup is not timed; it is destroyed below with the same memory
    // label.
    IDecompressor* lz4 = CreateDecompressor(kCompressionLz4Alt, MemoryLabel::TempAlloc);
    for (auto _ : state)
    {
        dynamic_array<uint8_t> copy(MemoryLabel::TempAlloc);
        copy.assign(stored.data(), stored.data() + stored.size());
        dynamic_array<uint8_t> blob(MemoryLabel::Shader);
        // The buffer is about to be overwritten by the decompressor, so it is left unfilled.
        blob.resize_uninitialized(place.decompressedSize, true);
        // Both sizes are passed by address and may be changed by the call, so they are set again
        // for each iteration.
        size_t sourceSize = place.compressedSize;
        size_t produced = place.decompressedSize;
        lz4->Decompress(copy.data() + place.offset, &sourceSize, blob.data(), &produced);
        benchmark::DoNotOptimize(blob.data());
    }
    DestroyDecompressor(lz4, MemoryLabel::TempAlloc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.size()));
}
BENCHMARK(BM_ShaderBytesReadAndDecompress);
} // namespace
