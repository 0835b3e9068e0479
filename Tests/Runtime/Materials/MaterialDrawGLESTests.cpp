// Materials drawing meshes on the GLES device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// Allows a difference of 2 per channel for rounding: a colour of 0.5 is 127.5 on the 0 to 255
// scale and may be stored as 127 or 128. Alpha is not compared.
testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2)
        return testing::AssertionSuccess();
    // The casts print the channels as numbers and not as characters.
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
}

FastPropertyName Name(const char* name)
{
    return ShaderPropertyID(name);
}
} // namespace

TEST_F(MaterialsGLESTest, MaterialDrawsMeshWithItsColor)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Color", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
    ASSERT_TRUE(Shader::IsSupported(shader));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->SetColor(Name("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 128, 0)) << int(ReadOne(32, 32)[1]);
    // The quad does not reach the corners, so they keep the blue clear colour. This shows that the
    // draw covered the quad and not the whole target.
    EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255));
    EXPECT_TRUE(Near(ReadOne(61, 61), 0, 0, 255));
    EXPECT_TRUE(NoGLError());

    // A changed colour reaches the next draw; the shared data a render thread holds does not change.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    material->SetColor(Name("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // While a reference is held, SetColor may not write into the shared data. The material moves
    // to a new block, which is why the pointers differ.
    EXPECT_NE(material->PeekSharedMaterialData(), held);
    // Colours are stored as vectors in the sheet, hence the vector kind in the lookup. The held
    // block still has red at 1, while the material's own colour now has red at 0.
    const Vector4f heldColor = held->properties.GetVectorAt(held->properties.FindPropertyIndex(Name("_Color"), kShaderPropVector));
    EXPECT_FLOAT_EQ(heldColor.x, 1.0f);
    // Gives back the reference taken by AcquireSharedMaterialData; the held pointer must not be
    // used after this.
    held->Release();
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0));
}

TEST_F(MaterialsGLESTest, TexturedShaderSamplesTextureSetOnMaterial)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Textured", std::string(kColorProperty) + ", " + kTextureProperty, "t.glsl"),
                                         {{"t.glsl", MaterialTestPrograms::kTexture}}));
    Texture2D* texture = Keep(NewObject<Texture2D>());
    // Two texels in one row: red at x 0 and green at x 1.
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0));
    texture->SetFilterMode(0);
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
    texture->Apply(false, false);
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(material->GetTexture(Name("_MainTex")), texture);
    Mesh* quad = MakeQuad(true);
    DrawWith(*material, *quad);
    // Columns 24 and 40 lie on either side of the middle, so each falls into one texel and must
    // show its pure colour, without a mix of red and green.
    EXPECT_TRUE(Near(ReadOne(24, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(40, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(2, 32), 0, 0, 255));
}

TEST_F(MaterialsGLESTest, KeywordOnMaterialSwitchesVariant)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Keyword", "", "k.glsl", ", \"keywords\": [\"\", \"RED_ON\"]"),
                                         {{"k.glsl", MaterialTestPrograms::kKeyword}}));
    const ShadeForm::Pass* pass = shader->GetRuntimeForm()->GetSubShader(0).GetPass(0);
    // One variant for the empty keyword set and one for RED_ON.
    EXPECT_EQ(pass->m_State.programs[ShadeForm::kPassStageVertex]->GetVariantCount(), 2u);
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0));
    material->EnableKeyword("RED_ON");
    EXPECT_EQ(material->GetKeywordString(), "RED_ON");
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0));
    // Drawing again without the keyword shows that the selection follows the material's current
    // keywords and does not stay on the last variant.
    material->DisableKeyword("RED_ON");
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0));

    // Cache hits return the same variant; the all-ones set (the table's empty marker) is answered
    // but never cached.
    ShadeForm::Program* program = pass->m_State.programs[ShadeForm::kPassStageVertex];
    int status = -1;
    ShaderKeywordSet red;
    red.Enable(ShaderKeywordRegistry::GetOrAddKeyword("RED_ON"));
    // The first call may have to choose a variant for this keyword set; the second must return the
    // same object.
    ShadeForm::SubProgram* first = program->GetSubProgram(red, nullptr, status);
    EXPECT_EQ(program->GetSubProgram(red, nullptr, status), first);
    EXPECT_TRUE(first->GetKeywords() == red);
    // Read after the RED_ON lookups, so that only the all-ones set could still change the count.
    const size_t cached = program->GetCachedCount();
    ShaderKeywordSet all;
    for (uint64_t& word : all.words)
        word = ~uint64_t(0);
    EXPECT_NE(program->GetSubProgram(all, nullptr, status), nullptr);
    // Asked twice, so that storing the set on either the first or the second request would show in
    // the count.
    EXPECT_NE(program->GetSubProgram(all, nullptr, status), nullptr);
    EXPECT_EQ(program->GetCachedCount(), cached);
}

