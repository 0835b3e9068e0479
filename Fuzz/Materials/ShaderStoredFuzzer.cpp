// A stored shader and a program blob from arbitrary bytes. The first byte picks what the rest is:
// 0 a Shader object's stored data (native byte order), 1 the same byte-swapped, 2 a program blob
// whose every entry is parsed, 3 one binary program entry. A shader that reads is written back, its
// program blob parsed entry by entry, and its runtime form built on the null device (renderer 4).
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// Runs arbitrary bytes through the shader reading, writing and program parsing code; results are
// dropped, so a failure shows only as a crash or a sanitizer report. LLVMFuzzerInitialize starts
// the engine, installs the one null device and, when asked, has WriteSeeds build valid inputs from
// the two texts below. Each non-empty input then passes BoundRegistries and goes, by its first
// byte, to ReadShader, ParseBlob or a single entry parse. ReadShader itself calls ParseBlob and
// WriteShader, so a stored shader exercises those too. The device, the shared pass context and the
// registries outlive an input.
const char* const kSeedDescription = R"({
  "name": "Fuzz/Seed",
  "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"},
                 {"name": "_Color", "type": "Color", "default": [1, 0.5, 0.25, 1]}],
  "fallback": "Fuzz/Fallback",
  "dependencies": {"BaseMapShader": "Fuzz/Base"},
  "subShaders": [{"tags": {"Queue": "Transparent"}, "lod": 150, "passes": [
    {"name": "FIRST", "tags": {"LightMode": "Always"}, "state": {"zWrite": "_ZWrite", "srcBlend": 5}, "program": "p.glsl"},
    {"use": "Fuzz/Base/PASS"}]}]
})";
// Served for any path the seed description asks for. Its _MainTex and _Color uniforms match the
// two declared properties, so the built seed has program parameters that correspond to real
// properties.
const char* const kSeedProgram = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\n"
                                 "uniform mat4 glstate_matrix_mvp;\nuniform vec4 _MainTex_ST;\nvoid main(){}\n#endif\n"
                                 "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform lowp vec4 _Color;\nvoid main(){}\n#endif\n";

// The null device: programs are never created, pass states are; variants handed back are freed.
class FuzzNullDevice : public RecordingGfxDevice
{
public:
    void DestroySubProgram(ShadeForm::SubProgram* subProgram) override { DeleteShadeFormSubProgram(subProgram); }
};

FuzzNullDevice& NullDevice()
{
    // Built on the first call and kept until exit, so the pointer given to SetGfxDevice stays
    // valid for the whole run.
    static FuzzNullDevice device;
    return device;
}

void BoundRegistries()
{
    // The recording base keeps its calls in this list; emptying it per input stops it from growing
    // over a long run.
    NullDevice().calls.clear();
    // Either limit is enough: the 250th keyword or the 200001st property name. The check runs
    // between inputs, when ReadShader has already destroyed its shader, so no shader made there
    // still holds ids from a registry that is being replaced.
    if (ShaderKeywordRegistry::GetKeywordCount() >= 250 || FastPropertyNameRegistry::GetRegisteredCount() > 200000)
    {
        ShaderTagRegistry::StaticDestroy();
        ShaderTagRegistry::StaticInitialize();
        FastPropertyNameRegistry::StaticDestroy();
        FastPropertyNameRegistry::StaticInitialize();
        ClearLogMessageOnceSet();
    }
}

void ParseBlob(const uint8_t* data, size_t size)
{
    ProgramBlobView blob(data, size);
    // The entry count comes from the input itself, so the cap bounds the work: a blob claiming
    // 1000 entries has only 0 to 63 visited. An entry that GetEntry refuses is skipped and the
    // loop goes on with the next.
    for (uint32_t i = 0; i < blob.GetEntryCount() && i < 64; ++i)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (blob.GetEntry(i, begin, end))
        {
            GetBinaryProgramType(begin, end);
            ParseBinaryProgramEntry(begin, end);
        }
    }
}

dynamic_array<uint8_t> WriteShader(Shader& shader)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    shader.VirtualTransfer(writer);
    // Must come before the return: it finishes the cached writer's output into bytes through the
    // sink.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template <class Reader>
void ReadShader(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    // The reader gets its own copy of the input, with bytes.size() as its range. A one-byte fuzz
    // input arrives here with size 0 and reads from an empty array.
    bytes.assign(data, data + size);
    Shader* shader = NewObject<Shader>();
    {
        MemoryCacheReader source(bytes);
        Reader reader(0, MemoryLabel::Shader);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        shader->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    ParseBlob(shader->GetProgramBlob().data(), shader->GetProgramBlob().size());
    WriteShader(*shader);
    shader->OnAfterLoadThreaded();
    shader->OnAfterLoad(3);
    // Input that yields no runtime form gives null here, and the subshader lookup is skipped.
    if (const ShadeForm::ParsedShader* form = shader->GetRuntimeForm())
        form->GetActiveSubShader();
    DestroyAndFreeObject(shader);
}

void WriteSeeds(const char* folder)
{
    ShaderSourceBuildResult result;
    core::string error;
    const ShaderSourceFileReader readFile = [](const core::string&, core::string& text) {
        text = kSeedProgram;
        return true;
    };
    // On failure the error text itself becomes a seed named "failed", which makes the cause
    // visible in the folder, and no other seed is written.
    if (!BuildShaderFromSource(kSeedDescription, readFile, result, error))
    {
        WriteFuzzSeed(folder, "failed", error.data(), error.size());
        return;
    }
    // Copied here because the chunks are moved into the shader below; both the blob seed and the
    // entry seed are cut from this copy.
    const dynamic_array<uint8_t> blob = result.chunks[0].programBlob;
    Shader* shader = NewObject<Shader>();
    shader->SetName("Fuzz/Seed");
    shader->SetParsedForm(std::move(result.parsedForm));
    shader->SetBuilderProgramChunks(std::move(result.chunks));
    const dynamic_array<uint8_t> stored = WriteShader(*shader);
    DestroyAndFreeObject(shader);

    // Puts the selector in front of the payload, the layout LLVMFuzzerTestOneInput takes apart: a
    // 10-byte entry becomes 11 bytes starting with 3.
    auto seed = [folder](const char* name, uint8_t selector, const uint8_t* data, size_t size) {
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        bytes.push_back(selector);
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(data[i]);
        WriteFuzzSeed(folder, name, bytes.data(), bytes.size());
    };
    seed("shader", 0, stored.data(), stored.size());
    seed("program-blob", 2, blob.data(), blob.size());
    ProgramBlobView view(blob);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (view.GetEntry(0, begin, end))
        seed("program-entry", 3, begin, static_cast<size_t>(end - begin));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // The device is in place before the pass context and any seed shader are created.
    SetGfxDevice(&NullDevice());
    CreateSharedPassContext();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    BoundRegistries();
    // Only the low two bits count, so a first byte of 6 selects the program blob just as 2 does.
    switch (data[0] & 3)
    {
    case 0:
        ReadShader<StreamReader>(data + 1, size - 1);
        break;
    case 1:
        ReadShader<SwappingStreamReader>(data + 1, size - 1);
        break;
    case 2:
        ParseBlob(data + 1, size - 1);
        break;
    default:
        // Selector 3. With a one-byte input begin equals end, so the parser is given an empty
        // range.
        ParseBinaryProgramEntry(data + 1, data + size);
        break;
    }
    return 0;
}
