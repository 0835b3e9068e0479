#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kScreen = 64;
constexpr uint32_t kIgnoreRaycastLayer = 2;
const ColorRGBAf kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);

std::string ReadBuiltinResource(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

testing::AssertionResult Rgb(const Pixel& pixel, const ColorRGBAf& expected)
{
    const float values[3] = {expected.r, expected.g, expected.b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(pixel[size_t(i)]) - int(values[i] * 255.0f + 0.5f)) > 3)
            return testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ")";
    }
    return testing::AssertionSuccess();
}

// The GUI texture shader of Content/, a 64 x 64 screen and an orthographic camera with a GUI layer
// drawing the back buffer. Read-back rows count from the bottom, as the element rectangles do.
class GUILayerGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(kScreen, kScreen);
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        Shader* shader = Keep(LoadTestShader(ReadBuiltinResource("Internal-GUITexture.shader"),
                                             {{"Internal-GUITexture.glsl", ReadBuiltinResource("Internal-GUITexture.glsl")}}));
        ASSERT_NE(shader, nullptr);
        mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        m_Camera = AddCamera(kBlack);
        m_Layer = AddGUILayer(*m_Camera);
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
            DestroyObjectChecked(FindRegisteredObject(id), true);
        m_GameObjects.clear();
        if (GUIElementSet* set = GetGUIElementSet())
            set->ApplyPendingChanges();
        if (Material* material = GetGUITextureMaterial())
            DestroyAndFreeObject(material);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        if (m_OwnsScreen)
            CleanupScreenManager();
        LitSceneGLESTest::TearDown();
    }

    GUILayer* AddGUILayer(Camera& camera)
    {
        GameObject* gameObject = camera.GetGameObjectPtr();
        core::string error;
        GUILayer* layer = DynamicObjectCast<GUILayer>(AddComponentByName(gameObject, "GUILayer", &error));
        EXPECT_NE(layer, nullptr) << error.c_str();
        return layer;
    }

    Texture2D* MakeTexture(int size, const ColorRGBAf& border, const ColorRGBAf& inside, int borderTexels)
    {
        Texture2D* texture = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const bool edge = x < borderTexels || y < borderTexels || x >= size - borderTexels || y >= size - borderTexels;
                texture->SetPixel(0, x, y, edge ? border : inside);
            }
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }
    Texture2D* Solid(const ColorRGBAf& color) { return MakeTexture(4, color, color, 0); }

    // An element centred at (x, y) of the screen, size (w, h), all normalised, at local depth z.
    GUITexture* AddElement(Texture* texture, float x, float y, float w, float h, float z, uint32_t layer = 0, bool active = true)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("GUITexture", {"Transform", "GUITexture"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(Vector3f(x, y, z));
        transform->SetLocalScale(Vector3f(w, h, 1.0f));
        GUITexture* element = gameObject->GetComponent<GUITexture>();
        // The GUI texture shader multiplies by the tint as it is: white keeps the image.
        element->SetColor(kWhite);
        element->SetTexture(texture);
        if (active)
            gameObject->Activate();
        return element;
    }

    Pixel At(int x, int y) { return ReadOne(x, y); }
    GUIElement* Hit(float x, float y) { return m_Layer->HitTest(Vector3f(x, y, 0.0f)); }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    bool m_OwnsScreen = false;
};
} // namespace

TEST_F(GUILayerGLES, CameraDrawsElementsByLocalZAndHitTestsTheTopmost)
{
    // Red: pixels 0-31 on both axes; green above it in z: pixels 16-47.
    GUITexture* red = AddElement(Solid(kRed), 0.25f, 0.25f, 0.5f, 0.5f, 0.0f);
    GUITexture* green = AddElement(Solid(kGreen), 0.5f, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(red->GetScreenRect(m_Camera->GetPixelRect()), Rectf(0.0f, 0.0f, 32.0f, 32.0f));
    RenderCamera(*m_Camera);

    EXPECT_TRUE(Rgb(At(4, 4), kRed));
    EXPECT_TRUE(Rgb(At(24, 24), kGreen));
    EXPECT_TRUE(Rgb(At(44, 44), kGreen));
    EXPECT_TRUE(Rgb(At(56, 56), kBlack));
    EXPECT_TRUE(Rgb(At(4, 40), kBlack));

    EXPECT_EQ(Hit(4.0f, 4.0f), red);
    EXPECT_EQ(Hit(24.0f, 24.0f), green);
    EXPECT_EQ(Hit(47.5f, 20.0f), green);
    // Half-open: the far edge belongs to no element.
    EXPECT_EQ(Hit(48.0f, 20.0f), nullptr);
    EXPECT_EQ(Hit(56.0f, 56.0f), nullptr);
    EXPECT_EQ(Hit(-1.0f, 4.0f), nullptr);
    EXPECT_EQ(Hit(4.0f, 64.0f), nullptr);

    // The drawing order follows z, not the registration order.
    red->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(0.25f, 0.25f, 2.0f));
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(24, 24), kRed));
    EXPECT_EQ(Hit(24.0f, 24.0f), red);
}

TEST_F(GUILayerGLES, MaskDecidesDrawingAndLayerTwoIsNeverHit)
{
    GUITexture* ignored = AddElement(Solid(kBlue), 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, kIgnoreRaycastLayer);
    GUITexture* hidden = AddElement(Solid(kRed), 0.125f, 0.125f, 0.25f, 0.25f, 0.0f, 5);
    m_Camera->SetCullingMask(~(1u << 5));
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kBlue));
    EXPECT_TRUE(Rgb(At(4, 4), kBlack));
    EXPECT_EQ(Hit(32.0f, 32.0f), nullptr);
    EXPECT_EQ(Hit(4.0f, 4.0f), nullptr);
    m_Camera->SetCullingMask(~0u);
    EXPECT_EQ(Hit(4.0f, 4.0f), hidden);
    (void)ignored;
}

