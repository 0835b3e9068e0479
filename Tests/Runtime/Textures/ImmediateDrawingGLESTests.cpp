// Immediate, procedural and render-node draws on the GLES device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/Batching/RenderNodeDraw.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// A file that can't be opened gives an empty string and no error here, so a wrong content path
// first shows up when the shader is loaded. Binary mode keeps the line ends as stored.
std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

FastPropertyName Name(const char* name)
{
    return ShaderPropertyID(name);
}

// Positions from the vertex id alone: a triangle over the lower-left half of the viewport.
// The unused input only satisfies the shader builder, which wants one.
const char* const kVertexIdTriangle = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                      "void main(){ vec2 p = vec2(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? 1.0 : -1.0);"
                                      " gl_Position = vec4(p, 0.0, 1.0); }\n#endif\n"
                                      "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0, 1.0, 0.0, 1.0); }\n#endif\n";

// The same blue that the fixture's Clear() sets, so a pixel near it was not drawn on.
const Pixel kClear{0, 0, 255, 255};

// A quad from (x0, y0) to (x1, y1) at depth 0, both windings, as submesh indices starting at vertex base.
void AddQuad(std::vector<Vector3f>& positions, std::vector<int32_t>& indices, float x0, float y0, float x1, float y1)
{
    // Taken before the insert, so the indices of a second quad start at 4 and not at 0 again.
    const int32_t base = static_cast<int32_t>(positions.size());
    positions.insert(positions.end(), {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}});
    // The last six indices repeat the two triangles the other way round, so back-face culling
    // cannot remove the quad.
    for (int32_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
        indices.push_back(base + i);
}

struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
// 12 + 4 + 2 * 4 = 24. The vertices are written straight into chunk memory through a LineVertex
// pointer, so padding in the struct would shift each vertex after the first.
static_assert(sizeof(LineVertex) == kLineVertexStride, "line vertices are 24 bytes");
} // namespace

// Adds what the draw tests share: a material of one colour, a pass that is set, and a clear to a
// known blue. A test sets the pass first, hands the channels it returns to draws that take them,
// and then compares pixels or the difference between two counter readings.
class ImmediateDrawingGLESTest : public MaterialsGLESTest
{
protected:
    // Our built-in unlit colour shader as the content builder builds it, in a material of that colour.
    Material* UnlitColorMaterial(const ColorRGBAf& color)
    {
        Shader* shader = Keep(LoadTestShader(ReadContentFile("Shaders/UnlitColor.shader"),
                                             {{"UnlitColor.glsl", ReadContentFile("Shaders/UnlitColor.glsl")},
                                              {"FogVertex.glsl", ReadContentFile("Shaders/FogVertex.glsl")},
                                              {"FogFragment.glsl", ReadContentFile("Shaders/FogFragment.glsl")}}));
        EXPECT_NE(shader, nullptr);
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(Name("_Color"), color);
        return material;
    }
    // Several draw calls take the channels that the pass returns, so this has to run before them.
    // A null result fails the test without stopping it, and the mask is then 0.
    ChannelAssigns SetPass(Material& material)
    {
        const int32_t* channels = material.SetPass(0, *g_SharedPassContext);
        EXPECT_NE(channels, nullptr);
        ChannelAssigns assigns;
        assigns.channelMask = channels != nullptr ? static_cast<uint32_t>(*channels) : 0u;
        return assigns;
    }
    void Clear() { Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0); }
    GfxDeviceStats::Counters Counters() { return Device().GetFrameStats().GetCounters(); }
};

