/*
 * Checks instanced mesh drawing at two levels: first how a pass's parameter layouts become a
 * summary and which property sheets fit it, then the pixels and draw counts that a GLES device
 * gives. The summary tests build layouts by hand and need no device. The device tests bind the
 * content's instanced colour program, build the summary from that program's own layout and hand it
 * to the draw through the pass. Each instance gets its own cell of the target and mostly its own
 * colour, so a wrong matrix or array index shows up as a wrong pixel. Clearing the target and the
 * counters has to come before each draw that is measured.
 */
#include "Tests/Runtime/GfxDevice/Batching/BatchingFixture.h"

#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"

namespace
{
// Gives each instance a colour made of whole 255ths, so the pixel read back can be compared
// exactly. Red and green stay in range for the indices used here (0 to 99): instance 70 gives 170,
// 60 and 770 % 256 = 2, and instance 99 still has green 2.
Vector4f InstanceColor(int i)
{
    return Vector4f(float(30 + 2 * i) / 255.0f, float(200 - 2 * i) / 255.0f, float((i * 11) % 256) / 255.0f, 1.0f);
}
// Turns the colour back into the bytes expected in the target. It rounds instead of truncating,
// because a value such as 170 / 255 * 255 may land just below 170 in float. Alpha is set to 255
// whatever the input holds.
Pixel PixelOf(const Vector4f& c)
{
    return Pixel{uint8_t(std::lround(c.x * 255.0f)), uint8_t(std::lround(c.y * 255.0f)), uint8_t(std::lround(c.z * 255.0f)), 255};
}
FastPropertyName ColorArrayName()
{
    return ShaderPropertyID("_ColorArray");
}

// Puts the layouts into the per-stage table that Build takes: vertex at index 1, fragment at index
// 2, null for the other stages.
const GpuProgramParamLayout* const* StageLayouts(const GpuProgramParamLayout* vertex, const GpuProgramParamLayout* fragment = nullptr)
{
    // One static table serves all calls, so a returned pointer shows the layouts of the latest
    // call. Use it before calling again, and keep the layouts alive until then.
    static const GpuProgramParamLayout* layouts[kShaderStageCount];
    std::fill(std::begin(layouts), std::end(layouts), nullptr);
    layouts[1] = vertex;
    layouts[2] = fragment;
    return layouts;
}
} // namespace

