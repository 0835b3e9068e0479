// Material values, keywords, tags, copies and the stored form; saved properties. No device: the
// shaders' runtime forms hold variants without GPU programs.
#include <gtest/gtest.h>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Materials/Shader.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
FastPropertyName Name(const char* name)
{
    return ShaderPropertyID(name);
}

// Each test gets a fresh one-pass shader that declares _Color and _MainTex, loaded through
// LoadTestShader. Objects in m_Objects belong to the fixture and are destroyed in TearDown, so a
// test must add each one once and must not destroy it itself.
class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Shader = LoadTestShader(OnePassShader("Test/MaterialColor", std::string(kColorProperty) + ", " + kTextureProperty, "c.glsl"),
                                  {{"c.glsl", MaterialTestPrograms::kTexture}});
        ASSERT_NE(m_Shader, nullptr);
        ASSERT_NE(m_Shader->GetRuntimeForm(), nullptr);
    }
    void TearDown() override
    {
        // Materials go first and the shared shader last, so no material in the list outlives the
        // m_Shader it was made with.
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
        // gtest runs TearDown even after a fatal failure in SetUp, so the shader can be null here.
        if (m_Shader != nullptr)
            DestroyAndFreeObject(m_Shader);
    }
    // Hands the new material to the fixture for cleanup. The shader may be null, which gives a
    // material with nothing to draw.
    Material* Make(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    Shader* m_Shader = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(MaterialTest, NewMaterialGathersDefaults)
{
    Material* material = Make(m_Shader);
    EXPECT_EQ(material->GetColor(Name("_Color")).r, 1.0f);
    EXPECT_EQ(material->GetColor(Name("_Color")).a, 1.0f);
    // x is part of the scale and z part of the offset, so an untouched texture has scale 1 and
    // offset 0.
    const Vector4f st = material->GetTextureScaleAndOffset(Name("_MainTex"));
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.z, 0.0f);
    const TavixPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(saved.m_Colors.count(Name("_Color")), 1u);
    EXPECT_EQ(saved.m_TexEnvs.count(Name("_MainTex")), 1u);
    // The texture's companions are not saved as colours.
    EXPECT_EQ(saved.m_Colors.count(Name("_MainTex_ST")), 0u);
    EXPECT_EQ(material->GetPassCount(), 1);
}

