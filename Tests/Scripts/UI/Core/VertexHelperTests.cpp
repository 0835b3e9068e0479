/*
 * Checks VertexHelper, which keeps positions, colors, uvs, normals, tangents and indices in
 * parallel lists and moves them to and from triangle lists and meshes. The tests append known
 * quads, then read vertices and indices back, or compare the lists of two helpers directly. The
 * lists must stay equally long except for the indices, and after ReleaseStreams() the helper's
 * vertex count can no longer be read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Color32;
using ScriptMesh = TavixEngine::Mesh;
using TavixEngine::UIVertex;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
using TavixEngine::Vector4;

namespace
{
// The uv1, normal and tangent differ from what the short AppendVertex() fills in, so a stream that
// is dropped or replaced by defaults is noticed.
UIVertex Corner(float x, float y, uint8_t shade)
{
    UIVertex vertex = UIVertex::simpleVertex;
    vertex.position = Vector3(x, y, 0.0f);
    vertex.color = Color32(shade, shade, shade, 255);
    vertex.uv0 = Vector2(x, y);
    vertex.uv1 = Vector2(y, x);
    vertex.normal = Vector3(0.0f, 1.0f, 0.0f);
    vertex.tangent = Vector4(0.0f, 1.0f, 0.0f, 1.0f);
    return vertex;
}

// Corners go bottom left, top left, top right, bottom right, each with its own shade, so a swapped
// corner is noticed. The offset moves the quad along x only.
System::ArrayOf<UIVertex>* Quad(float offset)
{
    auto* quad = System::ArrayOf<UIVertex>::New(4);
    quad->Data()[0] = Corner(offset, 0.0f, 10);
    quad->Data()[1] = Corner(offset, 1.0f, 20);
    quad->Data()[2] = Corner(offset + 1.0f, 1.0f, 30);
    quad->Data()[3] = Corner(offset + 1.0f, 0.0f, 40);
    return quad;
}

std::vector<int32_t> Indices(VertexHelper* helper)
{
    return std::vector<int32_t>(helper->m_Indices->begin(), helper->m_Indices->begin() + helper->GetIndexCount());
}

// A helper on new lists: pooled ones come back with the capacity and version of their last use.
VertexHelper* HelperOnNewLists()
{
    VertexHelper* helper = VortanNew<VertexHelper>();
    helper->m_Positions = VertexHelper::List<Vector3>::New();
    helper->m_Colors = VertexHelper::List<Color32>::New();
    helper->m_Uv0S = VertexHelper::List<Vector2>::New();
    helper->m_Uv1S = VertexHelper::List<Vector2>::New();
    helper->m_Normals = VertexHelper::List<Vector3>::New();
    helper->m_Tangents = VertexHelper::List<Vector4>::New();
    helper->m_Indices = VertexHelper::List<int32_t>::New();
    return helper;
}

// Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different.
bool SameVertex(const UIVertex& a, const UIVertex& b)
{
    return std::memcmp(&a, &b, sizeof(UIVertex)) == 0;
}
} // namespace

TEST(VertexHelper, QuadsAppendAfterWhatIsThereAndTheShortFormUsesTheDefaults)
{
    VertexHelper* helper = VortanNew<VertexHelper>();
    helper->AppendQuad(Quad(0.0f));
    helper->AppendQuad(Quad(2.0f));
    EXPECT_EQ(helper->GetVertexCount(), 8);
    // A quad appended after n vertices gets the indices n, n+1, n+2, n+2, n+3, n; for the second
    // quad n is 4.
    EXPECT_EQ(Indices(helper), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    UIVertex read{};
    helper->ReadVertex(read, 6);
    EXPECT_TRUE(SameVertex(read, Quad(2.0f)->Data()[2]));

    helper->AppendVertex(Vector3(5.0f, 6.0f, 0.0f), Color32(1, 2, 3, 4), Vector2(0.5f, 0.5f));
    helper->ReadVertex(read, 8);
    EXPECT_EQ(read.uv1.x, 0.0f);
    EXPECT_EQ(read.uv1.y, 0.0f);
    EXPECT_EQ(read.normal.z, -1.0f);
    EXPECT_EQ(read.tangent.x, 1.0f);
    EXPECT_EQ(read.tangent.w, -1.0f);

    helper->WriteVertex(Corner(9.0f, 9.0f, 99), 8);
    helper->ReadVertex(read, 8);
    EXPECT_TRUE(SameVertex(read, Corner(9.0f, 9.0f, 99)));
    // Nine vertices exist by now, so 8 is the last valid index and 9 is the first one refused.
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { helper->ReadVertex(read, 9); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { helper->AppendQuad(System::ArrayOf<UIVertex>::New(3)); }),
              "System.IndexOutOfRangeException");
    helper->ReleaseStreams();
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { helper->GetVertexCount(); }), "System.NullReferenceException");
}

// A run of quads leaves every stream (values, count, capacity, version) as the quads appended one by
// one with their positions scaled and shifted first: from empty, into lists with room, and across a
// growth of the lists.
TEST(VertexHelper, AQuadRunLeavesTheStreamsAsItsQuadsOneByOne)
{
    struct Case
    {
        int32_t before;
        int32_t quads;
        bool shift;
    };
    // The number of earlier quads decides whether the lists start empty or already hold data. In
    // the last case 16 vertices are followed by 160, which forces the lists to grow.
    const Case cases[] = {{0, 1, false}, {0, 3, true}, {1, 2, true}, {2, 5, false}, {4, 40, true}};
    const float scale = 0.5f;
    const Vector2 offset(0.25f, -0.75f);
    for (const Case& c : cases)
    {
        VertexHelper* run = HelperOnNewLists();
        VertexHelper* single = HelperOnNewLists();
        for (int32_t q = 0; q < c.before; ++q)
        {
            run->AppendQuad(Quad(-10.0f - q));
            single->AppendQuad(Quad(-10.0f - q));
        }
        std::vector<UIVertex> corners;
        for (int32_t q = 0; q < c.quads; ++q)
        {
            const UIVertex* quad = Quad(3.0f * q)->Data();
            corners.insert(corners.end(), quad, quad + 4);
        }
        // Quad() leaves z at 0, so one corner gets another depth to bring z into the comparison.
        corners[0].position.z = 2.0f;
        run->AppendQuadRun(corners.data(), c.quads, scale, c.shift, offset);
        for (int32_t q = 0; q < c.quads; ++q)
        {
            auto* quad = System::ArrayOf<UIVertex>::New(4);
            for (int32_t i = 0; i < 4; ++i)
            {
                quad->Data()[i] = corners[size_t(q * 4 + i)];
                // The expected side scales and shifts each corner before appending, using the
                // helper's own ScaledPosition(), so both sides round alike and can be compared
                // byte by byte.
                quad->Data()[i].position = VertexHelper::ScaledPosition(quad->Data()[i].position, scale, c.shift, offset);
            }
            single->AppendQuad(quad);
        }
        // Capacity and version are compared along with the contents, so a bulk append that
        // reserves different room or counts its changes differently fails even when its values are
        // right.
        const auto same = [](auto* a, auto* b) {
            return a->get_Count() == b->get_Count() && a->get_Capacity() == b->get_Capacity() && a->_version == b->_version &&
                   std::memcmp(a->begin(), b->begin(), sizeof(*a->begin()) * size_t(a->get_Count())) == 0;
        };
        const std::string label = std::to_string(c.before) + " then " + std::to_string(c.quads);
        EXPECT_TRUE(same(run->m_Positions, single->m_Positions)) << label;
        EXPECT_TRUE(same(run->m_Colors, single->m_Colors)) << label;
        EXPECT_TRUE(same(run->m_Uv0S, single->m_Uv0S)) << label;
        EXPECT_TRUE(same(run->m_Uv1S, single->m_Uv1S)) << label;
        EXPECT_TRUE(same(run->m_Normals, single->m_Normals)) << label;
        EXPECT_TRUE(same(run->m_Tangents, single->m_Tangents)) << label;
        EXPECT_TRUE(same(run->m_Indices, single->m_Indices)) << label;
    }
    UIVertex read{};
    VertexHelper* helper = VortanNew<VertexHelper>();
    System::ArrayOf<UIVertex>* quad = Quad(2.0f);
    helper->AppendQuadRun(quad->Data(), 1, 2.0f, true, Vector2(1.0f, 1.0f));
    helper->ReadVertex(read, 2);
    EXPECT_EQ(read.position.x, 7.0f) << "(2 + 1) x 2, then 1 on";
    EXPECT_EQ(read.position.y, 3.0f);
}

TEST(VertexHelper, TriangleListsGoThroughTheEngineBothWays)
{
    VertexHelper* helper = VortanNew<VertexHelper>();
    helper->AppendQuad(Quad(0.0f));
    auto* triangles = System::Collections::Generic::List<UIVertex>::New();
    helper->ExtractTriangleList(triangles);
    ASSERT_EQ(triangles->get_Count(), 6);
    const int32_t named[] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(SameVertex(triangles->get_Item(i), Quad(0.0f)->Data()[named[i]])) << i;

    VertexHelper* rebuilt = VortanNew<VertexHelper>();
    // This triangle is there to be discarded: had its indices survived the load, the list checked
    // below would begin with 7, 7, 7.
    rebuilt->AppendTriangle(7, 7, 7);
    rebuilt->LoadTriangleList(triangles);
    EXPECT_EQ(rebuilt->GetVertexCount(), 6);
    EXPECT_EQ(Indices(rebuilt), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Null lists are accepted in both directions and leave the helper as it was.
    rebuilt->LoadTriangleList(nullptr);
    rebuilt->ExtractTriangleList(nullptr);
    EXPECT_EQ(rebuilt->GetVertexCount(), 6);

    // A vertex stream replaces the vertices; its indices are appended unchanged.
    auto* streamIndices = System::Collections::Generic::List<int32_t>::New();
    streamIndices->Add(0);
    streamIndices->Add(2);
    streamIndices->Add(1);
    auto* four = System::Collections::Generic::List<UIVertex>::New();
    for (const UIVertex& vertex : *Quad(3.0f))
        four->Add(vertex);
    // The new indices are not shifted by the number of vertices or indices already there, so 0, 2,
    // 1 arrive as given behind the six old ones.
    rebuilt->LoadVertexStream(four, streamIndices);
    EXPECT_EQ(rebuilt->GetVertexCount(), 4);
    EXPECT_EQ(Indices(rebuilt), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 2, 1}));
}

TEST(VertexHelper, WriteToMeshHandsOverEveryStreamAndRefusesWhatTheMeshCannotHold)
{
    ScriptMesh* mesh = VortanNew<ScriptMesh>();
    VertexHelper* helper = VortanNew<VertexHelper>();
    helper->AppendQuad(Quad(0.0f));
    helper->WriteToMesh(mesh);
    VertexHelper* copy = VortanNew<VertexHelper>(mesh);
    ASSERT_EQ(copy->GetVertexCount(), 4);
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex read{};
        copy->ReadVertex(read, i);
        EXPECT_TRUE(SameVertex(read, Quad(0.0f)->Data()[i])) << i;
    }

    // The largest mesh that fits, then one vertex more: refused, and the mesh is left empty.
    helper->Clear();
    // Only vertices are added here, no indices; the limit under test is on the vertex count.
    for (int32_t i = 0; i < VertexHelper::kMaxVertexCount; ++i)
        helper->AppendVertex(Vector3(static_cast<float>(i), 0.0f, 0.0f), Color32(0, 0, 0, 255), Vector2(0.0f, 0.0f));
    helper->WriteToMesh(mesh);
    EXPECT_EQ(mesh->GetVertices()->Length(), VertexHelper::kMaxVertexCount);
    helper->AppendVertex(Vector3(0.0f, 0.0f, 0.0f), Color32(0, 0, 0, 255), Vector2(0.0f, 0.0f));
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { helper->WriteToMesh(mesh); }), "System.ArgumentException");
    // The mesh held the full set from the write before, so a length of 0 shows that the refused
    // write also emptied it.
    EXPECT_EQ(mesh->GetVertices()->Length(), 0);

    // Streams that disagree on the vertex count are refused the same way.
    helper->Clear();
    helper->AppendQuad(Quad(0.0f));
    // Leaves three uv1 entries beside four positions, a mismatch the append methods do not produce
    // in these tests.
    helper->m_Uv1S->RemoveAt(0);
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { helper->WriteToMesh(mesh); }), "System.ArgumentException");
    EXPECT_EQ(mesh->GetVertices()->Length(), 0);
}
