#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Text/FreeTypeGlue.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
constexpr int kScreen = 64;
const ColorRGBAf kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);

std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

testing::AssertionResult Rgb(const Pixel& pixel, int r, int g, int b, int tolerance = 2)
{
    const int expected[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(pixel[size_t(i)]) - expected[i]) > tolerance)
            return testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2])
                                               << ") expected (" << r << ", " << g << ", " << b << ")";
    }
    return testing::AssertionSuccess();
}

std::vector<uint16_t> Text16(const char* text)
{
    return std::vector<uint16_t>(text, text + std::strlen(text));
}

GUIContentNative Content(const std::vector<uint16_t>& units)
{
    GUIContentNative content;
    content.text = units.data();
    content.textLength = int32_t(units.size());
    return content;
}
} // namespace

// The hidden GUI shaders of Content/ on the GLES device, a 64 x 64 screen, and one GUI state in a
// repaint pass over the whole screen. GUI y runs down from the top: pixel (x, y) reads back at row
// 63 - y.
class GUIDrawingGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"Internal-GUITexture", "Internal-GUITextureClip", "Internal-GUITextureClipText", "Internal-GUITextureBlit"})
        {
            const std::string base = std::string("BuiltinResources/") + name;
            Shader* shader = Keep(LoadTestShader(ReadContentFile(base + ".shader"), {{std::string(name) + ".glsl", ReadContentFile(base + ".glsl")}}));
            ASSERT_NE(shader, nullptr) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        m_Started = !IsIMGUIInitialized();
        InitializeIMGUI();
        BeginRepaint();
    }
    void TearDown() override
    {
        State().clipStack.Clear();
        State().enabled = 1;
        if (m_Started)
            CleanupIMGUI();
        TextRendering::FlushTextMeshGenerators();
        for (Object* material : {static_cast<Object*>(GetGUIBlendMaterial()), static_cast<Object*>(GetGUIClipTextMaterial()),
                                 static_cast<Object*>(GetGUIBlitMaterial()), static_cast<Object*>(GetGUITextureMaterial()),
                                 static_cast<Object*>(GetGUIClipTexture())})
            if (material != nullptr)
                DestroyAndFreeObject(material);
        for (TextRendering::Font* font : m_Fonts)
            DestroyFont(font);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        MaterialsGLESTest::TearDown();
    }

    GUIState& State() { return *GetGUIState(0); }

    // A repaint event with the mouse at the point, the clip stack begun over black.
    void BeginRepaint(Vector2f mouse = Vector2f(-100.0f, -100.0f))
    {
        GUIState& state = State();
        state.clipStack.Clear();
        *state.event = InputEvent(0);
        state.event->type = kEventRepaint;
        state.event->mousePosition = mouse;
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        state.clipStack.Begin(*state.event);
    }

    Pixel At(int x, int y) { return ReadOne(x, kScreen - 1 - y); }

    // width x height texels filled by the function of (x, y), point-sampled.
    template <class F>
    Texture2D* MakeTexture(int width, int height, F texel)
    {
        Texture2D* texture = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texture->SetPixel(0, x, y, texel(x, y));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }
    Texture2D* Solid(const ColorRGBAf& color)
    {
        return MakeTexture(4, 4, [&](int, int) { return color; });
    }

    // Carets and selections draw with the built-in white texture, made once per process: upload it to
    // this test's device.
    static void UseBuiltinWhiteTexture()
    {
        CreateBuiltinTextures();
        GetBuiltinWhiteTexture()->UploadToGfxDevice();
    }

    TextRendering::Font* Font(int size)
    {
        m_Fonts.push_back(MakeDynamicFont(size));
        return m_Fonts.back();
    }

    bool m_Started = false;
    std::vector<TextRendering::Font*> m_Fonts;
};

