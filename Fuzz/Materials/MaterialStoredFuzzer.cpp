// A material's stored form from arbitrary bytes (saved properties, tag map, keyword string), read
// natively (first byte even) or byte-swapped, then its properties built against a fixed shader and
// the material written back.
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
// Covers a texture, a colour and a range property, and ties the stencil reference to _Cutoff, so a
// stored float can also reach the pass state.
const char* const kDescription = R"({"name": "Fuzz/Material",
  "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"},
                 {"name": "_Color", "type": "Color", "default": [1, 0.5, 0.25, 1]},
                 {"name": "_Cutoff", "type": "Range", "default": 0.5}],
  "subShaders": [{"passes": [{"name": "P", "state": {"stencilRef": "_Cutoff"}, "program": "p.glsl"}]}]})";
const char* const kProgram = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\n"
                             "uniform vec4 _MainTex_ST;\nvoid main(){}\n#endif\n"
                             "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform lowp vec4 _Color;\nvoid main(){}\n#endif\n";

// Set once at start-up and shared by all inputs and the seed writer.
Shader* g_Shader = nullptr;

Shader* BuildFixedShader()
{
    ShaderSourceBuildResult result;
    core::string error;
    // Ignores the path and returns kProgram, so "p.glsl" needs no file on disk.
    const ShaderSourceFileReader readFile = [](const core::string&, core::string& text) {
        text = kProgram;
        return true;
    };
    // The description is fixed, so a failure here is a broken setup and not a finding about an
    // input.
    if (!BuildShaderFromSource(kDescription, readFile, result, error))
        std::abort();
    Shader* shader = NewObject<Shader>();
    // The parsed form has to be in place before OnAfterLoad, and result.parsedForm is moved from
    // afterwards.
    shader->SetParsedForm(std::move(result.parsedForm));
    shader->OnAfterLoad(3);
    return shader;
}

// Serialises in native byte order with no transfer options, the form that StreamReader takes back.
// CompleteWriting must run before the bytes are used.
dynamic_array<uint8_t> Write(Material& material)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    material.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Takes one input through the life of a material: read, attach the shader, build the properties,
// write back, destroy. The outcome of the read is not tested, so a material from short or
// malformed data goes through the later steps too.
template <class Reader>
void ReadMaterial(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data, data + size);
    Material* material = NewObject<Material>();
    {
        MemoryCacheReader source(bytes);
        Reader reader(0, MemoryLabel::Material);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        material->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    // Set after the read, so that the properties are built against the fixed shader whatever the
    // data stored.
    material->SetShader(g_Shader);
    material->OnAfterLoad(3);
    material->BuildProperties();
    material->GetColor(ShaderPropertyID("_Color"));
    // The bytes are dropped; the call shows whether a material with arbitrary contents can be
    // written.
    Write(*material);
    DestroyAndFreeObject(material);
}

// The mode byte 0 is even, which sends the seed to the native reader, matching the order Write
// uses.
void WriteSeeds(const char* folder)
{
    Material* material = Material::CreateMaterial(g_Shader, 0);
    material->EnableKeyword("FUZZ_ONE");
    material->EnableKeyword("FUZZ_TWO");
    material->SetTagByName("RenderType", "Opaque");
    material->SetFloat(ShaderPropertyID("_Cutoff"), 0.25f);
    const dynamic_array<uint8_t> stored = Write(*material);
    DestroyAndFreeObject(material);
    WriteFuzzSeedWithMode(folder, "material", 0, stored.data(), stored.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // Must come before the seeds, since WriteSeeds creates its material from g_Shader.
    g_Shader = BuildFixedShader();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Keywords from the inputs fill the registry: start it again before it is full.
    if (ShaderKeywordRegistry::GetKeywordCount() >= 250)
    {
        // Done between inputs, when the material of the previous one is already destroyed.
        ShaderTagRegistry::StaticDestroy();
        ShaderTagRegistry::StaticInitialize();
        ClearLogMessageOnceSet();
    }
    // Only the lowest bit counts: 0 and 2 read natively, 1 and 3 swapped. An input of one byte
    // gives an empty stored form.
    if ((data[0] & 1) == 0)
        ReadMaterial<StreamReader>(data + 1, size - 1);
    else
        ReadMaterial<SwappingStreamReader>(data + 1, size - 1);
    return 0;
}
