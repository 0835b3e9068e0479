// A canvas driven from scripts on the real GLES device (llvmpipe, 64 x 64 back buffer), read back: a
// text element laid out by the script text generator and a coloured rectangle, both handed to their
// canvas renderers through the script API.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
template <class T>
using List = System::Collections::Generic::List<T>;

namespace
{
constexpr int kScreen = 64;
constexpr int kHalf = kScreen / 2;
constexpr int kFontSize = 16;
constexpr uint8_t kInk = 128;

std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

template <class Script, class Native>
Script* ScriptOf(Native* native)
{
    return static_cast<Script*>(GetScriptingObjectForNative(native));
}

// Two triangles for each quad of four vertices.
List<int32_t>* QuadTriangles(int32_t vertexCount)
{
    auto* triangles = List<int32_t>::New();
    // Vertices past the last full four are dropped by the division. Eight vertices give 0, 1, 2,
    // 2, 3, 0 and then 4, 5, 6, 6, 7, 4.
    for (int32_t q = 0; q < vertexCount / 4; ++q)
        for (int32_t corner : {0, 1, 2, 2, 3, 0})
            triangles->Add(4 * q + corner);
    return triangles;
}

// A script mesh of the UI vertices through the renderer's stream split, drawn as quads.
Api::Mesh* MeshOfVertices(List<Api::UIVertex>* verts)
{
    auto* positions = List<Api::Vector3>::New();
    auto* colors = List<Api::Color32>::New();
    auto* uv0S = List<Api::Vector2>::New();
    auto* uv1S = List<Api::Vector2>::New();
    auto* normals = List<Api::Vector3>::New();
    auto* tangents = List<Api::Vector4>::New();
    auto* indices = List<int32_t>::New();
    // The split numbers the vertices one after another in indices, which does not describe quads,
    // so the triangles come from QuadTriangles instead. Of the component lists only positions,
    // colours and uv0 go into the mesh.
    Api::CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
    auto* mesh = VortanNew<Api::Mesh>();
    mesh->SetVertexList(positions);
    mesh->SetColor32List(colors);
    mesh->SetUvList(0, uv0S);
    mesh->SetTriangles(QuadTriangles(verts->get_Count()), 0);
    return mesh;
}

bool IsInk(const Pixel& p)
{
    // All three channels have to pass, so white glyph pixels count while the red rectangle, with
    // almost no green or blue, does not and stays out of the stray count.
    return p[0] > kInk && p[1] > kInk && p[2] > kInk;
}
} // namespace

// Joins the GLES device fixture with the UI object helpers. SetUp registers the UI shader by name
// in the script mapper and sizes the screen to the area read back; TearDown clears the mapper slot
// and sets another screen size, since both are global and later tests in the same run would see
// them.
class CanvasReadBackGLES : public MaterialsGLESTest, protected UIObjects
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        ScreenManagerIPhone::SetScreenSize(kScreen, kScreen);
        // A default material made earlier without the shader goes, so the canvas makes it again.
        if (Material* earlier = UI::Canvas::GetDefaultCanvasMaterial())
            DestroyAndFreeObject(earlier);
        Shader* shader = Keep(LoadTestShader(ReadContentFile("BuiltinResources/UI-Default.shader"),
                                             {{"UI-Default.glsl", ReadContentFile("BuiltinResources/UI-Default.glsl")}}));
        ASSERT_NE(shader, nullptr);
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
    }
    void TearDown() override
    {
        DestroyUIObjects();
        // Null when a test stopped at an assertion before it made the font.
        if (m_Font != nullptr)
            DestroyFont(m_Font);
        // The default material is held globally; destroying it here keeps one made with this
        // fixture's shader from reaching later tests.
        if (Material* material = UI::Canvas::GetDefaultCanvasMaterial())
            DestroyAndFreeObject(material);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        ScreenManagerIPhone::SetScreenSize(800, 600);
        MaterialsGLESTest::TearDown();
    }

    // One frame of the canvas hooks over a black display.
    void Frame()
    {
        // The order matters: rectangles and camera canvases are brought up to date first, then the
        // will-render event lets handlers change elements, and only then is the display cleared
        // and the overlays drawn on it.
        UI::CanvasRegistry::UpdateRects();
        UI::CanvasRegistry::AlignCameraCanvases();
        UI::CanvasRegistry::WillRenderCanvases();
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        UI::CanvasRegistry::RenderOverlays(0);
        EXPECT_TRUE(NoGLError());
    }

    TextRendering::Font* m_Font = nullptr;
};

