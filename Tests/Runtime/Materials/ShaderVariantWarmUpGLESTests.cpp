// Shader variant warm-up on the GLES device (llvmpipe): the listed variants' programs exist before
// any real draw, once, within the LOD limit, with the device's frame and matrices left as they were.
#include <gtest/gtest.h>

#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Materials/ShaderVariantCollection.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// One sub-shader of LOD 100: an "Always" pass with the variants "" and "RED_ON", and a
// "ForwardBase" pass.
std::string WarmUpShader(const char* name)
{
    const char* state = "\"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0}";
    return std::string("{\"name\": \"") + name + "\", \"properties\": [" + kColorProperty + "], \"subShaders\": [{\"lod\": 100, \"passes\": [" +
           "{\"name\": \"A\", \"tags\": {\"LightMode\": \"Always\"}, " + state + ", \"program\": \"k.glsl\", \"keywords\": [\"\", \"RED_ON\"]}, " +
           "{\"name\": \"B\", \"tags\": {\"LightMode\": \"ForwardBase\"}, " + state + ", \"program\": \"c.glsl\"}]}]}";
}

class ShaderWarmUpTest : public MaterialsGLESTest
{
protected:
    Shader* LoadWarmUpShader(const char* name)
    {
        return Keep(LoadTestShader(WarmUpShader(name),
                                   {{"k.glsl", MaterialTestPrograms::kKeyword}, {"c.glsl", MaterialTestPrograms::kColor}}));
    }
    // GPU programs made for the variants of a pass (the GLES program sits in the vertex stage).
    static size_t ProgramsOf(const Shader& shader, int passIndex)
    {
        const ShadeForm::Program* program =
            shader.GetRuntimeForm()->GetSubShader(0).GetPass(passIndex)->m_State.programs[ShadeForm::kPassStageVertex];
        size_t made = 0;
        for (size_t i = 0; i < program->GetVariantCount(); ++i)
            made += program->GetVariant(i)->GetGpuProgram() != nullptr ? 1 : 0;
        return made;
    }
    // Whether the pass's variant with exactly these keywords has its GPU program.
    static bool HasProgram(const Shader& shader, int passIndex, const ShaderKeywordSet& keywords)
    {
        const ShadeForm::Program* program =
            shader.GetRuntimeForm()->GetSubShader(0).GetPass(passIndex)->m_State.programs[ShadeForm::kPassStageVertex];
        for (size_t i = 0; i < program->GetVariantCount(); ++i)
        {
            if (program->GetVariant(i)->GetKeywords() == keywords)
                return program->GetVariant(i)->GetGpuProgram() != nullptr;
        }
        return false;
    }
    uint32_t DrawCalls() { return Device().GetFrameStats().GetCounters().drawCalls; }

    static ShaderVariantCollection::ShaderVariant Variant(int passType, const char* keyword = nullptr)
    {
        ShaderVariantCollection::ShaderVariant variant;
        variant.passType = passType;
        if (keyword != nullptr)
            variant.keywords.Enable(ShaderKeywordRegistry::GetOrAddKeyword(keyword));
        return variant;
    }
};
} // namespace

TEST_F(ShaderWarmUpTest, ListedVariantsGetTheirProgramsOnceBeforeAnyDraw)
{
    Shader* shader = LoadWarmUpShader("Test/WarmUp");
    ASSERT_NE(shader, nullptr);
    // Loading checks the pass with its default variant; the keyword variant has no program yet.
    const ShaderVariantCollection::ShaderVariant red = Variant(kShaderLightModeAlways, "RED_ON");
    EXPECT_FALSE(HasProgram(*shader, 0, red.keywords));
    const size_t madeAtLoad = ProgramsOf(*shader, 0) + ProgramsOf(*shader, 1);
    ShaderVariantCollection collection;
    collection.Add(shader, Variant(kShaderLightModeAlways));
    collection.Add(shader, red);
    collection.Add(shader, Variant(kShaderLightModeForwardAdd)); // no pass of that type: skipped
    collection.Add(shader, Variant(13));                         // beyond the pass types: skipped

    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(0, 3) = 5.0f;
    Matrix4x4f projection = Matrix4x4f::identity;
    projection.Get(1, 1) = 2.0f;
    // Inside a frame already: the warm-up neither begins nor ends one.
    Device().BeginFrame();
    Device().SetWorldMatrix(world);
    Device().SetProjectionMatrix(projection);
    const uint32_t drawsBefore = DrawCalls();
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_TRUE(Device().IsInsideFrame());
    EXPECT_EQ(DrawCalls() - drawsBefore, 2u);
    EXPECT_TRUE(HasProgram(*shader, 0, red.keywords));
    EXPECT_TRUE(HasProgram(*shader, 0, ShaderKeywordSet()));
    EXPECT_EQ(ProgramsOf(*shader, 0), 2u);
    EXPECT_EQ(ProgramsOf(*shader, 0) + ProgramsOf(*shader, 1), madeAtLoad + 1); // the ForwardBase pass was not listed
    EXPECT_EQ(Device().GetWorldMatrix().Get(0, 3), 5.0f);
    EXPECT_EQ(Device().GetProjectionMatrix().Get(1, 1), 2.0f);
    EXPECT_EQ(Device().GetViewMatrix().Get(0, 3), 0.0f);

    // A second warm-up draws nothing.
    const uint32_t drawsAfterFirst = DrawCalls();
    collection.WarmUp();
    EXPECT_EQ(DrawCalls(), drawsAfterFirst);
    Device().EndFrame();
    EXPECT_TRUE(NoGLError());

    // The first real draw finds its program made.
    Device().SetViewMatrix(Matrix4x4f::identity);
    Device().SetProjectionMatrix(Matrix4x4f::identity);
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    Mesh* quad = MakeQuad(false);
    DrawWith(*material, *quad);
    EXPECT_EQ(ProgramsOf(*shader, 0), 2u);
    const Pixel pixel = ReadOne(32, 32);
    EXPECT_EQ(int(pixel[1]), 255);
}

TEST_F(ShaderWarmUpTest, SubShadersAboveTheLODLimitAreNotWarmedAndAFrameIsBracketed)
{
    Shader* shader = LoadWarmUpShader("Test/WarmUpLOD");
    ASSERT_NE(shader, nullptr);
    const ShaderVariantCollection::ShaderVariant red = Variant(kShaderLightModeAlways, "RED_ON");
    ShaderVariantCollection collection;
    collection.Add(shader, red);
    collection.Add(nullptr, Variant(kShaderLightModeAlways)); // a shader that does not resolve

    const int savedLOD = ShadeForm::GetGlobalMaximumShaderLOD();
    ShadeForm::SetGlobalMaximumShaderLOD(50);
    ASSERT_FALSE(Device().IsInsideFrame());
    collection.WarmUp();
    ShadeForm::SetGlobalMaximumShaderLOD(savedLOD);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_FALSE(Device().IsInsideFrame()); // the frame it began is ended
    EXPECT_FALSE(HasProgram(*shader, 0, red.keywords));

    // An empty collection is warmed up without touching the device.
    ShaderVariantCollection empty;
    empty.WarmUp();
    EXPECT_TRUE(empty.IsWarmedUp());
    EXPECT_FALSE(Device().IsInsideFrame());
    EXPECT_TRUE(NoGLError());
}
