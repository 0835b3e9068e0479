/*
 * Clicks the finish button by message and checks what happens at once and what needs frames. The
 * fixture leaves the grow, stretch and background references unset, and each test assigns the ones
 * it needs before the click.
 */
#include <gtest/gtest.h>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Goals/FinishLevelButton.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using Game::FinishLevelButton;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
const Api::Color kTop(1.0f, 0.0f, 0.0f, 1.0f);
const Api::Color kBottom(0.0f, 0.0f, 0.0f, 1.0f);

class FinishLevelButtonTest : public GoalScene
{
public:
    void SetUp() override
    {
        GoalScene::SetUp();
        m_Button = Object("Finish", {"BoxCollider", "AudioSource"})->AddComponentOfType<FinishLevelButton>();
        Frame();
    }
    // No receiver is required, so a click that nothing handles passes quietly and shows only in
    // the checks that follow.
    void Click() { m_Button->get_gameObject()->SendMessage(Text(Api::SendMouseEvents::kClickMessage), nullptr, Api::SendMessageOptions::DontRequireReceiver); }

    FinishLevelButton* m_Button = nullptr;
};
} // namespace

TEST_F(FinishLevelButtonTest, AClickAloneClicksAndClosesTheButton)
{
    Click();
    EXPECT_FALSE(ColliderEnabled(m_Button));
    EXPECT_EQ(m_Button->GetComponentOfType<Api::AudioSource>()->get_pitch(), FinishLevelButton::kClickPitch);
    // With nothing to grow, stretch or fade, the click neither starts a fade nor finishes the
    // level.
    EXPECT_EQ(m_Button->fadeProgress, FinishLevelButton::kFadeIdle);
    FramesFor(1.0);
    EXPECT_FALSE(Finished());
}

TEST_F(FinishLevelButtonTest, GrowingAndStretchingFinishTheLevel)
{
    m_Button->growObject = Object("Grow");
    // Uneven scales show that the growth multiplies each axis by 1.2, for example 2 to 2.4,
    // instead of adding a fixed amount.
    m_Button->growObject->get_transform()->set_localScale(Api::Vector3(1.0f, 2.0f, 3.0f));
    m_Button->stretchObject = Object("Stretch");
    m_Button->stretchDuration = 0.5f;
    Click();
    // The finish is stored inside the click; the frames below only let the scaling play out.
    EXPECT_TRUE(Finished());
    FramesFor(1.0 + TapToMoveTests::kSettleSeconds);
    const Api::Vector3 grown = m_Button->growObject->get_transform()->get_localScale();
    EXPECT_NEAR(grown.x, 1.2f, kEpsilon);
    EXPECT_NEAR(grown.y, 2.4f, kEpsilon);
    EXPECT_NEAR(grown.z, 3.6f, kEpsilon);
    const Api::Vector3 stretched = m_Button->stretchObject->get_transform()->get_localScale();
    // The stretch changes height alone, from 1 to 1.3.
    EXPECT_NEAR(stretched.x, 1.0f, kEpsilon);
    EXPECT_NEAR(stretched.y, 1.3f, kEpsilon);
}

TEST_F(FinishLevelButtonTest, TheBackgroundEasesForTenSecondsToTheButtonsColours)
{
    m_Button->backgroundOwner = BackgroundOwner()->get_transform();
    m_Button->fadeBackground = true;
    m_Button->topTarget = kTop;
    m_Button->bottomTarget = kBottom;
    Click();
    EXPECT_EQ(m_Button->quadMesh, m_Background->quadMesh);
    FramesFor(5.0);
    EXPECT_LT(m_Button->fadeProgress, 1.0f);
    FramesFor(5.0);
    EXPECT_GE(m_Button->fadeProgress, 1.0f);
    ExpectColour(QuadColour(0), kTop, 1e-3f);
    ExpectColour(QuadColour(3), kBottom, 1e-3f);
    // Corner 1 is compared with its own earlier value at zero tolerance, so any further drift
    // after the fade's end would fail.
    const Api::Color settled = QuadColour(1);
    Frames(5);
    ExpectColour(QuadColour(1), settled, 0.0f);
}

TEST_F(FinishLevelButtonTest, FadingWithoutABackgroundStopsAfterTheClick)
{
    m_Button->fadeBackground = true;
    m_Button->growObject = Object("Grow");
    Click();
    EXPECT_FALSE(ColliderEnabled(m_Button));
    // The missing background raises the error after the collider is closed and before the finish
    // is stored, even though a grow object is assigned.
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_FALSE(Finished());
}