// A nine-sliced texture keeps its 2-texel corners at 2 pixels whatever the rectangle's size; the
// edges and the centre stretch. A source rectangle picks part of the texture.
TEST_F(GUIDrawingGLES, NineSliceCornersStayUnscaled)
{
    Texture2D* texture = MakeTexture(8, 8, [](int x, int y) {
        const bool edgeX = x < 2 || x >= 6, edgeY = y < 2 || y >= 6;
        return edgeX && edgeY ? kRed : (edgeX || edgeY ? kGreen : kBlue);
    });
    DrawGUITexture(Rectf(8.0f, 8.0f, 40.0f, 30.0f), texture, 2, 2, 2, 2, ColorRGBA32::white, nullptr, -1);
    EXPECT_TRUE(NoGLError());
    for (auto [x, y] : {std::pair{8, 8}, {9, 9}, {46, 8}, {47, 9}, {8, 36}, {9, 37}, {46, 36}, {47, 37}})
        EXPECT_TRUE(Rgb(At(x, y), 255, 0, 0)) << x << ", " << y;
    for (auto [x, y] : {std::pair{10, 8}, {45, 9}, {8, 10}, {47, 35}, {20, 37}})
        EXPECT_TRUE(Rgb(At(x, y), 0, 255, 0)) << x << ", " << y;
    EXPECT_TRUE(Rgb(At(20, 20), 0, 0, 255));
    EXPECT_TRUE(Rgb(At(7, 20), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(48, 20), 0, 0, 0));

    // The left half of a red | blue texture over the whole rectangle; a rectangle at 50.4 wide 10.3
    // covers pixels 50 to 60.
    BeginRepaint();
    Texture2D* halves = MakeTexture(2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    DrawGUITexture(Rectf(50.4f, 0.0f, 10.3f, 8.0f), halves, Rectf(0.0f, 0.0f, 0.5f, 1.0f), 0, 0, 0, 0, ColorRGBA32::white, 1.0f, nullptr, -1);
    EXPECT_TRUE(Rgb(At(50, 4), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(60, 4), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(49, 4), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(61, 4), 0, 0, 0));
}

// A null texture and a pass beyond the material's are refused with their messages; nothing is drawn.
TEST_F(GUIDrawingGLES, DrawGUITextureErrors)
{
    ConsoleCapture console;
    DrawGUITexture(Rectf(0.0f, 0.0f, 64.0f, 64.0f), nullptr, ColorRGBA32::white, nullptr, -1);
    EXPECT_TRUE(console.Contains("DrawGUITexture: texture is null"));
    DrawGUITexture(Rectf(0.0f, 0.0f, 64.0f, 64.0f), Solid(kWhite), ColorRGBA32::white, nullptr, 1);
    EXPECT_TRUE(console.Contains("Invalid pass number (1) for Graphics.DrawTexture. Material="));
    EXPECT_TRUE(console.Contains("npasses=1"));
    EXPECT_TRUE(Rgb(At(32, 32), 0, 0, 0));
}

// With a render texture bound the clip projection spans the texture, not the 64 x 64 screen: a
// rectangle of 16 GUI units covers 16 of its 32 pixels.
TEST_F(GUIDrawingGLES, TheProjectionSpansTheBoundRenderTexture)
{
    RenderTexture* target = Keep(NewObject<RenderTexture>());
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetFilterMode(kTexFilterNearest);
    target->OnAfterLoad(4);
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0, 0));
    BeginRepaint();
    DrawGUITexture(Rectf(0.0f, 0.0f, 16.0f, 16.0f), Solid(kRed), ColorRGBA32::white, nullptr, -1);
    EXPECT_TRUE(NoGLError());
    // GUI y runs down from the top: GUI row y reads back at row 31 - y.
    EXPECT_TRUE(Rgb(ReadOne(0, 31), 255, 0, 0));
    EXPECT_TRUE(Rgb(ReadOne(15, 16), 255, 0, 0));
    EXPECT_TRUE(Rgb(ReadOne(16, 16), 0, 0, 0));
    EXPECT_TRUE(Rgb(ReadOne(15, 15), 0, 0, 0));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

// The clip texture: clear on its one-texel border, opaque inside.
TEST_F(GUIDrawingGLES, ClipTextureBorderIsClear)
{
    EnsureGUIClipTexture();
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetDataWidth(), kGUIClipTextureSize);
    for (auto [x, y, value] : {std::tuple{0, 5, 0}, {15, 5, 0}, {5, 0, 0}, {5, 15, 0}, {1, 1, 255}, {14, 14, 255}, {8, 8, 255}})
        EXPECT_NEAR(clip->GetPixel(0, x, y).a, value / 255.0f, 1e-3f) << x << ", " << y;
}