TEST_F(MaterialsGLESTest, VariantThatFailsToLinkDrawsErrorShaderAndIsRepaired)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Broken", "", "b.glsl", ", \"keywords\": [\"BROKEN\"]"),
                                         {{"b.glsl", MaterialTestPrograms::kBrokenVariant}}));
    // The only variant fails at build: the pass is broken and the shader takes the error form.
    EXPECT_FALSE(Shader::IsSupported(shader));

    // Capturing starts after the first shader has failed, so the text checked below comes from the
    // second shader.
    ConsoleCapture console;
    Shader* mixed = Keep(LoadTestShader(OnePassShader("Test/Mixed", "", "b.glsl", ", \"keywords\": [\"\", \"BROKEN\"]"),
                                        {{"b.glsl", MaterialTestPrograms::kBrokenVariant}}));
    // The empty variant links, so the shader counts as supported even though BROKEN cannot be
    // built. That failure shows only when a draw asks for it.
    ASSERT_TRUE(Shader::IsSupported(mixed));
    Material* material = Keep(Material::CreateMaterial(mixed, 0));
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255)); // the empty variant: blue on blue
    material->EnableKeyword("BROKEN");
    // The BROKEN variant cannot link: the empty one is used instead in the same call.
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The draw is issued by hand because DrawWith clears to blue, the same colour the empty
    // variant draws. Over the black clear above, a blue pixel proves that the fallback variant
    // drew.
    material->SetPass(0, *g_SharedPassContext);
    MeshBuffers buffers;
    // The same channel mask, 1, is used to fetch the streams here and to describe them in
    // DrawBuffers below; the two have to agree.
    ASSERT_TRUE(quad->GetVertexBufferStreams(buffers, 1, nullptr, false));
    const DrawBuffersRange range = quad->GetSubMeshDrawRange(0, false);
    Device().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                         ChannelAssigns{1});
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255));
    EXPECT_NE(console.Text().find("Creation of internal variant of shader 'Test/Mixed' failed"), std::string::npos);
    Shader::UpdateAllActiveSubShaders();
    // The repair keeps the shader's own form because the pass still has a variant that works.
    EXPECT_TRUE(Shader::IsSupported(mixed));
}

TEST_F(MaterialsGLESTest, PassWithoutUsableVariantDrawsMagentaUntilRepaired)
{
    // Every variant of the vertex stage fails at draw time: built with a program that links only
    // without the keyword the material enables, and none without it.
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/OnlyBroken", "", "b.glsl", ", \"keywords\": [\"OTHER\", \"BROKEN\"]"),
                                         {{"b.glsl", MaterialTestPrograms::kBrokenVariant}}));
    ASSERT_TRUE(Shader::IsSupported(shader)); // OTHER links, BROKEN is not made yet
    ShadeForm::Pass* pass = shader->GetRuntimeForm()->GetSubShader(0).GetPass(0);
    // Force the selection onto BROKEN only: OTHER is declared unsupported for the request.
    ShaderKeywordSet other;
    // The test may use OTHER here without enabling it on the material: the set only tells each
    // program which variants to leave out.
    other.Enable(ShaderKeywordRegistry::GetOrAddKeyword("OTHER"));
    for (ShadeForm::Program* program : pass->m_State.programs)
    {
        // Stages that the pass does not use have a null entry.
        if (program != nullptr)
            program->AddUnsupportedKeywords(other);
    }
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->EnableKeyword("BROKEN");
    Mesh* quad = MakeQuad(false);
    ConsoleCapture console;
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 255)); // the error shader's programs
    // The failed draw cannot replace the shader's form while it is being used, so it queues the
    // shader, and UpdateAllActiveSubShaders does the work afterwards.
    EXPECT_EQ(Shader::GetQueuedForReselectCount(), 1u);
    Shader::UpdateAllActiveSubShaders();
    // Its only pass was removed, so the shader is left with the error form.
    EXPECT_FALSE(Shader::IsSupported(shader));
    EXPECT_NE(console.Text().find("All passes removed"), std::string::npos);
    // The colour is the same as before the repair but comes by another route: earlier the broken
    // pass borrowed the error programs, now the shader's own form is the error form.
    DrawWith(*material, *quad); // now on the error form
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 255));
}

