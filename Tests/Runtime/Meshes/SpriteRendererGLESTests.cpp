// A sprite renderer drawn through its render node on the GLES device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// Allows a difference of 2 per channel for rounding on the way through the device and ignores
// alpha. On failure it reports the pixel that was read.
testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
}

// Sets up one renderer with a textured quad and gives the tests two ways to its render node:
// DrawFrame builds and draws it at once, while AddSourceNode hands it over for copying into larger
// batches.
class SpriteRendererGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        // A scene may already exist. The flag records whether this fixture made it, so that
        // TearDown destroys only its own.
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
        // The quad is centred on the origin, with u running from 0 on the left to 1 on the right.
        // Mirroring therefore swaps the two texels without moving the outline.
        shared.vertices.push_back(SpriteVertex{{-0.5f, -0.25f, 0.0f}, {0.0f, 0.0f}});
        shared.vertices.push_back(SpriteVertex{{0.5f, -0.25f, 0.0f}, {1.0f, 0.0f}});
        shared.vertices.push_back(SpriteVertex{{0.5f, 0.25f, 0.0f}, {1.0f, 1.0f}});
        shared.vertices.push_back(SpriteVertex{{-0.5f, 0.25f, 0.0f}, {0.0f, 1.0f}});
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            shared.indices.push_back(i);

        m_Object = CreateGameObjectWithComponents("Sprite", {"Transform", "SpriteRenderer"});
        m_Object->Activate();
        m_Renderer = m_Object->GetComponent<SpriteRenderer>();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material, 0);
        // Setting the sprite also switches a keyword on the material, as the external alpha test
        // below shows, so the material is assigned first.
        m_Renderer->SetSprite(m_Sprite);
    }
    // The object goes first, then the pending scene updates are flushed while the scene still
    // exists, and the scene and the device follow. The null check covers a SetUp that stopped at a
    // failed assertion before the object was made.
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyGameObjectHierarchy(*m_Object);
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    // Clears to blue, builds the renderer's node and draws it through the node's own callback, as
    // a queue of one. Returns false when the renderer adds no node; the target is then plain blue.
    // Since the node is built on each call, changes to the renderer show in the next one.
    bool DrawFrame()
    {
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        // The buffer takes its pages from the queue's allocator, so the queue is declared first
        // and is destroyed last.
        buffer.Init(&queue.GetPageAllocator());
        if (!m_Renderer->AddAsRenderNode(queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &buffer}))
            return false;
        // Adding the node does not set the queue's count here; the caller states how many slots
        // were filled.
        queue.SetFinalNodeCount(1);
        const RendererSnapshot& node = queue.GetNode(0);
        Device().SetWorldMatrix(node.worldMatrix);
        const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this function
        // returns bool. The code below therefore has to cope with null and uses an empty channel
        // mask.
        EXPECT_NE(channels, nullptr);
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = channels != nullptr ? static_cast<uint32_t>(*channels) : 0u;
        const RenderNodeDrawContext context{queue.GetNodes(), queue.GetNodeCount(), false};
        node.singleDrawCallback(context, 0, pass, 0);
        EXPECT_TRUE(NoGLError());
        return true;
    }

    // The renderer's node in a queue of its own, the source the batch tests copy.
    struct SourceNode
    {
        // Declared before the buffer that draws on its allocator, so the buffer is destroyed
        // first. Tests keep the whole struct alive while they use references to the node or its
        // data.
        RenderNodeQueue queue{MemoryLabel::TempJobAlloc};
        PagedLinearBuffer buffer;
    };
    // Fills the struct in place, without drawing. When it returns false the queue has no final
    // node count, and the node must not be read.
    bool AddSourceNode(SourceNode& node)
    {
        node.queue.Reserve(1);
        node.buffer.Init(&node.queue.GetPageAllocator());
        if (!m_Renderer->AddAsRenderNode(node.queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &node.buffer}))
            return false;
        node.queue.SetFinalNodeCount(1);
        return true;
    }
    // A material drawing the vertices' colours, or null when the device cannot run it.
    Material* VertexColourMaterial()
    {
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/VertexColor", "", "c.glsl"), {{"c.glsl", MaterialTestPrograms::kVertexColor}}));
        return Shader::IsSupported(shader) ? Keep(Material::CreateMaterial(shader, 0)) : nullptr;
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
    // In clip space the quad reaches from -0.5 to 0.5 across and from -0.25 to 0.25 up, which on
    // 64 pixels is columns 16 to 48 and rows 24 to 40. Columns 24 and 40 are the middles of the
    // two halves; (32, 50) and (4, 32) lie outside.
    EXPECT_TRUE(Near(ReadOne(24, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(40, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(32, 50), 0, 0, 255)) << "above the sprite";
    EXPECT_TRUE(Near(ReadOne(4, 32), 0, 0, 255));

    // Setting the field is enough here, because DrawFrame builds a new node that picks up the
    // flag.
    m_Renderer->m_FlipX = true;
    ASSERT_TRUE(DrawFrame());
    EXPECT_TRUE(Near(ReadOne(24, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(40, 32), 255, 0, 0));
}

TEST_F(SpriteRendererGLES, MoreThanOneMaterialWarnsAndDrawsNothing)
{
    m_Renderer->SetMaterialCount(2);
    // The capture has to be in place before the frame is built, since the warning is logged while
    // the node is being prepared.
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
    // The flip was written straight to the field, which tells nobody, so the renderer is told here
    // that its bounds have to be worked out again.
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
        // The plain layout takes 24 bytes. Bit 2 adds 12 bytes and bit 128 adds the 16 of a
        // tangent, so both together give 24 + 12 + 16 = 52, which still fits the 64-byte buffer
        // below.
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
        // The function returns the position behind the last vertex written. Comparing it with the
        // declared stride catches a layout whose writer and stride disagree.
        EXPECT_EQ(static_cast<uint32_t>(end - out), c.stride);
        // The last argument is the base added to each index, so local index 0 comes out as 7. This
        // is what lets several sprites share one vertex buffer.
        EXPECT_EQ(indexOut, 7);
        if ((layout & kSpriteTangentBit) != 0)
        {
            // The tangent takes the last 16 bytes of the vertex in both layouts that have one, so
            // it is found from the end of the stride.
            float tangent[4];
            std::memcpy(tangent, out + c.stride - 16, 16);
            EXPECT_EQ(tangent[0], 1.0f);
            EXPECT_EQ(tangent[3], -1.0f);
        }
    }
}

// 200 sprites in a 20 x 10 grid, mirrored every third: drawn batched (several groups) and one by one,
// the images match.
TEST_F(SpriteRendererGLES, BatchedSpritesDrawAsTheyDoOneByOne)
{
    // The queue and its buffer stay alive for the whole test, because the source node and its data
    // are used by reference.
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    queue.Reserve(1);
    PagedLinearBuffer buffer;
    buffer.Init(&queue.GetPageAllocator());
    ASSERT_TRUE(m_Renderer->AddAsRenderNode(queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &buffer}));
    queue.SetFinalNodeCount(1);
    const RendererSnapshot& source = queue.GetNode(0);
    ASSERT_NE(source.batchDrawCallback, nullptr);
    const SpriteNodeData& sourceData = *static_cast<const SpriteNodeData*>(source.extraData);

    constexpr int kCount = 200;
    // Both vectors get their full size up front. The nodes store addresses of elements of data,
    // which a later reallocation would leave dangling.
    std::vector<RendererSnapshot> nodes(kCount, source);
    std::vector<SpriteNodeData> data(kCount, sourceData);
    std::vector<RenderNodeEntry> entries(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        Matrix4x4f world;
        // Column i % 20 and row i / 20 spread the sprites from (-0.95, -0.9) to (0.95, 0.9).
        // Scaled, each is 0.08 wide and 0.15 high on a spacing of 0.1 by 0.2, so none overlap and
        // the drawing order cannot affect the image.
        world.SetTranslate(Vector3f(-0.95f + 0.1f * float(i % 20), -0.9f + 0.2f * float(i / 20), 0.0f));
        Matrix4x4f scale;
        scale.SetScale(Vector3f(0.08f, 0.3f, 1.0f));
        nodes[size_t(i)].worldMatrix = world * scale;
        data[size_t(i)].flipX = i % 3 == 0;
        nodes[size_t(i)].extraData = &data[size_t(i)];
        entries[size_t(i)] = RenderNodeEntry{static_cast<uint32_t>(i), 0};
    }
    const RenderNodeDrawContext context{nodes.data(), kCount, false};
    const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
    ASSERT_NE(channels, nullptr);
    ShaderPassDrawInfo pass;
    pass.channels.channelMask = static_cast<uint32_t>(*channels);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    for (int i = 0; i < kCount; ++i)
    {
        // A single draw relies on the world matrix set on the device. The batch below is given no
        // such call and must take each sprite's matrix from its node.
        Device().SetWorldMatrix(nodes[size_t(i)].worldMatrix);
        source.singleDrawCallback(context, static_cast<uint32_t>(i), pass, 0);
    }
    const std::vector<Pixel> single = Read(0, 0, 64, 64);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    source.batchDrawCallback(context, entries.data(), kCount, pass);
    const std::vector<Pixel> batched = Read(0, 0, 64, 64);
    EXPECT_TRUE(NoGLError());
    // An exact comparison with no tolerance: batching must not shift a vertex or an edge by even
    // one pixel.
    EXPECT_TRUE(single == batched);
    int red = 0;
    int green = 0;
    for (const Pixel& p : batched)
    {
        // Guards against two equal but empty images. A sprite covers about 2.6 by 4.8 pixels, so
        // 200 of them give roughly 1200 pixels of each colour, well above the limit of 500.
        red += p[0] > 250 && p[1] < 5 ? 1 : 0;
        green += p[1] > 250 && p[0] < 5 ? 1 : 0;
    }
    EXPECT_GT(red, 500);
    EXPECT_GT(green, 500);
}

// Vertex colours in runs (equal, then changing in one channel only) with entries that draw nothing
// between them (no data, no geometry, an index past the nodes), over several groups: the batch draws
// what the single draws do, every colour where it belongs.
TEST_F(SpriteRendererGLES, BatchedColourRunsAndSkippedEntriesDrawAsOneByOne)
{
    Material* material = VertexColourMaterial();
    ASSERT_NE(material, nullptr);
    SourceNode sourceNode;
    ASSERT_TRUE(AddSourceNode(sourceNode));
    const RendererSnapshot& source = sourceNode.queue.GetNode(0);
    const SpriteNodeData& sourceData = *static_cast<const SpriteNodeData*>(source.extraData);

    const ColorRGBAf palette[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(1, 1, 0, 1)};
    constexpr int kCount = 200;
    std::vector<RendererSnapshot> nodes(kCount, source);
    std::vector<SpriteNodeData> data(kCount, sourceData);
    std::vector<RenderNodeEntry> entries;
    for (int i = 0; i < kCount; ++i)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(-0.95f + 0.1f * float(i % 20), -0.9f + 0.2f * float(i / 20), 0.0f));
        Matrix4x4f scale;
        scale.SetScale(Vector3f(0.08f, 0.3f, 1.0f));
        nodes[size_t(i)].worldMatrix = world * scale;
        // Runs of five sprites: 0 to 4 are red, 5 to 9 green, 10 to 14 cyan, 15 to 19 yellow, and
        // then red again. Green and cyan differ only in blue.
        data[size_t(i)].color = palette[(i / 5) % 4];
        data[size_t(i)].flipY = i % 4 == 1;
        // Takes the data away from sprites 6, 19, 32 and so on, 15 in all. The geometry goes from
        // 3, 20, 37 and so on, 12 in all. Sprite 71 falls under both rules, which leaves 174 to
        // draw.
        nodes[size_t(i)].extraData = i % 13 == 6 ? nullptr : &data[size_t(i)];
        if (i % 17 == 3)
            data[size_t(i)].renderData = nullptr;
        entries.push_back(RenderNodeEntry{static_cast<uint32_t>(i), 0});
        // Adds entries for nodes 210, 260, 310 and 360, which do not exist, in between valid ones.
        // The batch therefore gets 204 entries for 200 nodes.
        if (i % 50 == 10)
            entries.push_back(RenderNodeEntry{static_cast<uint32_t>(kCount + i), 0});
    }
    const RenderNodeDrawContext context{nodes.data(), kCount, false};
    const int32_t* channels = material->SetPass(0, *g_SharedPassContext);
    ASSERT_NE(channels, nullptr);
    ShaderPassDrawInfo pass;
    pass.channels.channelMask = static_cast<uint32_t>(*channels);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    for (const RenderNodeEntry& entry : entries)
    {
        // The loop itself leaves out the entries past the nodes, since the next line would index
        // the vector with them. Nodes without data or geometry do go to the single draw, which has
        // to draw nothing for them.
        if (entry.nodeIndex >= uint32_t(kCount))
            continue;
        Device().SetWorldMatrix(nodes[entry.nodeIndex].worldMatrix);
        source.singleDrawCallback(context, entry.nodeIndex, pass, 0);
    }
    const std::vector<Pixel> single = Read(0, 0, 64, 64);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Passes the number of entries, not of nodes; the two differ because of the extra entries.
    source.batchDrawCallback(context, entries.data(), int(entries.size()), pass);
    const std::vector<Pixel> batched = Read(0, 0, 64, 64);
    EXPECT_TRUE(NoGLError());
    EXPECT_TRUE(single == batched);
    for (const ColorRGBAf& colour : palette)
    {
        // Counts each palette colour on its own, so a run drawn in its neighbour's colour cannot
        // hide behind the total. About 43 sprites per colour at some 12 pixels each are far above
        // the limit of 100.
        int seen = 0;
        for (const Pixel& p : batched)
            seen += Near(p, int(colour.r * 255), int(colour.g * 255), int(colour.b * 255)) ? 1 : 0;
        EXPECT_GT(seen, 100) << colour.r << " " << colour.g << " " << colour.b;
    }
}

