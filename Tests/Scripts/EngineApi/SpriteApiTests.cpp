/*
 * Checks sprite properties, atlas UV calculations and sorting layer values through the script API.
 * Engine objects are built and filled directly, then read through their script wrappers, so the
 * numbers pass through the bindings. Later steps change or destroy the engine side while the
 * wrapper stays in use, to check what a script sees then. The layer test feeds a serialized tag
 * manager through the stream reader and has to restore the global manager slot afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

namespace Api = TavixEngine;

namespace
{
Api::Sprite* WrapperOf(::Sprite* sprite)
{
    return static_cast<Api::Sprite*>(GetScriptingObjectForNative(sprite));
}

// The stored form of a string: length, characters, padding to 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Padding goes by the whole buffer's size, which works because each field starts at a multiple
    // of 4: "Default" takes 4 + 7 bytes and one zero.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
} // namespace

// A 16 x 16 sprite packed as a rectangle at (8, 4) of a 64 x 32 texture, one pixel in from the
// left and two up in its 20 x 20 rectangle.
TEST(SpriteApi, RectanglesTexturesAndUVsOfAPackedSprite)
{
    ::Texture2D* texture = NewObject<::Texture2D>();
    ::Texture2D* alpha = NewObject<::Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0));
    ASSERT_TRUE(alpha->InitTexture(64, 32, kTexFormatAlpha8, 0));
    ::Sprite* sprite = NewObject<::Sprite>();
    sprite->SetRect(Rectf(0, 0, 20, 20));
    sprite->SetPixelsToUnits(32.0f);
    sprite->SetBorder(Vector4f(2, 2, 2, 2));
    // A reference to the sprite's own data, so the later writes to settingsRaw change what the
    // wrapper reports.
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = PPtr<::Texture2D>(texture->GetInstanceID());
    data.alphaTexture = PPtr<::Texture2D>(alpha->GetInstanceID());
    data.textureRect = Rectf(8, 4, 16, 16);
    data.textureRectOffset = Vector2f(1, 2);
    // The packed bit alone means tight packing; the mode bit marks the rectangle packing that
    // textureRect requires.
    data.settingsRaw = SpriteRenderData::kPackedBit | SpriteRenderData::kPackingModeBit;
    Api::Sprite* wrapper = WrapperOf(sprite);

    EXPECT_EQ(wrapper->get_rect().GetWidth(), 20.0f);
    EXPECT_EQ(wrapper->get_pixelsPerUnit(), 32.0f);
    EXPECT_EQ(ScriptingObjectToNative(wrapper->get_texture()), texture);
    EXPECT_EQ(ScriptingObjectToNative(wrapper->get_associatedAlphaSplitTexture()), alpha);
    EXPECT_TRUE(wrapper->get_packed());
    const Api::Rect textureRect = wrapper->get_textureRect();
    EXPECT_EQ(textureRect.GetX(), 8.0f);
    EXPECT_EQ(textureRect.GetHeight(), 16.0f);

    const Api::Vector4 outer = Api::Sprites::DataUtility::GetOuterUV(wrapper);
    // The order is left, bottom, right, top: 8 + 16 = 24 over the width of 64, and 4 + 16 = 20
    // over the height of 32.
    EXPECT_FLOAT_EQ(outer.x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(outer.y, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(outer.z, 24.0f / 64.0f);
    EXPECT_FLOAT_EQ(outer.w, 20.0f / 32.0f);
    const Api::Vector4 padding = Api::Sprites::DataUtility::GetPadding(wrapper);
    // Left and bottom are the offset; the rest is what remains of the 20 x 20 rectangle: right 20
    // - 1 - 16 = 3, top 20 - 2 - 16 = 2.
    EXPECT_EQ(padding.x, 1.0f);
    EXPECT_EQ(padding.y, 2.0f);
    EXPECT_EQ(padding.z, 3.0f);
    EXPECT_EQ(padding.w, 2.0f);
    // A border narrower than the margin cut away when packing ends outside the packed rectangle
    // (right: 2 against 3); one as wide ends on its edge (top).
    const Api::Vector4 inner = Api::Sprites::DataUtility::GetInnerUV(wrapper);
    // Each edge moves inward by border minus padding: left 8 + (2 - 1) = 9, bottom 4 + (2 - 2) =
    // 4, right 24 - (2 - 3) = 25, top 20 - (2 - 2) = 20.
    EXPECT_FLOAT_EQ(inner.x, 9.0f / 64.0f);
    EXPECT_FLOAT_EQ(inner.y, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(inner.z, 25.0f / 64.0f);
    EXPECT_FLOAT_EQ(inner.w, 20.0f / 32.0f);

    // Packed tightly, the sprite's pixels are no rectangle of the texture.
    data.settingsRaw = SpriteRenderData::kPackedBit;
    EXPECT_EQ(EngineApiTests::Raised([&] { wrapper->get_textureRect(); }),
              "TavixEngine.TavixException: Sprite is not rectangle-packed. TextureRect is invalid.");
    // With neither bit set the sprite is unpacked, and the rectangle can be read again although
    // the mode bit is clear.
    data.settingsRaw = 0;
    EXPECT_FALSE(wrapper->get_packed());
    EXPECT_EQ(wrapper->get_textureRect().GetWidth(), 16.0f);

    // Without its textures the sprite answers null and whole-texture UVs.
    DestroyAndFreeObject(alpha);
    // The sprite stores instance IDs rather than pointers, so references to destroyed textures
    // resolve to null.
    DestroyAndFreeObject(texture);
    EXPECT_EQ(wrapper->get_texture(), nullptr);
    EXPECT_EQ(wrapper->get_associatedAlphaSplitTexture(), nullptr);
    EXPECT_EQ(Api::Sprites::DataUtility::GetOuterUV(wrapper).z, 1.0f);
    DestroyAndFreeObject(sprite);
    // The wrapper outlives its engine sprite; using it then raises instead of reading freed
    // memory.
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { wrapper->get_textureRect(); }), "System.NullReferenceException");
}

TEST(SpriteApi, BorderMinimumSizeAndSortingValuesOfUnknownLayers)
{
    ::Sprite* sprite = NewObject<::Sprite>();
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    auto* wrapper = WrapperOf(sprite);
    ASSERT_NE(wrapper, nullptr);
    const Api::Vector4 border = wrapper->get_border();
    EXPECT_EQ(border.z, 3.0f);
    const Api::Vector2 minSize = Api::Sprites::DataUtility::GetMinSize(wrapper);
    // The minimum is the sum of opposite borders: 1 + 3 = 4 across and 2 + 4 = 6 up.
    EXPECT_EQ(minSize.x, 4.0f);
    EXPECT_EQ(minSize.y, 6.0f);
    EXPECT_EQ(EngineApiTests::RaisedBy([] { Api::Sprites::DataUtility::GetMinSize(nullptr); }), "System.NullReferenceException");
    DestroyAndFreeObject(sprite);

    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(0), 0);
    // An unknown ID gives 0, the same value as the default layer.
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(12345), 0);
}

// Sorting values from the project's sorting layers: positions relative to "Default".
TEST(SpriteApi, SortingValuesOfTheProjectsLayers)
{
    // A manager of its own in the slot, whatever another test left there.
    GameManager* previous = GetManagerBySlot(kTagManagerSlot);
    TagManager* tags = NewObject<TagManager>();
    SetManagerBySlot(kTagManagerSlot, tags);
    std::vector<uint8_t> bytes;
    // The stream has no field names, so the order must match the reader's: tags, layer names, then
    // sorting layers, each list preceded by its count.
    AppendBytes<int32_t>(bytes, 0); // tags
    AppendBytes<int32_t>(bytes, 0); // layer names
    const std::pair<const char*, uint32_t> layers[] = {{"Background", 1234}, {"Default", 0}, {"Foreground", 99}};
    AppendBytes<int32_t>(bytes, 3);
    for (const auto& [name, id] : layers)
    {
        AppendString(bytes, name);
        AppendBytes<uint32_t>(bytes, id);
    }
    // The result is the number of bytes consumed; equality shows that the layout written here
    // matches what the manager reads.
    EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { tags->VirtualTransfer(reader); }), bytes.size());

    // The value is the list position minus that of "Default": 0 - 1 = -1 for Background and 2 - 1
    // = 1 for Foreground.
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(1234), -1);
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(0), 0);
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(99), 1);
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(7), 0);

    DestroyAndFreeObject(tags);
    // The slot is global, so the earlier manager goes back for the tests that follow.
    SetManagerBySlot(kTagManagerSlot, previous);
}
