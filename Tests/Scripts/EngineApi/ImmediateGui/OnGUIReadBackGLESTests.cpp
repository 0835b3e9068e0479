// A script behaviour's OnGUI drawn by the module's repaint on the real GLES device (llvmpipe) and read
// back: the engine runs the pass by name (the master event, BeginGUI, OnGUI, EndGUI) around script
// calls of GUI.Box and GUI.Label.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;

namespace
{
constexpr int kScreen = 64;
constexpr const char* kTestImage = "ImmediateGuiReadBackTests.dll";

// A red box over the top-left quarter and a white label further down; the styles are set by the test.
class BoxAndLabel : public Api::VortanBehaviour
{
    VORTAN_CLASS(BoxAndLabel, Api::VortanBehaviour)
public:
    void OnGUI()
    {
        ++s_Calls;
        Api::GUI::Box(Api::Rect(4.0f, 4.0f, 24.0f, 20.0f), EngineApiTests::Text(""), s_BoxStyle);
        Api::GUI::Label(Api::Rect(4.0f, 32.0f, 56.0f, 28.0f), EngineApiTests::Text("WWW"), s_LabelStyle);
    }

    static inline Api::GUIStyle* s_BoxStyle = nullptr;
    static inline Api::GUIStyle* s_LabelStyle = nullptr;
    static inline int s_Calls = 0;
};
} // namespace

VORTAN_CLASS_BEGIN(BoxAndLabel, kTestImage, "Game", "BoxAndLabel", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// A label above a row of two buttons, all placed by the automatic layout; the styles are the test's.
class LaidOutControls : public Api::VortanBehaviour
{
    VORTAN_CLASS(LaidOutControls, Api::VortanBehaviour)
public:
    void OnGUI()
    {
        ++s_Calls;
        Api::GUIAutoLayout::LabelWithStyle(Api::GUIContent::TempText(EngineApiTests::Text("")), s_Label, nullptr);
        Api::GUIAutoLayout::BeginRow(nullptr);
        s_Clicked |= Api::GUIAutoLayout::ButtonWithStyle(Api::GUIContent::TempText(EngineApiTests::Text("")), s_First, nullptr);
        s_Clicked |= Api::GUIAutoLayout::ButtonWithStyle(Api::GUIContent::TempText(EngineApiTests::Text("")), s_Second, nullptr);
        Api::GUIAutoLayout::EndRow();
    }

    static inline Api::GUIStyle* s_Label = nullptr;
    static inline Api::GUIStyle* s_First = nullptr;
    static inline Api::GUIStyle* s_Second = nullptr;
    static inline int s_Calls = 0;
    static inline bool s_Clicked = false;
};
} // namespace

VORTAN_CLASS_BEGIN(LaidOutControls, kTestImage, "Game", "LaidOutControls", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// A square image fitted into a 40 x 20 rectangle.
class FittedImage : public Api::VortanBehaviour
{
    VORTAN_CLASS(FittedImage, Api::VortanBehaviour)
public:
    void OnGUI() { Api::GUI::DrawImage(Api::Rect(4.0f, 40.0f, 40.0f, 20.0f), s_Image, Api::GUI::kScaleToFit, true); }

    static inline Api::Texture* s_Image = nullptr;
};
} // namespace

VORTAN_CLASS_BEGIN(FittedImage, kTestImage, "Game", "FittedImage", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class OnGUIReadBack : public MaterialsGLESTest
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
    }
    void TearDown() override
    {
        if (Api::Object::IsAlive(m_GameObject))
            Api::Object::DestroyImmediate(m_GameObject, false);
        BoxAndLabel::s_BoxStyle = nullptr;
        BoxAndLabel::s_LabelStyle = nullptr;
        LaidOutControls::s_Label = LaidOutControls::s_First = LaidOutControls::s_Second = nullptr;
        FittedImage::s_Image = nullptr;
        if (m_Started)
            CleanupIMGUI();
        TextRendering::FlushTextMeshGenerators();
        for (Object* object : {static_cast<Object*>(GetGUIBlendMaterial()), static_cast<Object*>(GetGUIClipTextMaterial()),
                               static_cast<Object*>(GetGUIBlitMaterial()), static_cast<Object*>(GetGUITextureMaterial()),
                               static_cast<Object*>(GetGUIClipTexture())})
            if (object != nullptr)
                DestroyAndFreeObject(object);
        if (m_Font != nullptr)
            DestroyFont(m_Font);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        MaterialsGLESTest::TearDown();
    }

    Texture2D* Solid(const ColorRGBAf& color)
    {
        Texture2D* texture = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetPixel(0, x, y, color);
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }

    Pixel At(int x, int y) { return ReadOne(x, kScreen - 1 - y); }

    // A style of fixed size whose background is a solid colour in every state a control may show.
    Api::GUIStyle* SolidStyle(const ColorRGBAf& color, float width, float height, int horizontalMargin)
    {
        Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
        ::GUIStyle& native = *static_cast<::GUIStyle*>(style->m_NativePtr);
        const int texture = Solid(color)->GetInstanceID();
        native.m_Normal.m_Background = native.m_Hover.m_Background = native.m_Active.m_Background = texture;
        style->set_fixedWidth(width);
        style->set_fixedHeight(height);
        style->get_margin()->set_left(horizontalMargin);
        style->get_margin()->set_right(horizontalMargin);
        return style;
    }

    bool m_Started = false;
    TextRendering::Font* m_Font = nullptr;
    Api::GameObject* m_GameObject = nullptr;
};
} // namespace