TEST(ShaderPassParamSummary, BuildsFromTheInstancingBuffersOfEveryStage)
{
    GpuProgramParamLayout vertex;
    // The returned index ties a parameter to this buffer; parameters added with -1 belong to no
    // constant buffer.
    const int instancing = vertex.AddConstantBuffer("TavixInstancingA", 0, 0, kCBInstancing);
    vertex.AddVectorParam("_Tints", 0, 500, kShaderParamFloat, 4, instancing, nullptr);
    vertex.AddMatrixParam("tavix_ObjectToWorldArray", 0, 250, kShaderParamFloat, 4, 4, instancing, nullptr);
    vertex.AddVectorParam("tavix_LODFadeArray", 0, 250, kShaderParamFloat, 1, instancing, nullptr);
    vertex.AddVectorParam("_Scalars", 0, 300, kShaderParamFloat, 1, instancing, nullptr);
    // An array size of 0 declares a single value, which can't hold one value per instance even
    // though it sits in the instancing buffer.
    vertex.AddVectorParam("_NotAnArray", 0, 0, kShaderParamFloat, 4, instancing, nullptr);
    vertex.AddVectorParam("_Tints", 0, 0, kShaderParamFloat, 4, -1, nullptr); // also read outside: stays per instance
    vertex.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    GpuProgramParamLayout fragment;
    const int other = fragment.AddConstantBuffer("Globals", 0, 0, kCBWrittenWithLayout);
    fragment.AddMatrixParam("_Placed", 0, 400, kShaderParamFloat, 4, 4, fragment.AddConstantBuffer("TavixInstancingB", 0, 1, kCBInstancing), nullptr);
    fragment.AddVectorParam("_InGlobals", 0, 0, kShaderParamFloat, 4, other, nullptr);

    ShaderPassParamSummary summary;
    ShaderPassParamSummary::Build(summary, StageLayouts(&vertex, &fragment));
    // The arrays hold 500, 250, 250, 300 and 400 elements over both stages, so 250 is the most
    // that every one of them can serve.
    EXPECT_EQ(summary.maxInstances, 250u) << "the smallest array";
    EXPECT_TRUE(summary.usesObjectToWorld);
    EXPECT_FALSE(summary.usesWorldToObject);
    EXPECT_TRUE(summary.usesLODFade);
    // _Tints (vector), _Scalars (float), _Placed (matrix), then the two arrays: 16 + 4 + 64 + 64 + 4.
    EXPECT_EQ(summary.instancedPropertyCount, 5u);
    EXPECT_EQ(summary.bytesPerInstance, 152u);
    // Gives the kind of a name's entry, or -1 when the summary has no entry for it, which keeps
    // "no entry" distinct from the kinds compared below.
    const auto kindOf = [&summary](const char* name) {
        const ShaderPassParamSummary::Entry* entry = ShaderPassParamSummary::Find(summary, ShaderPropertyID(name).index);
        return entry != nullptr ? int(entry->kind) : -1;
    };
    EXPECT_EQ(kindOf("_Tints"), int(kInstancedParamVector));
    EXPECT_EQ(kindOf("_Scalars"), int(kInstancedParamFloat));
    EXPECT_EQ(kindOf("_Placed"), int(kInstancedParamMatrix));
    EXPECT_EQ(kindOf("_Outside"), int(kInstancedParamOutside));
    EXPECT_EQ(kindOf("_InGlobals"), int(kInstancedParamOutside));
    EXPECT_EQ(kindOf("_NotAnArray"), -1);
    EXPECT_EQ(kindOf("tavix_ObjectToWorldArray"), -1) << "the special arrays are flags";
    // Strictly rising IDs also prove that there are no duplicates: _Tints is declared twice above
    // but may have one entry only.
    for (size_t i = 1; i < summary.entries.size(); ++i)
        EXPECT_LT(summary.entries[i - 1].nameID, summary.entries[i].nameID);

    // A pass whose instancing buffer holds no array cannot be drawn instanced: the summary stays empty.
    GpuProgramParamLayout plain;
    plain.AddVectorParam("_Single", 0, 0, kShaderParamFloat, 4, plain.AddConstantBuffer("TavixDrawCallInfo", 0, 0, kCBInstancing), nullptr);
    plain.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    // Taken before the rebuild to show that Build empties the entries but keeps their storage.
    // Reusing the filled summary also shows that the earlier results don't linger.
    const size_t capacity = summary.entries.capacity();
    ShaderPassParamSummary::Build(summary, StageLayouts(&plain));
    EXPECT_EQ(summary.maxInstances, 0u);
    EXPECT_TRUE(summary.entries.empty());
    EXPECT_EQ(summary.bytesPerInstance, 0u);
    EXPECT_EQ(summary.entries.capacity(), capacity);
}