TEST_F(MaterialsGLESTest, PositionOnlyMeshReadsWhiteFromDefaultColorStream)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/VertexColor", "", "v.glsl"), {{"v.glsl", MaterialTestPrograms::kVertexColor}}));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // The mesh has no vertex colours although the shader reads them. The white pixel comes from
    // the default stream that stands in for them.
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 255, 255));
    EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255));
}

TEST_F(MaterialsGLESTest, StencilReferenceFromPropertyIsClampedAndNaNSafe)
{
    const ShaderPropertySheet empty(MemoryLabel::Shader);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    // A bound property name makes the value come from a sheet. The property is set only in the
    // first sheet, and the empty one is passed as the second.
    ShadeForm::FloatValue bound;
    bound.property = Name("_Ref");
    const struct
    {
        // Fractions are cut off, so 3.7 gives 3, and the result is kept within the 0 to 255 of an
        // 8-bit stencil value. NaN needs a case of its own because it fails every range comparison
        // and converting it to an integer is undefined in C++.
        float value;
        int expected;
    } cases[] = {{3.7f, 3}, {-4.0f, 0}, {300.0f, 255}, {std::nanf(""), 0}, {255.0f, 255}};
    for (const auto& c : cases)
    {
        sheet.SetFloat(Name("_Ref"), 0, c.value);
        EXPECT_EQ(ShadeForm::StencilReferenceValue(bound, sheet, empty), c.expected) << c.value;
    }
}

TEST_F(MaterialsGLESTest, ShaderWithoutUsableSubShaderTakesErrorForm)
{
    ConsoleCapture console;
    // A pass without a fragment program is unsupported; the description builder cannot make one, so
    // the stored form is edited after the build: the pass loses its fragment stage.
    ShaderSourceBuildResult result;
    core::string error;
    // The callback supplies the program text for whatever file name is asked for, so no file is
    // read.
    ASSERT_TRUE(BuildShaderFromSource(core::ToCore(OnePassShader("Test/NoFragment", kColorProperty, "c.glsl")),
                                      [](const core::string&, core::string& text) {
                                          text = MaterialTestPrograms::kColor;
                                          return true;
                                      },
                                      result, error));
    SerializedPass& stored = result.parsedForm->m_SubShaders[0].m_Passes[0];
    // Clears only the fragment bit and leaves the other stages as built. It has to happen before
    // the load, which makes the runtime form from this stored form.
    stored.m_ProgramMask &= ~(1u << kShaderStageFragment);
    Shader* shader = Keep(LoadBuiltTestShader(result));
    EXPECT_FALSE(Shader::IsSupported(shader));
    // The shader points at the shared error form and has no form of its own, and its parsed form
    // is gone as well.
    EXPECT_EQ(shader->GetRuntimeForm(), Shader::GetErrorRuntimeForm());
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    const std::string text = console.Text();
    EXPECT_NE(text.find("Unsupported: 'Test/NoFragment' - Pass 'P' has no fragment shader"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n"),
              std::string::npos)
        << "the line ends before the next message";
    EXPECT_NE(text.find("WARNING: Shader Unsupported: 'Test/NoFragment' - Setting to default shader."), std::string::npos);
    int casterIndex = -1;
    // No pass is found, yet the index is written: it goes from -1 to 0.
    EXPECT_EQ(Shader::FindShadowCasterPass(shader, 0, casterIndex), nullptr);
    EXPECT_EQ(casterIndex, 0);

    // A material of it draws magenta.
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 255));
}