TEST_F(MaterialTest, SettersUpdateSavedEntriesOnly)
{
    Material* material = Make(m_Shader);
    // The shader does not declare this property. The value can be read back from the material, but
    // it must not become a saved entry.
    material->SetFloat(Name("_Undeclared"), 2.5f);
    EXPECT_EQ(material->GetFloat(Name("_Undeclared")), 2.5f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Name("_Undeclared")), 0u);
    // _Color already has a saved entry from creation, so the setter has something to update.
    material->SetColor(Name("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(Name("_Color")).g, 0.5f);
    // Components outside 0-3 are refused.
    material->SetColorComponent(Name("_Color"), 4, 9.0f);
    material->SetColorComponent(Name("_Color"), -1, 9.0f);
    material->SetTextureScaleOffsetComponent(Name("_MainTex"), 7, 9.0f);
    EXPECT_EQ(material->GetColor(Name("_Color")).b, 0.75f);
    // Index 2 is blue: 0.75 survived the refused writes above and now becomes 0.125.
    material->SetColorComponent(Name("_Color"), 2, 0.125f);
    EXPECT_EQ(material->GetColor(Name("_Color")).b, 0.125f);
    material->SetTextureScaleOffsetComponent(Name("_MainTex"), 3, 0.5f);
    EXPECT_EQ(material->GetTextureScaleAndOffset(Name("_MainTex")).w, 0.5f);
}

TEST_F(MaterialTest, KeywordsSortedAndCopyOnWrite)
{
    Material* material = Make(m_Shader);
    material->EnableKeyword("_EMISSION");
    material->EnableKeyword("FOG_LINEAR");
    // The order is by character and not by time of enabling: 'F' (0x46) sorts before '_' (0x5F),
    // although _EMISSION was enabled first.
    EXPECT_EQ(material->GetKeywordString(), "FOG_LINEAR _EMISSION");
    material->DisableKeyword("NOT_SET");
    EXPECT_EQ(material->GetKeywordString(), "FOG_LINEAR _EMISSION");

    // The material holds one reference and this call adds a second. With the data shared, the next
    // write has to go to a copy.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    EXPECT_EQ(held->GetRefCount(), 2);
    material->SetFloat(Name("_Glossiness"), 0.75f);
    EXPECT_NE(material->PeekSharedMaterialData(), held);
    // A negative index means the property is absent: the write reached the material's new data and
    // left the held data as it was.
    EXPECT_LT(held->properties.FindFloat(Name("_Glossiness")), 0);
    EXPECT_EQ(material->PeekSharedMaterialData()->GetRefCount(), 1);
    // Balances AcquireSharedMaterialData; without it the old data would leak.
    held->Release();
}

TEST_F(MaterialTest, SetShaderResetsQueueAndRenderTypeOnly)
{
    Material* material = Make(m_Shader);
    material->SetCustomRenderQueue(3100);
    material->SetTagByName("RenderType", "Opaque");
    material->SetTagByName("Other", "Value");
    material->EnableKeyword("KEEP_ME");
    // Setting the same shader again is enough to trigger the reset; the shader does not have to
    // differ.
    material->SetShader(m_Shader);
    // -1 stands for "not set", both for the custom queue here and for the tag below. The other tag
    // and the keyword must survive.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetTag(ShaderTagRegistry::GetOrAddTag("RenderType")), -1);
    EXPECT_EQ(material->GetTag(ShaderTagRegistry::GetOrAddTag("Other")), ShaderTagRegistry::GetOrAddTag("Value"));
    EXPECT_EQ(material->GetKeywordString(), "KEEP_ME");
}

TEST_F(MaterialTest, InstancesCopiesAndNullShader)
{
    Material* material = Make(m_Shader);
    material->SetName("Base");
    material->SetColor(Name("_Color"), ColorRGBAf(0, 1, 0, 1));
    Material* renderer = Make(m_Shader); // any object stands for the renderer
    Material* instance = Material::GetInstantiatedMaterial(material, *renderer, true);
    m_Objects.push_back(instance);
    EXPECT_STREQ(instance->GetName(), "Base (Instance)");
    // Asking again with an instance and the same owner returns that instance instead of wrapping
    // it once more. It is therefore not added to m_Objects a second time, which would destroy it
    // twice.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *renderer, true), instance);
    EXPECT_EQ(instance->GetColor(Name("_Color")).g, 1.0f);

    Material* copy = Material::CreateMaterialCopy(*material, 0);
    m_Objects.push_back(copy);
    // Reads the saved entry and not the live value, so the copy is shown to carry the saved
    // properties too.
    EXPECT_EQ(copy->GetSavedProperties().m_Colors.at(Name("_Color")).g, 1.0f);

    // No shader and no error shader: nothing is built, nothing crashes.
    Material* empty = Make(nullptr);
    EXPECT_EQ(empty->GetPassCount(), 0);
    EXPECT_EQ(empty->GetFloat(Name("_Color")), 0.0f);
    ShaderPassContext context;
    // A null result is how SetPass reports that there is nothing to draw with.
    EXPECT_EQ(empty->SetPass(0, context), nullptr);

    // A material made bare (never reset, no shader) still instantiates.
    Material* bare = NewObject<Material>();
    m_Objects.push_back(bare);
    Material* bareInstance = Material::GetInstantiatedMaterial(bare, *renderer, true);
    ASSERT_NE(bareInstance, nullptr);
    m_Objects.push_back(bareInstance);
    EXPECT_EQ(bareInstance->GetShader(), nullptr);
    EXPECT_EQ(bareInstance->GetPassCount(), 0);
}

TEST_F(MaterialTest, StoredFormRoundTrip)
{
    Material* material = Make(m_Shader);
    material->SetColor(Name("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    material->SetFloat(Name("_Undeclared"), 1.0f);
    // Written straight into the saved map, because SetFloat adds no saved entry for a property the
    // shader does not declare.
    material->GetSavedProperties().m_Floats[Name("_Zeta")] = 3.0f;
    material->GetSavedProperties().m_Floats[Name("_Alpha")] = 4.0f;
    material->EnableKeyword("WRITTEN");
    material->SetTagByName("RenderType", "Transparent");
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        material->VirtualTransfer(writer);
        // The writer has to be completed while the sink is still alive and before the bytes are
        // read below.
        writer.GetCachedWriter().CompleteWriting();
    }
    Material* read = NewObject<Material>();
    m_Objects.push_back(read);
    {
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::Material);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        read->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    read->OnAfterLoad(3);
    EXPECT_EQ(read->GetShaderInstanceID(), m_Shader->GetInstanceID());
    EXPECT_EQ(read->GetKeywordString(), "WRITTEN");
    EXPECT_EQ(read->GetTag(ShaderTagRegistry::GetOrAddTag("RenderType")), ShaderTagRegistry::GetOrAddTag("Transparent"));
    EXPECT_EQ(read->GetColor(Name("_Color")).g, 0.25f);
    EXPECT_EQ(read->GetSavedProperties().m_Floats.at(Name("_Zeta")), 3.0f);
    // Only _Zeta and _Alpha come back. _Undeclared was set on the material but never saved, so it
    // is not in the stored form.
    EXPECT_EQ(read->GetSavedProperties().m_Floats.size(), 2u);

    // Truncated data reads without a crash and keeps the material usable.
    for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 5})
    {
        Material* partial = NewObject<Material>();
        dynamic_array<uint8_t> head(MemoryLabel::TempAlloc);
        head.assign(bytes.data(), bytes.data() + cut);
        MemoryCacheReader source(head);
        StreamReader reader(0, MemoryLabel::Material);
        // The reader is given the shortened size, so it meets the end of the data in the middle of
        // the transfer.
        reader.GetCachedReader().InitRead(source, 0, head.size());
        partial->VirtualTransfer(reader);
        reader.GetCachedReader().End();
        partial->OnAfterLoad(3);
        // The result is not checked, since it depends on where the cut fell; the call only has to
        // return.
        partial->GetColor(Name("_Color"));
        // Destroyed within the loop, so it must not be added to m_Objects as well.
        DestroyAndFreeObject(partial);
    }
}