TEST_F(OnGUIReadBack, ABehavioursBoxAndLabelAreDrawnByTheRepaint)
{
    Api::GUIStyle* box = VortanNew<Api::GUIStyle>();
    static_cast<::GUIStyle*>(box->m_NativePtr)->m_Normal.m_Background = Solid(ColorRGBAf(1, 0, 0, 1))->GetInstanceID();
    Api::GUIStyle* label = VortanNew<Api::GUIStyle>();
    label->get_normal()->set_textColor(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    label->set_clipping(1); // text past the rectangle is cut
    m_Font = MakeDynamicFont(20);
    static_cast<::GUIStyle*>(label->m_NativePtr)->m_Font = m_Font->GetInstanceID();
    BoxAndLabel::s_BoxStyle = box;
    BoxAndLabel::s_LabelStyle = label;
    BoxAndLabel::s_Calls = 0;

    m_GameObject = VortanNew<Api::GameObject>(EngineApiTests::Text("Gui"));
    ASSERT_NE(m_GameObject->AddComponentOfType<BoxAndLabel>(), nullptr);
    EXPECT_EQ(IMGUIModule::GetScriptGUIBehaviourCount(), 1);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RepaintGUI(0);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(BoxAndLabel::s_Calls, 2) << "a layout pass, then the repaint";
    EXPECT_EQ(Api::Event::get_current(), Api::Event::s_MasterEvent);

    // The box fills its rectangle in red and nothing beyond.
    for (auto [x, y] : {std::pair{4, 4}, {27, 23}, {15, 12}})
    {
        const Pixel pixel = At(x, y);
        EXPECT_GT(pixel[0], 250) << x << ", " << y;
        EXPECT_LT(pixel[1], 5) << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{3, 12}, {28, 12}, {15, 24}})
        EXPECT_LT(At(x, y)[0], 5) << x << ", " << y;

    // The label leaves white ink inside its rectangle only.
    int ink = 0, inkOutside = 0;
    const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
    for (int row = 0; row < kScreen; ++row)
    {
        const int y = kScreen - 1 - row;
        for (int x = 0; x < kScreen; ++x)
        {
            const Pixel& p = pixels[size_t(row) * kScreen + size_t(x)];
            const bool white = p[0] > 128 && p[1] > 128 && p[2] > 128;
            const bool inLabel = x >= 4 && x < 60 && y >= 32 && y < 60;
            ink += white && inLabel ? 1 : 0;
            inkOutside += white && !inLabel ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(inkOutside, 0);

    // A disabled behaviour leaves the GUI: the next repaint draws nothing.
    m_GameObject->SetActive(false);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RepaintGUI(0);
    EXPECT_EQ(BoxAndLabel::s_Calls, 2);
    EXPECT_LT(At(15, 12)[0], 5);
}

// The layout event registers a 40 x 8 label and a row of two 20 x 12 buttons with margins of 4; the end
// of the pass places them (the row keeps its buttons' outer margins, the gap between them is the larger
// margin); the repaint draws each at its placed rectangle.
TEST_F(OnGUIReadBack, AutomaticallyLaidOutLabelsAndButtonsAreDrawnWhereTheLayoutPlacedThem)
{
    LaidOutControls::s_Label = SolidStyle(ColorRGBAf(1, 0, 0, 1), 40, 8, 0);
    LaidOutControls::s_First = SolidStyle(ColorRGBAf(0, 1, 0, 1), 20, 12, 4);
    LaidOutControls::s_Second = SolidStyle(ColorRGBAf(0, 0, 1, 1), 20, 12, 4);
    LaidOutControls::s_Calls = 0;
    LaidOutControls::s_Clicked = false;
    m_GameObject = VortanNew<Api::GameObject>(EngineApiTests::Text("Layout"));
    ASSERT_NE(m_GameObject->AddComponentOfType<LaidOutControls>(), nullptr);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RepaintGUI(0);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(LaidOutControls::s_Calls, 2) << "a layout pass, then the repaint";
    EXPECT_FALSE(LaidOutControls::s_Clicked);

    // Which colour channel is lit at each point: the label (0..40, 0..8), the first button (4..24, 8..20),
    // the second (28..48, 8..20); nothing in the gaps, left of the row or below it.
    struct Probe
    {
        int x, y, channel;
    };
    constexpr int kDark = -1;
    for (const Probe& p : {Probe{0, 0, 0}, {39, 7, 0}, {20, 4, 0}, {40, 4, kDark}, {4, 8, 1}, {23, 19, 1}, {24, 14, kDark},
                           {27, 14, kDark}, {28, 8, 2}, {47, 19, 2}, {48, 14, kDark}, {2, 14, kDark}, {10, 20, kDark}, {60, 30, kDark}})
    {
        const Pixel pixel = At(p.x, p.y);
        for (int channel = 0; channel < 3; ++channel)
        {
            if (channel == p.channel)
                EXPECT_GT(pixel[channel], 250) << p.x << ", " << p.y << " channel " << channel;
            else
                EXPECT_LT(pixel[channel], 5) << p.x << ", " << p.y << " channel " << channel;
        }
    }
}

// The fitted square sits centred: 20 x 20 from x 14, the rectangle's sides left dark.
TEST_F(OnGUIReadBack, AnImageFittedIntoAWideRectangleIsDrawnCentred)
{
    FittedImage::s_Image = static_cast<Api::Texture*>(GetScriptingObjectForNative(Solid(ColorRGBAf(0, 1, 1, 1))));
    ASSERT_NE(FittedImage::s_Image, nullptr);
    m_GameObject = VortanNew<Api::GameObject>(EngineApiTests::Text("Image"));
    ASSERT_NE(m_GameObject->AddComponentOfType<FittedImage>(), nullptr);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RepaintGUI(0);
    EXPECT_TRUE(NoGLError());
    for (auto [x, y] : {std::pair{14, 40}, {33, 59}, {24, 50}})
    {
        const Pixel pixel = At(x, y);
        EXPECT_LT(pixel[0], 5) << x << ", " << y;
        EXPECT_GT(pixel[1], 250) << x << ", " << y;
        EXPECT_GT(pixel[2], 250) << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{5, 50}, {13, 50}, {34, 50}, {43, 50}, {24, 39}, {24, 60}})
        EXPECT_LT(At(x, y)[1], 5) << x << ", " << y;
}

namespace
{
// A GUI method that targets display 1 only.
class SecondDisplayGUI : public Api::VortanBehaviour
{
    VORTAN_CLASS(SecondDisplayGUI, Api::VortanBehaviour)
public:
    void OnGUI() { ++s_Calls; }
    static inline int s_Calls = 0;
};
} // namespace

VORTAN_CLASS_BEGIN(SecondDisplayGUI, kTestImage, "Game", "SecondDisplayGUI", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
    VORTAN_METHOD_ATTRIBUTE(OnGUI, TavixEngine::GUITargetAttribute, 2);
VORTAN_CLASS_END()

// The module asks the class's GUI target once and dispatches only that display's events to it; a
// behaviour that turns GUI layout off skips the layout pass.
TEST(ScriptGUITargets, ABehaviourRunsOnTheDisplaysItsAttributeNames)
{
    const bool started = !IsIMGUIInitialized();
    InitializeIMGUI();
    Api::GameObject* gameObject = VortanNew<Api::GameObject>(EngineApiTests::Text("Second"));
    SecondDisplayGUI* behaviour = gameObject->AddComponentOfType<SecondDisplayGUI>();
    ASSERT_NE(behaviour, nullptr);
    SecondDisplayGUI::s_Calls = 0;
    RepaintGUI(0);
    EXPECT_EQ(SecondDisplayGUI::s_Calls, 0);
    RepaintGUI(1);
    EXPECT_EQ(SecondDisplayGUI::s_Calls, 2) << "layout, then repaint";
    behaviour->set_useGUILayout(false);
    RepaintGUI(1);
    EXPECT_EQ(SecondDisplayGUI::s_Calls, 3) << "without GUI layout: the repaint alone";
    Api::Object::DestroyImmediate(gameObject, false);
    if (started)
        CleanupIMGUI();
}