TEST_F(MaterialsGLESTest, SharedDataApplyPassOnRenderThreadForm)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Color2", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->SetColor(Name("_Color"), ColorRGBAf(1, 1, 0, 1));
    // Returns a reference that this test gives back with Release at the end. The null check
    // matters because the data may not be ready.
    SharedMaterialData* data = material->GetSharedMaterialDataIfReady();
    ASSERT_NE(data, nullptr);
    Mesh* quad = MakeQuad(false);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Starts with null for every stage; ApplyPass fills in the variants it picked.
    ShadeForm::SubProgram* chosen[ShadeForm::kPassStageCount] = {};
    // The call works from the shared data, the shader and the pass, without touching the Material
    // object. The result points to the mask of vertex channels the pass reads, and a null result
    // means that nothing may be drawn.
    const int32_t* channels = SharedMaterialData::ApplyPass(data, *g_SharedPassContext, shader,
                                                            shader->GetRuntimeForm()->GetSubShader(0).GetPass(0), 0, nullptr, chosen);
    ASSERT_NE(channels, nullptr);
    EXPECT_NE(chosen[ShadeForm::kPassStageVertex], nullptr);
    MeshBuffers buffers;
    // Fetches the streams for the channels the chosen variants need, and the same mask goes to
    // DrawBuffers.
    ASSERT_TRUE(quad->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false));
    const DrawBuffersRange range = quad->GetSubMeshDrawRange(0, false);
    Device().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                         ChannelAssigns{static_cast<uint32_t>(*channels)});
    // Red and green at full strength over the blue clear: had the colour not reached the program,
    // the pixel would not be yellow.
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 255, 0));
    data->Release();
}

TEST_F(MaterialsGLESTest, FallBackWithoutErrorShaderAppliesNothing)
{
    // Same set-up as the magenta test: with OTHER ruled out and BROKEN unable to link, the pass
    // has no variant to use.
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/NoErrorShader", "", "b.glsl", ", \"keywords\": [\"OTHER\", \"BROKEN\"]"),
                                         {{"b.glsl", MaterialTestPrograms::kBrokenVariant}}));
    ShadeForm::Pass* pass = shader->GetRuntimeForm()->GetSubShader(0).GetPass(0);
    ShaderKeywordSet other;
    other.Enable(ShaderKeywordRegistry::GetOrAddKeyword("OTHER"));
    for (ShadeForm::Program* program : pass->m_State.programs)
    {
        if (program != nullptr)
            program->AddUnsupportedKeywords(other);
    }
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->EnableKeyword("BROKEN");
    // Released after the shader has loaded and before SetPass, so the fallback finds no error
    // programs.
    Shader::ReleaseErrorRuntimeForm(); // the error shader is missing
    ConsoleCapture console;
    ShadeForm::SubProgram* chosen[ShadeForm::kPassStageCount] = {};
    EXPECT_EQ(material->SetPass(0, *g_SharedPassContext, -1, chosen), nullptr);
    // A failed SetPass leaves no stage filled in, so a caller cannot pick up half a pass.
    for (const ShadeForm::SubProgram* sub : chosen)
        EXPECT_EQ(sub, nullptr);
    // The repair leaves the shader without a form rather than on a freed one; nothing draws.
    Shader::UpdateAllActiveSubShaders();
    // SetPass has to cope with a shader that has no runtime form at all, and reports it with null
    // as before.
    EXPECT_EQ(material->SetPass(0, *g_SharedPassContext), nullptr);
}

namespace
{
// Reads the file in binary mode so that line ends stay as they are on disk. A file that cannot be
// opened gives an empty string and no error at this point.
std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}
} // namespace

