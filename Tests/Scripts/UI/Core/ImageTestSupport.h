#pragma once

#include <vector>

#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

namespace DrawingTests
{
using TavixEngine::UI::Image;
using TavixEngine::UI::ImageDrawMode;
using TavixEngine::UI::FillKind;

// How a test sprite lies in its texture.
struct SpriteShape
{
    int textureWidth = 64;
    int textureHeight = 64;
    Rectf rect{0.0f, 0.0f, 64.0f, 64.0f};
    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    float pixelsPerUnit = 100.0f; // one canvas unit a pixel on a default canvas
    bool packed = false;
    // Where the sprite's pixels lie in the texture when packing cut some away (width 0: the rect).
    Rectf packedRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f packedOffset{0.0f, 0.0f};
};

// One vertex of a built mesh.
struct BuiltVertex
{
    float x, y, u, v;
};

// Images on the overlay canvas with sprites on real textures, freed after each test.
class ImageSuite : public GraphicSuite
{
protected:
    void TearDown() override
    {
        GraphicSuite::TearDown();
        for (::Sprite* sprite : m_Sprites)
            DestroyAndFreeObject(sprite);
        for (::Texture2D* texture : m_Textures)
            DestroyAndFreeObject(texture);
        m_Sprites.clear();
        m_Textures.clear();
    }
    TavixEngine::Sprite* NewSprite(const SpriteShape& shape)
    {
        ::Texture2D* texture = NewObject<::Texture2D>();
        EXPECT_TRUE(texture->InitTexture(shape.textureWidth, shape.textureHeight, kTexFormatRGBA32, 0));
        m_Textures.push_back(texture);
        ::Sprite* sprite = NewObject<::Sprite>();
        sprite->SetRect(shape.rect);
        sprite->SetPixelsToUnits(shape.pixelsPerUnit);
        sprite->SetBorder(shape.border);
        SpriteRenderData& data = sprite->GetRenderData();
        data.texture = PPtr<::Texture2D>(texture->GetInstanceID());
        data.textureRect = shape.packedRect.width > 0.0f ? shape.packedRect : shape.rect;
        data.textureRectOffset = shape.packedOffset;
        data.settingsRaw = shape.packed ? SpriteRenderData::kPackedBit | SpriteRenderData::kPackingModeBit : 0;
        m_Sprites.push_back(sprite);
        return static_cast<TavixEngine::Sprite*>(GetScriptingObjectForNative(sprite));
    }
    static ::Sprite* NativeSprite(TavixEngine::Sprite* sprite) { return static_cast<::Sprite*>(ScriptingObjectToNative(sprite)); }
    static TavixEngine::Texture2D* TextureOf(TavixEngine::Sprite* sprite) { return sprite->get_texture(); }
    Image* NewImage(const char* name, Vector2 size, TavixEngine::Sprite* sprite)
    {
        Image* image = NewDrawable<Image>(name, Vector2(0.0f, 0.0f), size);
        image->SetBaseSprite(sprite);
        return image;
    }
    // The mesh the image builds now, read from the shared vertex helper (no frame runs meanwhile).
    std::vector<BuiltVertex> Build(Image* image)
    {
        TavixEngine::UI::VertexHelper* helper = Graphic::SharedVertexHelper();
        image->OnPopulateMesh(helper);
        std::vector<BuiltVertex> vertices;
        for (int32_t i = 0; i < helper->GetVertexCount(); ++i)
        {
            TavixEngine::UIVertex vertex;
            helper->ReadVertex(vertex, i);
            vertices.push_back(BuiltVertex{vertex.position.x, vertex.position.y, vertex.uv0.x, vertex.uv0.y});
        }
        return vertices;
    }
    static int32_t BuiltIndexCount() { return Graphic::SharedVertexHelper()->GetIndexCount(); }

    std::vector<::Sprite*> m_Sprites;
    std::vector<::Texture2D*> m_Textures;
};
} // namespace DrawingTests