// A batch drawn again in the next frame, with other colours and places, shows only its own sprites,
// as one-by-one draws do.
TEST_F(SpriteRendererGLES, ABatchDrawnAgainInTheNextFrameShowsTheNewSprites)
{
    Material* material = VertexColourMaterial();
    ASSERT_NE(material, nullptr);
    SourceNode sourceNode;
    ASSERT_TRUE(AddSourceNode(sourceNode));
    const RendererSnapshot& source = sourceNode.queue.GetNode(0);
    const SpriteNodeData& sourceData = *static_cast<const SpriteNodeData*>(source.extraData);

    constexpr int kCount = 200; // several chunks' groups
    std::vector<RendererSnapshot> nodes(kCount, source);
    std::vector<SpriteNodeData> data(kCount, sourceData);
    std::vector<RenderNodeEntry> entries(kCount);
    // frame 0: red sprites in the lower half; frame 1: green ones in the upper half.
    const auto place = [&](int frame) {
        for (int i = 0; i < kCount; ++i)
        {
            Matrix4x4f world;
            // Frame 0 has its rows from -0.95 to -0.14 and frame 1 from 0.05 to 0.86. With sprites
            // 0.075 high, neither frame crosses the middle, so a leftover of the first would stand
            // out in the lower half.
            world.SetTranslate(Vector3f(-0.95f + 0.1f * float(i % 20), (frame == 0 ? -0.95f : 0.05f) + 0.09f * float(i / 20), 0.0f));
            Matrix4x4f scale;
            scale.SetScale(Vector3f(0.08f, 0.15f, 1.0f));
            nodes[size_t(i)].worldMatrix = world * scale;
            data[size_t(i)].color = frame == 0 ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1);
            nodes[size_t(i)].extraData = &data[size_t(i)];
            entries[size_t(i)] = RenderNodeEntry{static_cast<uint32_t>(i), 0};
        }
    };
    const RenderNodeDrawContext context{nodes.data(), kCount, false};
    ShaderPassDrawInfo pass;
    // Sets the pass again for each frame, then clears, draws and reads back. The channel mask
    // stays in the captured pass, and the one-by-one draws further down use it as well.
    const auto batchFrame = [&]() {
        const int32_t* channels = material->SetPass(0, *g_SharedPassContext);
        pass.channels.channelMask = channels != nullptr ? static_cast<uint32_t>(*channels) : 0u;
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        source.batchDrawCallback(context, entries.data(), kCount, pass);
        return Read(0, 0, 64, 64);
    };

    place(0);
    const std::vector<Pixel> first = batchFrame();
    // The device finishes its work before the frame ends, and the dynamic vertex buffers move on
    // to the next frame before it begins. The second batch then fills buffers under the new
    // frame's index.
    Device().Finish();
    Device().EndFrame();
    Device().DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    Device().BeginFrame();
    // Overwrites the arrays the first batch was drawn from. That is fine at this point because its
    // image has already been read back.
    place(1);
    const std::vector<Pixel> second = batchFrame();

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    for (int i = 0; i < kCount; ++i)
    {
        Device().SetWorldMatrix(nodes[size_t(i)].worldMatrix);
        source.singleDrawCallback(context, static_cast<uint32_t>(i), pass, 0);
    }
    const std::vector<Pixel> single = Read(0, 0, 64, 64);
    EXPECT_TRUE(NoGLError());
    EXPECT_TRUE(second == single);
    // Indexed by frame: red[1] counts red pixels in the second image, where there must be none.
    int red[2] = {0, 0};
    int green[2] = {0, 0};
    for (size_t i = 0; i < second.size(); ++i)
    {
        red[0] += Near(first[i], 255, 0, 0) ? 1 : 0;
        red[1] += Near(second[i], 255, 0, 0) ? 1 : 0;
        green[1] += Near(second[i], 0, 255, 0) ? 1 : 0;
        green[0] += Near(first[i], 0, 255, 0) ? 1 : 0;
    }
    EXPECT_GT(red[0], 500);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(red[1], 0) << "nothing of the first frame's sprites";
    EXPECT_GT(green[1], 500);
}