TEST_F(CanvasReadBackGLES, TextFromTheGeneratorAndAColouredRectangleDrawThroughScriptRenderers)
{
    UI::Canvas* canvas = MakeCanvas("Canvas");
    canvas->SetStoredRenderMode(UI::ScreenSpaceOverlay);
    Api::Material* material = Api::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(ScriptingObjectToNative(material), static_cast<Object*>(UI::Canvas::GetDefaultCanvasMaterial()));

    // The rectangle: white vertices over the display pixels [0, 16) x [0, 16), red from the renderer.
    auto* quad = List<Api::UIVertex>::New();
    // The corners run round the square, as the index pattern 0, 1, 2, 2, 3, 0 needs to cover it
    // with two triangles.
    const float corners[4][2] = {{0, 0}, {0, 16}, {16, 16}, {16, 0}};
    for (const auto& c : corners)
    {
        Api::UIVertex v = Api::UIVertex::simpleVertex;
        // Canvas coordinates start at the display's centre, so 32 is taken off: corner (16, 16)
        // becomes (-16, -16).
        v.position = Api::Vector3(c[0] - kHalf, c[1] - kHalf, 0.0f);
        v.uv0 = Api::Vector2(c[0] / 16.0f, c[1] / 16.0f);
        quad->Add(v);
    }
    auto* rect = ScriptOf<Api::CanvasRenderer>(MakeRenderer("Rect", ObjectOf(canvas)));
    Texture2D* white = MakeTexture(1, 1, {ColorRGBAf(1, 1, 1, 1)});
    rect->SetMesh(MeshOfVertices(quad));
    rect->SetMaterialAndTexture(material, ScriptOf<Api::Texture>(white));
    rect->SetColor(Api::Color(1.0f, 0.0f, 0.0f, 1.0f));

    // The text: laid out into the display's top half, upper left, in white.
    m_Font = MakeDynamicFont(kFontSize);
    auto* generator = VortanNew<Api::TextGenerator>();
    Api::TextGenerationSettings settings;
    settings.font = ScriptOf<Api::Font>(m_Font);
    settings.color = Api::Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.fontSize = kFontSize;
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    // A 64 by 32 area with its pivot at the lower left gives vertices measured from that corner. y
    // is not shifted below, so the area starts at the centre line and fills the top half of the
    // display.
    settings.generationExtents = Api::Vector2(float(kScreen), float(kHalf));
    settings.pivot = Api::Vector2(0.0f, 0.0f);
    ASSERT_TRUE(generator->Populate(Text("HI"), settings));
    auto* glyphs = List<Api::UIVertex>::New();
    float textRight = 0.0f; // in display pixels
    // v is a copy, so the shift changes the list built here and not the generator's own vertices.
    // textRight is taken before the shift and is therefore already a display column.
    for (Api::UIVertex v : *generator->get_verts())
    {
        textRight = std::max(textRight, v.position.x);
        v.position.x -= kHalf; // the generation area's lower left at the display centre's left edge
        glyphs->Add(v);
    }
    ASSERT_GE(glyphs->get_Count(), 8);
    Texture2D* fontTexture = PPtr<Texture2D>(m_Font->GetTexture());
    ASSERT_NE(fontTexture, nullptr);
    auto* label = ScriptOf<Api::CanvasRenderer>(MakeRenderer("Label", ObjectOf(canvas)));
    label->SetMesh(MeshOfVertices(glyphs));
    label->SetMaterialAndTexture(material, ScriptOf<Api::Texture>(fontTexture));
    // textRight later decides which ink is in place, so it is bounded here: a value too large
    // would accept ink far off the text.
    ASSERT_GT(textRight, 8.0f);
    ASSERT_LT(textRight, float(kHalf)) << "two letters of 16 pixels";

    Frame();
    EXPECT_GE(label->get_absoluteDepth(), 0) << "drawn by the canvas";

    const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
    // Rows start at the bottom, so y = 0 is the row where the rectangle begins; (16, 8) is element
    // 8 * 64 + 16 = 528.
    const auto at = [&](int x, int y) { return pixels[size_t(y) * kScreen + size_t(x)]; };
    for (const auto& p : {at(0, 0), at(8, 8), at(15, 15)})
    {
        EXPECT_GT(p[0], 250);
        EXPECT_LT(p[1], 5) << "the renderer's colour tints the white vertices";
    }
    EXPECT_LT(at(16, 8)[0], 5) << "the rectangle ends at 16";
    int topInk = 0, strayInk = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
        {
            if (!IsInk(at(x, y)))
                continue;
            // The cast cuts off the fraction and the 1 leaves room for an edge pixel: a right edge
            // of 20.6 accepts columns up to 21.
            if (y >= kHalf && x <= int(textRight) + 1)
                ++topInk;
            else
                ++strayInk;
        }
    EXPECT_GT(topInk, 20) << "the glyphs of \"HI\" in the top half, within the text's width";
    EXPECT_EQ(strayInk, 0);
}
