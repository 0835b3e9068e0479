#pragma once

// The text tests on the GLES device (llvmpipe, 64 x 64 back buffer): the lit-scene fixture's cameras
// and game objects, and a dynamic font whose material is the built-in font shader of Content/ on the
// font's texture.
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

inline std::string ReadBuiltinResource(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class TextGLES : public LitSceneGLESTest
{
protected:
    void TearDown() override
    {
        LitSceneGLESTest::TearDown();
        TextRendering::FlushTextMeshGenerators();
        if (m_Font != nullptr)
            DestroyFont(m_Font);
    }

    // The built-in font's shader on the font's texture, as the font's own material.
    void MakeFont(int size)
    {
        m_Font = MakeDynamicFont(size);
        Shader* shader = Keep(LoadTestShader(ReadBuiltinResource("Font.shader"), {{"Font.glsl", ReadBuiltinResource("Font.glsl")}}));
        ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader));
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetTexture(ShaderPropertyID("_MainTex"), PPtr<Texture>(m_Font->GetTexture()));
        m_Font->SetMaterial(material);
    }

    // Texels as they are: glyphs drawn at one texel a pixel compare exactly.
    void UsePointFiltering()
    {
        const Texture2D* texture = PPtr<Texture2D>(m_Font->GetTexture());
        ASSERT_NE(texture, nullptr);
        Device().SetTextureParams(texture->GetTextureID(), 2, 0, 1, 1, false, 0, 0.0f, 0);
    }

    TextRendering::Font* m_Font = nullptr;
};