// How many chunks (one draw each) a batch takes: chunks close before their indices reach 32000,
// after 128 groups of up to 64 sprites, and before their vertices pass 65535.
TEST_F(SpriteRendererGLES, BatchChunksCloseAtTheirIndexGroupAndVertexLimits)
{
    const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
    ASSERT_NE(channels, nullptr);
    ShaderPassDrawInfo pass;
    pass.channels.channelMask = static_cast<uint32_t>(*channels);
    struct Case
    {
        // Six indices per sprite give 5333 * 6 = 31998, still below 32000, while 5334 * 6 = 32004
        // needs a second chunk. With 1000 vertices per sprite, 65 make 65000 and a 66th would pass
        // the limit.
        uint32_t vertices, indices;
        int sprites, chunks;
    } cases[] = {
        {4, 6000, 10, 2},   // five per chunk: a sixth would bring the total to 36000
        {3, 3, 8200, 2},    // 127 groups of 64 and one sprite, then the other 71
        {4, 6, 5333, 1},    // 31998 indices
        {4, 6, 5334, 2},
        {1000, 3, 70, 2},   // 65 sprites of 1000 vertices fit below 65536
    };
    for (const Case& c : cases)
    {
        SharedSpriteRenderData* geometry = TAVIX_NEW(SharedSpriteRenderData, MemoryLabel::Test);
        // All vertices sit at the origin, so the triangles have no area and cover no pixels. Only
        // the number of draws matters here.
        geometry->vertices.resize_initialized(c.vertices, SpriteVertex{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}});
        // Repeats 0, 1, 2, which is valid for each case because the smallest geometry has three
        // vertices.
        for (uint32_t i = 0; i < c.indices; ++i)
            geometry->indices.push_back(static_cast<uint16_t>(i % 3));
        // One data object serves all nodes of the case. It holds the geometry as a plain pointer,
        // so the geometry is released only after the batch has been drawn.
        SpriteNodeData data{geometry, false, false, ColorRGBAf(1, 1, 1, 1)};
        std::vector<RendererSnapshot> nodes(size_t(c.sprites), RendererSnapshot{});
        std::vector<RenderNodeEntry> entries(size_t(c.sprites));
        for (int i = 0; i < c.sprites; ++i)
        {
            nodes[size_t(i)].worldMatrix = Matrix4x4f::identity;
            nodes[size_t(i)].extraData = &data;
            entries[size_t(i)] = RenderNodeEntry{static_cast<uint32_t>(i), 0};
        }
        const RenderNodeDrawContext context{nodes.data(), c.sprites, false};
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        // The renderer's own node is built just for its batch callback; the sprites that get drawn
        // are the ones made above.
        ASSERT_TRUE(m_Renderer->AddAsRenderNode(queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &buffer}));
        queue.SetFinalNodeCount(1);
        // The counter already includes earlier draws of the frame, so the test compares the
        // difference and not the value itself.
        const uint32_t before = Device().GetFrameStats().GetCounters().drawCalls;
        queue.GetNode(0).batchDrawCallback(context, entries.data(), c.sprites, pass);
        EXPECT_EQ(Device().GetFrameStats().GetCounters().drawCalls - before, uint32_t(c.chunks)) << c.vertices << " " << c.indices << " " << c.sprites;
        geometry->Release();
    }
    EXPECT_TRUE(NoGLError());
}

