/*
 * Draws canvas batches through a real camera render on the GLES device and checks the pixels read
 * back. The fixture uploads one vertex buffer and one index buffer holding two quads, and each
 * test makes batches over them, gives each sub-batch an index range and a colour sheet, then
 * renders. A batch made with a camera goes into that camera's list, and one made with a null
 * camera goes into the scene's list. Batches share the fixture's buffers and sheets by reference
 * count, so they must be cleared before the fixture lets go of its own references.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
// Two quads side by side at depth 5 (left: x -1..0, right: 0..1), full height.
const float kPositions[] = {-1, -1, 5, -1, 1, 5, 0, 1, 5, 0, -1, 5, 0, -1, 5, 0, 1, 5, 1, 1, 5, 1, -1, 5};
const uint16_t kIndices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
constexpr uint32_t kStride = 12;
// Six 16-bit indices take 12 bytes, so the second quad starts at byte 12 of the index buffer.
constexpr uint32_t kQuadIndexBytes = 12;

// A canvas's shared buffers on the device, drawn by a camera's render through canvas batch renderers
// that tests make directly.
class CanvasBatchGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        m_Vertices = MakeBuffer(false, kPositions, sizeof(kPositions));
        m_Indices = MakeBuffer(true, kIndices, sizeof(kIndices));
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Declaration = Device().GetVertexDeclaration(layout);
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/CanvasColor", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_NE(shader, nullptr);
        m_Material = Keep(Material::CreateMaterial(shader, 0));
        // The material is white, so a red, green or blue pixel can only have come from a
        // sub-batch's property sheet.
        m_Material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(1, 1, 1, 1));
        m_Camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
    }
    void TearDown() override
    {
        // Scene batches hold references to the sheets and buffers, so they go before the fixture
        // drops its own.
        GetRendererScene()->ClearIntermediateRenderers(0);
        for (ShaderPropertySheet* sheet : m_Sheets)
            sheet->Release();
        for (SharedGfxBuffer* buffer : {m_Vertices, m_Indices})
        {
            // The device handle is read through the shared wrapper, so it is deleted before
            // Release, which may free the wrapper.
            Device().DeleteBuffer(buffer->buffer);
            buffer->Release();
        }
        LitSceneGLESTest::TearDown();
    }

    SharedGfxBuffer* MakeBuffer(bool index, const void* data, size_t size)
    {
        SharedGfxBuffer* shared = TAVIX_NEW(SharedGfxBuffer, MemoryLabel::Geometry, MemoryLabel::Geometry);
        shared->buffer = index ? Device().CreateIndexBuffer() : Device().CreateVertexBuffer();
        Device().UpdateBuffer(shared->buffer, 0, 0, size, data, 0);
        return shared;
    }
    // The fixture keeps the sheet's first reference in m_Sheets until TearDown, so a sheet stays
    // valid after the batch using it is gone.
    ShaderPropertySheet* ColorSheet(const ColorRGBAf& color)
    {
        ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
        sheet->SetVector(ShaderPropertyID("_Color"), Vector4f(color.r, color.g, color.b, color.a), 0);
        m_Sheets.push_back(sheet);
        return sheet;
    }
    CanvasBatchIntermediateRenderer* MakeBatch(Camera* camera, int layer = 0)
    {
        return CanvasBatchIntermediateRenderer::Create(nullptr, m_Vertices, m_Declaration, kStride, m_Indices, Matrix4x4f::identity, 0,
                                                       AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 0.1f)), m_Material->GetInstanceID(),
                                                       layer, 0, false, camera);
    }
    static DrawBuffersRange Quad(int which)
    {
        // Quad(1) covers indices 6 to 11, starting at byte 12. Those indices already name vertices
        // 4 to 7, so both quads use the same eight-vertex range with no vertex offset.
        return DrawBuffersRange{kPrimitiveTriangles, uint32_t(which) * kQuadIndexBytes, 6, 0, 0, 8, 1, 0};
    }

    SharedGfxBuffer* m_Vertices = nullptr;
    SharedGfxBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<ShaderPropertySheet*> m_Sheets;
};
} // namespace

TEST_F(CanvasBatchGLES, CameraDrawsEachSubBatchWithItsProperties)
{
    CanvasBatchIntermediateRenderer* batch = MakeBatch(m_Camera);
    ASSERT_NE(batch, nullptr);
    batch->AddSubBatch(Quad(0), ColorSheet(ColorRGBAf(1, 0, 0, 1)));
    batch->AddSubBatch(Quad(1), ColorSheet(ColorRGBAf(0, 0, 1, 1)));
    RenderCamera(*m_Camera);
    // Column 16 falls in the left quad and column 48 in the right one, so swapped ranges or sheets
    // would show up as swapped colours.
    EXPECT_TRUE(Near(ReadOne(16, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{0, 0, 255, 255}));

    // The registry's walk clears the camera's list once it has rendered; the frame's nodes are gone.
    m_Camera->ClearIntermediateRenderers(0);
    // A count of 1 is the fixture's own reference: neither the batch nor the rendered frame still
    // holds the sheet or the buffer.
    EXPECT_EQ(m_Sheets[0]->GetRefCount(), 1);
    EXPECT_EQ(m_Vertices->GetRefCount(), 1);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Near(ReadOne(16, 32), Pixel{0, 0, 0, 255}));
}

TEST_F(CanvasBatchGLES, SceneBatchesDrawInEveryCameraUntilTheFrameEndsAndMasksApply)
{
    // The null camera puts the batch in the scene's list, and layer 4 is the bit the culling mask
    // removes below.
    CanvasBatchIntermediateRenderer* batch = MakeBatch(nullptr, 4);
    batch->AddSubBatch(Quad(1), ColorSheet(ColorRGBAf(0, 1, 0, 1)));
    CanvasBatchIntermediateRenderer* empty = MakeBatch(nullptr);
    (void)empty; // no sub-batches: no node, no draw
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(16, 32), Pixel{0, 0, 0, 255}));
    // The empty batch is still listed although it draws nothing, and rendering a camera does not
    // clear the scene's list.
    EXPECT_EQ(GetRendererScene()->GetIntermediateCount(), 2);

    m_Camera->SetCullingMask(~(1u << 4));
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{0, 0, 0, 255}));

    // The full mask comes back first, so the black pixel below is due to the emptied list and not
    // to culling.
    m_Camera->SetCullingMask(~0u);
    RendererSceneEndOfFrameHook();
    EXPECT_EQ(GetRendererScene()->GetIntermediateCount(), 0);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{0, 0, 0, 255}));
}