TEST_F(ImmediateDrawingGLESTest, DrawMeshNowDrawsSubmeshesAtTheWorldMatrixAndRestoresIt)
{
    // Submesh 0 around the origin, submesh 1 above it.
    std::vector<Vector3f> positions;
    std::vector<int32_t> lower, upper;
    AddQuad(positions, lower, -0.2f, -0.2f, 0.2f, 0.2f);
    AddQuad(positions, upper, -0.2f, 0.4f, 0.2f, 0.8f);
    Mesh* mesh = Keep(NewObject<Mesh>());
    ASSERT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
    // Submesh 1 must exist before indices are assigned to it.
    mesh->SetSubMeshCount(2, false);
    ASSERT_TRUE(mesh->SetIndices(lower.data(), static_cast<uint32_t>(lower.size()), 0, kPrimitiveTriangles, 0));
    ASSERT_TRUE(mesh->SetIndices(upper.data(), static_cast<uint32_t>(upper.size()), 1, kPrimitiveTriangles, 0));
    mesh->UploadToGfxDevice();

    Material* material = UnlitColorMaterial(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const ChannelAssigns channels = SetPass(*material);
    Clear();
    Matrix4x4f before;
    // A matrix that neither draw uses, so that the memcmp below shows whether it was put back.
    before.SetTranslate(Vector3f(0.0f, 0.0f, 0.25f));
    Device().SetWorldMatrix(before);
    Matrix4x4f left, right;
    left.SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
    right.SetTranslate(Vector3f(0.5f, 0.0f, 0.0f));
    const uint32_t batches = Counters().batches;
    DrawMeshNow(channels, *mesh, left, -1); // both submeshes
    DrawMeshNow(channels, *mesh, right, 7); // past the last: the last
    EXPECT_EQ(Counters().batches, batches + 3);
    EXPECT_EQ(std::memcmp(&Device().GetWorldMatrix(), &before, sizeof(Matrix4x4f)), 0);

    const Pixel red{255, 0, 0, 255};
    // On a 64x64 target, clip x -0.5 is (-0.5 + 1) * 32 = 16 and 0.5 is 48. Submesh 0 is centred
    // at row 32 and submesh 1 at (0.6 + 1) * 32 = 51.2, so row 51.
    EXPECT_TRUE(Near(ReadOne(16, 32), red));   // left, submesh 0
    EXPECT_TRUE(Near(ReadOne(16, 51), red));   // left, submesh 1
    EXPECT_TRUE(Near(ReadOne(48, 51), red));   // right, submesh 1
    EXPECT_TRUE(Near(ReadOne(48, 32), kClear)); // right, submesh 0 not drawn
    EXPECT_TRUE(Near(ReadOne(32, 32), kClear));
    EXPECT_TRUE(NoGLError());

    // Without submeshes nothing is drawn and no range is asked for.
    mesh->SetSubMeshCount(0, false);
    mesh->UploadToGfxDevice();
    Clear();
    DrawMeshNow(channels, *mesh, left, -1);
    DrawMeshNow(channels, *mesh, left, 0);
    DrawTextMesh(channels, *mesh);
    // Still the total from the first half: with no submeshes, neither -1, nor 0, nor the text mesh
    // call may turn into a draw.
    EXPECT_EQ(Counters().batches, batches + 3);
    EXPECT_TRUE(Near(ReadOne(16, 32), kClear));
}

TEST_F(ImmediateDrawingGLESTest, DrawProceduralMakesPositionsFromVertexIds)
{
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/VertexId", "", "v.glsl"), {{"v.glsl", kVertexIdTriangle}}));
    ASSERT_TRUE(Shader::IsSupported(shader));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    SetPass(*material);
    Clear();
    const GfxDeviceStats::Counters before = Counters();
    DrawProcedural(kPrimitiveTriangles, 3, 1);
    // The corners are (-1, -1), (1, -1) and (-1, 1), so (8, 8) lies inside and (56, 56) beyond the
    // diagonal.
    EXPECT_TRUE(Near(ReadOne(8, 8), Pixel{255, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(56, 56), kClear));
    EXPECT_TRUE(NoGLError());

    // Vertices are counted per instance: 300 * 4 plus the earlier 3 is 1203. Ids from 3 on all
    // land on (-1, -1), so the extra triangles have no area.
    DrawProcedural(kPrimitiveTriangles, 300, 4);
    const GfxDeviceStats::Counters after = Counters();
    EXPECT_EQ(after.batches, before.batches + 2);
    EXPECT_EQ(after.drawCalls, before.drawCalls + 2);
    EXPECT_EQ(after.vertices, before.vertices + 1203);
    EXPECT_EQ(after.triangles, before.triangles + 1203);
    EXPECT_EQ(after.primitives, before.primitives + 1203);
}

TEST_F(ImmediateDrawingGLESTest, RefusedProceduralDrawsLogAndCountNothing)
{
    const GfxDeviceStats::Counters before = Counters();
    LogCapture log;
    DrawProcedural(kPrimitiveTriangles, -3, 1);
    DrawProcedural(kPrimitiveTriangles, 3, -1);
    EXPECT_EQ(log.CountContaining("negative vertex or instance count"), 2u);
    GetGraphicsCaps().hasInstancing = false;
    // A single instance needs no instancing and is still drawn; the two instances after it are
    // refused.
    DrawProcedural(kPrimitiveTriangles, 3, 1);
    DrawProcedural(kPrimitiveTriangles, 3, 2);
    EXPECT_EQ(log.CountContaining("Can't do instanced Graphics.DrawProcedural"), 1u);
    EXPECT_EQ(Counters().batches, before.batches + 1);

    DrawProceduralIndirect(kPrimitiveTriangles, 1, 0);
    EXPECT_EQ(log.CountContaining("Can't do indirect Graphics.DrawProcedural"), 1u);
    // With both capabilities on, the call gets past the check that stopped it above and fails on
    // buffer 0 instead.
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().hasComputeShaders = true;
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_EQ(log.CountContaining("Graphics.DrawProcedural with invalid buffer"), 1u);
    EXPECT_EQ(Counters().vertices, before.vertices + 3);
    // The vertex count of an indirect draw sits in the buffer, and the draw is counted as one
    // vertex: 3 from the direct draw plus 1 is 4.
    DrawProceduralIndirect(kPrimitiveTriangles, 5, 16);
    const GfxDeviceStats::Counters after = Counters();
    EXPECT_EQ(after.batches, before.batches + 2);
    EXPECT_EQ(after.drawCalls, before.drawCalls + 2);
    EXPECT_EQ(after.vertices, before.vertices + 4);
    EXPECT_EQ(after.triangles, before.triangles + 4);
    EXPECT_EQ(after.primitives, before.primitives + 4);
}

TEST_F(ImmediateDrawingGLESTest, LineNodesDrawTheirChunkPartsAloneOrBatched)
{
    StaticMeshVertexFormat::ResolveAll();
    ASSERT_NE(GetLineVertexFormat().format, nullptr);
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/VertexColor", "", "vc.glsl"), {{"vc.glsl", MaterialTestPrograms::kVertexColor}}));
    Material* material = Keep(Material::CreateMaterial(shader, 0));

    // Three nodes, each a quad of six vertices in one chunk, at three heights in three colours.
    const ColorRGBA32 colors[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 255, 255, 255)};
    DynamicVBOChunkHandle chunk;
    DynamicVBO& vbo = Device().GetDynamicVBO();
    ASSERT_TRUE(vbo.GetChunk(kLineVertexStride, 18, 0, kPrimitiveTriangles, &chunk));
    LineVertex* vertices = static_cast<LineVertex*>(chunk.vertexData);
    for (int node = 0; node < 3; ++node)
    {
        // Bands of 0.4 with gaps of 0.2: -0.9 to -0.5, -0.3 to 0.1 and 0.3 to 0.7, so no node
        // covers another.
        const float y0 = -0.9f + 0.6f * float(node);
        const float y1 = y0 + 0.4f;
        const Vector3f corners[6] = {{-0.8f, y0, 0}, {0.8f, y0, 0}, {0.8f, y1, 0}, {-0.8f, y0, 0}, {0.8f, y1, 0}, {-0.8f, y1, 0}};
        for (int k = 0; k < 6; ++k)
            vertices[node * 6 + k] = LineVertex{corners[k], colors[node], {0.0f, 0.0f}};
    }
    // Writing through vertexData ends here; the handle itself goes on into the draw data of each
    // node.
    vbo.ReleaseChunk(chunk, 18, 0);

    // The nodes keep pointers into this array, so it has to outlive the draws.
    DynamicChunkDrawData data[3];
    RendererSnapshot nodes[4] = {};
    for (int node = 0; node < 3; ++node)
    {
        data[node].chunk = chunk;
        // Byte offsets into the shared chunk: 0, 144 and 288.
        data[node].firstVertexByte = static_cast<uint32_t>(node * 6) * kLineVertexStride;
        data[node].vertexCount = 6;
        nodes[node].extraData = &data[node];
    }
    const RenderNodeDrawContext context{nodes, 4, false};
    const ShaderPassDrawInfo pass{SetPass(*material), nullptr};

    Matrix4x4f moved;
    // A shift of 5 would push the quads out of view, so quads that show up were not drawn with
    // this matrix.
    moved.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    Device().SetWorldMatrix(moved); // the callbacks draw at the identity
    Clear();
    for (uint32_t node = 0; node < 4; ++node) // node 3 has no render data
        LineNodeDraw(context, node, pass, 0);
    const std::vector<Pixel> single = Read(0, 0, 64, 64);

    Device().SetWorldMatrix(moved);
    Clear();
    const uint32_t batches = Counters().batches;
    const RenderNodeEntry entries[3] = {{0, 0}, {1, 0}, {2, 0}};
    LineNodeDrawBatch(context, entries, 3, pass);
    // The three parts follow each other in one chunk, so they go out as one batch.
    EXPECT_EQ(Counters().batches, batches + 1);
    const std::vector<Pixel> batched = Read(0, 0, 64, 64);
    EXPECT_TRUE(single == batched);
    for (int node = 0; node < 3; ++node)
    {
        // Centre of the band as a pixel row: node 0 gives (-0.7 + 1) * 32 = 9.6, so row 9.
        const int y = static_cast<int>((-0.7f + 0.6f * float(node) + 1.0f) * 32.0f);
        const Pixel expected{colors[node].r, colors[node].g, colors[node].b, 255};
        EXPECT_TRUE(Near(batched[static_cast<size_t>(y * 64 + 32)], expected)) << node;
    }
    EXPECT_TRUE(Near(batched[static_cast<size_t>(32 * 64 + 2)], kClear));
    EXPECT_TRUE(NoGLError());

    // A batch led by a node without render data, an empty list: nothing.
    const RenderNodeEntry ledByEmpty[2] = {{3, 0}, {0, 0}};
    Clear();
    // Node 0 has data, yet it is not drawn either: the empty first entry stops the whole batch.
    LineNodeDrawBatch(context, ledByEmpty, 2, pass);
    LineNodeDrawBatch(context, entries, 0, pass);
    EXPECT_EQ(Counters().batches, batches + 1);
}

TEST_F(ImmediateDrawingGLESTest, MeshNodeDrawsItsMeshWithItsOwnProperties)
{
    Mesh* quad = MakeQuad(false);
    const int32_t bothWindings[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(quad->SetIndices(bothWindings, 12, 0, kPrimitiveTriangles, 0));
    quad->UploadToGfxDevice();
    MeshRenderData data;
    MeshRenderData::Init(data, *quad, nullptr, 0, nullptr, nullptr);
    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    // Green here against red in the material: a green pixel shows that the node's own sheet wins.
    sheet->SetVector(Name("_Color"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
    RendererSnapshot nodes[2] = {};
    nodes[0].flags = 1; // a mesh renderer's node
    nodes[0].extraData = &data;
    nodes[0].customProperties = sheet;
    // The data is the same but flags stay 0, so the flag and not the data decides.
    nodes[1].extraData = &data; // not a mesh-based renderer type
    const RenderNodeDrawContext context{nodes, 2, false};

    EXPECT_EQ(MeshNodeGetSharedData(context, 0), data.sharedData);
    EXPECT_EQ(MeshNodeGetSharedData(context, 1), nullptr);
    // Index 2 is past the two nodes and gives null instead of reading beyond the array.
    EXPECT_EQ(MeshNodeGetSharedData(context, 2), nullptr);

    Material* material = UnlitColorMaterial(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const ShaderPassDrawInfo pass{SetPass(*material), nullptr};
    Clear();
    MeshNodeDraw(context, 0, pass, 0);
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{0, 255, 0, 255}));
    Clear();
    MeshNodeDraw(context, 1, pass, 0);
    MeshNodeDraw(context, 9, pass, 0);
    EXPECT_TRUE(Near(ReadOne(32, 32), kClear));
    // Released after the last draw, because the nodes hold plain pointers to the data and the
    // sheet.
    MeshRenderData::Release(data);
    sheet->Release();
}