TEST(ShaderPassParamSummary, MatchesOnlyBlocksTheArraysCanTake)
{
    GpuProgramParamLayout vertex;
    const int instancing = vertex.AddConstantBuffer("TavixInstancing", 0, 0, kCBInstancing);
    vertex.AddVectorParam("_Tints", 0, 8, kShaderParamFloat, 4, instancing, nullptr);
    vertex.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    ShaderPassParamSummary summary;
    ShaderPassParamSummary::Build(summary, StageLayouts(&vertex));

    ShaderPropertySheet empty(MemoryLabel::Shader);
    EXPECT_TRUE(ShaderPassParamSummary::MatchesSheet(summary, empty));
    ShaderPropertySheet unread(MemoryLabel::Shader);
    unread.SetFloat(ShaderPropertyID("_NeverRead"), 0, 1.0f);
    // The vector matches the kind of the _Tints array, and _NeverRead is no parameter of the pass,
    // so neither value stands in the way of instancing.
    unread.SetVector(ShaderPropertyID("_Tints"), Vector4f(1, 0, 0, 1), 0);
    EXPECT_TRUE(ShaderPassParamSummary::MatchesSheet(summary, unread));
    ShaderPropertySheet outside(MemoryLabel::Shader);
    outside.SetFloat(ShaderPropertyID("_Outside"), 0, 1.0f);
    EXPECT_FALSE(ShaderPassParamSummary::MatchesSheet(summary, outside)) << "read outside the instancing buffer";
    ShaderPropertySheet wrongKind(MemoryLabel::Shader);
    wrongKind.SetFloat(ShaderPropertyID("_Tints"), 0, 1.0f);
    EXPECT_FALSE(ShaderPassParamSummary::MatchesSheet(summary, wrongKind)) << "a float where the pass reads vectors";
    ShaderPropertySheet array(MemoryLabel::Shader);
    const Vector4f two[2] = {Vector4f(1, 1, 1, 1), Vector4f(0, 0, 0, 1)};
    // The pass doesn't read _Other at all, yet the sheet is refused: unlike the unread float
    // above, an array rules a sheet out whatever its name. The texture below behaves the same way.
    array.SetArrayProperty(ShaderPropertyID("_Other"), kShaderPropVector, two, 16, 2);
    EXPECT_FALSE(ShaderPassParamSummary::MatchesSheet(summary, array));
    ShaderPropertySheet texture(MemoryLabel::Shader);
    texture.SetTextureID(ShaderPropertyID("_MainTex"), 3, 2, 0);
    EXPECT_FALSE(ShaderPassParamSummary::MatchesSheet(summary, texture));
}

TEST(InstancedDrawing, LODFadesAreStoredInSixteenths)
{
    // Fades lose their sign, are cut down to a sixteenth and stop at 15/16: 0.99 * 16 = 15.84
    // gives 15/16 = 0.9375, and 0.07 * 16 = 1.12 gives 1/16 = 0.0625. Sixteenths are exact in
    // binary, so comparing floats with EXPECT_EQ works.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0.99f, 0.9375f}, {-0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 0.9375f}, {0.07f, 0.0625f}};
    for (const auto& [fade, stored] : cases)
        EXPECT_EQ(InstancedLODFade(fade), stored) << fade;
}

class InstancedDrawingGLES : public BatchingGLESTest
{
protected:
    void SetUp() override
    {
        BatchingGLESTest::SetUp();
        // The view-projection the program reads is made when the view is set: after the projection.
        Device().SetViewMatrix(Matrix4x4f::identity);
    }

    // The content's instanced colour program bound; the summary of its pass.
    ShaderPassDrawInfo BindInstancedProgram()
    {
        TestProgramGLES& p = MakeProgram(ReadContentShader("InstancedColor.glsl").c_str(), "Tavix/Instanced/Color");
        EXPECT_TRUE(p.program != nullptr && p.program->IsSupported());
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        ShaderPassParamSummary::Build(m_Summary, StageLayouts(p.layout()));
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = p.channels();
        // The pass points at the fixture's summary and doesn't copy it, so a material sheet set on
        // m_Summary after this call still reaches the draw.
        pass.instancing = &m_Summary;
        return pass;
    }

    // Resets the image and the counters together, so that the pixels and draw calls checked
    // afterwards come from the draws that follow.
    void Prepare()
    {
        ClearTo(0, 0, 0);
        Counters() = GfxDeviceStats::Counters{};
    }

    ShaderPassParamSummary m_Summary;
};

