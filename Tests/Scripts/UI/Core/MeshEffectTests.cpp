/*
 * The tests attach mesh effects to graphics on the suite's canvas, run a frame and read the result
 * back from the one work mesh that the graphics share. That mesh holds only what was built last,
 * so each test reads it straight after its Frame() call. Two paths are driven without a frame as
 * well: shadow copies appended to a hand-made vertex list, and the legacy form that takes a whole
 * mesh. The legacy test also watches the pooled list count, which must end where it began.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Scripts/UI/Core/MeshEffects.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Color32;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
namespace Api = TavixEngine;

namespace
{
// Returns a copy, so the values stay valid after a later rebuild of the shared mesh. A mesh that
// reports no colour array gives an empty vector.
std::vector<Color32> WorkColours()
{
    auto* colours = Graphic::SharedWorkMesh()->GetColors32();
    return colours != nullptr ? std::vector<Color32>(colours->begin(), colours->end()) : std::vector<Color32>{};
}
} // namespace

TEST_F(GraphicSuite, AnOutlineDrawsFourOffsetCopiesUnderTheMeshInTriangleListForm)
{
    PlainGraphic* graphic = NewGraphic("outlined", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    auto* outline = graphic->get_gameObject()->AddComponentOfType<Outline>();
    outline->SetShadowOffset(Vector2(2.0f, 3.0f));
    outline->SetShadowColor(Api::Color(1.0f, 0.0f, 0.0f, 1.0f));
    Frame();
    const std::vector<Vector3> vertices = WorkVertices();
    ASSERT_EQ(vertices.size(), 30u) << "a quad of 6 corners in list form, five times";
    // List form shares no vertices between triangles, so the index buffer is simply 0 to 29 in
    // order.
    std::vector<int32_t> expectedIndices(30);
    for (int32_t i = 0; i < 30; ++i)
        expectedIndices[static_cast<size_t>(i)] = i;
    EXPECT_EQ(WorkTriangles(), expectedIndices);
    // The order matters as well as the values: copies are drawn in index order, so the four offset
    // ones come first and the untouched quad, with offset zero, lies on top of them.
    const Vector2 offsets[] = {{2.0f, 3.0f}, {2.0f, -3.0f}, {-2.0f, 3.0f}, {-2.0f, -3.0f}, {0.0f, 0.0f}};
    const std::vector<Color32> colours = WorkColours();
    for (size_t copy = 0; copy < 5; ++copy)
    {
        for (size_t k = 0; k < 6; ++k)
        {
            // The unshifted quad is the last of the five, so its corners start at 4 * 6 = 24.
            // Every copy is compared with it corner by corner, the original with itself included.
            const Vector3& original = vertices[24 + k];
            const Vector3& v = vertices[copy * 6 + k];
            EXPECT_FLOAT_EQ(v.x - original.x, offsets[copy].x) << "copy " << copy;
            EXPECT_FLOAT_EQ(v.y - original.y, offsets[copy].y) << "copy " << copy;
            // Green tells the two apart: the red outline colour has none, while the graphic's own
            // vertices have 255.
            EXPECT_EQ(colours[copy * 6 + k].g, copy < 4 ? 0 : 255) << "copy " << copy;
        }
    }
}

TEST_F(GraphicSuite, AShadowCopyTakesTheShadowColourWithAlphaByTheIntegerRule)
{
    struct Case
    {
        bool multiply;
        uint8_t vertexAlpha;
        uint8_t expected;
    };
    // With multiplying on, the shadow's alpha of 128 is scaled by the vertex alpha over 255: 128 *
    // 100 / 255 is 50.2, stored as 50. With it off, the vertex alpha of 100 is ignored and 128 is
    // taken as it is.
    const Case cases[] = {{true, 255, 128}, {true, 100, 50}, {true, 0, 0}, {false, 100, 128}};
    PlainGraphic* graphic = NewGraphic("shadowed", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    auto* shadow = graphic->get_gameObject()->AddComponentOfType<Shadow>();
    for (const Case& c : cases)
    {
        shadow->SetMultiplyGraphicAlpha(c.multiply);
        // Each case starts from a new list, because the call below adds to the list it is given
        // and the count must come out as 2.
        auto* verts = Shadow::VertexList::New();
        Api::UIVertex vertex = Api::UIVertex::simpleVertex;
        vertex.color.a = c.vertexAlpha;
        vertex.position = Vector3(1.0f, 2.0f, 3.0f);
        verts->Add(vertex);
        // The range 0 to 1 covers the single vertex. Its shadow takes over index 0, moved from x 1
        // to 1 + 5 = 6 with z unchanged, and the original goes to index 1, so the shadow is drawn
        // first.
        shadow->AppendShadowCopies(verts, Color32(10, 20, 30, 128), 0, 1, 5.0f, -5.0f);
        ASSERT_EQ(verts->get_Count(), 2);
        EXPECT_EQ(verts->get_Item(0).color.a, c.expected) << int(c.vertexAlpha) << (c.multiply ? " multiplied" : "");
        EXPECT_EQ(verts->get_Item(0).color.b, 30);
        EXPECT_FLOAT_EQ(verts->get_Item(0).position.x, 6.0f);
        EXPECT_FLOAT_EQ(verts->get_Item(0).position.z, 3.0f);
        EXPECT_EQ(verts->get_Item(1).color.a, c.vertexAlpha) << "the unshadowed vertex moved to the end";
        EXPECT_FLOAT_EQ(verts->get_Item(1).position.x, 1.0f);
    }
    // Each axis of the offset is limited to 600 in either direction, and the sign is kept.
    shadow->SetShadowOffset(Vector2(1000.0f, -1000.0f));
    EXPECT_FLOAT_EQ(shadow->GetShadowOffset().x, 600.0f);
    EXPECT_FLOAT_EQ(shadow->GetShadowOffset().y, -600.0f);
}

TEST_F(GraphicSuite, ADisabledShadowLeavesTheMeshButPositionAsUv1WritesItsUvsEnabledOrNot)
{
    PlainGraphic* graphic = NewGraphic("effects", Vector2(0.0f, 0.0f), Vector2(6.0f, 4.0f));
    auto* shadow = graphic->get_gameObject()->AddComponentOfType<Shadow>();
    auto* uv1 = graphic->get_gameObject()->AddComponentOfType<PositionAsUV1>();
    Frame();
    EXPECT_EQ(WorkVertices().size(), 12u) << "a shadowed quad in list form";
    // Both effects are switched off, yet only the shadow stops acting. The mesh returns from 2 * 6
    // list vertices to the 4 shared corners of a plain quad, while the second UV set is still
    // filled from the positions.
    shadow->set_enabled(false);
    uv1->set_enabled(false);
    Frame();
    const std::vector<Vector3> vertices = WorkVertices();
    ASSERT_EQ(vertices.size(), 4u) << "disabling marked the graphic and the shadow stood aside";
    auto* uvs = Graphic::SharedWorkMesh()->GetUv1();
    ASSERT_NE(uvs, nullptr);
    ASSERT_EQ(uvs->Length(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(uvs->Data()[i].x, vertices[static_cast<size_t>(i)].x);
        EXPECT_FLOAT_EQ(uvs->Data()[i].y, vertices[static_cast<size_t>(i)].y);
    }
}

TEST_F(GraphicSuite, TheLegacyMeshFormReleasesItsTemporaryBuilderWhenTheMeshIsRefused)
{
    Node* object = m_Objects.Object("legacy", m_CanvasObject);
    auto* effect = object->AddComponentOfType<PositionAsUV1>();
    auto* mesh = VortanNew<Api::Mesh>();
    auto* positions = System::Collections::Generic::List<Vector3>::New();
    // One vertex more than a builder accepts, which is enough to make the conversion from mesh to
    // builder throw.
    for (int32_t i = 0; i < VertexHelper::kMaxVertexCount + 1; ++i)
        positions->Add(Vector3(static_cast<float>(i), 0.0f, 0.0f));
    mesh->SetVertexList(positions);
    (void)Graphic::SharedVertexHelper(); // the graphics' shared builder keeps its lists for good
    // The count is taken after the shared builder has been touched. Were that builder first
    // created later, the lists it keeps would raise the count and look like a leak.
    const int32_t active = UiListPool<Vector3>::ThePool()->get_CountActive();
    EXPECT_ANY_THROW(effect->ModifyMesh(mesh));
    EXPECT_EQ(UiListPool<Vector3>::ThePool()->get_CountActive(), active) << "the builder's lists went back";

    // A graphic on the legacy fill hands its mesh through the same form.
    Node* drawn = m_Objects.Object("drawn", m_CanvasObject);
    VortanAs<Api::RectTransform>(drawn->get_transform())->set_sizeDelta(Vector2(6.0f, 2.0f));
    drawn->AddComponentOfType<Api::CanvasRenderer>();
    drawn->AddComponentOfType<LegacyGraphic>();
    drawn->AddComponentOfType<PositionAsUV1>();
    Frame();
    auto* uvs = Graphic::SharedWorkMesh()->GetUv1();
    ASSERT_NE(uvs, nullptr);
    ASSERT_EQ(uvs->Length(), 4);
    // Index 2 is the top right corner of the 6 by 2 rect centred on its pivot, so position and UV
    // are both (3, 1).
    EXPECT_FLOAT_EQ(uvs->Data()[2].x, 3.0f);
    EXPECT_FLOAT_EQ(uvs->Data()[2].y, 1.0f);
    EXPECT_EQ(UiListPool<Vector3>::ThePool()->get_CountActive(), active);
    Api::Object::DestroyImmediate(mesh, false);
}
