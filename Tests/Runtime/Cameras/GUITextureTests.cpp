/*
 * Checks a GUI texture's defaults, its stored form and the rectangle it takes on the screen. The
 * first test works on bare objects, which it frees itself; the second needs a game object, because
 * the rectangle depends on the transform beside the component. Nothing is drawn, and the camera
 * rectangle is passed in as plain numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
using GUITextureTest = CameraFixture;
} // namespace

TEST_F(GUITextureTest, ResetAndStoredFormKeepTheFieldsInOrder)
{
    GUITexture* texture = NewObject<GUITexture>();
    // Each field is moved off its default first, so a Reset that skipped one would show.
    texture->SetColor(ColorRGBAf(1, 1, 1, 1));
    texture->SetBorders(1, 2, 3, 4);
    texture->SetPixelInset(Rectf(1, 2, 3, 4));
    texture->Reset();
    EXPECT_EQ(texture->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(texture->GetPixelInset(), Rectf(0, 0, 0, 0));
    EXPECT_EQ(texture->GetLeftBorder() + texture->GetRightBorder() + texture->GetTopBorder() + texture->GetBottomBorder(), 0);

    texture->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Four different widths, so that two borders swapped in storage cannot pass unnoticed.
    texture->SetBorders(5, 6, 7, 8);
    texture->SetPixelInset(Rectf(-3, 4, 10, -2));
    ExpectRoundTripsThroughEveryBackend(*texture);

    const std::string json = JsonOf(*texture);
    // Zero works as the start because the opening brace puts even the first key past position 0.
    // Each later key must then be found beyond the one before it.
    size_t last = 0;
    for (const char* name : {"\"m_Texture\"", "\"m_Color\"", "\"m_PixelInset\"", "\"m_LeftBorder\"", "\"m_RightBorder\"", "\"m_TopBorder\"",
                             "\"m_BottomBorder\""})
    {
        const size_t at = json.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    GUITexture* copy = NewObject<GUITexture>();
    ReadJsonInto(*copy, json);
    EXPECT_EQ(copy->GetRightBorder(), 6);
    EXPECT_EQ(copy->GetPixelInset(), Rectf(-3, 4, 10, -2));
    EXPECT_EQ(copy->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(texture);
}

// On each axis the size is scale times camera size plus the inset's size, and the start is
// position times camera size, less half the scaled size, plus the inset's offset. In the second
// case x is 0.5 * 200 - 0 - 16 = 84 and the width is 0 + 32.
TEST_F(GUITextureTest, ScreenRectFromPositionScaleAndInset)
{
    struct Case
    {
        Vector3f position, scale;
        Rectf inset, cameraRect, expected;
    };
    const Case cases[] = {
        // Centred on the camera rectangle, half its size.
        {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0, 0, 200, 100}, {50, 25, 100, 50}},
        // Zero scale: the inset alone makes the rectangle (a pixel-sized image at a point).
        {{0.5f, 0.5f, 0}, {0, 0, 1}, {-16, -8, 32, 16}, {0, 0, 200, 100}, {84, 42, 32, 16}},
        // The camera's own origin is not added: the rectangle is relative to it.
        {{0, 0, 0}, {1, 1, 1}, {2, 3, 0, 0}, {40, 30, 100, 100}, {-48, -47, 100, 100}},
        // A negative inset size shrinks from the far edges.
        {{0.5f, 0.5f, 0}, {1, 1, 1}, {4, 4, -8, -8}, {0, 0, 64, 64}, {4, 4, 56, 56}},
    };
    GameObject* gameObject = CreateGameObjectWithComponents("Element", {"Transform", "GUITexture"});
    m_GameObjects.push_back(gameObject->GetInstanceID());
    GUITexture* element = gameObject->GetComponent<GUITexture>();
    Transform* transform = gameObject->FindTransform();
    // One element serves all the cases; each sets position, scale and inset anew, so nothing
    // carries over from the case before.
    for (const Case& c : cases)
    {
        transform->SetLocalPositionNotify(c.position);
        transform->SetLocalScale(c.scale);
        element->SetPixelInset(c.inset);
        const Rectf r = element->GetScreenRect(c.cameraRect);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}
