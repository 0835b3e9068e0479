/*
 * Drives a TextureScroller by pointer and button: a press on the lid followed by a vertical drag
 * shrinks the lid, grows another object and slides a curtain's texture, all by one shared
 * fraction. On release the angle of a reference transform decides whether the lid opens or closes,
 * and the texture then keeps scrolling in the matching direction. The scroller learns of the press
 * by message but follows the pointer and the button from the input state frame by frame, so the
 * helpers set the input before they run a frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Player/Input/KeyNames.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Mechanics/TextureScroller.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Text;
using Game::TextureScroller;
namespace Api = TavixEngine;

namespace
{
// A lid with its sound, the object that grows under it, a curtain whose texture slides, the press
// indicator, an obstacle the opening removes and the reference whose quarter turn decides.
class TextureScrollerTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Lid = Object("Lid", {"BoxCollider", "AudioSource"});
        m_Scroller = m_Lid->AddComponentOfType<TextureScroller>();
        m_Scroller->growObject = Object("Grown");
        m_Scroller->pressIndicator = Object("Indicator");
        // Starts inactive so that a press has something visible to switch on.
        m_Scroller->pressIndicator->SetActive(false);
        m_Scroller->removeOnOpen = Object("Obstacle");
        m_Scroller->angleSource = Object("Reference")->get_transform();
        Api::GameObject* curtain = Object("Curtain");
        m_Material = Paint(curtain, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        m_Scroller->scrollObject = curtain;
        Frame();
    }
    void TearDown() override
    {
        TapToMoveScene::TearDown();
        // The material belongs to the fixture and is freed last, once the scene with the renderer
        // that uses it is gone.
        DestroyAndFreeObject(m_Material);
    }
    // A press on the lid at the pixel, held for a frame while the pointer moves to the second pixel.
    void PressAndDrag(Vector2f from, Vector2f to)
    {
        // The pointer must be in place before the message, as the scroller records the press
        // position when it arrives. The button is still down on return, so the drag goes on until
        // ReleaseButton.
        m_Input->SetMousePosition(from);
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
        m_Lid->SendMessage(Text(Api::SendMouseEvents::kPressMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
        m_Input->SetMousePosition(to);
        Frame();
    }
    void ReleaseButton()
    {
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }
    float OffsetX() { return m_Scroller->scrollObject->GetComponentOfType<Api::Renderer>()->get_material()->GetMainTextureOffset().x; }
    static float ScaleX(Api::GameObject* object) { return object->get_transform()->get_localScale().x; }

    Api::GameObject* m_Lid = nullptr;
    TextureScroller* m_Scroller = nullptr;
    ::Material* m_Material = nullptr;
};
} // namespace

TEST_F(TextureScrollerTest, TheDragShrinksTheLidGrowsTheObjectAndSlidesTheTextureInProportion)
{
    struct Case
    {
        float pixels;
        float f;
    };
    // The fraction is the vertical distance over 400 pixels, capped at 1: 200 gives 0.5 and 900
    // still gives 1. The texture offset runs from -1.67 through -0.17 to 1.33.
    for (const Case c : {Case{0.0f, 0.0f}, Case{200.0f, 0.5f}, Case{400.0f, 1.0f}, Case{900.0f, 1.0f}})
    {
        SCOPED_TRACE(c.pixels);
        TearDown();
        SetUp();
        LogCapture log;
        PressAndDrag(Vector2f(10.0f, 10.0f), Vector2f(10.0f, 10.0f + c.pixels));
        EXPECT_TRUE(m_Scroller->pressIndicator->get_activeSelf());
        EXPECT_NEAR(ScaleX(m_Lid), 1.0f - c.f, kEpsilon);
        EXPECT_NEAR(ScaleX(m_Scroller->growObject), c.f, kEpsilon);
        EXPECT_NEAR(OffsetX(), 3.0f * c.f - 1.67f, kEpsilon);
        EXPECT_GE(log.Count(), 1u); // d goes to the log each dragging frame
        EXPECT_NEAR(m_Scroller->pressPosition.y, 10.0f, kEpsilon);
    }
}

TEST_F(TextureScrollerTest, ASecondPressDuringADragKeepsThePressPosition)
{
    PressAndDrag(Vector2f(10.0f, 10.0f), Vector2f(10.0f, 210.0f));
    m_Lid->SendMessage(Text(Api::SendMouseEvents::kPressMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
    // The pointer is at 210 by now; taking that as the new start would drop the drag's fraction
    // back to zero.
    EXPECT_NEAR(m_Scroller->pressPosition.y, 10.0f, kEpsilon);
}

TEST_F(TextureScrollerTest, TheReleaseOpensOrClosesByTheQuarterTurnAndTheTextureScrollsOnForGood)
{
    struct Case
    {
        float angle;
        bool opens;
    };
    // Only a reference near the half turn closes: 160 is closer to 180 than to 90 and so counts
    // with it, while 0, 90 and 270 open.
    for (const Case c : {Case{180.0f, false}, Case{160.0f, false}, Case{90.0f, true}, Case{0.0f, true}, Case{270.0f, true}})
    {
        SCOPED_TRACE(c.angle);
        TearDown();
        SetUp();
        m_Scroller->angleSource->SetEulerDegrees(Api::Vector3(0.0f, c.angle, 0.0f));
        PressAndDrag(Vector2f(10.0f, 10.0f), Vector2f(10.0f, 110.0f));
        ReleaseButton();
        // Taken after the release frame, so the difference covers exactly the ten frames that
        // follow, 0.5 up or down. The 100 pixel drag had brought the offset to about 3 * 0.25 -
        // 1.67 = -0.92.
        const float released = OffsetX();
        Frames(10);
        const float step = c.opens ? 0.05f : -0.05f;
        EXPECT_NEAR(OffsetX() - released, 10 * step, 1e-3f);
        FramesFor(TextureScroller::kVanishSeconds + kSettleSeconds);
        // Closing brings the lid back to full size from the 0.75 the drag had left.
        EXPECT_NEAR(ScaleX(m_Lid), c.opens ? TextureScroller::kGone : 1.0f, kEpsilon);
        EXPECT_NEAR(m_Scroller->growObject->get_transform()->get_localScale().y, c.opens ? TextureScroller::kGoneHeight : TextureScroller::kGone,
                    kEpsilon);
        EXPECT_EQ(Api::Object::IsAlive(m_Scroller->removeOnOpen), !c.opens);
        // When closing, -2 lies past the -1.67 of an undragged lid, so the texture does not stop
        // at its resting offset.
        EXPECT_LT(OffsetX(), c.opens ? 1000.0f : -2.0f); // unbounded: it just keeps going
    }
}

TEST_F(TextureScrollerTest, ASecondOpenDestroysNothingMoreAndResetEmptiesTheGrownObject)
{
    // The reference keeps its zero angle, so this release opens and destroys the obstacle.
    PressAndDrag(Vector2f(10.0f, 10.0f), Vector2f(10.0f, 20.0f));
    ReleaseButton();
    Frame();
    // Starts after the first opening, so an exception counted here comes from the second, which
    // finds the obstacle already destroyed.
    LogCapture log;
    PressAndDrag(Vector2f(10.0f, 10.0f), Vector2f(10.0f, 20.0f));
    ReleaseButton();
    Frame();
    EXPECT_EQ(log.CountContaining("Exception"), 0u);
    m_Lid->SendMessage(Text("ResetGrowObject"), nullptr, Api::SendMessageOptions::RequireReceiver);
    // Compared exactly: the reset writes zero outright instead of shrinking towards it.
    EXPECT_EQ(ScaleX(m_Scroller->growObject), 0.0f);
}