TEST_F(InstancedDrawingGLES, ContentShaderReadsColourAndPlacementPerInstance)
{
    // The runtime's start made the intermediate renderers' pool, and the device's caps told the unit
    // whether instancing is there.
    EXPECT_NE(GetInstancedMeshIntermediateRendererPool(), nullptr);
    EXPECT_TRUE(GetGraphicsCaps().hasInstancing);
    EXPECT_TRUE(IsInstancingSupported());
    BindInstancedProgram();
    // The chunk sizes and draw counts expected in the tests below rest on this limit.
    EXPECT_EQ(m_Summary.maxInstances, 64u);
    EXPECT_TRUE(m_Summary.usesObjectToWorld);
    const ShaderPassParamSummary::Entry* color = ShaderPassParamSummary::Find(m_Summary, ColorArrayName().index);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->kind, uint32_t(kInstancedParamVector));
    const ShaderPassParamSummary::Entry* base = ShaderPassParamSummary::Find(m_Summary, ShaderPropertyID("tavix_BaseInstanceID").index);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->kind, uint32_t(kInstancedParamOutside));
}

// 70 nodes (two chunks of at most 64) of two meshes in runs of five: every colour lands at its
// node's matrix, the runs after a chunk's first finding their instances through the base instance.
TEST_F(InstancedDrawingGLES, RunOfNodesDrawsEachColourAtItsMatrix)
{
    const ShaderPassDrawInfo pass = BindInstancedProgram();
    MeshRenderData* squares[2] = {Record(*MakeSquareMesh(kPrimitiveTriangles, ColorRGBA32(0, 0, 0, 255))),
                                  Record(*MakeSquareMesh(kPrimitiveQuads, ColorRGBA32(0, 0, 0, 255)))};
    constexpr int kNodes = 70;
    for (int i = 0; i < kNodes; ++i)
    {
        // The reference points into the node vector, which the next AddNode may reallocate, so the
        // node is completed within its own iteration. Nodes 0-4 use the first mesh, 5-9 the
        // second, 10-14 the first again, and the mesh key changes along with the record.
        RendererSnapshot& node = AddNode(squares[(i / 5) % 2], CellMatrix(i % 10, i / 10), 100 + uint32_t((i / 5) % 2));
        node.batchFlags |= kRenderNodeCanInstance;
        ShaderPropertySheet* block = NewSheet();
        block->SetVector(ColorArrayName(), InstanceColor(i), 0);
        // Hashed once the colour is in, so that the hash covers the sheet's final contents.
        block->ComputeHash();
        EXPECT_TRUE(ShaderPassParamSummary::MatchesSheet(m_Summary, *block));
        node.customProperties = block;
    }
    Prepare();
    DrawMeshRenderNodes(Context(true), m_Entries.data(), int(m_Entries.size()), pass);
    EXPECT_TRUE(NoGLError());
    // Runs of five break at 64 too: 13 runs in the first chunk (the last cut to 4), 2 in the second.
    EXPECT_EQ(Counters().drawCalls, 15u);
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(CellPixel(i % 10, i / 10), PixelOf(InstanceColor(i))) << "node " << i;
    // The cells start at pixel 2, so this corner must keep the clear colour.
    EXPECT_EQ(ReadOne(0, 0), (Pixel{0, 0, 0, 255}));
}