TEST_F(GUILayerGLES, BordersKeepTheirPixelsAndInsetMovesTheRectangle)
{
    // 8 x 8 texels whose outer two are red: with borders of 2 the frame stays 2 pixels wide on a
    // 32-pixel element; the inset moves the element 8 pixels right and grows it 4 pixels upward.
    GUITexture* element = AddElement(MakeTexture(8, kRed, kGreen, 2), 0.25f, 0.25f, 0.5f, 0.5f, 0.0f);
    element->SetBorders(2, 2, 2, 2);
    element->SetPixelInset(Rectf(8.0f, 0.0f, 0.0f, 4.0f));
    EXPECT_EQ(element->GetScreenRect(m_Camera->GetPixelRect()), Rectf(8.0f, 0.0f, 32.0f, 36.0f));
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(9, 18), kRed));
    EXPECT_TRUE(Rgb(At(10, 18), kGreen));
    EXPECT_TRUE(Rgb(At(37, 18), kGreen));
    EXPECT_TRUE(Rgb(At(38, 18), kRed));
    EXPECT_TRUE(Rgb(At(24, 1), kRed));
    EXPECT_TRUE(Rgb(At(24, 2), kGreen));
    EXPECT_TRUE(Rgb(At(24, 34), kRed));
    EXPECT_TRUE(Rgb(At(24, 33), kGreen));
    EXPECT_TRUE(Rgb(At(4, 18), kBlack));
    EXPECT_TRUE(Rgb(At(24, 40), kBlack));
}

TEST_F(GUILayerGLES, TintAndMissingTextureAndDisabledLayer)
{
    GUITexture* element = AddElement(Solid(kWhite), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(element->GetColor(), kWhite);
    // A blue tint at half alpha blends half blue over the black background.
    element->SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f)));

    element->SetTexture(nullptr);
    EXPECT_EQ(element->GetPropertySheet(), nullptr);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kBlack));
    EXPECT_EQ(Hit(32.0f, 32.0f), element); // the rectangle stands without an image

    element->SetTexture(Solid(kGreen));
    element->SetColor(kWhite);
    m_Layer->SetEnabled(false);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kBlack));
}

TEST_F(GUILayerGLES, QueuedChangesApplyInOrderAndStaleIdsAreSkipped)
{
    GUIElementSet& set = *GetGUIElementSet();
    GUITexture* flicker = AddElement(Solid(kRed), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    flicker->SetEnabled(false);
    RenderCamera(*m_Camera);
    EXPECT_EQ(set.GetElements().count(flicker->GetInstanceID()), 0u);
    EXPECT_TRUE(Rgb(At(32, 32), kBlack));

    // Destroyed between its queued registration and the draw, and its id given to an element that
    // never registered: the id resolves, yet nothing may draw or be hit through it.
    GUITexture* doomed = AddElement(Solid(kRed), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    const int32_t id = doomed->GetInstanceID();
    GameObject* doomedObject = doomed->GetGameObjectPtr();
    DestroyObjectChecked(doomedObject, true);
    GUITexture* reused = static_cast<GUITexture*>(Object::CreateFromTypeRecord(TypeOf<GUITexture>(), id, MemoryLabel::BaseObject, 0));
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(FindRegisteredObject(id), reused);
    reused->SetTexture(Solid(kGreen));
    set.QueueChange(true, id); // a stale entry, as a lost removal would leave it
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kBlack));
    EXPECT_EQ(Hit(32.0f, 32.0f), nullptr);
    DestroyAndFreeObject(reused);

    // The id of an element that is destroyed now reaches an object that is no element.
    GUITexture* gone = AddElement(Solid(kRed), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    const int32_t goneID = gone->GetInstanceID();
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kRed));
    DestroyObjectChecked(gone->GetGameObjectPtr(), true);
    Object* other = Object::CreateFromTypeRecord(TypeOf<Texture2D>(), goneID, MemoryLabel::BaseObject, 0);
    ASSERT_NE(other, nullptr);
    set.QueueChange(true, goneID);
    Device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(32, 32), kBlack));
    EXPECT_EQ(Hit(32.0f, 32.0f), nullptr);
    DestroyAndFreeObject(other);
}

TEST_F(GUILayerGLES, SmallViewportHitTestsScaleByTheWholeScreen)
{
    // The camera covers the right half of the screen; an element over the whole of it is laid out in
    // viewport pixels (32 wide) but hit in screen pixels.
    m_Camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    GUITexture* element = AddElement(Solid(kRed), 0.25f, 0.5f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(element->GetScreenRect(m_Camera->GetPixelRect()), Rectf(0.0f, 0.0f, 16.0f, 64.0f));
    // Hit tests read the set as the last draw left it.
    EXPECT_EQ(Hit(39.0f, 10.0f), nullptr);
    RenderCamera(*m_Camera);
    EXPECT_TRUE(Rgb(At(40, 10), kRed));
    EXPECT_TRUE(Rgb(At(50, 10), kBlack));
    // Viewport x 0.25 (screen 40) maps to test point 16: just outside the 16-pixel-wide element.
    EXPECT_EQ(Hit(40.0f, 10.0f), nullptr);
    EXPECT_EQ(Hit(39.0f, 10.0f), element);
    EXPECT_EQ(Hit(20.0f, 10.0f), nullptr); // left of the viewport
}