// The sprite type's node building: the job variant hands a dirty transform, geometry never made or a
// material warning to the main thread; every path gives the same node.
TEST_F(SpriteRendererGLES, JobPreparationDefersWhatOnlyTheMainThreadMayDo)
{
    SceneNode sceneNode;
    sceneNode.renderer = m_Renderer;
    sceneNode.rendererType = kRendererTypeSprite;
    AABB bounds;
    int32_t visibleIndex = 0;
    CullingNodeList lists[kCullingListCount];
    IndexList visible[kCullingListCount];
    // One scene node in the dynamic list, made visible by the index 0 in the matching visible
    // list. The lists store pointers to these locals, which therefore have to outlive both queue
    // builds.
    lists[kCullDynamicScene] = {&bounds, &sceneNode, 1};
    visible[kCullDynamicScene] = {&visibleIndex, 1};
    const RenderNodeQueueSource source{lists, visible, nullptr, 0};

    // The dirty round comes first and takes the deferred path. In the second, asking for the world
    // bounds refreshes the transform beforehand, so the job can prepare the node itself. The
    // checks below are the same for both.
    for (const bool dirty : {true, false})
    {
        if (dirty)
            m_Renderer->TransformChanged();
        else
            m_Renderer->GetWorldAABB(bounds);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        BuildRenderNodeQueue(queue, source, kRenderNodeQueueCameraFlags);
        ASSERT_EQ(queue.GetNodeCount(), 1) << (dirty ? "deferred" : "job");
        EXPECT_FALSE(m_Renderer->IsTransformDirty()) << "the main thread refreshed it";
        const RendererSnapshot& node = queue.GetNode(0);
        // The cast makes both sides the same base pointer type before the addresses are compared.
        EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(m_Renderer));
        const SpriteNodeData* data = static_cast<const SpriteNodeData*>(node.extraData);
        ASSERT_NE(data, nullptr);
        // Peeking does not create geometry, so the node must point to the very data SetUp made and
        // not to a copy.
        EXPECT_EQ(data->renderData, m_Sprite->GetRenderData().PeekSharedData());
        EXPECT_EQ(node.batchFlags, static_cast<uint32_t>(kRenderNodeCanShareRun));
        EXPECT_NE(node.batchDrawCallback, nullptr);
    }

    // Two materials: the warning comes from the main thread, once per build, and there is no node.
    m_Renderer->SetMaterialCount(2);
    LogCapture log;
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    BuildRenderNodeQueue(queue, source, kRenderNodeQueueCameraFlags);
    EXPECT_EQ(queue.GetNodeCount(), 0);
    EXPECT_EQ(log.CountContaining("has more than 1 material attached to its SpriteRenderer."), 1u);
}