// Without their own values the instances take the material's, and a failed draw setup skips only
// that mesh's draws.
TEST_F(InstancedDrawingGLES, MaterialValuesFillInAndFailedSetupsSkipTheirDraws)
{
    const ShaderPassDrawInfo pass = BindInstancedProgram();
    ShaderPropertySheet material(MemoryLabel::Shader);
    material.SetVector(ColorArrayName(), Vector4f(1, 0, 1, 1), 0);
    m_Summary.materialSheet = &material;
    MeshRenderData* square = Record(*MakeSquareMesh(kPrimitiveTriangles, ColorRGBA32(0, 0, 0, 255)));
    MeshRenderData empty; // no mesh data: the setup fails
    // The two records get different mesh keys, 1 and 2, which keeps the nodes without mesh data
    // out of the squares' run.
    for (int i = 0; i < 6; ++i)
        AddNode(i < 3 ? square : &empty, CellMatrix(i, 0), i < 3 ? 1u : 2u);
    Prepare();
    DrawMeshRenderNodes(Context(true), m_Entries.data(), int(m_Entries.size()), pass);
    // The three squares share one call and the three empty nodes add none to the count.
    EXPECT_EQ(Counters().drawCalls, 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CellPixel(i, 0), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(CellPixel(4, 0), (Pixel{0, 0, 0, 255}));
}

// 100 matrices with a pass maximum of 64 and 80 colours: two draws; the second chunk takes colours
// 64-79 and the material's for the rest.
TEST_F(InstancedDrawingGLES, DirectDrawOfMoreMatricesThanThePassTakes)
{
    const ShaderPassDrawInfo pass = BindInstancedProgram();
    ShaderPropertySheet material(MemoryLabel::Shader);
    material.SetVector(ColorArrayName(), Vector4f(0, 1, 1, 1), 0);
    m_Summary.materialSheet = &material;
    Mesh* mesh = MakeSquareMesh(kPrimitiveTriangles, ColorRGBA32(0, 0, 0, 255));
    MeshRenderData* record = Record(*mesh);
    MeshBuffers buffers;
    DrawBuffersRange range{};
    // Fills the buffers and the range that both direct draws below use, so the test can't go on if
    // it fails.
    ASSERT_TRUE(MeshRenderData::GetDrawRange(*record, pass.channels.channelMask, 0, buffers, range, false));

    constexpr int kInstances = 100;
    constexpr int kColors = 80;
    std::vector<Matrix4x4f> matrices;
    std::vector<Vector4f> colors;
    for (int i = 0; i < kInstances; ++i)
        matrices.push_back(CellMatrix(i % 10, i / 10));
    for (int i = 0; i < kColors; ++i)
        colors.push_back(InstanceColor(i));
    ShaderPropertySheet properties(MemoryLabel::Shader);
    // The 64 is the size of one matrix in bytes (16 floats), not the pass's instance limit; the 16
    // below is likewise the size of one vector.
    properties.SetArrayProperty(g_ObjectToWorldArrayName, kShaderPropMatrix, matrices.data(), 64, kInstances);
    properties.SetArrayProperty(ColorArrayName(), kShaderPropVector, colors.data(), 16, kColors);

    Prepare();
    DrawMeshInstancedDirect(m_Summary, properties, buffers.indexBuffer, buffers.streams, buffers.streamCount,
                            buffers.vertexDeclaration, range, pass);
    EXPECT_TRUE(NoGLError());
    // The chunks hold instances 0-63 and 64-99. The second has 36 instances, of which 16 find a
    // colour in the array and 20 take the material's.
    EXPECT_EQ(Counters().drawCalls, 2u);
    for (int i = 0; i < kInstances; ++i)
    {
        const Pixel expected = i < kColors ? PixelOf(InstanceColor(i)) : Pixel{0, 255, 255, 255};
        EXPECT_EQ(CellPixel(i % 10, i / 10), expected) << "instance " << i;
    }

    // Without the matrices there is nothing to place: nothing is drawn.
    ShaderPropertySheet noMatrices(MemoryLabel::Shader);
    noMatrices.SetArrayProperty(ColorArrayName(), kShaderPropVector, colors.data(), 16, kColors);
    // Without this reset the image and the count of the first draw would still be there and hide
    // the result.
    Prepare();
    DrawMeshInstancedDirect(m_Summary, noMatrices, buffers.indexBuffer, buffers.streams, buffers.streamCount,
                            buffers.vertexDeclaration, range, pass);
    EXPECT_EQ(Counters().drawCalls, 0u);
    EXPECT_EQ(CellPixel(0, 0), (Pixel{0, 0, 0, 255}));
}
