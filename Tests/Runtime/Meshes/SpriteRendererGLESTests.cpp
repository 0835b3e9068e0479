// A sprite renderer drawn through its render node on the GLES device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
}

class SpriteRendererGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Textured", std::string(kColorProperty) + ", " + kTextureProperty, "t.glsl"),
                                             {{"t.glsl", MaterialTestPrograms::kTexture}}));
        ASSERT_TRUE(Shader::IsSupported(shader));
        m_Material = Keep(Material::CreateMaterial(shader, 0));

        // A 2x1 texture, red on the left and green on the right, on a sprite 1 wide and 0.5 high.
        Texture2D* texture = Keep(NewObject<Texture2D>());
        ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0));
        texture->SetFilterMode(0);
        texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
        texture->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
        texture->Apply(false, false);
        m_Sprite = Keep(NewObject<Sprite>());
        m_Sprite->GetRenderData().texture = texture;
        SharedSpriteRenderData& shared = *m_Sprite->GetRenderData().GetOrCreateSharedData();
        shared.vertices.push_back(SpriteVertex{{-0.5f, -0.25f, 0.0f}, {0.0f, 0.0f}});
        shared.vertices.push_back(SpriteVertex{{0.5f, -0.25f, 0.0f}, {1.0f, 0.0f}});
        shared.vertices.push_back(SpriteVertex{{0.5f, 0.25f, 0.0f}, {1.0f, 1.0f}});
        shared.vertices.push_back(SpriteVertex{{-0.5f, 0.25f, 0.0f}, {0.0f, 1.0f}});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            shared.indices.push_back(i);

        m_Object = CreateGameObjectWithComponents("Sprite", {"Transform", "SpriteRenderer"});
        m_Object->Activate();
        m_Renderer = m_Object->GetComponent<SpriteRenderer>();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material, 0);
        m_Renderer->SetSprite(m_Sprite);
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyGameObjectHierarchy(*m_Object);
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    bool DrawFrame()
    {
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        if (!m_Renderer->AddAsRenderNode(queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &buffer}))
            return false;
        queue.SetFinalNodeCount(1);
        const RendererSnapshot& node = queue.GetNode(0);
        Device().SetWorldMatrix(node.worldMatrix);
        const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
        EXPECT_NE(channels, nullptr);
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = channels != nullptr ? static_cast<uint32_t>(*channels) : 0u;
        const RenderNodeDrawContext context{queue.GetNodes(), queue.GetNodeCount(), false};
        node.singleDrawCallback(context, 0, pass, 0);
        EXPECT_TRUE(NoGLError());
        return true;
    }

    Material* m_Material = nullptr;
    Sprite* m_Sprite = nullptr;
    GameObject* m_Object = nullptr;
    SpriteRenderer* m_Renderer = nullptr;
    bool m_MadeScene = false;
};
} // namespace

TEST_F(SpriteRendererGLES, DrawsBothHalvesOfItsTextureAndMirrorsWithFlipX)
{
    ASSERT_TRUE(DrawFrame());
    EXPECT_TRUE(Near(ReadOne(24, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(40, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(32, 50), 0, 0, 255)) << "above the sprite";
    EXPECT_TRUE(Near(ReadOne(4, 32), 0, 0, 255));

    m_Renderer->m_FlipX = true;
    ASSERT_TRUE(DrawFrame());
    EXPECT_TRUE(Near(ReadOne(24, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(40, 32), 255, 0, 0));
}

TEST_F(SpriteRendererGLES, MoreThanOneMaterialWarnsAndDrawsNothing)
{
    m_Renderer->SetMaterialCount(2);
    LogCapture log;
    EXPECT_FALSE(DrawFrame());
    EXPECT_EQ(log.CountContaining("Sprite has more than 1 material attached to its SpriteRenderer."), 1u);
}

TEST_F(SpriteRendererGLES, BoundsFollowTheSpriteAndItsFlips)
{
    AABB local;
    m_Renderer->GetLocalAABB(local);
    const AABB expected = m_Sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
    EXPECT_TRUE(local.m_Center == expected.m_Center);
    EXPECT_TRUE(local.m_Extent == expected.m_Extent);
    m_Renderer->m_FlipX = true;
    m_Renderer->BoundsChanged();
    m_Renderer->GetLocalAABB(local);
    const AABB flipped = m_Sprite->GetBounds(Vector2f(0.0f, 0.0f), true, false);
    EXPECT_TRUE(local.m_Center == flipped.m_Center);
}

// Every layout is written at the stride it declares: the tangent-only layout carries tangents after
// the first texture coordinate.
TEST(SpriteVertices, EveryLayoutIsWrittenAtItsDeclaredStride)
{
    const SpriteVertex vertex{{1.0f, 2.0f, 3.0f}, {0.25f, 0.75f}};
    const uint16_t index = 0;
    struct Case
    {
        uint32_t shaderChannels;
        uint32_t stride;
    } cases[] = {{1, 24}, {1 | 2, 36}, {1 | 128, 40}, {1 | 2 | 128, 52}};
    for (const Case& c : cases)
    {
        const uint32_t layout = SpriteLayoutFor(c.shaderChannels);
        EXPECT_EQ(SpriteLayoutStride(layout), c.stride);
        uint8_t out[64] = {};
        uint16_t indexOut = 0;
        const uint8_t* end = TransformSpriteVertices(out, &indexOut, layout, Matrix4x4f::identity, &vertex, 1, &index, 1,
                                                     ColorRGBA32(1, 2, 3, 4), 7);
        EXPECT_EQ(static_cast<uint32_t>(end - out), c.stride);
        EXPECT_EQ(indexOut, 7);
        if ((layout & kSpriteTangentBit) != 0)
        {
            float tangent[4];
            std::memcpy(tangent, out + c.stride - 16, 16);
            EXPECT_EQ(tangent[0], 1.0f);
            EXPECT_EQ(tangent[3], -1.0f);
        }
    }
}
