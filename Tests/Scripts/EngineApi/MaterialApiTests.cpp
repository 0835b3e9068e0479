/*
 * Checks that calls on script-side shaders and materials reach the engine objects behind them,
 * mostly by writing through one side and reading through the other. The first fixture makes a
 * material from a single shader and covers property ids, values, keywords, copies and refused
 * passes. The second works on the GLES device: it lists two shaders in a mapper, finds one by
 * name, and draws a quad with the pass a script call applied, comparing pixels. Wrappers are
 * compared by pointer, so a getter must hand back the same script object each time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
::Material& NativeOf(Api::Material* material)
{
    // The result is dereferenced unchecked, so the wrapper must still have a live native material.
    return *static_cast<::Material*>(ScriptingObjectToNative(material));
}

// A one-pass shader with a main colour and a main texture, and a script material made from it.
class MaterialApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Shader = LoadTestShader(OnePassShader("Test/ScriptMaterial", std::string(kColorProperty) + ", " + kTextureProperty, "c.glsl"),
                                  {{"c.glsl", MaterialTestPrograms::kTexture}});
        // Stops SetUp before the material is made; TearDown then meets null members, which its
        // checks skip.
        ASSERT_NE(m_Shader, nullptr);
        m_ShaderWrapper = static_cast<Api::Shader*>(GetScriptingObjectForNative(m_Shader));
        m_Material = VortanNew<Api::Material>(m_ShaderWrapper);
        // The refused-pass test expects this name in the log message, so the two must change
        // together.
        NativeOf(m_Material).SetName("Tinted");
    }
    void TearDown() override
    {
        for (Api::Object* object : {static_cast<Api::Object*>(m_Material), static_cast<Api::Object*>(m_Copy)})
        {
            // m_Copy is null except in the test that copies a material, and a test may have
            // destroyed an object itself. The materials go before the shader they use.
            if (Api::Object::IsAlive(object))
                Api::Object::DestroyImmediate(object, false);
        }
        if (m_Shader != nullptr)
            DestroyAndFreeObject(m_Shader);
    }

    Shader* m_Shader = nullptr;
    Api::Shader* m_ShaderWrapper = nullptr;
    Api::Material* m_Material = nullptr;
    Api::Material* m_Copy = nullptr;
};
} // namespace

// Names looked up by script are remembered by slot: more names than slots, asked twice in turn, and
// names beyond ASCII (whose UTF-8 bytes must not pass for other UTF-16 units) each keep their own id.
TEST_F(MaterialApiTest, PropertyIdsByNameStayTheRegistrysIdsAcrossRepeatsAndCollisions)
{
    constexpr int kNames = 600;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Property" + std::to_string(i));
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < kNames; ++i)
        {
            // The second round runs backwards. _Property599 is therefore asked twice in a row, an
            // immediate repeat, while _Property0 returns only after all 599 other names have been
            // asked and may have lost its slot.
            const std::string& name = names[static_cast<size_t>(round == 0 ? i : kNames - 1 - i)];
            // The expected id comes straight from the registry, so a slot answering for the wrong
            // name fails here.
            ASSERT_EQ(Api::Shader::PropertyToID(Text(name.c_str())), ShaderPropertyID(name.c_str()).index) << name;
        }
    }

    // U+00E9 is the bytes C3 A9 in UTF-8, while the units 00C3 00A9 encode to C3 83 C2 A9.
    // Comparing units with stored bytes one by one would take the second string for the first.
    const char16_t accented[] = {0xE9};        // one unit: U+00E9
    const char16_t asBytes[] = {0xC3, 0xA9};   // the two units its UTF-8 bytes would read as
    for (int round = 0; round < 2; ++round)
    {
        // The lengths are passed explicitly because the arrays have no terminator. Asking for the
        // two names in turn, twice over, lets each meet whatever the other left remembered.
        EXPECT_EQ(Api::Shader::PropertyToID(System::String::New(accented, 1)), ShaderPropertyID("\xC3\xA9").index);
        EXPECT_EQ(Api::Shader::PropertyToID(System::String::New(asBytes, 2)), ShaderPropertyID("\xC3\x83\xC2\xA9").index);
    }
    // Guards the loop above: if the registry gave both names one id, confusing them would go
    // unnoticed.
    EXPECT_NE(ShaderPropertyID("\xC3\xA9").index, ShaderPropertyID("\xC3\x83\xC2\xA9").index);
}

TEST_F(MaterialApiTest, PropertiesByNameAndByIdReachTheEngineMaterial)
{
    EXPECT_EQ(m_Material->get_shader(), m_ShaderWrapper);
    EXPECT_EQ(m_Material->get_passCount(), 1);
    EXPECT_TRUE(m_Material->HasPropertyByName(Text("_Color")));
    EXPECT_FALSE(m_Material->HasPropertyByName(Text("_Missing")));
    // A null name gives -1 rather than an exception.
    EXPECT_EQ(Api::Shader::PropertyToID(nullptr), -1);
    EXPECT_EQ(Api::Shader::PropertyToID(Text("_Color")), ShaderPropertyID("_Color").index);

    // Written by script, then read once natively and once by script. Quarters and halves are exact
    // in binary, so the floats can be compared for equality.
    m_Material->SetMainColor(Api::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(NativeOf(m_Material).GetColor(ShaderPropertyID("_Color")).g, 0.5f);
    EXPECT_EQ(m_Material->GetMainColor().b, 0.75f);

    // Integers are stored as floats; vectors as colours.
    m_Material->SetIntByName(Text("_Count"), 3);
    EXPECT_EQ(NativeOf(m_Material).GetFloat(ShaderPropertyID("_Count")), 3.0f);
    m_Material->SetVectorByName(Text("_Direction"), Api::Vector4(1, 2, 3, 4));
    // Read back by id although written by name, so both routes must lead to the same property. The
    // components keep their order: x = 1 arrives as r and w = 4 as a.
    const Api::Color direction = m_Material->GetColorById(Api::Shader::PropertyToID(Text("_Direction")));
    EXPECT_EQ(direction.r, 1.0f);
    EXPECT_EQ(direction.a, 4.0f);
    // A property never written reads as zero here instead of failing.
    EXPECT_EQ(m_Material->GetColorByName(Text("_Absent")).a, 0.0f);

    // The offset write keeps the scale; the read returns the offset alone.
    NativeOf(m_Material).SetTextureScaleAndOffset(ShaderPropertyID("_MainTex"), Vector2f(2, 3), Vector2f(0, 0));
    // The scale was set to (2, 3) rather than the identity, so an offset write that reset it to
    // (1, 1) would show in the last two checks of st.
    m_Material->SetMainTextureOffset(Api::Vector2(0.25f, 0.5f));
    const Api::Vector2 offset = m_Material->GetMainTextureOffset();
    EXPECT_EQ(offset.x, 0.25f);
    EXPECT_EQ(offset.y, 0.5f);
    const Vector4f st = NativeOf(m_Material).GetTextureScaleAndOffset(ShaderPropertyID("_MainTex"));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.y, 3.0f);
    // A null name reads the absent property's identity scale and zero offset.
    EXPECT_EQ(m_Material->GetTextureOffsetByName(nullptr).x, 0.0f);
    EXPECT_EQ(m_Material->GetMainTexture(), nullptr);
}

TEST_F(MaterialApiTest, KeywordsCopiesPassesAndLookups)
{
    m_Material->EnableKeyword(Text("TINT_ON"));
    // The keyword string is searched as text, where npos means absent: first the keyword must be
    // there, then it must be gone.
    EXPECT_NE(NativeOf(m_Material).GetKeywordString().find("TINT_ON"), core::string::npos);
    m_Material->DisableKeyword(Text("TINT_ON"));
    EXPECT_EQ(NativeOf(m_Material).GetKeywordString().find("TINT_ON"), core::string::npos);

    m_Material->SetMainColor(Api::Color(0, 1, 0, 1));
    m_Copy = VortanNew<Api::Material>(m_Material);
    // The copy needs a native material of its own, yet keeps the source's colour and shares its
    // shader.
    EXPECT_NE(ScriptingObjectToNative(m_Copy), ScriptingObjectToNative(m_Material));
    EXPECT_EQ(m_Copy->GetMainColor().g, 1.0f);
    EXPECT_EQ(m_Copy->get_shader(), m_ShaderWrapper);

    // The only valid index is 0, so these two lie just outside the range on either side.
    for (int32_t pass : {-1, 1})
    {
        // A new capture for each index, so the count of one belongs to this call alone.
        LogCapture log;
        EXPECT_FALSE(m_Material->SetPass(pass));
        EXPECT_EQ(log.CountContaining("Trying to access pass " + std::to_string(pass) +
                                      ", but material 'Tinted' subshader (0) has only 1 valid passes."),
                  1u);
    }

    EXPECT_EQ(Api::Shader::Find(Text("No/Such Shader")), nullptr);
    // The cast selects the constructor that takes a shader; a bare null would fit the copying
    // constructor as well.
    EXPECT_EQ(RaisedBy([] { VortanNew<Api::Material>(static_cast<Api::Shader*>(nullptr)); }), "System.NullReferenceException");
    // Calls the binding directly with a null self, so the exception has to come from the binding's
    // own check.
    EXPECT_EQ(RaisedBy([] { VortanCallInternal<Material_get_passCount>(nullptr); }), "System.NullReferenceException");
}

namespace
{
// Two shaders listed by name, as the content builder lists them, on the GLES device.
class MaterialApiGLESTest : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        m_Color = Keep(LoadTestShader(OnePassShader("Test/ScriptColor", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        m_Textured = Keep(LoadTestShader(OnePassShader("Test/ScriptTextured", std::string(kColorProperty) + ", " + kTextureProperty, "t.glsl"),
                                         {{"t.glsl", MaterialTestPrograms::kTexture}}));
        ASSERT_NE(m_Color, nullptr);
        ASSERT_NE(m_Textured, nullptr);
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        // Each shader is listed under the name it declares, such as "Test/ScriptTextured", which
        // is the string scripts search for.
        for (Shader* shader : {m_Color, m_Textured})
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
    }
    void TearDown() override
    {
        // Emptied before the base teardown, so the slot does not keep pointing at the mapper while
        // the fixture's objects go.
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        MaterialsGLESTest::TearDown();
    }

    static Api::Shader* Wrapper(Shader* shader) { return static_cast<Api::Shader*>(GetScriptingObjectForNative(shader)); }

    Shader* m_Color = nullptr;
    Shader* m_Textured = nullptr;
};
} // namespace

TEST_F(MaterialApiGLESTest, AShaderFoundByNameSwitchedInAndAppliedByScriptsDraws)
{
    Api::Shader* found = Api::Shader::Find(Text("Test/ScriptTextured"));
    ASSERT_EQ(found, Wrapper(m_Textured));
    EXPECT_TRUE(found->get_isSupported());

    // Starts from the shader without a texture property, so _MainTex can only appear through the
    // switch made below.
    Api::Material* material = VortanNew<Api::Material>(Wrapper(m_Color));
    Keep(ScriptingObjectToNative(material));
    EXPECT_FALSE(material->HasPropertyByName(Text("_MainTex")));
    material->set_shader(found);
    EXPECT_EQ(material->get_shader(), found);
    EXPECT_TRUE(material->HasPropertyByName(Text("_MainTex")));

    // A red-left, green-right texture made by script code, tinted by the main colour.
    Api::Texture2D* texture = VortanNew<Api::Texture2D>(2, 1, Api::Texture2D::kDefaultFormat, false);
    Keep(ScriptingObjectToNative(texture));
    texture->set_filterMode(0);
    texture->SetPixel(0, 0, Api::Color(1, 0, 0, 1));
    texture->SetPixel(1, 0, Api::Color(0, 1, 0, 1));
    texture->Apply();
    material->SetTextureByName(Text("_MainTex"), texture);
    EXPECT_EQ(material->GetMainTexture(), texture);
    EXPECT_EQ(material->GetTexture(Api::Shader::PropertyToID(Text("_MainTex"))), texture);
    // White leaves the texels unchanged when multiplied in, so the pixel checks can expect pure
    // red and pure green.
    material->SetMainColor(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));

    Mesh* quad = MakeQuad(true);
    // Neither texel contains blue, so a blue pixel is one the quad did not cover.
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ASSERT_TRUE(material->SetPass(0));
    // The pass stays current for the scripts' immediate drawing: the shader and its channels.
    const ScriptImmediatePass& current = GetScriptImmediatePass();
    EXPECT_EQ(current.shaderInstanceID, m_Textured->GetInstanceID());
    ASSERT_TRUE(current.applied);
    ChannelAssigns channels;
    // The mask recorded by SetPass selects the vertex streams and is also passed to the draw, so
    // both agree with the applied shader.
    channels.channelMask = current.channelMask;
    EXPECT_TRUE(channels.IsBound(0));
    EXPECT_TRUE(channels.IsBound(3));
    MeshBuffers buffers;
    ASSERT_TRUE(quad->GetVertexBufferStreams(buffers, channels.channelMask, nullptr, false));
    const DrawBuffersRange range = quad->GetSubMeshDrawRange(0, false);
    Device().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, channels);
    // The points at x 24 and 40 fall on the quad's left and right halves; x 2 lies beyond its edge
    // and keeps the clear colour.
    EXPECT_TRUE(Near(ReadOne(24, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(40, 32), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(2, 32), Pixel{0, 0, 255, 255}));

    // A pass out of range is refused before anything changes.
    EXPECT_FALSE(material->SetPass(1));
    // The refused call must leave the earlier pass in place, with the same shader and still marked
    // as applied.
    EXPECT_EQ(GetScriptImmediatePass().shaderInstanceID, m_Textured->GetInstanceID());
    EXPECT_TRUE(GetScriptImmediatePass().applied);
}
