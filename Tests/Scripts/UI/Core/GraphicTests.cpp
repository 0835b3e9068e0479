/*
 * Runs graphics on a test canvas and checks what they hand to it: quad geometry, rebuild timing,
 * refused meshes, materials, hit tests, colour fades and the per-canvas lists. A typical test
 * creates a graphic, changes it, calls Frame() to let the pending rebuild happen, and then reads
 * the result from the shared work mesh or from the probe attached to the graphic. Because that
 * work mesh is shared, it has to be read before another graphic builds into it. Hit tests and list
 * lookups need no frame and are checked straight after the change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::CanvasRenderer;
using TavixEngine::Color;
using Node = TavixEngine::GameObject;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

namespace
{
// Compares with the nearest whole number on either side, so 4.9995 passes as well as 5.0005. NaN
// and infinity answer false, because the difference is then NaN and no comparison with NaN holds.
bool Whole(float value)
{
    return std::fabs(value - std::round(value)) < 1e-3f;
}
} // namespace

TEST_F(GraphicSuite, TheDefaultQuadCoversTheRectInTheVertexColourAndSnapsOnPixelPerfectCanvases)
{
    // The position and the width are fractional on purpose. Unsnapped, the left edge lies at 0.3 -
    // 5.25 = -4.95 from the canvas centre and the bottom at 0.6 - 10 = -9.4, so the later
    // whole-pixel check cannot pass by accident.
    PlainGraphic* graphic = NewGraphic("quad", Vector2(0.3f, 0.6f), Vector2(10.5f, 20.0f));
    graphic->SetVertexColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    Frame();
    std::vector<Vector3> corners = WorkVertices();
    ASSERT_EQ(corners.size(), 4u);
    // Vertices run lower left, upper left, upper right, lower right, in the graphic's own space
    // with the pivot at the centre. Half of 10.5 gives the 5.25. The two triangles and the UV
    // checks below depend on this order.
    EXPECT_FLOAT_EQ(corners[0].x, -5.25f);
    EXPECT_FLOAT_EQ(corners[0].y, -10.0f);
    EXPECT_FLOAT_EQ(corners[2].x, 5.25f);
    EXPECT_FLOAT_EQ(corners[2].y, 10.0f);
    EXPECT_FLOAT_EQ(corners[1].x, -5.25f);
    EXPECT_FLOAT_EQ(corners[1].y, 10.0f);
    EXPECT_EQ(WorkTriangles(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    auto* colours = Graphic::SharedWorkMesh()->GetColors32();
    ASSERT_EQ(colours->Length(), 4);
    EXPECT_EQ(colours->Data()[3].r, 255);
    EXPECT_EQ(colours->Data()[3].g, 0);
    auto* uvs = Graphic::SharedWorkMesh()->GetUv0();
    EXPECT_EQ(uvs->Data()[1].y, 1.0f);
    EXPECT_EQ(uvs->Data()[3].x, 1.0f);

    // Pixel perfect: every corner, seen from the canvas centre (a whole pixel), is whole.
    NativeOf<::UI::Canvas>(m_Canvas)->SetOwnPixelPerfect(true);
    // Marks the quad by hand so that the next frame builds it again. Without a rebuild the checks
    // below would see the unsnapped corners from the first frame.
    graphic->MarkVerticesDirty();
    Frame();
    corners = WorkVertices();
    ASSERT_EQ(corners.size(), 4u);
    for (const Vector3& corner : corners)
    {
        // Corners are relative to the graphic, so its position is added back before testing. The
        // corner itself is not whole after snapping; its place on the canvas is.
        EXPECT_TRUE(Whole(corner.x + 0.3f)) << corner.x;
        EXPECT_TRUE(Whole(corner.y + 0.6f)) << corner.y;
    }
}

TEST_F(GraphicSuite, TheLegacyFillBuildsTheSameQuadThroughTheMeshOverloads)
{
    // Assembled by hand with a LegacyGraphic and its own probe. The probe is added before the
    // first frame so that it sees the one build counted below.
    Node* object = m_Objects.Object("legacy", m_CanvasObject);
    VortanAs<TavixEngine::RectTransform>(object->get_transform())->set_sizeDelta(Vector2(6.0f, 2.0f));
    object->AddComponentOfType<CanvasRenderer>();
    LegacyGraphic* graphic = object->AddComponentOfType<LegacyGraphic>();
    MeshProbe* probe = object->AddComponentOfType<MeshProbe>();
    EXPECT_TRUE(graphic->useLegacyMeshFill);
    Frame();
    // The modifier is reached through the mesh overload and not through the builder one as well; a
    // call to both would apply a modifier twice.
    EXPECT_EQ(probe->m_LegacyCalls, 1);
    EXPECT_EQ(probe->m_Calls, 0);
    const std::vector<Vector3> corners = WorkVertices();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_FLOAT_EQ(corners[0].x, -3.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 1.0f);
    EXPECT_EQ(WorkTriangles(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(GraphicSuite, AChangeRebuildsOnceBeforeTheFrameAndAnUnchangedGraphicIsLeftAlone)
{
    PlainGraphic* changed = NewGraphic("changed", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    // A control beside the changed graphic: its count must stay at 1 while its neighbour rebuilds,
    // which shows that a rebuild is not canvas-wide.
    PlainGraphic* still = NewGraphic("still", Vector2(10.0f, 0.0f), Vector2(4.0f, 4.0f));
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 1) << "built once after being enabled";
    EXPECT_EQ(ProbeOf(still)->m_Calls, 1);

    // Setting an equal colour must not mark anything, otherwise code that assigns the same value
    // every frame would rebuild every frame.
    changed->SetVertexColor(Color(1.0f, 1.0f, 1.0f, 1.0f)); // the colour it has
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 1);
    changed->SetVertexColor(Color(1.0f, 1.0f, 0.5f, 1.0f));
    changed->SetVertexColor(Color(1.0f, 1.0f, 0.25f, 1.0f));
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 2) << "two changes in a frame, one rebuild";
    EXPECT_EQ(ProbeOf(still)->m_Calls, 1);

    // Culled: nothing is built and the marks stay until the cull is lifted and something marks again.
    changed->GetCanvasRenderer()->set_cull(true);
    changed->SetVertexColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 2);
    // The frame took the graphic off the queue without building it, but the flag survives. That
    // leftover flag is what makes the later rebuild include the vertices.
    EXPECT_TRUE(changed->verticesDirty);
    changed->GetCanvasRenderer()->set_cull(false);
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 2) << "not queued any more";
    // Only the material is marked here, yet the probe count rises to 3. The mark queues the
    // graphic again, and the vertex flag left from the culled frame then has the geometry built
    // with the green colour.
    changed->MarkMaterialDirty();
    Frame();
    EXPECT_EQ(ProbeOf(changed)->m_Calls, 3);
    EXPECT_FALSE(changed->verticesDirty);
}

TEST_F(GraphicSuite, GeometryTheMeshCannotTakeReachesTheCanvasAsNoVertices)
{
    struct Case
    {
        const char* what;
        Vector2 size;
        Color colour;
        bool positionOnly;
        bool badTriangle;
        // Number of log messages expected from the frame. Unusable sizes and colours are dropped
        // silently, while a modifier that leaves the streams uneven is reported once.
        size_t errors;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"negative width", Vector2(-4.0f, 4.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), false, false, 0},
        {"a rect that is not finite", Vector2(nan, 4.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), false, false, 0},
        {"a colour that is not finite", Vector2(4.0f, 4.0f), Color(1.0f, nan, 1.0f, 1.0f), false, false, 0},
        {"a modifier that wrote one stream only", Vector2(4.0f, 4.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), true, false, 1},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        PlainGraphic* graphic = NewGraphic("faulty", Vector2(0.0f, 0.0f), entry.size);
        graphic->SetVertexColor(entry.colour);
        // Has to be set before Frame(), since the probe acts during the build.
        ProbeOf(graphic)->m_AddPositionOnly = entry.positionOnly;
        // Created after the graphic is set up and destroyed with the iteration, so the count
        // covers this case's build alone.
        LogCapture log;
        Frame();
        EXPECT_EQ(ProbeOf(graphic)->m_Calls, 1) << "modifiers run on the empty builder too";
        EXPECT_EQ(log.Count(), entry.errors);
        EXPECT_TRUE(WorkVertices().empty());
        for (const Vector3& corner : WorkVertices())
            EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
        // Removes the case's graphic before the next one is made, so the next frame builds just
        // the new one and the work mesh shows its result.
        TavixEngine::Object::DestroyImmediate(graphic->get_gameObject(), false);
        Frame();
    }

    // Indices past the end: the mesh's triangle setter refuses them, so the canvas gets no triangles.
    PlainGraphic* graphic = NewGraphic("pointing", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    ProbeOf(graphic)->m_AddOutOfRangeTriangle = true;
    LogCapture log;
    Frame();
    EXPECT_EQ(log.CountContaining("out of bounds vertices"), 1u);
    // The refusal takes the whole index list with it: the quad's own six valid indices are gone
    // too, not just the triangle that pointed past the end.
    EXPECT_TRUE(WorkTriangles().empty());
}

TEST_F(GraphicSuite, MaterialsFallBackToTheCanvasDefaultAndOverridersSwapThem)
{
    PlainGraphic* graphic = NewGraphic("material", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    TavixEngine::Material* defaultUi = TavixEngine::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(defaultUi, nullptr);
    EXPECT_EQ(graphic->GetMaterial(), defaultUi);
    EXPECT_EQ(graphic->GetMainTexture(), TavixEngine::Texture2D::get_whiteTexture());
    MaterialSwap* swap = graphic->get_gameObject()->AddComponentOfType<MaterialSwap>();
    // A copy of the default material is a different object, so the pointer comparison below can
    // tell the swapped material from the fallback.
    swap->m_Material = VortanNew<TavixEngine::Material>(defaultUi);
    EXPECT_EQ(graphic->GetRenderMaterial(), swap->m_Material);
    EXPECT_EQ(Graphic::SharedWorkMesh()->get_hideFlags(), TavixEngine::HideFlags::HideAndDontSave);
}

TEST_F(GraphicSuite, HitTestsAskTheFiltersUpToAnOverrideSortingCanvas)
{
    Node* outer = m_Objects.Object("outer", m_CanvasObject);
    outer->AddComponentOfType<TestHitFilter>();
    auto* outerGroup = outer->AddComponentOfType<TavixEngine::CanvasGroup>();
    Node* inner = m_Objects.Object("inner", outer);
    auto* innerGroup = inner->AddComponentOfType<TavixEngine::CanvasGroup>();
    PlainGraphic* graphic = NewGraphic("target", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f), inner);
    // The chain is now target, inner, outer, canvas. Target and outer carry filters that write to
    // the trace; inner and outer carry groups, which leave no trace and show up only in the
    // answer.
    TestHitFilter* own = graphic->get_gameObject()->AddComponentOfType<TestHitFilter>();
    const Vector2 point(400.0f, 300.0f);

    Trace().clear();
    EXPECT_TRUE(graphic->HitTest(point, nullptr));
    // The walk starts at the graphic's own object and goes up through its parents, so the order of
    // the trace matters as well as its content.
    EXPECT_EQ(Trace(), (Strings{"target:asked", "outer:asked"}));

    // A group that blocks nothing answers false; ignoring parent groups keeps the outer one from being asked.
    NativeOf<::UI::CanvasGroup>(outerGroup)->SetBlocksRaycasts(false);
    EXPECT_FALSE(graphic->HitTest(point, nullptr));
    // The outer group still refuses at this point. The hit succeeds only because the inner group,
    // met first on the way up, switches off the groups above it.
    NativeOf<::UI::CanvasGroup>(innerGroup)->SetIgnoreParentGroups(true);
    Trace().clear();
    EXPECT_TRUE(graphic->HitTest(point, nullptr));
    EXPECT_EQ(Trace(), (Strings{"target:asked", "outer:asked"})) << "plain filters above are still asked";

    own->m_Answer = false;
    // One refusing filter is enough to lose the hit, even when the filters and groups above would
    // accept.
    EXPECT_FALSE(graphic->HitTest(point, nullptr));
    own->m_Answer = true;
    // Puts the outer group back in play. If the walk went past the nested canvas it would meet
    // that group and answer false, so a true answer proves that it stopped.
    NativeOf<::UI::CanvasGroup>(innerGroup)->SetIgnoreParentGroups(false);
    auto* nested = inner->AddComponentOfType<TavixEngine::Canvas>();
    nested->set_overrideSorting(true);
    Trace().clear();
    EXPECT_TRUE(graphic->HitTest(point, nullptr)) << "the blocking group above the sorting canvas is not reached";
    EXPECT_EQ(Trace(), (Strings{"target:asked"}));

    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->HitTest(point, nullptr));
}

TEST_F(GraphicSuite, FadesDriveTheRendererColourFrameByFrameAndLeaveTheVertexColour)
{
    PlainGraphic* graphic = NewGraphic("fading", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    CanvasRenderer* renderer = graphic->GetCanvasRenderer();
    renderer->SetColor(Color(1.0f, 0.5f, 0.5f, 1.0f));
    // Fade lengths are given as multiples of the frame time, which gives a known number of steps:
    // 4 steps from alpha 1 to 0 move it by 0.25 each.
    const float step = m_Time->GetDeltaTime();
    graphic->FadeToAlpha(0.0f, step * 4.0f, false);
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i)
    {
        // Read before Frame(), so entry 0 shows the state directly after the call that started the
        // fade, and entry i the state after i frames.
        alphas.push_back(renderer->GetColor().a);
        Frame();
    }
    EXPECT_NEAR(alphas[0], 0.75f, 1e-4f) << "the first step runs when the fade starts";
    EXPECT_NEAR(alphas[1], 0.5f, 1e-4f);
    EXPECT_NEAR(alphas[2], 0.25f, 1e-4f);
    EXPECT_NEAR(alphas[3], 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(renderer->GetColor().g, 0.5f) << "an alpha fade keeps the colour channels";
    // The fade works on the renderer's colour and leaves the graphic's own colour alone, so the
    // two alphas differ here: 0 on the renderer, 1 on the graphic.
    EXPECT_FLOAT_EQ(graphic->GetVertexColor().a, 1.0f);

    graphic->FadeToColor(Color(0.0f, 0.0f, 1.0f, 1.0f), step * 2.0f, false, false);
    // Three frames for a fade of two steps, so the values read next are final and not partway.
    Frame();
    Frame();
    Frame();
    const Color faded = renderer->GetColor();
    EXPECT_FLOAT_EQ(faded.b, 1.0f);
    EXPECT_FLOAT_EQ(faded.r, 0.0f);
    EXPECT_FLOAT_EQ(faded.a, 0.0f) << "colour only: alpha stays";

    // Nothing to fade: the shown colour again, or neither part of it.
    graphic->FadeToColor(faded, step * 2.0f, false, true);
    // With colour and alpha both switched off the call must do nothing. A fade to white would have
    // raised red above 0 from its first step, which the check below would catch.
    graphic->FadeToColor(Color(1.0f, 1.0f, 1.0f, 1.0f), step * 2.0f, false, false, false);
    Frame();
    EXPECT_FLOAT_EQ(renderer->GetColor().r, 0.0f);
}

TEST_F(GraphicSuite, EachCanvasListsItsGraphicsAndAMoveChangesTheLists)
{
    Node* otherObject = m_Objects.Object("other canvas");
    auto* other = otherObject->AddComponentOfType<TavixEngine::Canvas>();
    PlainGraphic* graphic = NewGraphic("moving", Vector2(0.0f, 0.0f), Vector2(4.0f, 4.0f));
    EXPECT_EQ(graphic->GetCanvas(), m_Canvas);
    EXPECT_TRUE(GraphicTable::GetGraphicsOf(m_Canvas)->Contains(graphic));
    // No Frame() follows the move: the canvas lookup and both lists have to be right as soon as
    // the parent changes.
    graphic->get_transform()->SetParent(otherObject->get_transform(), false);
    EXPECT_EQ(graphic->GetCanvas(), other);
    EXPECT_FALSE(GraphicTable::GetGraphicsOf(m_Canvas)->Contains(graphic));
    EXPECT_TRUE(GraphicTable::GetGraphicsOf(other)->Contains(graphic));
    graphic->set_enabled(false);
    // Disabling takes the graphic out of its canvas's list. The lookup still returns a list, an
    // empty one, and does the same for a null canvas, so callers here can read the count without a
    // null check.
    EXPECT_EQ(GraphicTable::GetGraphicsOf(other)->get_Count(), 0);
    EXPECT_EQ(GraphicTable::GetGraphicsOf(nullptr)->get_Count(), 0);
}
