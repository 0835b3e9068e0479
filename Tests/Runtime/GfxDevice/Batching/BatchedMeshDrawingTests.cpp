#include "Tests/Runtime/GfxDevice/Batching/BatchingFixture.h"

#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
ColorRGBA32 ColorOf(int i)
{
    return ColorRGBA32(uint8_t(40 + 17 * i), uint8_t(250 - 13 * i), uint8_t(7 * i), 255);
}
} // namespace

class BatchedMeshDrawing : public BatchingGLESTest
{
protected:
    ShaderPassDrawInfo BindVertexColors()
    {
        TestProgramGLES& p = MakeProgram(kVertexColorProgram);
        EXPECT_TRUE(p.program != nullptr && p.program->IsSupported());
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = p.channels();
        return pass;
    }

    void Draw(const ShaderPassDrawInfo& pass, bool dynamicBatching)
    {
        ClearTo(0, 0, 0);
        Counters() = GfxDeviceStats::Counters{};
        s_SingleDraws = 0;
        DrawMeshRenderNodes(Context(dynamicBatching), m_Entries.data(), int(m_Entries.size()), pass);
        EXPECT_TRUE(NoGLError());
    }
};

// Twelve small meshes in a row of cells: batched they give the image they give drawn one by one, in
// one draw call, for each topology (strips joined by their connectors, quads made triangles).
TEST_F(BatchedMeshDrawing, DynamicBatchDrawsTheImageOfTheSingleDrawsInOneCall)
{
    const ShaderPassDrawInfo pass = BindVertexColors();
    for (int32_t topology : {kPrimitiveTriangles, kPrimitiveQuads, kPrimitiveTriangleStrip})
    {
        SCOPED_TRACE(topology);
        m_Nodes.clear();
        m_Entries.clear();
        for (int i = 0; i < 12; ++i)
            AddNode(Record(*MakeSquareMesh(topology, ColorOf(i))), CellMatrix(i % 6, 1 + i / 6));

        Draw(pass, false);
        EXPECT_EQ(Counters().drawCalls, 12u);
        EXPECT_EQ(s_SingleDraws, 12);
        const std::vector<Pixel> single = Read(0, 0, 64, 64);

        Draw(pass, true);
        EXPECT_EQ(Counters().drawCalls, 1u);
        EXPECT_EQ(s_SingleDraws, 0);
        EXPECT_EQ(Read(0, 0, 64, 64), single);
        for (int i = 0; i < 12; ++i)
        {
            const ColorRGBA32 c = ColorOf(i);
            EXPECT_EQ(CellPixel(i % 6, 1 + i / 6), (Pixel{c.r, c.g, c.b, 255})) << "mesh " << i;
        }
        EXPECT_EQ(ReadOne(1, 1), (Pixel{0, 0, 0, 255}));
    }
}

// Meshes without colours: the batch fills the colour the pass reads with white, as the device's
// default channel does for the single draws.
TEST_F(BatchedMeshDrawing, ChannelsTheMeshesLackGetDefaultValues)
{
    const ShaderPassDrawInfo pass = BindVertexColors();
    for (int i = 0; i < 3; ++i)
        AddNode(Record(*MakeSquareMesh(kPrimitiveTriangles, ColorOf(i), false)), CellMatrix(i, 0));
    Draw(pass, false);
    const std::vector<Pixel> single = Read(0, 0, 64, 64);
    Draw(pass, true);
    EXPECT_EQ(Counters().drawCalls, 1u);
    EXPECT_EQ(Read(0, 0, 64, 64), single);
    EXPECT_EQ(CellPixel(2, 0), (Pixel{255, 255, 255, 255}));
}

// What keeps nodes out of a dynamic batch: a run of one, the no-batching flag, a loop without
// batching, a mesh whose indices leave its sub-mesh's vertex range.
TEST_F(BatchedMeshDrawing, NodesThatCannotJoinABatchAreDrawnAlone)
{
    const ShaderPassDrawInfo pass = BindVertexColors();
    AddNode(Record(*MakeSquareMesh(kPrimitiveTriangles, ColorOf(0))), CellMatrix(0, 0));
    Draw(pass, true);
    EXPECT_EQ(s_SingleDraws, 1) << "a run of one batchable node";

    AddNode(Record(*MakeSquareMesh(kPrimitiveTriangles, ColorOf(1))), CellMatrix(1, 0)).batchFlags |= kRenderNodeNoBatching;
    Draw(pass, true);
    EXPECT_EQ(s_SingleDraws, 2);
    Draw(pass, false);
    EXPECT_EQ(s_SingleDraws, 2);

    // A sub-mesh claiming vertices 0-2 whose indices reach vertex 3: never copied for a batch.
    m_Nodes.clear();
    m_Entries.clear();
    Mesh* bad = MakeSquareMesh(kPrimitiveTriangles, ColorOf(2));
    MeshRenderData* badRecord = Record(*bad);
    badRecord->sharedData->m_SubMeshes[0].vertexCount = 3;
    AddNode(badRecord, CellMatrix(0, 0));
    AddNode(Record(*MakeSquareMesh(kPrimitiveTriangles, ColorOf(3))), CellMatrix(1, 0));
    AddNode(Record(*MakeSquareMesh(kPrimitiveTriangles, ColorOf(4))), CellMatrix(2, 0));
    Draw(pass, true);
    EXPECT_EQ(s_SingleDraws, 1) << "the bad mesh alone, the other two batched";
    EXPECT_EQ(Counters().drawCalls, 2u);
    EXPECT_EQ(CellPixel(2, 0), (Pixel{ColorOf(4).r, ColorOf(4).g, ColorOf(4).b, 255}));
}