// The sprite's texture and texel size reach the renderer's own sheet; a sprite with a separate alpha
// texture adds "_AlphaTex" and switches "ETC1_EXTERNAL_ALPHA" on the material itself, and a sprite
// without one switches it off again.
TEST_F(SpriteRendererGLES, TexturePropertiesAndTheExternalAlphaKeywordFollowTheSprite)
{
    constexpr const char* kKeyword = "ETC1_EXTERNAL_ALPHA";
    Texture2D* texture = m_Sprite->GetRenderData().ResolveTexture();
    ASSERT_NE(texture, nullptr);
    {
        const ShaderPropertySheet& sheet = *m_Renderer->GetPropertyBlockForWrite();
        const int32_t main = sheet.FindTexture(ShaderPropertyID("_MainTex"));
        // The lookups return a negative number for a missing entry, and 0 is a valid position.
        // That is why the checks use greater or equal, and less than 0 for the absent alpha
        // texture.
        ASSERT_GE(main, 0);
        EXPECT_EQ(sheet.GetTextureEntryAt(main)->textureID, texture->GetTextureID());
        const int32_t texel = sheet.FindPropertyIndex(ShaderPropertyID("_MainTex_TexelSize"), kShaderPropVector);
        ASSERT_GE(texel, 0);
        // The order is 1 / width, 1 / height, width, height, so the 2x1 texture gives (0.5, 1, 2,
        // 1).
        const Vector4f size = sheet.GetVectorAt(texel);
        EXPECT_EQ(size.x, 0.5f);
        EXPECT_EQ(size.y, 1.0f);
        EXPECT_EQ(size.z, 2.0f);
        EXPECT_EQ(size.w, 1.0f);
        EXPECT_LT(sheet.FindTexture(ShaderPropertyID("_AlphaTex")), 0);
    }
    EXPECT_EQ(m_Material->GetKeywordString().find(kKeyword), core::string::npos);

    Texture2D* alpha = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(alpha->InitTexture(1, 1, kTexFormatRGBA32, 0));
    // This sprite has textures but no geometry, which is enough because the test reads properties
    // and draws nothing.
    Sprite* withAlpha = Keep(NewObject<Sprite>());
    withAlpha->GetRenderData().texture = texture;
    withAlpha->GetRenderData().alphaTexture = alpha;
    m_Renderer->SetSprite(withAlpha);
    {
        // The sheet is fetched again after the sprite changed instead of reusing the earlier
        // reference, and its use stays inside this block.
        const ShaderPropertySheet& sheet = *m_Renderer->GetPropertyBlockForWrite();
        const int32_t alphaOffset = sheet.FindTexture(ShaderPropertyID("_AlphaTex"));
        ASSERT_GE(alphaOffset, 0);
        EXPECT_EQ(sheet.GetTextureEntryAt(alphaOffset)->textureID, alpha->GetTextureID());
    }
    EXPECT_NE(m_Material->GetKeywordString().find(kKeyword), core::string::npos);

    m_Renderer->SetSprite(m_Sprite);
    EXPECT_EQ(m_Material->GetKeywordString().find(kKeyword), core::string::npos);
}