// A button's background follows its state (normal, hover, active), drawn on the snapped rectangle,
// and its label's glyphs are FreeType's bitmaps.
TEST_F(GUIDrawingGLES, ButtonStatesAndLabelGlyphs)
{
    GUIStyle style;
    style.m_Normal.m_Background = Solid(kRed)->GetInstanceID();
    style.m_Hover.m_Background = Solid(kGreen)->GetInstanceID();
    style.m_Active.m_Background = Solid(kBlue)->GetInstanceID();
    style.m_Normal.m_TextColor = style.m_Hover.m_TextColor = style.m_Active.m_TextColor = kWhite;
    style.m_Font = Font(12)->GetInstanceID();
    style.m_Alignment = 4;
    const std::vector<uint16_t> units = Text16("Tg");
    const GUIContentNative content = Content(units);
    const Rectf rect(4.4f, 6.6f, 40.0f, 24.0f); // snapped: x 4 to 44, y 7 to 31
    BehaviourGUIState owner;
    const auto repaint = [&](Vector2f mouse) {
        BeginRepaint(mouse);
        BeginOnGUI(State(), &owner);
        DoButton(State(), rect, content, style);
        EndOnGUI(State());
    };
    repaint(Vector2f(60.0f, 60.0f));
    EXPECT_TRUE(Rgb(At(4, 7), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(43, 30), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(3, 7), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(44, 30), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(4, 31), 0, 0, 0));
    EXPECT_EQ(State().mouseUsed, 0);
    repaint(Vector2f(5.0f, 8.0f));
    EXPECT_TRUE(Rgb(At(5, 9), 0, 255, 0));
    EXPECT_EQ(State().mouseUsed, 1);
    State().shared->hotControl = owner.entries[0].id;
    repaint(Vector2f(5.0f, 8.0f));
    EXPECT_TRUE(Rgb(At(5, 9), 0, 0, 255));
    State().shared->hotControl = 0;

    // The label: white over red, so green is the glyph coverage.
    repaint(Vector2f(60.0f, 60.0f));
    const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
    const TextRendering::TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(
        units.data(), int(units.size()), m_Fonts[0], 4, TextRendering::kTextAlignFromAnchor, true, true,
        ColorRGBA32::FromFloatColor(kWhite), 0, 0.0f, 16.0f, 1.0f, 1.0f, 0);
    const Rectf snapped(4.0f, 7.0f, 40.0f, 24.0f);
    const GUIContentLayout layout = LayoutGUIContent(snapped, Vector2f(0.0f, 0.0f), Vector2f(generator->GetRect().width, generator->GetRect().height),
                                                     0, 4, Vector2f(0.0f, 0.0f));
    const Vector2f origin = TextRendering::TextOrigin(*generator, layout.textRect);
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");
    const float ascent = std::floor(m_Fonts[0]->Impl().m_Ascent + 0.5f);
    std::vector<int> expected(size_t(kScreen) * kScreen, 0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(InitEngineFreeType(&library, GetEngineFreeTypeMemory()), 0);
    ASSERT_EQ(FT_New_Memory_Face(library, file.data(), FT_Long(file.size()), 0, &face), 0);
    FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
    for (size_t i = 0; i < units.size(); ++i)
    {
        ASSERT_EQ(FT_Load_Char(face, units[i], FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        const Vector2f pen = generator->GetCursorPositions()[i];
        const int x0 = int(origin.x + pen.x) + slot->bitmap_left;
        const int y0 = int(origin.y + pen.y + ascent) - slot->bitmap_top;
        for (int y = 0; y < int(slot->bitmap.rows); ++y)
            for (int x = 0; x < int(slot->bitmap.width); ++x)
                if (const uint8_t value = slot->bitmap.buffer[y * slot->bitmap.pitch + x])
                    expected[size_t(y0 + y) * kScreen + size_t(x0 + x)] = value;
    }
    FT_Done_Face(face);
    DoneEngineFreeType(library);
    int ink = 0, mismatches = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
        {
            const int drawn = pixels[size_t(kScreen - 1 - y) * kScreen + size_t(x)][1];
            ink += drawn != 0;
            mismatches += std::abs(drawn - expected[size_t(y) * kScreen + size_t(x)]) > 1;
        }
    EXPECT_GT(ink, 30);
    EXPECT_EQ(mismatches, 0);
}

// A label in a pushed clip fades out at the clip's edge; a clipping style also cuts its text at its
// own content rectangle.
TEST_F(GUIDrawingGLES, LabelsClipAtThePushedClipAndTheirContent)
{
    GUIStyle style;
    style.m_Normal.m_Background = Solid(kWhite)->GetInstanceID();
    Vector2f scroll(0.0f, 0.0f);
    State().clipStack.Push(*State().event, Rectf(0.0f, 0.0f, 20.0f, 64.0f), scroll, Vector2f(0.0f, 0.0f), false);
    DoLabel(State(), Rectf(4.0f, 4.0f, 40.0f, 10.0f), GUIContentNative{}, style);
    EXPECT_TRUE(Rgb(At(4, 8), 255, 255, 255));
    EXPECT_TRUE(Rgb(At(19, 8), 255, 255, 255));
    EXPECT_TRUE(Rgb(At(20, 8), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(40, 8), 0, 0, 0));
    State().clipStack.Pop(*State().event);

    GUIStyle text;
    text.m_Normal.m_TextColor = kWhite;
    text.m_Font = Font(16)->GetInstanceID();
    const std::vector<uint16_t> units = Text16("WWWWWWWWWW");
    const auto inkRight = [&](int clipping) {
        BeginRepaint();
        text.m_TextClipping = clipping;
        DoLabel(State(), Rectf(4.0f, 4.0f, 20.0f, 30.0f), Content(units), text);
        int right = -1;
        const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x)
                if (pixels[size_t(y) * kScreen + size_t(x)][0] != 0)
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(inkRight(0), 40);
    EXPECT_EQ(inkRight(1), 23);
}

// A selection from the middle of the first line to the middle of the second fills the rest of the
// first line, then the second line up to the end position.
TEST_F(GUIDrawingGLES, SelectionAcrossTwoLines)
{
    UseBuiltinWhiteTexture();
    GUIStyle style;
    style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 0); // the text stays invisible over the selection
    style.m_Font = Font(12)->GetInstanceID();
    style.m_WordWrap = true;
    const std::vector<uint16_t> units = Text16("aaaa bbbb");
    const GUIContentNative content = Content(units);
    const Rectf rect(4.0f, 4.0f, 36.0f, 40.0f);
    const Vector2f a = style.GetCursorPixelPosition(rect, content, 2);
    const Vector2f e = style.GetCursorPixelPosition(rect, content, 7);
    ASSERT_GT(e.y, a.y) << "the text must wrap onto a second line";
    const float K = GetGUIStyleLineHeight(style);
    style.DrawWithTextSelection(State(), rect, content, false, false, false, true, false, 2, 7, kRed, kBlue);
    const int lineA = int(a.y + K * 0.5f), lineE = int(e.y + K * 0.5f);
    EXPECT_TRUE(Rgb(At(int(a.x) + 1, lineA), 0, 0, 255));
    EXPECT_TRUE(Rgb(At(int(rect.x + rect.width) - 1, lineA), 0, 0, 255));
    EXPECT_TRUE(Rgb(At(int(a.x) - 2, lineA), 0, 0, 0));
    EXPECT_TRUE(Rgb(At(int(rect.x) + 1, lineE), 0, 0, 255));
    EXPECT_TRUE(Rgb(At(int(e.x) + 3, lineE), 0, 0, 0));
}

// The disabled GUI draws the normal state (never hover) at half alpha.
TEST_F(GUIDrawingGLES, DisabledGUIAtHalfAlpha)
{
    GUIStyle style;
    style.m_Normal.m_Background = Solid(kWhite)->GetInstanceID();
    style.m_Hover.m_Background = Solid(kGreen)->GetInstanceID();
    State().enabled = 0;
    style.Draw(State(), Rectf(0.0f, 0.0f, 32.0f, 32.0f), GUIContentNative{}, true, false, false, false);
    EXPECT_TRUE(Rgb(At(16, 16), 128, 128, 128, 3));
    EXPECT_TRUE(Rgb(At(40, 40), 0, 0, 0));
}

// A caret after the last character that would sit on the rectangle's right edge is pulled one pixel
// left, inside the rectangle; a disabled GUI draws no caret.
TEST_F(GUIDrawingGLES, CaretAtTheEndStaysInsideTheRectangle)
{
    UseBuiltinWhiteTexture();
    GUIStyle style;
    style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 0);
    style.m_Font = Font(12)->GetInstanceID();
    const std::vector<uint16_t> units = Text16("aaaa");
    const GUIContentNative content = Content(units);
    const Vector2f end = style.GetCursorPixelPosition(Rectf(4.0f, 4.0f, 50.0f, 20.0f), content, 4);
    const Rectf rect(4.0f, 4.0f, end.x - 4.0f, 20.0f); // the text ends on the right edge
    const int edge = int(rect.x + rect.width);
    const int middle = int(end.y + GetGUIStyleLineHeight(style) * 0.5f);
    style.DrawWithTextSelection(State(), rect, content, false, false, false, true, false, 4, 4, kRed, kBlue);
    EXPECT_TRUE(Rgb(At(edge - 1, middle), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(edge, middle), 0, 0, 0));

    BeginRepaint();
    State().enabled = 0;
    style.DrawWithTextSelection(State(), rect, content, false, false, false, true, false, 4, 4, kRed, kBlue);
    EXPECT_TRUE(Rgb(At(edge - 1, middle), 0, 0, 0));
}

namespace
{
// A behaviour on one display that draws a style over its rectangle and notes each call's event type.
class RepaintRecorder : public GUIBehaviourNode
{
public:
    RepaintRecorder(int display, const GUIStyle& drawn) : m_Displays(1 << display), m_Style(drawn) {}
    ~RepaintRecorder() override { RemoveFromList(); }

    bool DoGUI(int layoutType, int skinMode, int displayIndex) override
    {
        return IMGUIModule::DoGUI(displayIndex, &m_State, layoutType, skinMode, &Run, this, 0);
    }
    BehaviourGUIState* GetBehaviourGUIState() override { return &m_State; }
    int GetGUITargetDisplays() const override { return m_Displays; }
    bool UsesGUILayout() const override { return true; }
    int32_t GetInstanceID() const override { return 0; }

    static ScriptingException* Run(void* target)
    {
        RepaintRecorder& self = *static_cast<RepaintRecorder*>(target);
        GUIState& state = *GetCurrentGUIState();
        self.calls.push_back(state.event->type);
        DoLabel(state, Rectf(8.0f, 8.0f, 16.0f, 16.0f), GUIContentNative{}, self.m_Style);
        return nullptr;
    }

    std::vector<int> calls;

private:
    int m_Displays;
    const GUIStyle& m_Style;
    BehaviourGUIState m_State;
};
} // namespace

// Start-up installs the event dispatch in loop slot 45 and the repaint hook; the render step of a
// display repaints the GUI of that display only. (The headless surface cannot toggle sRGB writes, so
// their switching around the repaint is not observable here.)
TEST_F(GUIDrawingGLES, TheRenderStepRepaintsTheGUIOfItsDisplay)
{
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    EXPECT_EQ(table.entries[kLoopGuiEventDispatch], &DispatchGUIEvents);
    EXPECT_NE(table.entries[kHookGuiRepaint], nullptr);

    State().clipStack.Clear();
    GUIStyle style;
    style.m_Normal.m_Background = Solid(kRed)->GetInstanceID();
    RepaintRecorder onSecond(2, style);
    IMGUIModule::RegisterGUIObject(onSecond);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    PlayerRenderDisplay(0);
    EXPECT_TRUE(onSecond.calls.empty());
    EXPECT_TRUE(Rgb(At(16, 16), 0, 0, 0));

    PlayerRenderDisplay(2);
    EXPECT_EQ(onSecond.calls, (std::vector<int>{kEventLayout, kEventRepaint}));
    EXPECT_TRUE(Rgb(At(8, 8), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(23, 23), 255, 0, 0));
    EXPECT_TRUE(Rgb(At(24, 16), 0, 0, 0));
}

// A colour tag in a label colours its run; the rest keeps the style's text colour, which is applied once.
TEST_F(GUIDrawingGLES, RichTextColourTagsColourTheirRunOfALabel)
{
    GUIStyle text;
    text.m_Normal.m_TextColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    text.m_Font = Font(16)->GetInstanceID();
    text.m_RichText = true;
    const std::vector<uint16_t> units = Text16("<color=#00ff00ff>WWW</color>WWW");
    BeginRepaint();
    DoLabel(State(), Rectf(0.0f, 4.0f, 64.0f, 30.0f), Content(units), text);
    const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
    // Ink is where any channel shows; the tagged run lies left of the untagged one.
    int taggedInk = 0, plainInk = 0, greenest = 0, greyest = 0, firstPlainX = kScreen, lastTaggedX = -1;
    for (int y = 0; y < kScreen; ++y)
    {
        for (int x = 0; x < kScreen; ++x)
        {
            const Pixel& p = pixels[size_t(y) * kScreen + size_t(x)];
            if (p[1] < 24)
                continue;
            if (p[0] < p[1] / 4)
            {
                ++taggedInk;
                greenest = std::max<int>(greenest, p[1]);
                lastTaggedX = std::max(lastTaggedX, x);
            }
            else
            {
                ++plainInk;
                greyest = std::max<int>(greyest, p[0]);
                EXPECT_NEAR(p[0], p[1], 3) << "the plain run is grey at " << x << "," << y;
                firstPlainX = std::min(firstPlainX, x);
            }
        }
    }
    EXPECT_GT(taggedInk, 20) << "the tagged run is drawn green";
    EXPECT_GT(plainInk, 20);
    EXPECT_GT(greenest, 230);
    EXPECT_NEAR(greyest, 128, 8) << "the text colour once, not squared";
    EXPECT_LT(lastTaggedX, firstPlainX + 4);
}
