/*
 * Checks the objects the builder makes for the built-in font: a dynamic font, its alpha texture
 * and, when a shader is passed in, a material that joins the two. The tests find the objects by
 * their position in the returned list and check the fixed local identifiers. The font is also
 * written to a buffer and read into a new object, which then has to rasterise text from its stored
 * data. The caller owns the returned objects, so the tests destroy them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuiltinFont.h"
#include "Tools/ContentBuilder/ContentShaders.h"

using TextRendering::Font;

TEST(ContentBuiltinFont, IsADynamicFontOnTheSansFaceWithItsTexture)
{
    std::vector<ContentBuiltinObject> objects;
    std::string error;
    ASSERT_TRUE(CreateBuiltinFontObjects(objects, error)) << error;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].localIdentifier, 10102);
    EXPECT_EQ(objects[1].localIdentifier, 10103);
    // These casts check nothing at run time; the type assertions just below must pass before the
    // members of either class are used.
    Font* font = static_cast<Font*>(objects[0].object);
    Texture2D* texture = static_cast<Texture2D*>(objects[1].object);
    ASSERT_TRUE(font->Is<Font>());
    ASSERT_TRUE(texture->Is<Texture2D>());
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(font->GetTextureReference().GetInstanceID(), texture->GetInstanceID());
    std::ifstream in(kBuiltinFontSourceFile, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The sizes must match before std::equal runs, since it reads as many bytes from the font's
    // data as the file has.
    ASSERT_EQ(font->Impl().m_FontData.size(), file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), font->Impl().m_FontData.begin()));

    // Stored and read back as the player reads it, it loads its face and rasterises.
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*font, bytes, 0);
    Font* loaded = NewObject<Font>();
    ReadObjectFromBuffer(*loaded, bytes, 0);
    // The object was filled from a buffer, so the test makes the after-load call itself before it
    // looks at the face's names and metrics.
    loaded->OnAfterLoad(1);
    ASSERT_FALSE(loaded->Impl().m_FontNames.empty());
    EXPECT_EQ(loaded->Impl().m_FontNames[0], "DejaVu Sans");
    EXPECT_GT(loaded->Impl().m_Ascent, 0.0f);
    // The text is UTF-16 code units without a terminator, so its length of 5 is passed separately.
    const std::vector<uint16_t> text = {'T', 'a', 'v', 'i', 'x'};
    EXPECT_TRUE(loaded->RequestCharacters(text.data(), 5, 0, 0, nullptr, 0, 1.0f));
    EXPECT_GT(loaded->GetCharacterAdvance('T', 16, 0, nullptr, 1.0f), 0.0f);
    // The first element is cast to Object* because a braced list in a range-based for needs one
    // common element type.
    for (Object* object : {static_cast<Object*>(loaded), objects[0].object, objects[1].object})
        DestroyAndFreeObject(object);
}

// Given the font shader, the font's material draws its texture with it, under the catalogue's id.
TEST(ContentBuiltinFont, TheFontShaderGivesTheFontItsMaterial)
{
    std::vector<core::string> named;
    std::string error;
    Shader* shader = BuildContentShader(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/Font.shader", named, error);
    ASSERT_NE(shader, nullptr) << error;
    std::vector<ContentBuiltinObject> objects;
    // The source file is spelled out here, though it can be left to its default, because the
    // shader comes after it in the argument list.
    ASSERT_TRUE(CreateBuiltinFontObjects(objects, error, kBuiltinFontSourceFile, shader)) << error;
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[2].localIdentifier, 10100);
    Font* font = static_cast<Font*>(objects[0].object);
    Material* material = dynamic_cast<Material*>(objects[2].object);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(font->GetMaterial().GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(material->GetShaderInstanceID(), shader->GetInstanceID());
    EXPECT_STREQ(material->GetName(), "Arial.ttf");
    EXPECT_EQ(material->GetTexture(ShaderPropertyID("_MainTex")), objects[1].object);
    for (const ContentBuiltinObject& entry : objects)
        DestroyAndFreeObject(entry.object);
    // The shader is not among the returned objects; the test built it and destroys it after the
    // material that refers to it.
    DestroyAndFreeObject(shader);
}

// A failed build must name the file in its message and leave the list empty, so the caller has
// nothing to destroy.
TEST(ContentBuiltinFont, AMissingSourceFileStopsTheBuild)
{
    std::vector<ContentBuiltinObject> objects;
    std::string error;
    EXPECT_FALSE(CreateBuiltinFontObjects(objects, error, "/nonexistent/font.ttf"));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_TRUE(objects.empty());
}
