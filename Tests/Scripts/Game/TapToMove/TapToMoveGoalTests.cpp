/*
 * Sends trigger messages to a level goal and follows what an arriving player sets off: the flag
 * swings, one graphic fades in, then after a delay the stored last level is cleared and a second
 * graphic fades, and finally a scene load is attempted. Time is advanced in whole frames, because
 * the first fade moves by frame count while the later steps wait for delays. The load is
 * recognised by its failure in the captured log.
 */
#include <gtest/gtest.h>

#include "Runtime/Physics/Collider.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/TapToMove/TapToMoveGoal.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::TapToMove::LevelGoal;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// A goal with its flag, sound and both graphics, and a walker with the player tag and a collider;
// the trigger's messages are sent as the physics reports send them.
class TapToMoveGoalTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Walker = Object("Walker", {"BoxCollider"});
        m_Walker->set_tag(System::String::New(Texts::kPlayerTag));
        m_Stranger = Object("Stranger", {"BoxCollider"});
        Api::GameObject* goalObject = Object("Goal", {"BoxCollider", "AudioSource"});
        m_Goal = goalObject->AddComponentOfType<LevelGoal>();
        m_Goal->flagObject = Object("Flag");
        m_Goal->flagAngle = 30.0f;
        m_Goal->fadeGraphicA = Graphic("Fade A");
        m_Goal->fadeGraphicB = Graphic("Fade B");
        // A value other than zero, since a cleared key and a missing one both read as 0.
        Api::PlayerPrefs::SetIntOrThrow(System::String::New(Texts::kLastLevelKey), 7);
        Frame();
    }
    FadeGraphic* Graphic(const char* name)
    {
        Api::GameObject* object = Object(name, {"CanvasRenderer"});
        FadeGraphic* graphic = object->AddComponentOfType<FadeGraphic>();
        // Starting from alpha 0 lets the tests read the progress of a fade directly from the
        // vertex colour.
        graphic->SetVertexColor(Api::Color(1.0f, 1.0f, 1.0f, 0.0f));
        return graphic;
    }
    void Enter(Api::GameObject* who)
    {
        m_Goal->get_gameObject()->SendMessage(System::String::New("OnTriggerEnter"), who->GetComponentOfType<Api::Collider>(),
                                              Api::SendMessageOptions::DontRequireReceiver);
    }
    void Leave(Api::GameObject* who)
    {
        m_Goal->get_gameObject()->SendMessage(System::String::New("OnTriggerExit"), who->GetComponentOfType<Api::Collider>(),
                                              Api::SendMessageOptions::DontRequireReceiver);
    }
    static int32_t LastLevel() { return Api::PlayerPrefs::GetIntOrZero(System::String::New(Texts::kLastLevelKey)); }
    bool GoalColliderEnabled() const
    {
        return static_cast<::Collider*>(ScriptingObjectToNative(m_Goal->GetComponentOfType<Api::Collider>()))->GetEnabled();
    }
    // In (-180, 180].
    float FlagX() const
    {
        // Euler angles read back from 0 to 360, so a flag at -60 arrives here as 300.
        const float x = m_Goal->flagObject->get_transform()->GetEulerDegrees().x;
        return x > 180.0f ? x - 360.0f : x;
    }

    Api::GameObject* m_Walker = nullptr;
    Api::GameObject* m_Stranger = nullptr;
    LevelGoal* m_Goal = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(TapToMoveGoalTest, ThePlayerArrivingFadesTheGraphicsAndLeavesOnTheEngineClock)
{
    Enter(m_Walker);
    // The swing begins 90 degrees before flagAngle: 30 - 90 = -60.
    EXPECT_NEAR(FlagX(), -60.0f, 1e-3f);
    Frames(100); // a fade of a hundred frames
    // Alpha trails the frame count by one step of a hundredth: 0.99 after 100 frames, and the
    // 101st brings the progress to its end.
    EXPECT_NEAR(m_Goal->fadeGraphicA->GetVertexColor().a, 0.99f, 1e-4f);
    Frames(1);
    EXPECT_GE(m_Goal->fadeProgressA, 1.0f);
    EXPECT_NEAR(FlagX(), 30.0f, 1e-3f);
    EXPECT_EQ(LastLevel(), 7);
    EXPECT_EQ(m_Goal->fadeGraphicB->GetVertexColor().a, 0.0f);

    // The 101 frames already run are taken off, so the wait ends at the second fade's delay
    // counted from the arrival.
    FramesFor(LevelGoal::kSecondFadeDelay - 101 * kFrameTime);
    EXPECT_EQ(LastLevel(), 0);
    EXPECT_LT(m_Goal->fadeProgressB, 1.0f);
    // Stops two frames short of the leave delay to show that nothing loads early; the four frames
    // after it cross the limit.
    FramesFor(LevelGoal::kLeaveDelay - 2 * kFrameTime);
    EXPECT_EQ(m_Log.CountContaining("couldn't be loaded"), 0u);
    Frames(4);
    EXPECT_EQ(m_Log.CountContaining("couldn't be loaded"), 1u); // build index 1 is not in the test's build
}

TEST_F(TapToMoveGoalTest, AnotherColliderChangesNothing)
{
    Enter(m_Stranger);
    Leave(m_Stranger);
    FramesFor(LevelGoal::kSecondFadeDelay + kSettleSeconds);
    // The progress already reads 1 without any fade, so it is the alpha of 0 that proves none ran.
    EXPECT_EQ(m_Goal->fadeProgressA, 1.0f);
    EXPECT_EQ(m_Goal->fadeGraphicA->GetVertexColor().a, 0.0f);
    EXPECT_EQ(LastLevel(), 7);
    EXPECT_TRUE(GoalColliderEnabled());
}

TEST_F(TapToMoveGoalTest, LeavingDuringTheSwingStopsFadeAAndPutsTheFlagInPlace)
{
    Enter(m_Walker);
    Frames(10);
    const float alpha = m_Goal->fadeGraphicA->GetVertexColor().a;
    Leave(m_Walker);
    EXPECT_NEAR(FlagX(), 30.0f, 1e-3f);
    FramesFor(LevelGoal::kSwingSeconds + kSettleSeconds); // the swing runs on to the same angle
    // Exact equality is meant: once the fade is stopped, nothing may write the colour again.
    EXPECT_EQ(m_Goal->fadeGraphicA->GetVertexColor().a, alpha);
    EXPECT_NEAR(FlagX(), 30.0f, 1e-3f);
    EXPECT_FALSE(GoalColliderEnabled());
}