namespace
{
// The colour space source is a plain function without arguments, so the value it reports has to
// sit where the test can change it between calls.
int s_ColorSpace = kGammaColorSpace;
int TestColorSpace()
{
    return s_ColorSpace;
}
} // namespace

// Sprite colours are packed as they are in gamma space; in linear space r, g and b are converted first
// (the two pieces of the curve, 1 kept, above 1 clamped), alpha never.
TEST(SpriteVertices, ColoursAreConvertedToLinearSpaceBeforePacking)
{
    // In linear space 0.5 becomes about 0.214, times 255 is 54.6, packed as 55, while an alpha of
    // 0.5 stays at 128. The value 0.04 lies on the straight piece of the curve: 0.04 / 12.92 * 255
    // is about 0.79 and rounds to 1.
    struct Case
    {
        int colorSpace;
        ColorRGBAf color;
        uint8_t r, g, b, a;
    } cases[] = {
        {kGammaColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 128, 128, 128, 128},
        {kLinearColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 55, 55, 55, 128},
        {kLinearColorSpace, ColorRGBAf(0.04f, 1.0f, 2.0f, 1.0f), 1, 255, 255, 255},
    };
    SetActiveColorSpaceSource(&TestColorSpace);
    for (const Case& c : cases)
    {
        // Must be set before the colour is converted, because the conversion asks the source for
        // the current space.
        s_ColorSpace = c.colorSpace;
        const ColorRGBA32 packed = SpriteVertexColor(c.color);
        EXPECT_EQ(packed.r, c.r) << c.colorSpace << " " << c.color.r;
        EXPECT_EQ(packed.g, c.g) << c.colorSpace << " " << c.color.g;
        EXPECT_EQ(packed.b, c.b) << c.colorSpace << " " << c.color.b;
        EXPECT_EQ(packed.a, c.a) << c.colorSpace;
    }
    // Takes the test's source out again so that later tests do not run with the last case's linear
    // space. The loop uses EXPECT, so a failed case does not skip this line.
    SetActiveColorSpaceSource(nullptr);
}
