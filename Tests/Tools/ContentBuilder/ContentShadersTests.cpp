/*
 * Tests the shader builder from JSON descriptions and GLSL text through to the objects read back
 * from written files. Some tests build the real content folders, write a serialized file, and load
 * shaders by local ID; others feed small in-memory sources to the builder through a file-reading
 * callback and inspect the parsed form, the per-platform program blobs or the error text. A stored
 * sub-program record in the parsed form leads to its entry in a blob, which carries the program
 * text and bindings, so many checks look at both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Text/Font.h"
#include "Tests/Common/BuiltShaderEntries.h"
#include "Tools/ContentBuilder/ContentBuiltinResources.h"
#include "Tools/ContentBuilder/ContentShaders.h"

namespace
{
// Serves shaders loaded from a file. The call inside picks the overload that takes a program blob,
// which tests holding a fresh build result use directly.
std::unique_ptr<SerializedSubProgram> EntryOf(const Shader& shader, const SerializedSubProgram& stored)
{
    return EntryOf(shader.GetProgramBlob(), stored);
}

// Source and target must match within one channel; the same two numbers spread over two channels
// do not count.
bool HasChannel(const SerializedSubProgram& program, int source, int target)
{
    for (const ShaderBindChannel& channel : program.m_Channels.m_Channels)
    {
        if (channel.source == source && channel.target == target)
            return true;
    }
    return false;
}
} // namespace

TEST(ContentShaders, BuilderWritesBothShadersAndTheyLoadWithTheirPrograms)
{
    std::vector<Shader*> built;
    std::string error;
    ASSERT_TRUE(BuildContentShaders(std::string(TAVIX_CONTENT_DIR) + "/Shaders", built, error)) << error;
    // One shader per source, written in file-name order: a shader's local id is its place in that order.
    size_t sources = 0;
    // Directory iteration has no defined order, so it is used for counting and not for working out
    // IDs.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVIX_CONTENT_DIR) + "/Shaders"))
        sources += entry.path().extension() == ".shader" ? 1 : 0;
    ASSERT_EQ(built.size(), sources);
    std::map<std::string, int64_t> idOf;
    // Local IDs start at 1, so the shader at index 0 has ID 1. The names have to be collected now
    // because the built shaders are destroyed once they are written.
    for (size_t i = 0; i < built.size(); ++i)
        idOf[built[i]->GetName()] = static_cast<int64_t>(i + 1);
    const std::string path = (std::filesystem::temp_directory_path() / "tavix-content-shaders-test.assets").string();
    ASSERT_TRUE(WriteContentShaders(built, path));
    // From here on the shaders checked are the ones read from the file, not the ones the builder
    // made.
    DestroyContentShaders(built);

    SerializedFile* file = CreateSerializedFile();
    ASSERT_EQ(file->Open(core::ToCore(path), nullptr, 4096, 4, 0), 0);
    bool converted = false;
    // The name is looked up with count before idOf[name], because operator[] would quietly add a
    // missing name with ID 0. The caller owns the returned shader and destroys it at the end of
    // the test.
    auto read = [&](const char* name) {
        Shader* shader = NewObject<Shader>();
        EXPECT_EQ(idOf.count(name), 1u) << name;
        file->ReadObject(idOf[name], 1, true, nullptr, &converted, *shader);
        return shader;
    };
    Shader* copy = read("Hidden/BlitCopy");
    Shader* cubeBlur = read("Hidden/CubeBlur");
    Shader* halo = read("Hidden/Internal-Halo");
    Shader* lit = read("Tavix/Lit/Color");
    Shader* collector = read("Hidden/Internal-ScreenSpaceShadows");
    Shader* color = read("Tavix/Unlit/Color");
    Shader* texture = read("Tavix/Unlit/Texture");
    Shader* litFade = read("Fade/Tavix/Lit/Color");
    // The lit shader's fade-capable counterpart: blended, one pass on the same program.
    EXPECT_STREQ(litFade->GetName(), "Fade/Tavix/Lit/Color");
    // The size is asserted because a fade version that kept the lit shader's seven passes would
    // still load under the right name.
    ASSERT_EQ(litFade->GetParsedForm()->m_SubShaders.at(0).m_Passes.size(), 1u);
    // The hidden copy shader the blits find by name.
    EXPECT_STREQ(copy->GetName(), "Hidden/BlitCopy");
    // The hidden shaders of the cube-map helpers and the light effects, found by name too.
    EXPECT_STREQ(cubeBlur->GetName(), "Hidden/CubeBlur");
    EXPECT_STREQ(halo->GetName(), "Hidden/Internal-Halo");

    // The lit shader's base, additional, shadow-caster, G-buffer, legacy deferred and meta passes, with their keyword variants.
    EXPECT_STREQ(lit->GetName(), "Tavix/Lit/Color");
    // Passes are checked by position as well as by light mode, so adding or reordering passes in
    // the lit shader's source means updating these indices.
    const auto& litPasses = lit->GetParsedForm()->m_SubShaders.at(0).m_Passes;
    ASSERT_EQ(litPasses.size(), 7u);
    EXPECT_EQ(litPasses[6].m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("Meta"))
        << "the GI runtime's albedo pass comes last";
    EXPECT_EQ(litPasses[3].m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("Deferred"));
    EXPECT_EQ(litPasses[3].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 2u) << "with and without HDR";
    EXPECT_EQ(litPasses[0].m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("ForwardBase"));
    EXPECT_EQ(litPasses[1].m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("ForwardAdd"));
    EXPECT_EQ(litPasses[2].m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("ShadowCaster"));
    // The base and additional passes' own sets, each with and without each of fog's three keywords.
    EXPECT_EQ(litPasses[0].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 10u * 4u);
    // Fog gives four choices, none or one of its three keywords, and multiplies each pass's own
    // sets: 10 * 4 = 40 sub-programs for the base pass and 5 * 4 = 20 for the additional one. The
    // shadow caster's count has no such factor.
    EXPECT_EQ(litPasses[1].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 5u * 4u);
    EXPECT_EQ(litPasses[2].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 2u);
    // The screen-space shadow collector: four sub-shaders, one per shadow filter.
    EXPECT_STREQ(collector->GetName(), "Hidden/Internal-ScreenSpaceShadows");
    EXPECT_EQ(collector->GetParsedForm()->m_SubShaders.size(), 4u);

    EXPECT_STREQ(color->GetName(), "Tavix/Unlit/Color");
    EXPECT_STREQ(texture->GetName(), "Tavix/Unlit/Texture");
    EXPECT_TRUE(texture->IsBaked());
    // The texture shader names the colour shader as its fallback and lists it as a dependency.
    EXPECT_EQ(texture->GetParsedForm()->m_FallbackName, "Tavix/Unlit/Color");
    // Only the number of dependencies is compared here; the fallback's name is checked on the line
    // before.
    EXPECT_EQ(texture->GetDependencies().size(), 1u);
    EXPECT_TRUE(color->GetDependencies().empty());

    const SerializedPass& pass = texture->GetParsedForm()->m_SubShaders.at(0).m_Passes.at(0);
    EXPECT_EQ(pass.m_Name, "UNLIT");
    // There is one bit per stage, and comparing the whole mask also rules out a program in any
    // other stage.
    EXPECT_EQ(pass.m_ProgramMask, (1u << kShaderStageVertex) | (1u << kShaderStageFragment));
    EXPECT_EQ(pass.m_State.zTest.val, 4.0f);
    EXPECT_EQ(pass.m_State.m_Tags.tags.at(kShaderTagLightMode), ShaderTagRegistry::GetOrAddTag("Always"));
    // The records taken here hold names and parameters. The program text is fetched further down
    // from the blob entries they point to.
    const SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms.at(0);
    const SerializedSubProgram& fragment = pass.m_Programs[kShaderStageFragment].m_SubPrograms.at(0);
    // The stored record leaves the program type to each platform's entry (a Metal renderer reads its own).
    EXPECT_EQ(vertex.m_GpuProgramType, 0);
    // Names come back through the pass's name table.
    // The object-to-world and view matrices give the fog its depth.
    ASSERT_EQ(vertex.m_MatrixParams.size(), 3u);
    EXPECT_EQ(vertex.m_MatrixParams[0].m_Name, "glstate_matrix_mvp");
    EXPECT_EQ(vertex.m_MatrixParams[1].m_Name, "tavix_ObjectToWorld");
    EXPECT_EQ(vertex.m_MatrixParams[2].m_Name, "tavix_MatrixV");
    ASSERT_EQ(vertex.m_VectorParams.size(), 1u);
    EXPECT_EQ(vertex.m_VectorParams[0].m_Name, "_MainTex_ST");
    ASSERT_EQ(fragment.m_TextureParams.size(), 1u);
    EXPECT_EQ(fragment.m_TextureParams[0].m_Name, "_MainTex");
    EXPECT_EQ(fragment.m_TextureParams[0].m_Dim, 2);

    // The program blob is the OpenGL ES 3 chunk; each stage's entry holds the whole GLSL text and the
    // vertex entry binds position and first texture coordinate to the first two input slots.
    std::unique_ptr<SerializedSubProgram> vertexEntry = EntryOf(*texture, vertex);
    std::unique_ptr<SerializedSubProgram> fragmentEntry = EntryOf(*texture, fragment);
    ASSERT_NE(vertexEntry, nullptr);
    ASSERT_NE(fragmentEntry, nullptr);
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the text
    // begins with the version line. GLSL requires that line to come first.
    EXPECT_EQ(CodeOf(*vertexEntry).rfind("#version 300 es", 0), 0u);
    EXPECT_NE(CodeOf(*fragmentEntry).find("#ifdef FRAGMENT"), std::string::npos);
    // Channel 0 is the position and goes to slot 12; channel 3 is the first texture coordinate and
    // goes to slot 13.
    EXPECT_TRUE(HasChannel(*vertexEntry, 0, 12));
    EXPECT_TRUE(HasChannel(*vertexEntry, 3, 13));
    // The map has one bit for each source channel read, here bits 0 and 3, which makes 1 + 8 = 9.
    // An additional vertex input would change it.
    EXPECT_EQ(vertexEntry->m_Channels.m_SourceMap, (1u << 0) | (1u << 3));
    ASSERT_EQ(fragmentEntry->m_TextureParams.size(), 1u);
    EXPECT_EQ(fragmentEntry->m_TextureParams[0].m_Name, "_MainTex");
    ASSERT_NE(EntryOf(*color, color->GetParsedForm()->m_SubShaders.at(0).m_Passes.at(0).m_Programs[kShaderStageFragment].m_SubPrograms.at(0)),
              nullptr);

    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(cubeBlur);
    DestroyAndFreeObject(halo);
    DestroyAndFreeObject(lit);
    DestroyAndFreeObject(litFade);
    DestroyAndFreeObject(collector);
    DestroyAndFreeObject(color);
    DestroyAndFreeObject(texture);
    // The file is released before its path is deleted, and after the last object has been read
    // from it.
    file->Release();
    std::filesystem::remove(path);
}

TEST(ContentShaders, MalformedSourcesAreRefusedWithAReason)
{
    // A well-formed program for the cases whose fault lies in the description. It declares the
    // uniform _Color, so a description using it needs the matching property or runs into the
    // refusal for unknown uniforms.
    const core::string good = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main(){}\n#endif\n"
                              "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main(){}\n#endif\n";
    struct Case
    {
        const char* what;
        core::string description;
        core::string program;
        const char* reason;
    };
    // These fragments are joined into descriptions. The property fragment ends with a comma so
    // that it can stand directly before the sub-shaders.
    const core::string pass = R"("subShaders": [{"passes": [{"name": "P", "program": "p.glsl"}]}])";
    const core::string colorProperty = R"("properties": [{"name": "_Color", "type": "Color"}], )";
    // Each case pairs a description with a program and the text the message must contain. The
    // uniform case simply leaves out the colour property. The state and globals cases leave it out
    // too, so their own fault must be reported even though _Color has no property there.
    const Case cases[] = {
        {"not JSON", "{", good, "not a JSON object"},
        {"no name", "{" + pass + "}", good, "no \"name\""},
        {"no fragment block", R"({"name": "S", )" + colorProperty + pass + "}",
         "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\n#endif\n", "#ifdef FRAGMENT"},
        {"other GLSL version", R"({"name": "S", )" + colorProperty + pass + "}", "#version 100\n", "#version 300 es"},
        {"uniform of no property", R"({"name": "S", )" + pass + "}", good, "uniform '_Color' names no property"},
        {"vertex input of no channel", R"({"name": "S", )" + colorProperty + pass + "}",
         "#version 300 es\n#ifdef VERTEX\nin vec4 position;\n#endif\n#ifdef FRAGMENT\n#endif\n", "'position' is not a vertex channel"},
        {"two inputs of one channel", R"({"name": "S", )" + colorProperty + pass + "}",
         "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 _glesVertex;\n#endif\n#ifdef FRAGMENT\n#endif\n",
         "'_glesVertex' names a vertex channel another input already reads"},
        {"unknown state", R"({"name": "S", "subShaders": [{"passes": [{"state": {"zFight": 1}, "program": "p.glsl"}]}]})", good,
         "unknown pass state"},
        {"unreadable program", R"({"name": "S", "subShaders": [{"passes": [{"program": "missing.glsl"}]}]})", good,
         "cannot read the program"},
        {"globals not a list", R"({"name": "S", "globals": "_Color", )" + pass + "}", good, "\"globals\" must list uniform names"},
        {"global not a name", R"({"name": "S", "globals": [3], )" + pass + "}", good, "\"globals\" must list uniform names"},
    };
    for (const Case& c : cases)
    {
        // The callback hands out the case's program but reports success for "p.glsl" alone, which
        // is how the description naming "missing.glsl" meets an unreadable file.
        const ShaderSourceFileReader readFile = [&c](const core::string& name, core::string& text) {
            text = c.program;
            return name == "p.glsl";
        };
        ShaderSourceBuildResult result;
        core::string error;
        EXPECT_FALSE(BuildShaderFromSource(c.description, readFile, result, error)) << c.what;
        EXPECT_NE(error.find(c.reason), core::string::npos) << c.what << ": " << error;
    }
}

TEST(ContentShaders, UniformsListedAsGlobalsNeedNoProperty)
{
    // Each stage uses one uniform that no property declares: a matrix in the vertex stage and a
    // depth texture in the fragment stage. Without the "globals" list they would be refused like
    // '_Color' in the malformed sources.
    const core::string program = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform highp mat4 _PreviousVP;\n"
                                 "void main(){ gl_Position = _PreviousVP * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n"
                                 "uniform highp sampler2D _CameraDepthTexture;\nout lowp vec4 c;\n"
                                 "void main(){ c = texture(_CameraDepthTexture, vec2(0.5)); }\n#endif\n";
    const ShaderSourceFileReader readFile = [&program](const core::string& name, core::string& text) {
        text = program;
        return name == "p.glsl";
    };
    const core::string description =
        R"({"name": "S", "globals": ["_PreviousVP", "_CameraDepthTexture"], "subShaders": [{"passes": [{"name": "P", "program": "p.glsl"}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    ASSERT_TRUE(BuildShaderFromSource(description, readFile, result, error)) << error.c_str();
    const SerializedPass& pass = result.parsedForm->m_SubShaders.at(0).m_Passes.at(0);
    const SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms.at(0);
    // Being a global excuses a uniform from having a property, but it is still recorded as a
    // parameter of the stage that uses it.
    ASSERT_EQ(vertex.m_MatrixParams.size(), 1u);
    EXPECT_EQ(vertex.m_MatrixParams[0].m_Name, "_PreviousVP");
    EXPECT_TRUE(result.parsedForm->m_PropInfo.m_Props.empty()) << "globals are no properties";
}

TEST(ContentShaders, BuiltinResourcesFileHoldsTheShadersAtTheirIds)
{
    const std::string path = (std::filesystem::temp_directory_path() / "tavix-builtin-resources-test").string();
    std::string error;
    // The resource list and its sources come from the real content folder, so this also checks
    // that those sources build.
    ASSERT_TRUE(BuildBuiltinResources(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources", path, error)) << error;
    SerializedFile* file = CreateSerializedFile();
    ASSERT_EQ(file->Open(core::ToCore(path), nullptr, 4096, 4, 0), 0);
    // Unlike the content shaders, whose IDs follow file-name order, these resources take the IDs
    // given in their list. Readers ask for them by number, so changing an ID breaks the lookup
    // even if the resource itself is unchanged.
    const struct
    {
        int64_t id;
        const char* name;
    } expected[] = {{17, "Hidden/InternalErrorShader"}, {68, "Hidden/Internal-Clear"}, {46, "Standard"},
                    {71, "Hidden/Internal-StencilWrite"}, {10101, "Hidden/Internal-Font"}};
    for (const auto& entry : expected)
    {
        Shader* shader = NewObject<Shader>();
        bool converted = false;
        // ReadObject fills an object that already exists, so the type created here has to match
        // what is stored under the ID.
        file->ReadObject(entry.id, 1, true, nullptr, &converted, *shader);
        EXPECT_STREQ(shader->GetName(), entry.name);
        EXPECT_FALSE(shader->GetProgramBlob().empty()) << entry.name;
        DestroyAndFreeObject(shader);
    }
    // The built-in font is in every built-in resources file.
    TextRendering::Font* font = NewObject<TextRendering::Font>();
    // The three IDs from 10100 to 10102 hold different types: the font's material, its shader and
    // the font itself.
    bool converted = false;
    file->ReadObject(10102, 1, true, nullptr, &converted, *font);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_FALSE(font->Impl().m_FontData.empty());
    DestroyAndFreeObject(font);
    Material* fontMaterial = NewObject<Material>();
    file->ReadObject(10100, 1, true, nullptr, &converted, *fontMaterial);
    EXPECT_STREQ(fontMaterial->GetName(), "Arial.ttf");
    DestroyAndFreeObject(fontMaterial);
    file->Release();
    std::filesystem::remove(path);

    // A list naming a missing source fails with the file named.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavix-builtin-bad";
    std::filesystem::create_directories(folder);
    {
        // The inner block ends the stream's life, which closes the list file before the build
        // opens it.
        std::ofstream list(folder / kBuiltinResourcesListFile);
        list << R"({"resources": [{"name": "X.shader", "id": 5, "shader": "Missing.shader"}]})";
    }
    // The error text still comes from the successful build above, so the message checked next can
    // only have been set by this call.
    EXPECT_FALSE(BuildBuiltinResources(folder.string(), (folder / "out").string(), error));
    EXPECT_NE(error.find("Missing.shader"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(ContentShaders, KeywordSetsMakeOneVariantEach)
{
    const core::string program = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main(){}\n#endif\n"
                                 "#ifdef FRAGMENT\nvoid main(){}\n#endif\n";
    // Each string in "keywords" is one set, and spaces separate the keywords within it. The two
    // strings therefore make two variants, one with no keyword and one with both, rather than one
    // variant per keyword.
    const core::string description =
        R"({"name": "K", "subShaders": [{"passes": [{"name": "P", "program": "p.glsl", "keywords": ["", "KW_ONE KW_TWO"]}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(description, program, result, error))
        << error.c_str();
    const SerializedProgram& vertex = result.parsedForm->m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageVertex];
    ASSERT_EQ(vertex.m_SubPrograms.size(), 2u);
    // Variants keep the order of the list, which lets the rest of the test address the two-keyword
    // variant as index 1.
    EXPECT_TRUE(vertex.m_SubPrograms[0].m_KeywordSet.IsEmpty());
    EXPECT_EQ(vertex.m_SubPrograms[1].m_KeywordSet.Count(), 2);
    ProgramBlobView blob(result.chunks[0].programBlob);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    // The stored record holds an index into the blob, and the entry comes back as a byte range
    // that still has to be parsed.
    ASSERT_TRUE(blob.GetEntry(vertex.m_SubPrograms[1].m_BlobIndex, begin, end));
    std::unique_ptr<SerializedSubProgram> entry = ParseBinaryProgramEntry(begin, end);
    ASSERT_NE(entry, nullptr);
    const std::string code(entry->m_Code.begin(), entry->m_Code.end());
    // The defines go directly after the version line, since nothing but comments and white space
    // may precede #version, and before the source's own #ifdef lines, which have to see them.
    EXPECT_EQ(code.rfind("#version 300 es\n#define KW_ONE 1\n#define KW_TWO 1\n", 0), 0u);
    // The keyword set is held both in the stored record and in the blob entry, and the two must
    // agree.
    EXPECT_EQ(entry->m_KeywordSet, vertex.m_SubPrograms[1].m_KeywordSet);

    // "A-B" could not be the name in a #define because a hyphen is not allowed in an identifier,
    // so the set is refused.
    const core::string bad = R"({"name": "K", "subShaders": [{"passes": [{"name": "P", "program": "p.glsl", "keywords": ["A-B"]}]}]})";
    EXPECT_FALSE(BuildShaderFromSource(bad, [&program](const core::string&, core::string& text) {
        text = program;
        return true;
    }, result, error));
}

// Keyword combinations multiply the pass's own sets; an #include line takes the named file's text, and a
// missing or nested include is refused.
TEST(ContentShaders, KeywordCombinationsMultiplyTheSetsAndIncludesTakeTheirFileText)
{
    // These files stand in for a folder. The program includes a piece directly; "missing.glsl"
    // includes a file not in the map; "nested.glsl" reaches "piece.glsl" through "again.glsl", one
    // level deeper than the builder accepts.
    const std::map<core::string, core::string> files = {
        {"p.glsl", "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main(){}\n#endif\n#ifdef FRAGMENT\n#include \"piece.glsl\"\n"
                   "void main(){}\n#endif\n"},
        {"piece.glsl", "out lowp vec4 pieceColor;\n"},
        {"missing.glsl", "#version 300 es\n#ifdef VERTEX\n#include \"nowhere.glsl\"\n#endif\n#ifdef FRAGMENT\n#endif\n"},
        {"nested.glsl", "#version 300 es\n#ifdef VERTEX\n#include \"again.glsl\"\n#endif\n#ifdef FRAGMENT\n#endif\n"},
        {"again.glsl", "#include \"piece.glsl\"\n"},
    };
    const ShaderSourceFileReader readFile = [&files](const core::string& name, core::string& text) {
        auto found = files.find(name);
        // Returning false is how the callback reports an unreadable file, which is what happens
        // for 'nowhere.glsl'.
        if (found == files.end())
            return false;
        text = found->second;
        return true;
    };
    const core::string description = R"({"name": "K", "subShaders": [{"passes": [{"name": "P", "program": "p.glsl",
        "keywords": ["", "LIGHT"], "keywordCombinations": [["", "FOG_A", "FOG_B"]]}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    ASSERT_TRUE(BuildShaderFromSource(description, readFile, result, error)) << error.c_str();
    const SerializedProgram& fragment = result.parsedForm->m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageFragment];
    // Two sets of the pass's own times three fog choices give 2 * 3 = 6 variants.
    ASSERT_EQ(fragment.m_SubPrograms.size(), 6u);
    // The pass's own sets vary slowest. The empty set with no fog, FOG_A and FOG_B gives 0, 1 and
    // 1 keywords; LIGHT with the same three gives 1, 2 and 2.
    const int expectedCounts[] = {0, 1, 1, 1, 2, 2};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(fragment.m_SubPrograms[i].m_KeywordSet.Count(), expectedCounts[i]) << i;
    // Index 5 is the last combination, LIGHT with FOG_B, which gives an entry with a define from
    // each list.
    std::unique_ptr<SerializedSubProgram> entry = EntryOf(result.chunks[0].programBlob, fragment.m_SubPrograms[5]);
    ASSERT_NE(entry, nullptr);
    const std::string code(entry->m_Code.begin(), entry->m_Code.end());
    EXPECT_NE(code.find("#define LIGHT 1\n#define FOG_B 1\n"), std::string::npos) << code;
    EXPECT_NE(code.find("out lowp vec4 pieceColor;\n"), std::string::npos) << code;
    // The include line must be replaced by the file's text, not left beside it.
    EXPECT_EQ(code.find("#include"), std::string::npos) << code;

    struct Case
    {
        const char* program;
        const char* combinations;
        const char* reason;
    };
    // The first two cases fail because of their program and add nothing to the description. The
    // last two use the good program with a faulty combination list: one holds an empty group, the
    // other is a string instead of an array.
    const Case cases[] = {
        {"missing.glsl", "", "cannot read the included file 'nowhere.glsl'"},
        {"nested.glsl", "", "the included file 'again.glsl' includes another"},
        {"p.glsl", R"(, "keywordCombinations": [[]])", "\"keywordCombinations\" must be a non-empty array of keyword sets"},
        {"p.glsl", R"(, "keywordCombinations": "FOG")", "\"keywordCombinations\" must be an array"},
    };
    for (const Case& c : cases)
    {
        // The extra text is pasted right after the program name's closing quote, which is why the
        // non-empty ones begin with a comma.
        const core::string bad = core::string(R"({"name": "K", "subShaders": [{"passes": [{"name": "P", "program": ")") + c.program + "\"" +
                                 c.combinations + "}]}]}";
        EXPECT_FALSE(BuildShaderFromSource(bad, readFile, result, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), core::string::npos) << error.c_str();
    }
}

// A pass state's value may be named: each name stores the number it stands for, a name of another
// state's values is taken as a material property, and numbers are read as before.
TEST(ContentShaders, PassStatesReadValueNamesAsTheirNumbers)
{
    const core::string program = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                                 "void main(){ gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 c;\n"
                                 "void main(){ c = vec4(1.0); }\n#endif\n";
    // The program is the same whatever is asked for, but the result is true for "p.glsl" alone.
    const ShaderSourceFileReader readFile = [&program](const core::string& name, core::string& text) {
        text = program;
        return name == "p.glsl";
    };
    // Names are mixed with one plain number, colMask 14, and one name that belongs to another
    // state, "Back" for stencilFail. A single pass can thus show the three ways a value is read.
    const core::string description = R"({"name": "S", "subShaders": [{"passes": [{"name": "P", "program": "p.glsl", "state": {
        "zTest": "GEqual", "zWrite": "Off", "culling": "Front", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha",
        "blendOp": "RevSub", "stencilComp": "Always", "stencilPass": "Replace", "stencilZFail": "DecrWrap",
        "alphaToMask": "On", "stencilFail": "Back", "colMask": 14}}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    ASSERT_TRUE(BuildShaderFromSource(description, readFile, result, error)) << error.c_str();
    const SerializedShaderState& state = result.parsedForm->m_SubShaders.at(0).m_Passes.at(0).m_State;
    // The entries refer to values inside the parsed form instead of copying them, so result must
    // stay alive and unchanged while the table is in use.
    const struct
    {
        const char* what;
        const SerializedShaderFloatValue& value;
        float expected;
    } cases[] = {
        {"zTest", state.zTest, kFuncGEqual},
        {"zWrite", state.zWrite, 0.0f},
        {"culling", state.culling, kCullFront},
        {"srcBlend", state.rtBlend[0].srcBlend, kBlendSrcAlpha},
        {"destBlend", state.rtBlend[0].destBlend, kBlendOneMinusSrcAlpha},
        {"blendOp", state.rtBlend[0].blendOp, kBlendOpRevSub},
        {"stencilComp", state.stencilOp.comp, kFuncAlways},
        {"stencilPass", state.stencilOp.pass, kStencilOpReplace},
        {"stencilZFail", state.stencilOp.zFail, kStencilOpDecrWrap},
        {"alphaToMask", state.alphaToMask, 1.0f},
        {"colMask", state.rtBlend[0].colMask, 14.0f},
    };
    for (const auto& c : cases)
    {
        // A state holds either a number or the name of a property to take it from. The number
        // alone would not show which was meant, so the name must be checked as well.
        EXPECT_EQ(c.value.val, c.expected) << c.what;
        EXPECT_FALSE(c.value.name.IsValid()) << c.what << " takes no property";
    }
    // "Back" names a cull mode, not a stencil operation: the stencil fail reads it as a property.
    ASSERT_TRUE(state.stencilOp.fail.name.IsValid());
    // The name is kept exactly as written, so that a material property called "Back" could supply
    // the value.
    EXPECT_STREQ(state.stencilOp.fail.name.GetName(), "Back");
}

namespace
{
// Program data of a Metal entry: the entry point named from byte 4 and the text from the stored offset.
void SplitMetalProgramData(const SerializedSubProgram& entry, std::string& entryPoint, std::string& text)
{
    // The results go through reference parameters because ASSERT_* needs a function returning
    // void. A failed check leaves this helper while the calling test goes on.
    const std::string data = CodeOf(entry);
    // Four bytes of offset and at least one byte of entry-point name must be present before either
    // is read.
    ASSERT_GE(data.size(), 5u);
    // The offset is stored with its lowest byte first: the bytes 16, 1, 0, 0 give 16 + 1 * 256 =
    // 272. Each char is made unsigned first because a signed one above 127 would spread its sign
    // into the higher bits, and the last is widened before it is shifted into the top byte.
    const uint32_t offset = static_cast<uint8_t>(data[0]) | (static_cast<uint8_t>(data[1]) << 8) |
                            (static_cast<uint8_t>(data[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24);
    ASSERT_LT(offset, data.size());
    // The name ends at the first zero byte after the offset, so the assignment stops there and
    // does not run on into the program text.
    entryPoint = data.c_str() + 4;
    text = data.substr(offset);
}

// The pointer leads into the entry's own list, so it is valid no longer than the entry is. Null
// means that no buffer has this name.
const ConstantBuffer* FindBuffer(const SerializedSubProgram& entry, const char* name)
{
    for (const ConstantBuffer& buffer : entry.m_ConstantBuffers)
    {
        if (buffer.m_Name == name)
            return &buffer;
    }
    return nullptr;
}
} // namespace

// Every content shader gets a Metal chunk (platform 14) beside its GLES chunk, entry for entry: the
// build compiles each Metal text, so a build that succeeds proves them; each entry holds program data
// the device reads (a stage's entry point and GLSL 450 text), or the GLES program where the layer lacks
// storage buffers.
TEST(ContentShaders, EveryContentShaderHasAMetalChunkEntryForEachGLESEntry)
{
    // Reads the real shader folder, both for the descriptions in this test and for the programs
    // and includes the builder asks for.
    const std::filesystem::path folder = std::string(TAVIX_CONTENT_DIR) + "/Shaders";
    const ShaderSourceFileReader readFile = [&folder](const core::string& name, core::string& text) {
        std::ifstream stream(folder / core::ToStd(name), std::ios::binary);
        std::ostringstream contents;
        contents << stream.rdbuf();
        text = core::ToCore(contents.str());
        // The stream's state tells whether the file could be opened. Copying through rdbuf does
        // not change it, so an empty file still counts as read.
        return static_cast<bool>(stream);
    };
    size_t shaders = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder))
    {
        // The folder also holds the program texts that the descriptions refer to, which are not
        // shaders by themselves.
        if (file.path().extension() != ".shader")
            continue;
        ++shaders;
        core::string description;
        ASSERT_TRUE(readFile(core::ToCore(file.path().filename().string()), description));
        ShaderSourceBuildResult result;
        core::string error;
        ASSERT_TRUE(BuildShaderFromSource(description, readFile, result, error)) << file.path() << ": " << error.c_str();
        // The chunk order is fixed, GLES first and Metal second, and the other tests rely on it
        // when they index chunks[0] and chunks[1].
        ASSERT_EQ(result.chunks.size(), 2u) << file.path();
        EXPECT_EQ(result.chunks[0].platform, kShaderCompilerPlatformGLES3x);
        EXPECT_EQ(result.chunks[1].platform, kShaderCompilerPlatformMetal);
        ProgramBlobView gles(result.chunks[0].programBlob), metal(result.chunks[1].programBlob);
        ASSERT_TRUE(metal.IsValid()) << file.path();
        // A stored record has a single blob index for both platforms, so the two blobs must have
        // the same number of entries.
        ASSERT_EQ(metal.GetEntryCount(), gles.GetEntryCount()) << file.path();
        for (uint32_t i = 0; i < metal.GetEntryCount(); ++i)
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            ASSERT_TRUE(metal.GetEntry(i, begin, end));
            std::unique_ptr<SerializedSubProgram> entry = ParseBinaryProgramEntry(begin, end);
            ASSERT_NE(entry, nullptr) << file.path() << " entry " << i;
            // An entry of this type still carries the GLES program and has no offset and
            // entry-point header to split.
            if (entry->m_GpuProgramType == kShaderGpuProgramGLES3)
                continue;
            // Type 23 is the vertex program and 24 the fragment program, as the entry-point check
            // below spells out.
            ASSERT_TRUE(entry->m_GpuProgramType == 23 || entry->m_GpuProgramType == 24) << file.path();
            std::string entryPoint, text;
            SplitMetalProgramData(*entry, entryPoint, text);
            EXPECT_EQ(entryPoint, entry->m_GpuProgramType == 23 ? "vertex" : "fragment");
            EXPECT_EQ(text.rfind("#version 450\n", 0), 0u) << file.path();
        }
    }
    // Without this, a folder with no shader files would pass, since the loop would check nothing.
    EXPECT_GT(shaders, 0u);
}

// A program's loose uniforms become one std140 block per stage whose offsets the reflection stores
// (a scalar packed after a vec3, arrays and matrices 16-byte aligned, a mat3 given a mat4's room because
// the device writes four columns), samplers and vertex inputs sit at the device's slots, and outputs meet
// the next stage's inputs by name. The GLES entry keeps the source untouched.
TEST(ContentShaders, MetalEntriesGatherUniformsAtStd140OffsetsAndBindSlots)
{
    // The fragment stage declares its inputs in the opposite order to the vertex outputs, and
    // _Shared stands outside both stage blocks. This tests matching by name and a uniform that has
    // to appear in each stage's block.
    const core::string program = R"(#version 300 es
uniform highp vec4 _Shared;
#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
out mediump vec3 normal;
flat out highp vec2 extra;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0 + _Shared; normal = in_NORMAL0; extra = vec2(float(gl_VertexID)); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec3 _Tint;
uniform float _Strength;
uniform vec4 _Weights[3];
uniform mat3 _Rotation;
uniform vec2 _Offset;
uniform sampler2D _MainTex;
uniform sampler2D _Mask;
flat in highp vec2 extra;
in mediump vec3 normal;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, extra) * texture(_Mask, _Offset) * vec4(_Rotation * normal * _Tint * _Strength, 1.0) + _Weights[2] + _Shared; }
#endif
)";
    // glstate_matrix_mvp is in neither the properties nor the globals, yet the build must accept
    // it.
    const core::string description = R"({"name": "M", "globals": ["_Shared", "_Tint", "_Strength", "_Weights", "_Rotation", "_Offset",
        "_MainTex", "_Mask"], "subShaders": [{"passes": [{"name": "P", "program": "p.glsl", "keywords": ["", "TINTED"]}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(description, program, result, error))
        << error.c_str();
    ASSERT_EQ(result.chunks.size(), 2u);
    const SerializedPass& pass = result.parsedForm->m_SubShaders[0].m_Passes[0];
    // Index 1 is the TINTED variant, so the checks below also show where its define ends up on
    // each platform.
    const SerializedSubProgram& vertexStored = pass.m_Programs[kShaderStageVertex].m_SubPrograms[1];
    const SerializedSubProgram& fragmentStored = pass.m_Programs[kShaderStageFragment].m_SubPrograms[1];
    // The only addition to the GLES text is the define after the version line; the uniform keeps
    // its original declaration.
    EXPECT_EQ(CodeOf(*EntryOf(result.chunks[0].programBlob, fragmentStored)).rfind("#version 300 es\n#define TINTED 1\nuniform highp vec4 _Shared;", 0), 0u);

    std::unique_ptr<SerializedSubProgram> fragment = EntryOf(result.chunks[1].programBlob, fragmentStored);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->m_GpuProgramType, 24);
    EXPECT_EQ(fragment->m_KeywordSet, fragmentStored.m_KeywordSet);
    const ConstantBuffer* globals = FindBuffer(*fragment, "$Globals");
    ASSERT_NE(globals, nullptr);
    // Vectors and matrices are reflected in separate lists, so their offsets are gathered in one
    // map and compared as a whole. A missing or surplus uniform then fails the test too.
    std::map<std::string, int32_t> offsets;
    for (const VectorParameter& p : globals->m_VectorParams)
        offsets[core::ToStd(p.m_Name)] = p.m_Index;
    for (const MatrixParameter& p : globals->m_MatrixParams)
        offsets[core::ToStd(p.m_Name)] = p.m_Index;
    // _Shared fills bytes 0 to 16, _Tint takes 12 bytes from 16, and _Strength fits into the 4
    // left at 28. _Weights needs 3 * 16 = 48 bytes from 32, and _Rotation 64 from 80, which puts
    // _Offset at 144.
    const std::map<std::string, int32_t> expected = {{"_Shared", 0},  {"_Tint", 16},      {"_Strength", 28},
                                                     {"_Weights", 32}, {"_Rotation", 80}, {"_Offset", 144}};
    EXPECT_EQ(offsets, expected);
    // _Offset ends at 144 + 8 = 152, and the block is rounded up to the next multiple of 16, which
    // is 160.
    EXPECT_EQ(globals->m_Size, 160);
    ASSERT_EQ(fragment->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(fragment->m_ConstantBufferBindings[0].m_Index, 0);
    std::string entryPoint, text;
    SplitMetalProgramData(*fragment, entryPoint, text);
    EXPECT_EQ(entryPoint, "fragment");
    EXPECT_EQ(text.rfind("#version 450\n#define TINTED 1\n", 0), 0u) << text;
    // The samplers take bindings 16 and 17 in the order they are declared. The inputs keep the
    // locations of the vertex outputs, so normal is 0 and extra is 1 although extra is declared
    // first here.
    for (const char* piece : {"layout(set = 0, binding = 8, std140) uniform FragmentGlobals", "layout(offset = 28) float _Strength;",
                              "layout(set = 0, binding = 16) uniform sampler2D _MainTex;",
                              "layout(set = 0, binding = 17) uniform sampler2D _Mask;", "flat layout(location = 1) in highp vec2 extra;",
                              "layout(location = 0) in mediump vec3 normal;", "layout(location = 0) out vec4 fragColor;"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // The other stage's block has to be gone from the text, guard lines included.
    EXPECT_EQ(text.find("VERTEX"), std::string::npos) << text;

    std::unique_ptr<SerializedSubProgram> vertex = EntryOf(result.chunks[1].programBlob, vertexStored);
    ASSERT_NE(vertex, nullptr);
    SplitMetalProgramData(*vertex, entryPoint, text);
    EXPECT_EQ(entryPoint, "vertex");
    // The vertex block starts at binding 0 where the fragment block uses 8. _Shared takes its
    // first 16 bytes, which puts the matrix at 16. gl_VertexID is rewritten as gl_VertexIndex, the
    // name that GLSL for Vulkan uses.
    for (const char* piece : {"layout(set = 0, binding = 0, std140) uniform VertexGlobals", "layout(offset = 16) mat4 glstate_matrix_mvp;",
                              "layout(location = 0) in highp vec4 in_POSITION0;", "layout(location = 1) in mediump vec3 in_NORMAL0;",
                              "float(gl_VertexIndex)"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    EXPECT_EQ(text.find("FRAGMENT"), std::string::npos) << text;
}

// A text the layer's compiler refuses fails the build, naming the shader, the pass and the keyword set.
TEST(ContentShaders, AMetalTextThatDoesNotCompileNamesShaderPassAndKeywords)
{
    // The faulty call sits behind #ifdef BROKEN, so the variant without keywords compiles and the
    // failure belongs to one keyword set alone.
    const core::string program = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main(){ gl_Position = in_POSITION0; }\n#endif\n"
                                 "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){\n#ifdef BROKEN\nc = undefinedCall();\n#else\nc = vec4(1.0);\n#endif\n}\n#endif\n";
    const core::string description =
        R"({"name": "Broken/One", "subShaders": [{"passes": [{"name": "Main", "program": "p.glsl", "keywords": ["", "BROKEN EXTRA"]}]}]})";
    ShaderSourceBuildResult result;
    core::string error;
    EXPECT_FALSE(BuildOneProgramShader(description, program, result, error));
    // The whole keyword set is quoted, including EXTRA, which plays no part in the fault, because
    // the set identifies the variant.
    EXPECT_NE(error.find("shader 'Broken/One', pass 'Main', keywords 'BROKEN EXTRA': the Metal fragment program does not compile"),
              core::string::npos)
        << error.c_str();
    // The compiler's own message must be passed on too, so that the author of a shader can see
    // which name was refused.
    EXPECT_NE(error.find("undefinedCall"), core::string::npos) << error.c_str();
}
