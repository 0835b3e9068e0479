/*
 * Checks how Text turns a font, a string and its settings into a canvas mesh, layout sizes and
 * entries in the font tracker. The fixture gives each of its tests a bitmap font and, on request,
 * a dynamic one; a test changes a Text, usually runs Frame(), and reads back the work mesh, the
 * renderer probe or the tracker table. Expected quads and sizes come from a separate TextGenerator
 * filled with the text's own settings, so no glyph positions are written down here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
namespace Api = TavixEngine;

namespace
{
Api::Font* WrapperOf(TextRendering::Font* font)
{
    return static_cast<Api::Font*>(GetScriptingObjectForNative(font));
}

// Tolerates float residue up to 0.001: 2.9995 passes, 2.4 fails.
bool Whole(float value)
{
    return std::fabs(value - std::round(value)) < 1e-3f;
}

// Marks seen through the graphic's dirty listeners.
struct Marks
{
    int vertices = 0;
    int layout = 0;
};
// The listeners are lambdas that capture nothing, so their counters need static storage. The
// values outlive a test; Listen() zeroes them before use.
Marks s_Marks;

class TextSuite : public GraphicSuite
{
protected:
    void SetUp() override
    {
        GraphicSuite::SetUp();
        m_MetricNative = MakeMetricFont();
        m_Metric = WrapperOf(m_MetricNative);
    }
    // The base class tears down first, while the fonts still exist. A null pointer means the font
    // was never made or the test destroyed it itself.
    void TearDown() override
    {
        GraphicSuite::TearDown();
        if (m_MetricNative != nullptr)
            DestroyFont(m_MetricNative);
        if (m_DynamicNative != nullptr)
            DestroyFont(m_DynamicNative);
    }
    Api::Font* Dynamic()
    {
        if (m_DynamicNative == nullptr)
            m_DynamicNative = MakeDynamicFont(16);
        return WrapperOf(m_DynamicNative);
    }
    Text* NewText(const char* name, Api::Font* font, const char* content, Vector2 size = Vector2(200.0f, 50.0f))
    {
        Text* text = NewDrawable<Text>(name, Vector2(0.0f, 0.0f), size);
        text->SetFont(font);
        text->SetContent(System::String::New(content));
        return text;
    }
    // Marks raised by earlier setup are not counted, because the listeners are added after it.
    // Listening to two texts in one test would mix their marks in the same counters.
    static void Listen(Text* text)
    {
        s_Marks = Marks();
        text->AddVerticesDirtyListener(
            VortanDelegateForCallable<Graphic::Listener, void>([]() { ++s_Marks.vertices; }));
        text->AddLayoutDirtyListener(VortanDelegateForCallable<Graphic::Listener, void>([]() { ++s_Marks.layout; }));
    }
    // The generator's own quads for the text's current settings, as a fresh generator lays them out.
    static std::vector<Api::UIVertex> GeneratorQuads(Text* text)
    {
        auto* generator = VortanNew<Api::TextGenerator>();
        const Api::TextGenerationSettings settings =
            text->BuildGeneratorSettings(text->GetRectTransform()->get_rect().GetSize());
        EXPECT_TRUE(generator->Populate(text->GetContent(), settings));
        auto* verts = generator->get_verts();
        // The vertices are copied out before the generator that holds them is disposed.
        std::vector<Api::UIVertex> out(verts->begin(), verts->end());
        generator->Dispose();
        return out;
    }

    TextRendering::Font* m_MetricNative = nullptr;
    TextRendering::Font* m_DynamicNative = nullptr;
    Api::Font* m_Metric = nullptr;
};
} // namespace

// The generator works in pixels and the mesh in canvas units, so positions are divided by
// TextPixelsPerUnit(). The bitmap font of size 10 at point size 5 gives 10 / 5 = 2 pixels a unit,
// hence the factor 0.5; the canvas scale of 3 plays no part. The dynamic font follows the canvas
// scale of 2, which gives 1 / 2 = 0.5.
TEST_F(TextSuite, TheMeshIsTheGeneratorsQuadsInCanvasUnitsWithoutTheClosingQuad)
{
    struct Case
    {
        const char* what;
        bool dynamic;
        int32_t pointSize;
        float canvasScale;
        float unitsPerPixel; // what the generator's pixels become
    };
    const Case cases[] = {
        {"a bitmap font at its own size", false, 10, 1.0f, 1.0f},
        {"a bitmap font of size 10 at point size 5", false, 5, 3.0f, 0.5f},
        {"a dynamic font on a canvas scaled 2", true, 16, 2.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        m_Canvas->set_scaleFactor(c.canvasScale);
        Text* text = NewText(c.what, c.dynamic ? Dynamic() : m_Metric, "Play on");
        text->SetPointSize(c.pointSize);
        Frame();
        EXPECT_FLOAT_EQ(text->TextPixelsPerUnit(), 1.0f / c.unitsPerPixel) << c.what;
        const std::vector<Api::UIVertex> quads = GeneratorQuads(text);
        const std::vector<Vector3> mesh = WorkVertices();
        ASSERT_GE(quads.size(), 8u) << c.what;
        ASSERT_EQ(mesh.size(), quads.size() - 4) << c.what << ": every quad but the generator's last";
        for (size_t i = 0; i < mesh.size(); ++i)
        {
            EXPECT_NEAR(mesh[i].x, quads[i].position.x * c.unitsPerPixel, 1e-4f) << c.what << " vertex " << i;
            EXPECT_NEAR(mesh[i].y, quads[i].position.y * c.unitsPerPixel, 1e-4f) << c.what << " vertex " << i;
        }
        EXPECT_EQ(WorkTriangles().size(), mesh.size() / 4 * 6) << c.what;
        // Switched off before the next case creates its text, so the loop never has two of them
        // active in one frame.
        text->get_gameObject()->SetActive(false);
    }
}

// The rect sits at (0.3, 0.6), so a local vertex is on a pixel when its coordinate plus that
// fraction is whole: x = -12.3 gives -12. The shift is measured at vertex 0 and must be the same
// for the others; rounding each vertex by itself would distort the glyphs.
TEST_F(TextSuite, OnAPixelPerfectCanvasTheWholeTextMovesByTheFractionThatPutsItsFirstVertexOnAPixel)
{
    NativeOf<::UI::Canvas>(m_Canvas)->SetOwnPixelPerfect(true);
    Text* text = NewDrawable<Text>("snapped", Vector2(0.3f, 0.6f), Vector2(101.0f, 40.0f));
    text->SetFont(m_Metric);
    text->SetPointSize(10); // the font's own size: one unit a pixel
    text->SetContent(System::String::New("ab\ncd"));
    text->SetAnchor(4);
    Frame();
    const std::vector<Api::UIVertex> quads = GeneratorQuads(text);
    const std::vector<Vector3> mesh = WorkVertices();
    ASSERT_EQ(mesh.size(), quads.size() - 4);
    ASSERT_FALSE(mesh.empty());
    const float dx = mesh[0].x - quads[0].position.x;
    const float dy = mesh[0].y - quads[0].position.y;
    EXPECT_TRUE(Whole(mesh[0].x + 0.3f)) << mesh[0].x;
    EXPECT_TRUE(Whole(mesh[0].y + 0.6f)) << mesh[0].y;
    // With a zero shift the other checks could pass without any snapping having taken place.
    EXPECT_GT(std::fabs(dx) + std::fabs(dy), 1e-3f) << "the rect's fraction was taken up";
    for (size_t i = 1; i < mesh.size(); ++i)
    {
        EXPECT_NEAR(mesh[i].x - quads[i].position.x, dx, 1e-4f) << i;
        EXPECT_NEAR(mesh[i].y - quads[i].position.y, dy, 1e-4f) << i;
    }
}

// One text is changed step by step, so the point size of 0 is still set when the font changes. The
// bitmap font ignores the canvas factor of 1.5, while a dynamic font, or none at all, takes it.
TEST_F(TextSuite, ThePixelScaleFollowsTheFontKindAndTheCanvas)
{
    m_Canvas->set_scaleFactor(1.5f);
    Text* text = NewText("scaled", m_Metric, "x");
    text->SetPointSize(5);
    EXPECT_FLOAT_EQ(text->TextPixelsPerUnit(), 2.0f) << "bitmap size 10 over point size 5";
    text->SetPointSize(0);
    EXPECT_FLOAT_EQ(text->TextPixelsPerUnit(), 1.0f) << "no point size";
    text->SetFont(Dynamic());
    EXPECT_FLOAT_EQ(text->TextPixelsPerUnit(), 1.5f) << "a dynamic font takes the canvas scale";
    text->SetFont(nullptr);
    EXPECT_FLOAT_EQ(text->TextPixelsPerUnit(), 1.5f) << "no font";

    // Built by hand instead of with NewText(), because this case needs a text that has no canvas.
    Node* loose = m_Objects.Object("loose");
    loose->AddComponentOfType<CanvasRenderer>();
    Text* outside = loose->AddComponentOfType<Text>();
    outside->SetFont(Dynamic());
    EXPECT_FLOAT_EQ(outside->TextPixelsPerUnit(), 1.0f) << "no canvas";
}

TEST_F(TextSuite, SettersMarkOnlyOnAChangeAndOnlyWhatTheSettingAffects)
{
    Text* text = NewText("marks", m_Metric, "abc");
    Frame();
    Listen(text);
    struct Case
    {
        const char* what;
        void (*change)(Text*);
        int vertices;
        int layout;
    };
    // The rows run in order on one text and depend on each other. Null followed by an empty string
    // counts as the same content, and the repeated "de" and anchor 4 raise nothing because an
    // earlier row set them. No Frame() runs in between, yet each real change is counted, so
    // listeners fire per mark and not once a frame.
    const Case cases[] = {
        {"clearing the content", [](Text* t) { t->SetContent(nullptr); }, 1, 0},
        {"clearing it again", [](Text* t) { t->SetContent(System::String::New("")); }, 0, 0},
        {"new content", [](Text* t) { t->SetContent(System::String::New("de")); }, 1, 1},
        {"the same content", [](Text* t) { t->SetContent(System::String::New("de")); }, 0, 0},
        {"align to glyph bounds", [](Text* t) { t->SetAlignToGlyphBounds(true); }, 1, 0},
        {"anchor", [](Text* t) { t->SetAnchor(4); }, 1, 1},
        {"the same anchor", [](Text* t) { t->SetAnchor(4); }, 0, 0},
        {"point size", [](Text* t) { t->SetPointSize(20); }, 1, 1},
        {"line height", [](Text* t) { t->SetLineHeightScale(1.5f); }, 1, 1},
        {"width overflow", [](Text* t) { t->SetWidthOverflow(1); }, 1, 1},
    };
    for (const Case& c : cases)
    {
        s_Marks = Marks();
        c.change(text);
        EXPECT_EQ(s_Marks.vertices, c.vertices) << c.what;
        EXPECT_EQ(s_Marks.layout, c.layout) << c.what;
    }
    EXPECT_EQ(text->GetContent()->ToUtf8(), "de");
    Frame();
}

TEST_F(TextSuite, WithoutAFontTheOldMeshStaysAndLayoutSizesComeFromTheLayoutGenerator)
{
    Text* text = NewText("sizes", m_Metric, "ab cd ef");
    text->SetPointSize(10);
    Frame();
    const size_t drawn = WorkVertices().size();
    ASSERT_GT(drawn, 0u);

    auto* generator = VortanNew<Api::TextGenerator>();
    const float width = generator->GetPreferredWidth(text->GetContent(), text->BuildGeneratorSettings(Vector2(0.0f, 0.0f)));
    // The height is measured against the width the text really has, since wrapping decides the
    // number of lines.
    const float height = generator->GetPreferredHeight(
        text->GetContent(), text->BuildGeneratorSettings(Vector2(text->GetPixelSnappedRect().GetWidth(), 0.0f)));
    generator->Dispose();
    auto* rect = text->GetRectTransform();
    EXPECT_GT(width, 0.0f);
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredWidth(rect), width);
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredHeight(rect), height);
    EXPECT_FLOAT_EQ(LayoutQuery::GetMinimumWidth(rect), 0.0f);

    // Point size 5 doubles the pixel scale: the same glyphs measure half as many canvas units.
    text->SetPointSize(5);
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredWidth(rect), width / 2.0f);

    // The explicit mark below requests a rebuild in any case, so an unchanged count shows that the
    // frame skipped the mesh, not that nothing was asked for.
    const int32_t uploads = ProbeOf(text)->m_Calls;
    text->SetFont(nullptr);
    text->MarkVerticesDirty();
    Frame();
    EXPECT_EQ(ProbeOf(text)->m_Calls, uploads) << "no mesh is built without a font";
}

// The table maps a font to the set of texts using it, so two texts on one font give one entry with
// a count of 2. The texts then leave one by one, by being disabled or by changing font; an emptied
// set loses its entry, and the subscription ends with the last one.
TEST_F(TextSuite, TheTrackerKeepsOneSetPerFontAndSubscribesWhileAnyTextIsRegistered)
{
    Text* first = NewText("first", m_Metric, "a");
    Text* second = NewText("second", m_Metric, "b");
    ASSERT_TRUE(FontRebuildTracker::IsSubscribed());
    TextSet* set = nullptr;
    ASSERT_TRUE(FontRebuildTracker::Table()->TryGetValue(m_Metric, set));
    EXPECT_EQ(set->get_Count(), 2);
    EXPECT_EQ(FontRebuildTracker::Table()->get_Count(), 1);
    Frame();

    // A rebuild of the font re-meshes both texts in the next frame.
    Listen(first);
    Api::Font::InvokeTextureRebuilt_Internal(m_Metric);
    EXPECT_EQ(s_Marks.vertices, 1);
    EXPECT_EQ(s_Marks.layout, 1);
    EXPECT_FALSE(first->GetTextGenerator()->m_Populated) << "the generator was invalidated";
    Frame();
    EXPECT_TRUE(second->GetTextGenerator()->m_Populated);

    first->set_enabled(false);
    EXPECT_TRUE(FontRebuildTracker::IsSubscribed());
    // Changing the font moves the registration to another key, so the text stays registered until
    // it is disabled.
    second->SetFont(Dynamic());
    EXPECT_FALSE(FontRebuildTracker::Table()->ContainsKey(m_Metric)) << "the font's last text left";
    second->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::Table()->get_Count(), 0);
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());
}

TEST_F(TextSuite, ATextWhoseFontWasDestroyedKeepsItsMeshAndNoLongerSubscribes)
{
    Text* text = NewText("orphan", m_Metric, "keep");
    Frame();
    const size_t drawn = WorkVertices().size();
    ASSERT_GT(drawn, 0u);
    DestroyFont(m_MetricNative);
    // Cleared so that TearDown() does not destroy the font a second time.
    m_MetricNative = nullptr;

    // Going off and on again makes the text leave the tracker and try to register anew, which must
    // not bring the destroyed font back into the table.
    text->set_enabled(false);
    text->set_enabled(true);
    EXPECT_EQ(FontRebuildTracker::Table()->get_Count(), 0) << "the destroyed font left the table";
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());
    const int32_t uploads = ProbeOf(text)->m_Calls;
    text->SetContent(System::String::New("changed"));
    Frame();
    EXPECT_EQ(ProbeOf(text)->m_Calls, uploads) << "the old mesh stays";
}

// The point size is clamped to 0..300 and then bounds the auto-fit range: the minimum may not
// exceed it, nor the maximum fall below it. In the first row 500 becomes 300 and lifts the maximum
// from 40 to 300; in the second the minimum drops from 20 to 14; in the third the maximum rises
// from 10 to 14.
TEST_F(TextSuite, StoredFontSettingsLoadUnderTheirFormerNamesWithTheirSizesClamped)
{
    struct Case
    {
        const char* json;
        int32_t pointSize;
        int32_t autoFitMin;
        int32_t autoFitMax;
    };
    const Case cases[] = {
        {R"({"fontSettings": {"fontSize": 500, "autoFitMinSize": 10, "autoFitMaxSize": 40}})", 300, 10, 300},
        {R"({"fontSettings": {"pointSize": 14, "autoFitMinSize": 20, "autoFitMaxSize": 40}})", 14, 14, 40},
        {R"({"fontSettings": {"pointSize": 14, "autoFitMinSize": 2, "autoFitMaxSize": 10}})", 14, 2, 14},
        {R"({"fontSettings": {"pointSize": -3, "autoFitMinSize": -1, "autoFitMaxSize": 900}})", 0, 0, 300},
    };
    for (const Case& c : cases)
    {
        Text* text = NewDrawable<Text>("loaded", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
        JsonTransferReader reader(c.json);
        TransferScriptFields(reader, text, ScriptingObjectGetClass(text), nullptr);
        EXPECT_EQ(text->GetPointSize(), c.pointSize) << c.json;
        EXPECT_EQ(text->GetAutoFitMinSize(), c.autoFitMin) << c.json;
        EXPECT_EQ(text->GetAutoFitMaxSize(), c.autoFitMax) << c.json;
    }
    const char* renamed = R"({"fontSettings": {"fontStyle": 2, "alignment": 7, "richText": false}})";
    Text* text = NewDrawable<Text>("renamed", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    JsonTransferReader reader(renamed);
    TransferScriptFields(reader, text, ScriptingObjectGetClass(text), nullptr);
    EXPECT_EQ(text->GetFaceStyle(), 2);
    EXPECT_EQ(text->GetAnchor(), 7);
    EXPECT_FALSE(text->GetMarkupEnabled());
}

// Anchors 0 to 8 run row by row from the top left: x is half the column (anchor % 3), y is 1 minus
// half the row (anchor / 3, whole division). Anchor 5 is column 2, row 1, so (1, 0.5).
TEST(TextAnchors, EachAnchorMapsToItsPivotAndOthersToTheOrigin)
{
    const std::pair<int32_t, Vector2> cases[] = {
        {0, {0.0f, 1.0f}}, {1, {0.5f, 1.0f}}, {2, {1.0f, 1.0f}}, {3, {0.0f, 0.5f}}, {4, {0.5f, 0.5f}},
        {5, {1.0f, 0.5f}}, {6, {0.0f, 0.0f}}, {7, {0.5f, 0.0f}}, {8, {1.0f, 0.0f}}, {9, {0.0f, 0.0f}},
        {-1, {0.0f, 0.0f}},
    };
    for (const auto& [anchor, pivot] : cases)
    {
        const Vector2 got = Text::AnchorToPivot(anchor);
        EXPECT_FLOAT_EQ(got.x, pivot.x) << anchor;
        EXPECT_FLOAT_EQ(got.y, pivot.y) << anchor;
    }
}
