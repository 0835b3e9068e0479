/*
 * Tests the path from canvas elements to drawable geometry, one stage at a time. FillInstruction
 * turns an element into an instruction or drops it, SortInstructions orders instructions by depth,
 * material and texture, BuildBatchesFromInstructions cuts them into batches and sub-batches with
 * property sheets, and WriteCanvasGeometry writes vertices and 16-bit indices from geometry
 * entries. Each stage is called directly on hand-made input, so a failure points at one stage.
 * Reference counts are part of what is checked: elements, kept instructions and sub-batches hold
 * references, and a test must give back those it takes.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/UI/CanvasBatchBuilding.h"
#include "Runtime/UI/CanvasPropertyNames.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using namespace UI;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// A visible flat quad instruction covering [x0, x1] x [y0, y1] in canvas space.
CanvasInstruction Quad(float x0, float y0, float x1, float y1, int material, uint32_t texture, uint32_t vertices = 4)
{
    // Value initialisation matters: index, clipping, sampleAdd and childCanvasMarker are not set
    // below and must start as zero or false.
    CanvasInstruction in{};
    in.material = material;
    in.texture = texture;
    in.subMesh.vertexCount = vertices;
    in.subMesh.indexCount = 6;
    in.matrix = Matrix4x4f::identity;
    // The far edges are stored negated, so two rectangles overlap exactly when each component of
    // one's rectLow is less than the same component of the other's rectHigh. For x ranges [0, 10]
    // and [10, 20] the comparison 10 < 10 fails, so a shared edge is no overlap.
    in.rectLow = Vector4f(x0, y0, -x1, -y1);
    in.rectHigh = Vector4f(x1, y1, -x0, -y0);
    in.bounds.min = Vector3f(x0, y0, 0);
    in.bounds.max = Vector3f(x1, y1, 0);
    in.color = ColorRGBAf(1, 1, 1, 1);
    in.groupAlpha = 1.0f;
    in.flat = true;
    in.visible = true;
    return in;
}

// Stays flat and visible like any quad; only the flag tells the sort and the batch builder to
// treat it as a separator.
CanvasInstruction Marker()
{
    CanvasInstruction in = Quad(0, 0, 1, 1, 0, 0);
    in.childCanvasMarker = true;
    return in;
}

// The hierarchy positions of the sorted instructions.
std::vector<int> SortedOrder(std::vector<CanvasInstruction> in, int cell = 120)
{
    // The position is stamped before sorting, so the output reveals the permutation. An index set
    // by the caller is overwritten.
    for (size_t i = 0; i < in.size(); ++i)
        in[i].index = int(i);
    std::vector<CanvasInstruction> out(in.size());
    // The sort writes to a second array, which must already have room for every instruction.
    SortInstructions(in.data(), int(in.size()), out.data(), cell);
    std::vector<int> order;
    for (const CanvasInstruction& i : out)
        order.push_back(i.index);
    return order;
}
} // namespace

// Depth from the grid: only overlapping instructions that cannot batch are pushed apart; the rest are
// grouped by material and texture. Markers, elements outside the plane and elements too large for the
// grid separate what comes before them from what follows.
TEST(CanvasBatchSort, DepthsKeepHierarchyOrderOnlyWhereInstructionsOverlap)
{
    struct Case
    {
        // Expected lists input positions in output order: {1, 0} means the second instruction came
        // out first.
        const char* name;
        std::vector<CanvasInstruction> instructions;
        std::vector<int> expected;
    };
    // The textures run 3, 1, 0 in hierarchy order. Sorting by texture alone would reverse the
    // three elements, so an unchanged order proves that the non-flat ones were kept apart.
    CanvasInstruction nonFlatA = Quad(0, 0, 10, 10, 1, 3);
    nonFlatA.flat = false;
    CanvasInstruction nonFlatB = Quad(50, 50, 60, 60, 1, 1);
    nonFlatB.flat = false;
    // With 120-unit cells, the quad from x 100 to 130 straddles the boundary at 120 and its
    // overlap with the next quad, 125 to 130, lies wholly beyond it. In the batchable case all
    // three quads share one depth, so texture 1 comes first and the two with texture 2 follow in
    // hierarchy order. The marker and huge-element cases give later quads lower texture numbers,
    // so a missing separation would change the order.
    const Case cases[] = {
        {"apart, different textures: one depth, by texture", {Quad(0, 0, 10, 10, 1, 2), Quad(20, 0, 30, 10, 1, 1)}, {1, 0}},
        {"apart, different materials: by material", {Quad(0, 0, 10, 10, 7, 1), Quad(20, 0, 30, 10, 5, 1)}, {1, 0}},
        {"overlapping, different textures: hierarchy order", {Quad(0, 0, 10, 10, 1, 2), Quad(5, 5, 15, 15, 1, 1)}, {0, 1}},
        {"sharing an edge does not overlap", {Quad(0, 0, 10, 10, 1, 2), Quad(10, 0, 20, 10, 1, 1)}, {1, 0}},
        {"overlap across a cell boundary", {Quad(100, 0, 130, 10, 1, 2), Quad(125, 0, 140, 10, 1, 1)}, {0, 1}},
        {"an overlapping batchable one does not lift the next",
         {Quad(0, 0, 10, 10, 1, 2), Quad(5, 5, 15, 15, 1, 2), Quad(40, 40, 50, 50, 1, 1)}, {2, 0, 1}},
        {"a marker separates", {Quad(0, 0, 10, 10, 1, 2), Marker(), Quad(50, 50, 60, 60, 1, 1)}, {0, 1, 2}},
        {"elements outside the plane keep hierarchy order", {nonFlatA, nonFlatB, Quad(80, 80, 90, 90, 1, 0)}, {0, 1, 2}},
        {"a huge element gets its own depth", {Quad(0, 0, 10, 10, 1, 2), Quad(-1e30f, -1e30f, 1e30f, 1e30f, 1, 1),
                                               Quad(50, 50, 60, 60, 1, 0)}, {0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedOrder(c.instructions), c.expected) << c.name;
}

TEST(CanvasBatchSort, CellSizeComesFromBoundsAndBucketWithAFloor)
{
    MinMaxAABB bounds;
    bounds.min = Vector3f(0, 0, 0);
    bounds.max = Vector3f(2000, 500, 0);
    // The larger extent, 2000, times 0.1 gives 200, which is above the floor of 1. With a floor of
    // 300 in the next check, the floor wins.
    EXPECT_EQ(CanvasCellSize(bounds, 5, 0.1f, 1), 200);
    EXPECT_EQ(CanvasCellSize(bounds, 5, 0.1f, 300), 300);
    // The bounds are usable here, yet a second argument of 1 instead of 5 selects the default
    // size. A default-constructed box does the same below.
    EXPECT_EQ(CanvasCellSize(bounds, 1, 0.1f, 1), kDefaultCanvasCellSize);
    EXPECT_EQ(CanvasCellSize(MinMaxAABB(), 5, 0.1f, 1), kDefaultCanvasCellSize);
}

// Runs the batch builder on hand-made instructions and exposes its batches, draw entries and
// geometry entries. The record lives in the fixture, so TearDown gives back sheets and other
// resources even when an ASSERT ends a test early.
class CanvasBatchSplit : public testing::Test
{
protected:
    void TearDown() override { data.ReleaseResources(); }

    // The entries are reset and sized to match before the build, because the builder fills them by
    // instruction position. The instructions are not sorted here, so the order a test passes in is
    // the order that gets batched.
    void Build(std::vector<CanvasInstruction> in, float alpha = 1.0f)
    {
        instructions = std::move(in);
        entries.assign(instructions.size(), CanvasGeometryEntry{});
        BuildBatchesFromInstructions(data, instructions.data(), int(instructions.size()), entries.data(),
                                     ColorRGBAf(1, 1, 1, alpha), false);
    }
    // The index is not checked, and m_DrawEntries may be longer than the number in use, so check
    // m_UsedDrawEntryCount or the sub-batch counts first.
    const CanvasDrawEntry& Draw(int i) { return data.m_DrawEntries[size_t(i)]; }
    Vector4f SheetVector(int entry, const char* name)
    {
        const ShaderPropertySheet& sheet = *Draw(entry).sheet;
        const int32_t at = sheet.FindPropertyIndex(ShaderPropertyID(name), kShaderPropVector);
        // EXPECT_GE does not leave the function, so the return below still has to guard against a
        // negative index. The zero vector it falls back on can equal an expected value; this check
        // is what exposes a missing property.
        EXPECT_GE(at, 0) << name;
        return at >= 0 ? sheet.GetVectorAt(at) : Vector4f(0, 0, 0, 0);
    }

    CanvasBatchData data;
    std::vector<CanvasInstruction> instructions;
    std::vector<CanvasGeometryEntry> entries;
};

// 70000 vertices of one material and texture: two sub-batches of one batch, ranges laid end to end.
TEST_F(CanvasBatchSplit, SubBatchesStayWithinTheVertexLimit)
{
    // The first two quads make 60000 vertices; adding the third would make 70000, more than 16-bit
    // indices can address, so it opens a second sub-batch.
    Build({Quad(0, 0, 1, 1, 1, 1, 30000), Quad(0, 0, 1, 1, 1, 1, 30000), Quad(0, 0, 1, 1, 1, 1, 10000)});
    ASSERT_EQ(data.m_Batches.size(), 1u);
    EXPECT_EQ(data.m_Batches[0].subBatchCount, 2);
    ASSERT_EQ(data.m_UsedDrawEntryCount, 2);
    EXPECT_EQ(Draw(0).range.baseVertex, 0u);
    EXPECT_EQ(Draw(0).range.vertexCount, 60000u);
    EXPECT_EQ(Draw(0).range.indexCount, 12u);
    // The first sub-batch holds 12 indices of two bytes each, so the second starts at byte 24.
    EXPECT_EQ(Draw(1).range.firstIndexByte, 24u);
    EXPECT_EQ(Draw(1).range.baseVertex, 60000u);
    EXPECT_EQ(Draw(1).range.vertexCount, 10000u);
    // This is the base of the whole sub-batch, not the entry's own start: the second quad's
    // vertices begin at 30000, but its indices still count from 0.
    EXPECT_EQ(entries[1].drawBaseVertex, 0);
    EXPECT_EQ(entries[2].drawBaseVertex, 60000);
}

// An instruction no sub-batch can hold is left out (its entry is invalid) and the build goes on.
TEST_F(CanvasBatchSplit, AnInstructionAboveTheLimitIsLeftOut)
{
    // Oversized instructions stand both before and after the one that fits, so skipping must work
    // at either place. The last one shows that 65536 vertices is already too many.
    Build({Quad(0, 0, 1, 1, 1, 1, 70000), Quad(0, 0, 1, 1, 1, 1, 4), Quad(0, 0, 1, 1, 1, 1, 65536)});
    ASSERT_EQ(data.m_UsedDrawEntryCount, 1);
    EXPECT_FALSE(entries[0].valid);
    EXPECT_TRUE(entries[1].valid);
    EXPECT_FALSE(entries[2].valid);
    EXPECT_EQ(Draw(0).range.vertexCount, 4u);
}

// Batches break at markers and materials, sub-batches at textures and clip rectangles; each sheet
// carries its first instruction's values.
TEST_F(CanvasBatchSplit, BatchesAndSheetsFollowTheKeys)
{
    // Shares material and texture with the quad before it, so only the clip rectangle can force a
    // new sub-batch.
    CanvasInstruction clipped = Quad(0, 0, 1, 1, 1, 2);
    clipped.clipping = true;
    clipped.clipRect = Rectf(1, 2, 10, 20);
    CanvasInstruction alphaOnly = Quad(0, 0, 1, 1, 3, 5);
    alphaOnly.sampleAdd = true;
    Build({Quad(0, 0, 1, 1, 1, 1), Quad(0, 0, 1, 1, 1, 2), clipped, Marker(), alphaOnly});
    ASSERT_EQ(data.m_Batches.size(), 3u);
    EXPECT_EQ(data.m_Batches[0].materialInstanceID, 1);
    EXPECT_EQ(data.m_Batches[0].subBatchCount, 3);
    EXPECT_EQ(data.m_Batches[1].childCanvasMarker, 1);
    EXPECT_FALSE(entries[3].valid);
    // The marker takes up a batch but no draw entry: sub-batches 0 to 2 belong to the first batch
    // and the next one used is 3.
    EXPECT_EQ(data.m_Batches[2].firstSubBatch, 3);
    // Without clipping the rectangle is infinite, so it excludes nothing.
    EXPECT_EQ(SheetVector(0, "_ClipRect"), Vector4f(-kInf, -kInf, kInf, kInf));
    // Rectf takes position and size, while the sheet holds minimum and maximum corners: 1 + 10 =
    // 11 and 2 + 20 = 22.
    EXPECT_EQ(SheetVector(2, "_ClipRect"), Vector4f(1, 2, 11, 22));
    EXPECT_EQ(SheetVector(2, "_TextureSampleAdd"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(SheetVector(3, "_TextureSampleAdd"), Vector4f(1, 1, 1, 0));
    const ShaderPropertySheet& sheet = *Draw(2).sheet;
    EXPECT_EQ(sheet.GetFloatAt(sheet.FindPropertyIndex(ShaderPropertyID("_UseClipRect"), kShaderPropFloat)), 1.0f);
    // Each sub-batch holds one reference besides the pool's.
    EXPECT_EQ(Draw(0).sheet->GetRefCount(), 2);
}

// Sheets go back to the pool once nothing holds them; one still held by a renderer is not reused.
TEST_F(CanvasBatchSplit, SheetsAreReusedFromThePool)
{
    ShaderPropertySheet* first = AcquireBatchPropertySheet(data);
    // Acquiring does not reserve a sheet. Until someone retains it, the next call returns the same
    // one.
    EXPECT_EQ(AcquireBatchPropertySheet(data), first);
    first->Retain(); // a renderer's reference
    first->Retain(); // and a sub-batch's
    // The first sheet now has holders besides the pool, so a new one is created and the pool grows
    // to two.
    ShaderPropertySheet* second = AcquireBatchPropertySheet(data);
    EXPECT_NE(second, first);
    EXPECT_EQ(data.m_SheetPool.size(), 2u);
    // Gives back both extra references, leaving the pool's own for TearDown to release.
    first->Release();
    first->Release();
}

// The entry colour: canvas colour times element colour, alpha also times the group alpha.
TEST_F(CanvasBatchSplit, EntryColourCombinesCanvasElementAndGroup)
{
    CanvasInstruction in = Quad(0, 0, 1, 1, 1, 1);
    in.color = ColorRGBAf(0.5f, 1.0f, 0.25f, 0.8f);
    in.groupAlpha = 0.5f;
    Build({in}, 0.5f);
    ASSERT_TRUE(entries[0].valid);
    // Red stays at 1 * 0.5. Had the group alpha been applied to it as well, it would be 0.25.
    EXPECT_FLOAT_EQ(entries[0].color[0], 0.5f);
    EXPECT_FLOAT_EQ(entries[0].color[2], 0.25f);
    // Canvas 0.5, element 0.8 and group 0.5 multiply to 0.2.
    EXPECT_FLOAT_EQ(entries[0].color[3], 0.5f * 0.8f * 0.5f);
}

// Supplies elements over a small real mesh, so that range checks and reference counts run against
// actual shared mesh data. Mesh and material are made on the first Element() call and reused for
// the rest of the test.
class CanvasInstructionFill : public UIFixture
{
protected:
    // A live material and an element over a mesh of one 4-vertex, 6-index submesh.
    CanvasElement Element()
    {
        if (m_Mesh == nullptr)
        {
            m_Mesh = NewObject<Mesh>();
            m_Assets.push_back(m_Mesh->GetInstanceID());
            const Vector3f positions[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
            EXPECT_TRUE(m_Mesh->SetVertices(positions, 4));
            const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
            EXPECT_TRUE(m_Mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
            m_Material = MakeAsset<Material>();
        }
        CanvasElement element;
        element.subMeshCount = 1;
        element.subMeshes[0] = m_Mesh->GetSharedMeshData().m_SubMeshes[0];
        element.materials[0] = m_Material->GetInstanceID();
        // The caller owns this reference and must release it once done with the element.
        element.meshData = m_Mesh->AcquireSharedMeshData();
        element.localBounds.min = Vector3f(0, 0, 0);
        element.localBounds.max = Vector3f(10, 10, 0);
        // Runs after localBounds is set and before a test edits canvasBounds, so the edits are not
        // overwritten.
        UpdateElementBounds(element);
        return element;
    }

    Mesh* m_Mesh = nullptr;
    Material* m_Material = nullptr;
};

// What cannot be seen is dropped and gives its mesh reference back; nothing is read outside the mesh.
TEST_F(CanvasInstructionFill, InvisibleInstructionsReleaseTheirMesh)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(CanvasElement&);
        bool notWorldSpace;
        bool visible;
    };
    // The mesh has 4 vertices and 6 indices: starting at vertex 2 would need 6 vertices, and 9
    // indices run past the end. First byte 1 would split a 16-bit index. NaN needs its own case
    // because ordered comparisons with it are false, so a simple range test can miss it. An empty
    // rectangle hides the element only when the canvas is not in world space.
    const Case cases[] = {
        {"plain", [](CanvasElement&) {}, true, true},
        {"culled", [](CanvasElement& e) { e.culled = true; }, true, false},
        {"alpha 0", [](CanvasElement& e) { e.color.a = 0.0f; }, true, false},
        {"group alpha 0", [](CanvasElement& e) { e.groupAlpha = 0.0f; }, true, false},
        {"no material", [](CanvasElement& e) { e.materials[0] = 0; }, true, false},
        {"material gone", [](CanvasElement& e) { e.materials[0] = 987654; }, true, false},
        {"NaN bounds", [](CanvasElement& e) { e.canvasBounds.max.x = std::nanf(""); }, true, false},
        {"infinite bounds", [](CanvasElement& e) { e.canvasBounds.min.y = -kInf; }, false, false},
        {"vertices beyond the mesh", [](CanvasElement& e) { e.subMeshes[0].firstVertex = 2; }, true, false},
        {"indices beyond the mesh", [](CanvasElement& e) { e.subMeshes[0].indexCount = 9; }, true, false},
        {"odd first index byte", [](CanvasElement& e) { e.subMeshes[0].firstByte = 1; }, true, false},
        {"empty rectangle in screen space", [](CanvasElement& e) { e.canvasBounds.max.x = e.canvasBounds.min.x; }, true, false},
        {"empty rectangle in world space", [](CanvasElement& e) { e.canvasBounds.max.x = e.canvasBounds.min.x; }, false, true},
        {"a marker is always visible", [](CanvasElement& e) { e.childCanvasMarker = true; e.culled = true; }, true, true},
    };
    for (const Case& c : cases)
    {
        CanvasElement element = Element();
        c.change(element);
        // Read after the change and while the element still holds its own reference, so it is the
        // baseline for this case alone.
        const int32_t before = element.meshData->GetRefCount();
        element.meshData->Retain(); // the build's reference for the instruction
        CanvasInstruction instruction{};
        FillInstruction(instruction, element, 0, c.notWorldSpace);
        EXPECT_EQ(instruction.visible, c.visible) << c.name;
        // A marker stays visible but draws no geometry, so its mesh reference is given back as
        // well.
        const bool keepsReference = c.visible && !element.childCanvasMarker;
        EXPECT_EQ(element.meshData->GetRefCount(), before + (keepsReference ? 1 : 0)) << c.name;
        if (keepsReference)
            element.meshData->Release();
        element.meshData->Release();
    }
}

// Vertices move into root space with colour applied; indices are rebased onto the sub-batch's base
// vertex, and an index outside the submesh collapses onto its first vertex.
TEST_F(CanvasInstructionFill, GeometryIsWrittenInRootSpaceWithRebasedIndices)
{
    CanvasElement element = Element();
    SharedMeshData* mesh = element.meshData;
    // Replaces the last index, 3, with one far beyond the four vertices. The shared data itself is
    // edited, so both entries see it.
    mesh->GetIndices()[5] = 200;
    CanvasGeometryEntry entries[2] = {};
    for (CanvasGeometryEntry& e : entries)
    {
        e.meshData = mesh;
        e.firstVertex = 0;
        e.vertexCount = 4;
        e.firstIndexByte = 0;
        e.indexCount = 6;
        e.matrix.SetTranslate(Vector3f(100, 50, 0));
        e.color[0] = 1.0f;
        e.color[1] = 0.5f;
        e.color[2] = 0.0f;
        e.color[3] = 1.0f;
        e.valid = true;
    }
    // Both entries belong to one sub-batch that starts at vertex 0, so the second entry's indices
    // must be shifted by the 4 vertices before it.
    entries[1].drawBaseVertex = 0;
    std::vector<CanvasVertex> vertices(8);
    std::vector<uint16_t> indices(12);
    EXPECT_EQ(WriteCanvasGeometry(entries, 2, false, vertices.data(), 8, indices.data(), 12), 8u);
    // Vertex 6 is the second entry's vertex 2: (10, 10) moved by (100, 50) gives (110, 60).
    EXPECT_EQ(vertices[6].position[0], 110.0f);
    EXPECT_EQ(vertices[6].position[1], 60.0f);
    // The mesh has no colours, so the entry colour alone decides: 0.5 * 255 = 127.5, rounded up to
    // 128.
    EXPECT_EQ(vertices[6].color[1], 128);
    EXPECT_EQ(vertices[6].color[2], 0);
    // The mesh has no normals or tangents either, so these are the defaults the writer fills in.
    EXPECT_EQ(vertices[6].normal[2], -1.0f);
    EXPECT_EQ(vertices[6].tangent[3], -1.0f);
    // The bad index 200 becomes 0 in the first entry and 4 in the second, the first vertex of
    // each.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 0}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.end()), (std::vector<uint16_t>{4, 5, 6, 4, 6, 4}));
    // Destinations too small for the next entry: it is not written.
    EXPECT_EQ(WriteCanvasGeometry(entries, 2, false, vertices.data(), 6, indices.data(), 12), 4u);
    // The entries only borrowed the pointer; this is the reference taken by Element().
    mesh->Release();
}

// Positions, byte colours and uv0 alone take a shorter path: it writes the bytes the general path
// writes for the same vertices with the default normal and tangent given explicitly.
TEST_F(CanvasInstructionFill, ThePlainLayoutWritesWhatTheGeneralPathWrites)
{
    const Vector3f positions[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    const ColorRGBA32 colours[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(10, 128, 200, 100), ColorRGBA32(1, 2, 3, 4),
                                    ColorRGBA32(255, 255, 255, 0)};
    const float uvs[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.25f, 0.75f};
    const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
    Mesh* meshes[2] = {NewObject<Mesh>(), NewObject<Mesh>()};
    for (int k = 0; k < 2; ++k)
    {
        m_Assets.push_back(meshes[k]->GetInstanceID());
        ASSERT_TRUE(meshes[k]->SetVertices(positions, 4));
        ASSERT_TRUE(meshes[k]->SetColors32(colours, 4));
        ASSERT_TRUE(meshes[k]->SetUVs(0, uvs, 2, 4));
        ASSERT_TRUE(meshes[k]->SetIndices(quad, 6, 0, kPrimitiveTriangles, 0));
    }
    // Only the second mesh gets normals and tangents. They equal the defaults, so the path differs
    // but the expected bytes do not.
    ASSERT_TRUE(meshes[1]->SetNormals(normals, 4));
    ASSERT_TRUE(meshes[1]->SetTangents(tangents, 4));
    for (bool linear : {false, true})
    {
        std::vector<CanvasVertex> written[2];
        for (int k = 0; k < 2; ++k)
        {
            CanvasGeometryEntry entry{};
            entry.meshData = meshes[k]->AcquireSharedMeshData();
            entry.vertexCount = 4;
            entry.indexCount = 6;
            entry.matrix.SetTranslate(Vector3f(3, -2, 1));
            // Fractional factors make the byte colours depend on rounding, so a difference in
            // arithmetic between the two paths would show.
            entry.color[0] = 0.9f;
            entry.color[1] = 0.5f;
            entry.color[2] = 0.25f;
            entry.color[3] = 0.75f;
            entry.valid = true;
            written[k].resize(4);
            std::vector<uint16_t> indices(6);
            EXPECT_EQ(WriteCanvasGeometry(&entry, 1, linear, written[k].data(), 4, indices.data(), 6), 4u);
            entry.meshData->Release();
        }
        // Compares whole vertices, including fields the source meshes do not supply, so neither
        // path may leave one with a different value.
        EXPECT_EQ(std::memcmp(written[0].data(), written[1].data(), 4 * sizeof(CanvasVertex)), 0) << linear;
        // Two buffers that were never written could also compare equal; this non-zero value shows
        // that the vertices really arrived.
        EXPECT_EQ(written[0][3].uv0[0], 0.25f);
        EXPECT_EQ(written[0][3].color[3], 0);
    }
}