// Covers the three directions of the saved sheet: ApplyTo changes only what the target already
// has, GatherFrom adds what the saved side lacks, and MergeFrom adds missing entries from another
// saved sheet.
TEST(TavixPropertySheet, ApplyGatherMerge)
{
    TavixPropertySheet saved;
    saved.m_Floats[ShaderPropertyID("_Shininess")] = 0.5f;
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetFloat(ShaderPropertyID("_Cutoff"), 0, 0.25f);
    saved.ApplyTo(sheet);
    EXPECT_LT(sheet.FindFloat(ShaderPropertyID("_Shininess")), 0); // never added
    // True means something was added: _Cutoff joins _Shininess, which makes two floats. The second
    // call finds nothing new and returns false.
    EXPECT_TRUE(saved.GatherFrom(sheet));
    EXPECT_EQ(saved.m_Floats.size(), 2u);
    EXPECT_FALSE(saved.GatherFrom(sheet));

    TavixPropertySheet other;
    other.m_Floats[ShaderPropertyID("_Cutoff")] = 9.0f;
    // _Tint is missing from the saved sheet, so the merge adds it, while the 9.0 for _Cutoff loses
    // to the existing 0.25.
    other.m_Colors[ShaderPropertyID("_Tint")] = ColorRGBAf(1, 0, 0, 1);
    saved.MergeFrom(other);
    EXPECT_EQ(saved.m_Floats.at(ShaderPropertyID("_Cutoff")), 0.25f); // existing entries stay
    EXPECT_EQ(saved.m_Colors.size(), 1u);
}

TEST_F(MaterialTest, MissingFallbackKeepsOwnSubShadersAndSaysSo)
{
    // Has to exist before the shader is loaded, because the fallback message is written during the
    // load.
    ConsoleCapture console;
    const std::string description = "{\"name\": \"Test/WithFallback\", \"fallback\": \"Missing/Shader\", \"subShaders\": "
                                    "[{\"tags\": {\"Queue\": \"Transparent+1\"}, \"passes\": [{\"name\": \"P\", \"program\": \"p.glsl\"}]}]}";
    Shader* shader = LoadTestShader(description, {{"p.glsl", MaterialTestPrograms::kError}});
    ASSERT_NE(shader, nullptr);
    m_Objects.push_back(shader);
    ASSERT_NE(shader->GetRuntimeForm(), nullptr);
    EXPECT_EQ(shader->GetRuntimeForm()->GetSubShaderCount(), 1);
    // The Transparent queue is 3000, and the "+1" in the tag makes it 3001.
    EXPECT_EQ(shader->GetRuntimeForm()->m_Queue, 3001);
    EXPECT_NE(console.Text().find("Shader 'Test/WithFallback': fallback shader 'Missing/Shader' not found"), std::string::npos);
    // The stored form and program blob are gone after the build; a second after-load builds nothing.
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->GetProgramBlob().empty());
    // Kept to compare after the second OnAfterLoad: the same pointer shows the runtime form was
    // neither rebuilt nor dropped.
    const ShadeForm::ParsedShader* form = shader->GetRuntimeForm();
    shader->OnAfterLoad(3);
    EXPECT_EQ(shader->GetRuntimeForm(), form);
}

TEST_F(MaterialTest, PassOutsideTheActiveSubShaderIsNeverAllowed)
{
    Material* material = Make(m_Shader);
    // The shader has a single pass, so 0 is the only valid index. The others are one past the end,
    // negative and far out of range.
    EXPECT_TRUE(material->CheckPassAllowed(0));
    EXPECT_FALSE(material->CheckPassAllowed(1));
    EXPECT_FALSE(material->CheckPassAllowed(-1));
    EXPECT_FALSE(material->CheckPassAllowed(1 << 30));
    // A pass that needs soft vegetation, which the default quality level has off.
    ShadeForm::Pass* pass = m_Shader->GetRuntimeForm()->GetActiveSubShader()->GetPass(0);
    // Set directly on the runtime pass. Pass 0 was allowed above, so this flag alone accounts for
    // the refusal.
    pass->m_LightModeFlags |= kShaderPassSoftVegetation;
    EXPECT_FALSE(material->CheckPassAllowed(0));
    pass->m_LightModeFlags &= ~static_cast<int32_t>(kShaderPassSoftVegetation);
}
