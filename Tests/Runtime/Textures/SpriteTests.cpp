/*
 * Checks sprites from creation to destruction: UV generation, copy-on-write geometry, bounds and
 * padding, the stored form, and the users told when a sprite dies. The fixture owns what its
 * factory methods create and frees it after each test. Most geometry tests share one 2 x 3 quad,
 * so expected UVs can be worked out from its corners. The storage tests turn one sprite into
 * bytes, sometimes damage them, and read them into another sprite, either directly or through a
 * type tree that describes the stored layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
constexpr float kTolerance = 1e-6f;

class SpriteTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Objects go in reverse order of creation, so a texture made after its sprite is destroyed
        // before that sprite.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyAndFreeObject(*it);
        // The hook is static and would outlive the test that set it. It is reset after the loop,
        // so sprites destroyed above can still call it.
        Sprite::SetClearCachedSpriteHook(nullptr);
    }
    // Registers the object for TearDown, so a test must not destroy the result itself; it would
    // then be destroyed twice.
    template <class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Make<Texture2D>();
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }
    // A sprite with one quad of geometry.
    Sprite* MakeSprite()
    {
        Sprite* sprite = Make<Sprite>();
        SharedSpriteRenderData& shared = *sprite->GetRenderData().GetOrCreateSharedData();
        // Corners run counter-clockwise from the origin. Tests rely on this order: vertex 1 is (2,
        // 0) and vertex 2 is (2, 3).
        const Vector3f corners[4] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
        for (const Vector3f& corner : corners)
            shared.vertices.push_back(SpriteVertex{corner, Vector2f(0.0f, 0.0f)});
        // Two triangles that share the diagonal from vertex 0 to vertex 2. With four vertices the
        // largest valid index is 3.
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
            shared.indices.push_back(index);
        return sprite;
    }
    std::vector<Object*> m_Objects;
};

void ExpectNear(const Vector4f& actual, const Vector4f& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << i;
}
} // namespace

TEST_F(SpriteTest, NewSpriteHasItsDefaults)
{
    Sprite* sprite = Make<Sprite>();
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    EXPECT_TRUE(rd.NeedsUVRebuild());
    EXPECT_EQ(rd.settingsRaw, 0u);
    // The layout is x scale, x offset, y scale, y offset, so this default leaves a position
    // unchanged before it is divided by the texture size.
    ExpectNear(rd.uvTransform, Vector4f(1, 0, 1, 0));
    ASSERT_NE(rd.PeekSharedData(), nullptr);
    EXPECT_TRUE(rd.PeekSharedData()->vertices.empty());
    EXPECT_EQ(rd.PeekSharedData()->GetLabel(), MemoryLabel::Sprites);
}

TEST_F(SpriteTest, UVsForEveryPackingRotation)
{
    // A 512 x 256 texture; vertex (2, 3); uvTransform (100, 5, 100, 7); textureRect 64 x 32 at an
    // offset of (2, 4) in a 70 x 40 sprite pivoted at its centre. sx = 205/512, sy = 307/256; the
    // mirrored forms reflect about 8/512 and 14/256.
    struct Case
    {
        uint32_t rotation;
        float u, v;
    };
    // Rotation 0 gives 2 * 100 + 5 = 205 and 3 * 100 + 7 = 307. The mirror centre in x is 5 + (2 +
    // 32 - 35) = 4, doubled to 8, so u becomes 8 - 205 = -197; in y it is 7 + (4 + 16 - 20) = 7,
    // doubled to 14, so v becomes 14 - 307 = -293. Rotation 4 swaps the axes: 3 * 100 + 5 = 305
    // and 2 * 100 + 7 = 207. Rotation 5 expects the UV the vertex started with.
    const Case cases[] = {
        {0, 205.0f / 512, 307.0f / 256},  {1, -197.0f / 512, 307.0f / 256},  {2, 205.0f / 512, -293.0f / 256},
        {3, -197.0f / 512, -293.0f / 256}, {4, 305.0f / 512, 207.0f / 256}, {5, 0.25f, 0.75f},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, with a UV that no computed case yields, so a vertex left alone
        // can be told from one that was written.
        SpriteVertex vertex{Vector3f(2.0f, 3.0f, 0.0f), Vector2f(0.25f, 0.75f)};
        const SpriteUVPlacement placement{512.0f, 256.0f, Rectf(10, 20, 64, 32), Vector2f(2, 4), Vector4f(100, 5, 100, 7), c.rotation};
        GenerateSpriteUVs(&vertex, 1, placement, Vector2f(0.5f, 0.5f), Rectf(0, 0, 70, 40));
        EXPECT_NEAR(vertex.uv.x, c.u, kTolerance) << c.rotation;
        EXPECT_NEAR(vertex.uv.y, c.v, kTolerance) << c.rotation;
    }
}

TEST_F(SpriteTest, UpdateUVsWaitsForTheTextureAndTexturesReloadsMarkThemAgain)
{
    Sprite* sprite = MakeSprite();
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.uvTransform = Vector4f(100, 0, 100, 0);
    // Bit 0 marks the sprite as packed; the rotation is shifted in above the low flag bits.
    rd.settingsRaw = 1u | (kSpritePackingRotation90 << SpriteRenderData::kPackingRotationShift);
    // No texture: nothing is generated, the flag stays, the UV rectangles are the whole texture.
    sprite->OnAfterLoad(0);
    EXPECT_TRUE(rd.NeedsUVRebuild());
    ExpectNear(sprite->GetOuterUV(), Vector4f(0, 0, 1, 1));
    ExpectNear(sprite->GetInnerUV(), Vector4f(0, 0, 1, 1));

    rd.texture = MakeTexture(512, 256);
    sprite->OnAfterLoad(0);
    EXPECT_FALSE(rd.NeedsUVRebuild());
    const SpriteVertex& vertex = rd.PeekSharedData()->vertices[2]; // (2, 3)
    // The quarter turn swaps the axes: u comes from y, 3 * 100 = 300, and v from x, 2 * 100 = 200.
    EXPECT_NEAR(vertex.uv.x, 300.0f / 512, kTolerance);
    EXPECT_NEAR(vertex.uv.y, 200.0f / 256, kTolerance);
    // With the flag clear and false as the first argument there is nothing to do, and the result
    // says so.
    EXPECT_FALSE(rd.UpdateUVs(false, Vector2f(0, 0), Rectf(0, 0, 0, 0)));

    // A static call that names no sprite, yet the sprite's flag has to come back.
    Texture::ReloadAll(false, false, false);
    EXPECT_TRUE(rd.NeedsUVRebuild());
}

TEST_F(SpriteTest, WritersCopyTheGeometryARendererHolds)
{
    Sprite* sprite = MakeSprite();
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = MakeTexture(64, 64);
    SharedSpriteRenderData* held = rd.GetOrCreateSharedData();
    // Stands in for a renderer: the block now has a second owner, so a writer has to move the
    // sprite to a copy. This reference also keeps the old block alive for the checks below, until
    // the matching Release at the end.
    held->Retain();
    ASSERT_TRUE(rd.UpdateUVs(true, Vector2f(0, 0), Rectf(0, 0, 2, 3)));
    EXPECT_NE(rd.PeekSharedData(), held);
    EXPECT_EQ(held->vertices[1].uv.x, 0.0f); // the renderer's copy is untouched
    // The default transform applies here, so x = 2 on a texture 64 wide gives 2 / 64.
    EXPECT_NEAR(rd.PeekSharedData()->vertices[1].uv.x, 2.0f / 64, kTolerance);
    // The sprite is the only owner of the new block; a higher count would mean a leaked reference.
    EXPECT_EQ(rd.PeekSharedData()->GetRefCount(), 1);

    // Reading the stored form also leaves the held copy alone.
    SharedSpriteRenderData* heldAgain = rd.GetOrCreateSharedData();
    heldAgain->Retain();
    const std::vector<uint8_t> bytes = StreamBytesOf(*MakeSprite());
    ASSERT_TRUE(ReadStreamInto(*sprite, bytes));
    EXPECT_NE(rd.PeekSharedData(), heldAgain);
    // The bytes carry no UVs, so a read into the shared block would have wiped this value.
    EXPECT_NEAR(heldAgain->vertices[1].uv.x, 2.0f / 64, kTolerance);
    held->Release();
    heldAgain->Release();
}

TEST_F(SpriteTest, BoundsWithOffsetAndFlips)
{
    struct Case
    {
        float offsetX;
        bool flipX, flipY;
        float centerX;
    };
    // At the default 100 pixels per unit, an offset of 10 moves the centre by -10 / 100 = -0.1,
    // and flipping x turns that into 0.1. The extents are half the rectangle, 64 / 2 / 100 = 0.32
    // and 32 / 2 / 100 = 0.16, whatever the flips.
    const Case cases[] = {{0, false, false, 0.0f}, {0, true, false, 0.0f}, {10, false, false, -0.1f}, {10, true, false, 0.1f}, {10, true, true, 0.1f}};
    for (const Case& c : cases)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->SetRect(Rectf(0, 0, 64, 32));
        sprite->SetOffset(Vector2f(c.offsetX, 0.0f));
        const AABB bounds = sprite->GetBounds(Vector2f(0, 0), c.flipX, c.flipY);
        EXPECT_NEAR(bounds.m_Center.x, c.centerX, kTolerance);
        EXPECT_NEAR(bounds.m_Center.y, 0.0f, kTolerance);
        EXPECT_NEAR(bounds.m_Extent.x, 0.32f, kTolerance);
        EXPECT_NEAR(bounds.m_Extent.y, 0.16f, kTolerance);
        EXPECT_NEAR(bounds.m_Extent.z, 0.1f, kTolerance);
    }
    Sprite* sprite = Make<Sprite>();
    sprite->SetRect(Rectf(0, 0, 64, 32));
    sprite->SetOffset(Vector2f(0.0f, 8.0f));
    const AABB moved = sprite->GetBounds(Vector2f(1.0f, 2.0f), false, true);
    EXPECT_NEAR(moved.m_Center.x, 1.0f, kTolerance);
    // The flip negates the whole centre, position included: 2 - 8 / 100 = 1.92 becomes -1.92.
    // Negating only the offset would give 2.08.
    EXPECT_NEAR(moved.m_Center.y, -(2.0f - 0.08f), kTolerance);
}

TEST_F(SpriteTest, PaddingAndUVRectangles)
{
    Sprite* sprite = Make<Sprite>();
    sprite->SetRect(Rectf(0, 0, 40, 30));
    sprite->SetBorder(Vector4f(4, 3, 6, 5));
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf(10, 20, 32, 24);
    rd.textureRectOffset = Vector2f(2, 1);
    rd.texture = MakeTexture(128, 64);
    // Margins: left 2, bottom 1, right 40 - 34 = 6, top 30 - 25 = 5.
    ExpectNear(sprite->GetPadding(), Vector4f(2, 1, 6, 5));
    // Left, bottom, right and top edges of textureRect over the texture size: 10 + 32 = 42 and 20
    // + 24 = 44.
    ExpectNear(sprite->GetOuterUV(), Vector4f(10.0f / 128, 20.0f / 64, 42.0f / 128, 44.0f / 64));
    // The border counts from the full sprite rectangle, so the padding already trimmed away is
    // taken off first: (4, 3, 6, 5) - (2, 1, 6, 5) = (2, 2, 0, 0). Left and bottom move in by 2,
    // while right and top stay on the outer edge.
    ExpectNear(sprite->GetInnerUV(), Vector4f(12.0f / 128, 22.0f / 64, 42.0f / 128, 44.0f / 64));
}

TEST_F(SpriteTest, StoredFormRoundTripsAndDropsUVs)
{
    Sprite* source = MakeSprite();
    source->SetName("star");
    source->SetRect(Rectf(1, 2, 30, 40));
    source->SetPivot(Vector2f(0.25f, 0.75f));
    source->SetPixelsToUnits(32.0f);
    source->GetRenderData().settingsRaw = 0x47;
    source->GetRenderData().uvTransform = Vector4f(2, 3, 4, 5);
    // A non-zero UV, so that the zero expected after reading proves it was dropped and not merely
    // never set.
    source->GetRenderData().GetOrCreateSharedData()->vertices[1].uv = Vector2f(0.5f, 0.5f);
    const std::vector<uint8_t> bytes = StreamBytesOf(*source);

    Sprite* streamed = Make<Sprite>();
    ASSERT_TRUE(ReadStreamInto(*streamed, bytes));
    // Writing the copy again compares every stored field at once, including those without a check
    // of their own below.
    EXPECT_EQ(StreamBytesOf(*streamed), bytes);
    EXPECT_STREQ(streamed->GetName(), "star");
    EXPECT_EQ(streamed->GetPixelsToUnits(), 32.0f);
    EXPECT_EQ(streamed->GetRenderData().settingsRaw, 0x47u);
    const SharedSpriteRenderData& geometry = *streamed->GetRenderData().PeekSharedData();
    ASSERT_EQ(geometry.vertices.size(), 4u);
    ASSERT_EQ(geometry.indices.size(), 6u);
    EXPECT_EQ(geometry.vertices[2].pos.y, 3.0f);
    EXPECT_EQ(geometry.vertices[1].uv.x, 0.0f); // UVs are made, not stored

    Sprite* converted = Make<Sprite>();
    // The same bytes now go through the converting reader, guided by the source's type tree; the
    // result has to match the direct read.
    ASSERT_TRUE(ReadConvertedInto(*converted, TypeTreeOf(*source), bytes));
    EXPECT_EQ(StreamBytesOf(*converted), bytes);
}

TEST_F(SpriteTest, CorruptGeometryIsRefused)
{
    Sprite* source = MakeSprite();
    source->GetRenderData().GetOrCreateSharedData()->indices[4] = 4; // one past the vertices
    const std::vector<uint8_t> bytes = StreamBytesOf(*source);
    Sprite* read = Make<Sprite>();
    {
        LogCapture log;
        ReadStreamInto(*read, bytes);
        EXPECT_EQ(log.CountContaining("an index names a vertex beyond the vertex array"), 1u);
    }
    // One bad index discards both arrays, so no vertices remain without their triangles.
    EXPECT_TRUE(read->GetRenderData().PeekSharedData()->vertices.empty());
    EXPECT_TRUE(read->GetRenderData().PeekSharedData()->indices.empty());

    // A vertex count larger than the bytes left sizes nothing.
    std::vector<uint8_t> cut = StreamBytesOf(*MakeSprite());
    const std::vector<uint8_t> countOfFour = {4, 0, 0, 0};
    // Takes the first match, so no field stored ahead of the vertex count may contain the bytes 4,
    // 0, 0, 0.
    const auto at = std::search(cut.begin(), cut.end(), countOfFour.begin(), countOfFour.end());
    ASSERT_NE(at, cut.end());
    // At 12 stored bytes per vertex this count would ask for about 3.2 GB, so it has to be checked
    // against the remaining bytes before any allocation.
    const uint32_t huge = 0x10000000u;
    std::memcpy(&*at, &huge, sizeof(huge));
    Sprite* overlong = Make<Sprite>();
    ReadStreamInto(*overlong, cut);
    EXPECT_TRUE(overlong->GetRenderData().PeekSharedData()->vertices.empty());
}

TEST_F(SpriteTest, DestroyingTellsEveryUserAndUnlinksThem)
{
    static std::vector<Object*> s_Cleared;
    // The vector is static so that the lambda can reach it without a capture; it is emptied
    // because its contents survive a repeated run in the same process.
    s_Cleared.clear();
    Sprite::SetClearCachedSpriteHook([](Object* renderer) { s_Cleared.push_back(renderer); });
    // Created without Make, since this test destroys the sprite itself.
    Sprite* sprite = NewObject<Sprite>();
    SpriteUser users[2];
    // Made-up addresses that serve as markers: the hook stores them and the test compares them,
    // but neither dereferences them.
    users[0].renderer = reinterpret_cast<Object*>(uintptr_t(0x100));
    users[1].renderer = reinterpret_cast<Object*>(uintptr_t(0x200));
    sprite->AddUser(users[0]);
    sprite->AddUser(users[1]);
    EXPECT_TRUE(sprite->HasUsers());
    DestroyAndFreeObject(sprite);
    ASSERT_EQ(s_Cleared.size(), 2u);
    // Users are told in the order they were added.
    EXPECT_EQ(s_Cleared[0], users[0].renderer);
    EXPECT_EQ(s_Cleared[1], users[1].renderer);
    EXPECT_FALSE(users[0].IsInList());
    EXPECT_FALSE(users[1].IsInList());
}

TEST_F(SpriteTest, OnlyTightPackingInvalidatesTheTextureRect)
{
    struct Case
    {
        uint32_t settingsRaw;
        bool valid, packed;
    };
    // Bit 0 packed, bit 1 rectangle packing, the rotation above them.
    const Case cases[] = {{0, true, false}, {1, false, true}, {3, true, true}, {2, true, false}, {1 | (4u << 2), false, true}, {3 | (4u << 2), true, true}};
    for (const Case& c : cases)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->GetRenderData().settingsRaw = c.settingsRaw;
        EXPECT_EQ(sprite->GetRenderData().HasValidTextureRect(), c.valid) << c.settingsRaw;
        EXPECT_EQ(sprite->GetRenderData().IsPacked(), c.packed) << c.settingsRaw;
    }
}

TEST_F(SpriteTest, VersionOneVerticesBringTheirStoredUVs)
{
    // Only the render data's geometry is stored; vertices of version 1 keep a UV after the position.
    auto treeOf = [](int16_t vertexVersion) {
        // Nodes are listed depth first and the first number is the depth, so each node belongs to
        // the nearest one above it with a smaller depth.
        std::vector<StoredNode> nodes = {
            {0, "Sprite", "Base", -1},
            {1, "SpriteRenderData", "m_RD", -1},
            {2, "vector", "vertices", -1},
            {3, "Array", "Array", -1, 0, true},
            {4, "int", "size", 4},
            {4, "SpriteVertex", "data", vertexVersion == 1 ? 20 : 12, 0, false, vertexVersion},
            {5, "Vector3f", "pos", 12, 0x200000},
            {6, "float", "x", 4},
            {6, "float", "y", 4},
            {6, "float", "z", 4},
        };
        if (vertexVersion == 1)
        {
            // Appending is enough because uv follows pos at the same depth. The 12 + 8 bytes make
            // up the element size of 20 given above.
            nodes.push_back({5, "Vector2f", "uv", 8, 0x200000});
            nodes.push_back({6, "float", "x", 4});
            nodes.push_back({6, "float", "y", 4});
        }
        return MakeStoredTreeFrom(nodes);
    };
    StoredBytes version1;
    // A count of 1, then x, y, z, u, v: 4 + 20 = 24 bytes, exactly what the version 1 tree
    // describes.
    version1.Add<int32_t>(1).Add(1.0f).Add(2.0f).Add(0.0f).Add(0.25f).Add(0.5f);
    Sprite* old = Make<Sprite>();
    ASSERT_TRUE(ReadConvertedInto(*old, treeOf(1), version1.Bytes()));
    const SharedSpriteRenderData& oldGeometry = *old->GetRenderData().PeekSharedData();
    ASSERT_EQ(oldGeometry.vertices.size(), 1u);
    EXPECT_EQ(oldGeometry.vertices[0].pos.y, 2.0f);
    EXPECT_EQ(oldGeometry.vertices[0].uv.x, 0.25f);
    EXPECT_EQ(oldGeometry.vertices[0].uv.y, 0.5f);

    StoredBytes version2;
    // The same vertex without its UV, 4 + 12 = 16 bytes; the UV is then expected to be zero.
    version2.Add<int32_t>(1).Add(1.0f).Add(2.0f).Add(0.0f);
    Sprite* current = Make<Sprite>();
    ASSERT_TRUE(ReadConvertedInto(*current, treeOf(2), version2.Bytes()));
    const SharedSpriteRenderData& geometry = *current->GetRenderData().PeekSharedData();
    ASSERT_EQ(geometry.vertices.size(), 1u);
    EXPECT_EQ(geometry.vertices[0].pos.x, 1.0f);
    EXPECT_EQ(geometry.vertices[0].uv.x, 0.0f);
}