TEST_F(BatchedMeshDrawing, DynamicBatchLimitsOfOneMesh)
{
    struct Case
    {
        int vertices;
        bool withColors;
        bool withNormals;
        uint32_t passChannels;
        bool batchable;
    };
    const Case cases[] = {
        {301, false, false, 0x1, false}, // too many vertices whatever the channels
        {300, true, true, 0x7, true},    // 300 x 3 channels = 900
        {300, true, true, 0xF, false},   // 300 x 4 channels = 1200
        {200, true, true, 0xF, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeSquareMesh(kPrimitiveTriangles, ColorOf(0), c.withColors, c.vertices - 4);
        if (c.withNormals)
        {
            std::vector<Vector3f> normals(size_t(c.vertices), Vector3f(0, 0, 1));
            ASSERT_TRUE(mesh->SetNormals(normals.data(), uint32_t(normals.size())));
        }
        SharedMeshData* shared = mesh->AcquireSharedMeshData();
        EXPECT_EQ(IsDynamicBatchable(*shared, c.passChannels, c.vertices), c.batchable) << c.vertices << " " << c.passChannels;
        shared->Release();
    }
    EXPECT_EQ(GetBatchingChannelMask(0x15), 0x1Du) << "colour and uv1 take uv0 in between";
    EXPECT_EQ(GetBatchingChannelMask(0x29), 0x39u) << "uv0 and uv2 take uv1";
    EXPECT_EQ(GetBatchingChannelMask(0x83), 0x83u);
}

// Three nodes of one combined mesh whose sub-meshes follow each other in the index buffer draw as
// one range; leaving the middle one out makes two ranges of one call.
TEST_F(BatchedMeshDrawing, StaticBatchMergesAdjacentSubMeshes)
{
    const ShaderPassDrawInfo pass = BindVertexColors();
    Mesh* combined = NewObject<Mesh>();
    m_Meshes.push_back(combined);
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    for (int s = 0; s < 3; ++s)
    {
        const float x = -0.8f + 0.5f * float(s);
        for (Vector3f corner : {Vector3f(-0.1f, -0.1f, 0), Vector3f(-0.1f, 0.1f, 0), Vector3f(0.1f, 0.1f, 0), Vector3f(0.1f, -0.1f, 0)})
        {
            positions.push_back(Vector3f(corner.x + x, corner.y, 0));
            colors.push_back(ColorOf(s));
        }
    }
    ASSERT_TRUE(combined->SetVertices(positions.data(), uint32_t(positions.size())));
    ASSERT_TRUE(combined->SetColors32(colors.data(), uint32_t(colors.size())));
    combined->SetSubMeshCount(3, false);
    for (int s = 0; s < 3; ++s)
    {
        const int32_t b = 4 * s;
        const int32_t indices[] = {b, b + 1, b + 2, b, b + 2, b + 3};
        ASSERT_TRUE(combined->SetIndices(indices, 6, s, kPrimitiveTriangles, 0));
    }
    MeshRenderData* record = Record(*combined);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int s = 0; s < 3; ++s)
    {
        RendererSnapshot& node = AddNode(record, identity, 7);
        node.staticBatchInfo = StaticBatchInfo{0, 3};
        m_Entries.back().subsetIndex = uint32_t(s);
    }
    Draw(pass, true);
    EXPECT_EQ(Counters().batches, 1u);
    EXPECT_EQ(Counters().drawCalls, 1u) << "one merged range";
    const auto pixelAt = [this](int s) { return ReadOne(int((0.2f + 0.5f * float(s)) * 32.0f), 32); };
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(pixelAt(s), (Pixel{ColorOf(s).r, ColorOf(s).g, ColorOf(s).b, 255})) << s;

    m_Entries.erase(m_Entries.begin() + 1);
    Draw(pass, true);
    EXPECT_EQ(Counters().batches, 1u);
    EXPECT_EQ(Counters().drawCalls, 2u);
    EXPECT_EQ(pixelAt(1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(2), (Pixel{ColorOf(2).r, ColorOf(2).g, ColorOf(2).b, 255}));
}