TEST_F(MaterialsGLESTest, DefaultMaterialDrawsWithTheStandardShaderFoundByName)
{
    // The built-in "Standard" as the content builder builds it, listed by the script mapper.
    Shader* standard = Keep(LoadTestShader(ReadContentFile("BuiltinResources/Standard.shader"),
                                           {{"Standard.glsl", ReadContentFile("BuiltinResources/Standard.glsl")}}));
    ASSERT_NE(standard, nullptr);
    ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
    // Names are resolved through the mapper, so the shader has to be listed, and the mapper put in
    // its slot, before the default material is requested.
    mapper->AddShader(standard->GetInstanceID(), standard->GetName());
    SetManagerBySlot(kScriptMapperSlot, mapper);
    // Drops materials cached by earlier tests; a cached one would be returned without a new search
    // for the shader.
    Material::ForgetCachedMaterials();

    Material* material = Material::GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    Keep(material);
    EXPECT_EQ(material->GetShader(), standard);
    // The second request returns the cached object and does not make another material.
    EXPECT_EQ(Material::GetDefaultMaterial(), material);
    Texture2D* texture = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0));
    // A single white texel leaves the material's colour unchanged, so the pixel can be compared
    // with that colour directly.
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    texture->Apply(false, false);
    material->SetTexture(Name("_MainTex"), texture);
    material->SetColor(Name("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    // Standard culls back faces: the quad is drawn with both windings, one of which faces the camera.
    Mesh* quad = MakeQuad(true);
    // The first six indices are the quad's two triangles, 0 1 2 and 0 2 3. The last six are the
    // same triangles with two corners swapped, which turns them to face the other way.
    const int32_t bothWindings[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(quad->SetIndices(bothWindings, 12, 0, kPrimitiveTriangles, 0));
    // The new indices have to be uploaded before the draw, or the GPU buffers would not match the
    // mesh.
    quad->UploadToGfxDevice();
    DrawWith(*material, *quad);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 128, 0));
    EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255));

    // A shader the mapper does not list: the error shader.
    Material* stencil = Material::GetStencilWriteMaterial();
    ASSERT_NE(stencil, nullptr);
    Keep(stencil);
    // Only Standard is listed, so the search by name fails and the material is still created, with
    // the error shader.
    EXPECT_EQ(stencil->GetShader(), m_ErrorShader);

    // The slot and the material cache outlive this test. Both are emptied so that later tests do
    // not find this mapper or these materials.
    SetManagerBySlot(kScriptMapperSlot, nullptr);
    Material::ForgetCachedMaterials();
}

// Every ES 3.0 context blends with separate alpha factors and subtracts: passes that use them draw as written
// over the blue clear, not with the error shader.
TEST_F(MaterialsGLESTest, BlendedPassesDrawWithTheirFactorsAndOperations)
{
    // The two capabilities are checked first, so a missing one shows up by name and not just as a
    // wrong pixel further down.
    EXPECT_TRUE(GetGraphicsCaps().hasSeparateAlphaBlend);
    EXPECT_TRUE(GetGraphicsCaps().hasBlendSubtract);
    struct Case
    {
        const char* name;
        const char* state; // the pass's blend fields
        ColorRGBAf color;
        int r, g, b;
    };
    // The clear colour is (0, 0, 255). Red at alpha 0.5 gives half of each, 128 red and 128 blue.
    // Additive green gives (0, 255, 255). Green at alpha 0.25 gives 64 green and leaves 191 blue.
    // Reverse subtract takes the source from the target: 1 - 0.5 leaves 128 blue.
    const Case cases[] = {
        {"alpha blended", R"("srcBlend": 5, "destBlend": 10)", ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f), 128, 0, 128},
        {"additive", R"("srcBlend": 1, "destBlend": 1)", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 0, 255, 255},
        {"own alpha factors", R"("srcBlend": 5, "destBlend": 10, "srcBlendAlpha": 1, "destBlendAlpha": 0)", ColorRGBAf(0.0f, 1.0f, 0.0f, 0.25f),
         0, 64, 191},
        {"reverse subtract", R"("srcBlend": 1, "destBlend": 1, "blendOp": 2, "blendOpAlpha": 2)", ColorRGBAf(0.0f, 0.0f, 0.5f, 0.0f), 0, 0,
         128},
    };
    Mesh* quad = MakeQuad(false);
    for (const Case& c : cases)
    {
        // The blend fields are pasted into the pass's state object, so each case must be a valid
        // list of JSON members without a trailing comma.
        const std::string source = "{\"name\": \"Test/Blend\", \"properties\": [" + std::string(kColorProperty) +
                                   "], \"subShaders\": [{\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, "
                                   "\"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0, " +
                                   c.state + "}, \"program\": \"c.glsl\"}]}]}";
        Shader* shader = Keep(LoadTestShader(source, {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_NE(shader, nullptr) << c.name;
        // A pass whose blend state counted as unsupported would be dropped here, and the error
        // shader would draw magenta.
        EXPECT_TRUE(Shader::IsSupported(shader)) << c.name;
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(Name("_Color"), c.color);
        DrawWith(*material, *quad);
        EXPECT_TRUE(Near(ReadOne(32, 32), c.r, c.g, c.b)) << c.name;
        // The corner lies outside the quad and must keep the clear colour, whatever the blend
        // state.
        EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255)) << c.name;
    }
}
