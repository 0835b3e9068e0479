// GUI texts drawn on the GLES device (llvmpipe) into a 64 x 64 camera rectangle, read back by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/Text/FreeTypeReference.h"
#include "Tests/Runtime/Text/TextGLESFixture.h"

using namespace TextRendering;
using TextRenderingPrivate::GUIText;

namespace
{
constexpr int kTarget = 64;
constexpr int kFontSize = 12;

// Rows from the top: the layout's downward lines.
std::vector<uint8_t> RedFromTop(const std::vector<Pixel>& pixels)
{
    // The pixels read back start with the bottom row, so image row 0 comes from row 63. Red alone
    // is enough, as the texts are white on black.
    std::vector<uint8_t> image(size_t(kTarget) * kTarget);
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            image[size_t(y) * kTarget + size_t(x)] = pixels[size_t(kTarget - 1 - y) * kTarget + size_t(x)][0];
    return image;
}
} // namespace

// Adds text objects and a way to draw one of them alone to the TextGLES fixture. MakeFont has to
// run before AddText, which hands m_Font to the element as it stands; the object's id goes into
// m_GameObjects.
class GUITextGLES : public TextGLES
{
protected:
    GUIText* AddText(const char* text, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("GUIText", {"Transform", "GUIText"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetLocalPositionNotify(position);
        GUIText* element = gameObject->GetComponent<GUIText>();
        element->SetText(text);
        element->SetFont(m_Font);
        return element;
    }

    // Calls the element directly, with no camera or layer. The viewport and the rectangle are both
    // 64 x 64, so a position of 0.5 is pixel 32, and the clear keeps an earlier drawing out of the
    // image.
    std::vector<uint8_t> Draw(GUIText& text)
    {
        Device().SetViewport(RectInt{0, 0, kTarget, kTarget});
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        text.RenderGUIElement(Rectf(0.0f, 0.0f, float(kTarget), float(kTarget)), *g_SharedPassContext);
        EXPECT_TRUE(NoGLError());
        return RedFromTop(Read(0, 0, kTarget, kTarget));
    }
};

// At (0.5, 0.5) with offset (0.3, -0.4) the text's upper left is pixel (32, 32): every glyph is
// FreeType's bitmap there, at the pens the cached mesh was laid out with, and the device matrices
// are as before.
TEST_F(GUITextGLES, APixelCorrectTextLandsOnWholePixelsWithFreeTypesGlyphs)
{
    MakeFont(kFontSize);
    GUIText* text = AddText("Tg jy", Vector3f(0.5f, 0.5f, 0.0f));
    // The offset is too small to leave the pixel: floor(32 + 0.3 + 0.5) = 32 and floor(32 - 0.4 +
    // 0.5) = 32.
    text->SetPixelOffset(Vector2f(0.3f, -0.4f));
    Draw(*text); // the glyphs are placed in the texture on first use
    UsePointFiltering();
    // A world matrix other than the identity, so that the comparison after the drawing fails if
    // the text leaves a matrix of its own on the device.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Device().SetViewMatrix(Matrix4x4f::identity);
    Device().SetWorldMatrix(world);
    const Matrix4x4f projection = Device().GetProjectionMatrix();
    const std::vector<uint8_t> image = Draw(*text);
    EXPECT_TRUE(CompareApproximately(Device().GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(CompareApproximately(Device().GetProjectionMatrix(), projection, 0.0f));

    const std::vector<uint16_t> units = Units("Tg jy");
    // The same text and settings as the element's, so the cache returns the mesh that was just
    // drawn; with other arguments the pens would belong to another layout.
    const TextMeshGenerator* generator = GetTextMeshGenerator(units.data(), int(units.size()), m_Font, 0, 0, true, true, ColorRGBA32::white,
                                                              0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");
    const float ascent = std::floor(m_Font->Impl().m_Ascent + 0.5f);
    std::vector<uint8_t> expected(image.size(), 0);
    const std::string characters = "Tg jy";
    for (size_t i = 0; i < characters.size(); ++i)
    {
        // A space has no ink, but it keeps its place in the cursor positions, so i still counts
        // it.
        if (characters[i] == ' ')
            continue;
        const ReferenceGlyph glyph = RenderWithFreeType(file, uint8_t(characters[i]), kFontSize);
        const Vector2f pen = generator->GetCursorPositions()[i];
        const int x0 = 32 + int(pen.x) + glyph.left;
        // glyph.top counts upward from the baseline while rows count downward, so it is subtracted
        // from the baseline, which lies the rounded ascent below the pen.
        const int y0 = 32 + int(pen.y + ascent) - glyph.top;
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
            {
                const int tx = x0 + x, ty = y0 + y;
                ASSERT_TRUE(tx >= 0 && tx < kTarget && ty >= 0 && ty < kTarget) << characters[i];
                // Blank texels are skipped, so the margin of one bitmap cannot erase ink of its
                // neighbour where they overlap.
                if (const uint8_t value = glyph.texels[size_t(y) * size_t(glyph.width) + size_t(x)])
                    expected[size_t(ty) * kTarget + size_t(tx)] = value;
            }
    }
    int ink = 0, mismatches = 0;
    for (size_t k = 0; k < image.size(); ++k)
    {
        ink += image[k] != 0;
        mismatches += std::abs(int(image[k]) - int(expected[k])) > 2;
    }
    // Keeps two blank images from passing as equal.
    EXPECT_GT(ink, 40);
    EXPECT_EQ(mismatches, 0);
}

// Centred on a centre anchor; scaled text takes the font's pixel scale and the transform's scale of
// the unit square; an empty or all-space text draws nothing.
TEST_F(GUITextGLES, CentredScaledAndEmptyTexts)
{
    MakeFont(kFontSize);
    GUIText* text = AddText("HH", Vector3f(0.5f, 0.5f, 0.0f));
    text->SetAnchor(4);
    text->SetAlignment(1);
    const std::vector<uint8_t> centred = Draw(*text);
    // The bounds start inside out, so without ink right stays -1 and the assertion below stops the
    // test.
    int left = kTarget, right = -1, top = kTarget, bottom = -1;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            if (centred[size_t(y) * kTarget + size_t(x)] > 64)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GT(right, left);
    // right is the last inked pixel, hence the + 1: ink from 28 to 35 is centred on (28 + 35 + 1)
    // / 2 = 32.
    EXPECT_NEAR((left + right + 1) / 2.0, 32.0, 1.5);

    // Scaled: a font pixel is 0.05 x the pixel scale x the transform's scale of the rectangle, so twice
    // the scale draws twice as wide.
    text->SetPixelCorrect(false);
    text->SetAnchor(0);
    text->SetAlignment(0);
    // Starts near the left edge, at 0.1 x 64 = 6.4, to leave room for the doubled text.
    text->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(0.1f, 0.9f, 0.0f));
    auto inkWidth = [](const std::vector<uint8_t>& image) {
        int l = kTarget, r = -1;
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x)
                if (image[size_t(y) * kTarget + size_t(x)] > 64)
                    l = std::min(l, x), r = std::max(r, x);
        return r >= l ? r - l + 1 : 0;
    };
    text->GetGameObjectPtr()->FindTransform()->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    const int unit = inkWidth(Draw(*text));
    text->GetGameObjectPtr()->FindTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    const int twice = inkWidth(Draw(*text));
    EXPECT_GT(unit, 0);
    EXPECT_NEAR(twice, 2 * unit, 3) << "unit " << unit;

    text->SetText("   ");
    const std::vector<uint8_t> blank = Draw(*text);
    EXPECT_EQ(std::count_if(blank.begin(), blank.end(), [](uint8_t v) { return v != 0; }), 0);
}

// In the frame: a camera with a GUI layer draws the text after its scene, centred on its position,
// and the layer's hit test finds it inside its screen rectangle only.
TEST_F(GUITextGLES, AGUILayerCameraDrawsTheTextAndHitsItsRectangle)
{
    // Only a screen manager created here is removed at the end.
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    // The rectangle and the hit test work in screen pixels, so the screen gets the size of the
    // target.
    ScreenManagerIPhone::SetScreenSize(kTarget, kTarget);
    MakeFont(kFontSize);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
    core::string error;
    GUILayer* layer = DynamicObjectCast<GUILayer>(AddComponentByName(camera->GetGameObjectPtr(), "GUILayer", &error));
    ASSERT_NE(layer, nullptr) << error.c_str();
    GUIText* text = AddText("HH", Vector3f(0.5f, 0.5f, 0.0f));
    text->SetAnchor(4);
    text->SetAlignment(1);
    // The layer has to find the text by itself here, which takes an active object; the tests above
    // render the element directly.
    text->GetGameObjectPtr()->Activate();

    RenderCamera(*camera);
    const std::vector<uint8_t> image = RedFromTop(Read(0, 0, kTarget, kTarget));
    int left = kTarget, right = -1, ink = 0;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            if (image[size_t(y) * kTarget + size_t(x)] > 64)
                left = std::min(left, x), right = std::max(right, x), ++ink;
    EXPECT_GT(ink, 20) << "drawn by the camera's layer";
    EXPECT_NEAR((left + right + 1) / 2.0, 32.0, 1.5);

    const Rectf rect = text->GetScreenRect(Rectf(0, 0, float(kTarget), float(kTarget)));
    EXPECT_NEAR(rect.x + rect.width / 2.0f, 32.0f, 1.0f);
    EXPECT_EQ(layer->HitTest(Vector3f(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, 0.0f)), text);
    // Two pixels left of the rectangle, at the same height.
    EXPECT_EQ(layer->HitTest(Vector3f(rect.x - 2.0f, rect.y + rect.height / 2.0f, 0.0f)), nullptr);

    // The objects go before the screen manager, and the list is cleared so that no id is destroyed
    // twice. Applying the set's pending changes lets it drop the destroyed text.
    for (int32_t id : m_GameObjects)
        DestroyObjectChecked(FindRegisteredObject(id), true);
    m_GameObjects.clear();
    if (GUIElementSet* set = GetGUIElementSet())
        set->ApplyPendingChanges();
    ScreenManagerIPhone::SetScreenSize(0, 0);
    if (ownsScreen)
        CleanupScreenManager();
}
