/*
 * Drives the level goals and the piece reveal by sending them trigger entries, then steps frames
 * and checks what changed. An accepted entry disarms a goal, freezes the character's controller,
 * shows the marker, starts the camera zoom and, two seconds later, finishes the level through the
 * loading screen. The reveal freezes the character too but keeps no armed state and does not end
 * the level. Timing is checked by waiting to just before and just after the expected moment.
 */
#include <gtest/gtest.h>

#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Goals/LevelGoals.h"
#include "Tests/Scripts/Game/Goals/GoalProbes.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using Game::LevelGoal;
using Game::PieceTriggeredReveal;
using Game::SimpleLevelGoal;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// Starting away from zero tells a relative rise from an absolute one: the marker must end at 0.5 +
// 1.3 = 1.8, not at 1.3.
constexpr float kMarkerY = 0.5f;

// A LevelGoal with its sound, a marker and a hidden object; Start has run (main camera size 3).
class LevelGoalTest : public GoalScene
{
public:
    // The goal's objects are assigned before Frame(), so they are in place when Start runs. The
    // marker begins inactive so that a test can see the goal switch it on.
    void SetUp() override
    {
        GoalScene::SetUp();
        m_Goal = Object("Goal", {"BoxCollider", "AudioSource"})->AddComponentOfType<LevelGoal>();
        m_Goal->goalMarker = Object("Marker", {}, Vector3f(0.0f, kMarkerY, 0.0f));
        m_Goal->goalMarker->SetActive(false);
        m_Goal->hideOnGoal = Object("Hidden");
        Frame();
    }
    float MarkerY() const { return m_Goal->goalMarker->get_transform()->get_position().y; }

    LevelGoal* m_Goal = nullptr;
};

// One row of the entry table: the visitor's tag and the goal's state before the entry, then the
// expected outcome. Finishing needs an armed goal, while absorbing works in either state.
struct EntryCase
{
    const char* tag;
    bool armed;
    bool finishes;
    bool absorbed;
};
} // namespace

TEST_F(LevelGoalTest, TheCharacterFreezesRaisesTheMarkerAndFinishesTwoSecondsLater)
{
    EXPECT_NEAR(m_Goal->zoomTargetSize, 3.0f * LevelGoal::kZoomFactor, kEpsilon);
    Enter(m_Goal, m_Character);
    EXPECT_FALSE(m_Goal->armed);
    EXPECT_TRUE(Frozen());
    EXPECT_FALSE(m_Goal->hideOnGoal->get_activeSelf());
    EXPECT_TRUE(m_Goal->goalMarker->get_activeSelf());
    // Progress runs from 0 to 1 during a zoom, so 0 right after the entry means it has been
    // started but not yet advanced.
    EXPECT_EQ(m_Goal->zoomProgress, 0.0f);

    // With s as the settle time, the three waits end at 1 + s, 2 - s and 2 + s seconds, which pins
    // the finish to within s of two seconds.
    FramesFor(1.0 + TapToMoveTests::kSettleSeconds);
    EXPECT_NEAR(MarkerY(), kMarkerY + 1.3f, kEpsilon);
    EXPECT_FALSE(Finished());
    FramesFor(1.0 - 2 * TapToMoveTests::kSettleSeconds);
    EXPECT_FALSE(Finished());
    FramesFor(2 * TapToMoveTests::kSettleSeconds);
    EXPECT_TRUE(Finished());
}

TEST_F(LevelGoalTest, EntriesByTagAndArmedState)
{
    const EntryCase cases[] = {
        {Texts::kCharacterTag, true, true, false},   {Texts::kSecondPlayerTag, true, true, false},
        {Texts::kCharacterTag, false, false, false}, {Texts::kSecondPlayerTag, false, false, false},
        {Texts::kAbsorbedTag, true, false, true},    {Texts::kAbsorbedTag, false, false, true},
        {Texts::kTileTag, true, false, false},
    };
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + (c.armed ? " armed" : " used"));
        // Finished() reads these two fields, so a finish from an earlier row would otherwise count
        // for this one.
        m_Screen->fadingOut = false;
        m_Screen->levelOffset = 0;
        m_Goal->armed = c.armed;
        Api::GameObject* who = Walker("Visitor", c.tag);
        auto* tally = who->AddComponentOfType<GoalMessageTally>();
        m_Log.Clear();
        Enter(m_Goal, who);
        // The idle value 2.0 serves as a number of seconds here, just long enough for the delayed
        // finish.
        FramesFor(LevelGoal::kZoomIdle + TapToMoveTests::kSettleSeconds);
        EXPECT_EQ(Finished(), c.finishes);
        EXPECT_EQ(m_Log.CountContaining(Texts::kAbsorbedText), c.absorbed ? 1u : 0u);
        EXPECT_EQ(Api::Object::IsAlive(who), !c.absorbed);
        // In the absorbing rows the object is already destroyed, so a count of 1 also shows that
        // the message reached it before that.
        EXPECT_EQ(tally->absorbed, c.absorbed ? 1 : 0);
        // An armed goal is used by what it accepts.
        EXPECT_EQ(m_Goal->armed, c.armed && !c.finishes);
    }
}

TEST_F(LevelGoalTest, AnAbsorbedObjectWithoutReceiverIsStillDestroyed)
{
    // Tagged gives the object only a collider, with no tally to take the message and no tap
    // controller. Absorbing must depend on neither, and it must leave the goal armed for the
    // character.
    Api::GameObject* stray = Tagged("Stray", Texts::kAbsorbedTag);
    Enter(m_Goal, stray);
    Frame();
    EXPECT_FALSE(Api::Object::IsAlive(stray));
    EXPECT_EQ(m_Log.CountContaining(Texts::kAbsorbedText), 1u);
    EXPECT_TRUE(m_Goal->armed);
}

TEST_F(LevelGoalTest, TheZoomRunsFifteenSecondsOfGameTimeTowardTheTarget)
{
    FramesFor(1.0);
    EXPECT_NEAR(MainCameraSize(), 3.0f, kEpsilon); // idle at 2.0 before a goal
    Enter(m_Goal, m_Character);
    FramesFor(7.5);
    EXPECT_GT(MainCameraSize(), 3.0f);
    EXPECT_LT(m_Goal->zoomProgress, 1.0f);
    // The two waits make up the full 15 seconds, so progress has reached 1 here.
    FramesFor(7.5);
    EXPECT_GE(m_Goal->zoomProgress, 1.0f);
    const float ended = MainCameraSize();
    EXPECT_NEAR(ended, m_Goal->zoomTargetSize, 1e-3f);
    // Compared exactly: once progress has passed 1 the camera size must no longer be written with
    // a new value.
    Frames(10);
    EXPECT_EQ(MainCameraSize(), ended);
}

TEST_F(LevelGoalTest, WithoutMarkerThereIsNoZoomButTheLevelStillEnds)
{
    // Removed after Start has run. The marker is optional for this goal: without it progress stays
    // at the idle value, so the camera keeps its size, yet the finish is still scheduled.
    m_Goal->goalMarker = nullptr;
    Enter(m_Goal, m_Character);
    FramesFor(LevelGoal::kZoomIdle + TapToMoveTests::kSettleSeconds);
    EXPECT_TRUE(Finished());
    EXPECT_EQ(m_Goal->zoomProgress, LevelGoal::kZoomIdle);
    EXPECT_NEAR(MainCameraSize(), 3.0f, kEpsilon);
}

TEST_F(GoalScene, SimpleGoalAcceptsOnlyTheCharacterOnceAndNeedsItsMarker)
{
    SimpleLevelGoal* goal = Object("Goal", {"BoxCollider", "AudioSource"})->AddComponentOfType<SimpleLevelGoal>();
    Frame();
    // The second player's tag, which LevelGoal accepts, must not use up this goal, or the
    // character's entry below would do nothing.
    Enter(goal, Walker("Second", Texts::kSecondPlayerTag));
    Frame();
    EXPECT_TRUE(goal->armed);

    // No marker: the entry stops at the marker with its error, after the freeze; the level never ends.
    Enter(goal, m_Character);
    // Three seconds is past the two-second finish, so an unfinished level here means that the
    // finish was never started, not that it is still pending.
    FramesFor(3.0);
    EXPECT_FALSE(goal->armed);
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_FALSE(Finished());
    EXPECT_EQ(goal->zoomProgress, LevelGoal::kZoomIdle);
}

TEST_F(GoalScene, SimpleGoalZoomsToItsOwnSizeAndFinishes)
{
    SimpleLevelGoal* goal = Object("Goal", {"BoxCollider", "AudioSource"})->AddComponentOfType<SimpleLevelGoal>();
    goal->goalMarker = Object("Marker");
    Frame();
    Enter(goal, m_Character);
    FramesFor(LevelGoal::kZoomIdle + TapToMoveTests::kSettleSeconds);
    EXPECT_TRUE(Finished());
    // Together with the wait above this passes 15 seconds, the length of the zoom, so the size has
    // settled.
    FramesFor(13.0);
    EXPECT_NEAR(MainCameraSize(), 3.4f, 1e-3f);
}

TEST_F(GoalScene, PieceRevealPopsAndMovesAfterItsDelayOnEveryEntry)
{
    auto* reveal = Object("Reveal", {"BoxCollider", "AudioSource"})->AddComponentOfType<PieceTriggeredReveal>();
    reveal->poppedObject = Object("Popped");
    reveal->poppedObject->SetActive(false);
    reveal->movedObject = Object("Moved")->get_transform();
    // Three different values, so that a mix-up of axes would show in the final position.
    reveal->targetX = 2.0f;
    reveal->targetY = 1.0f;
    reveal->targetZ = -1.0f;
    Frame();
    Enter(reveal, Tagged("Stranger", Texts::kTileTag));
    FramesFor(1.0);
    EXPECT_FALSE(reveal->poppedObject->get_activeSelf());

    for (int entry = 0; entry < 2; ++entry)
    {
        SCOPED_TRACE(entry);
        // Switched back on so that Frozen() must be earned by this entry and is not left over from
        // the one before.
        m_Controller->inputEnabled = true;
        reveal->poppedObject->SetActive(false);
        reveal->movedObject->get_transform()->set_position(Api::Vector3(0.0f, 0.0f, 0.0f));
        Enter(reveal, m_Character);
        EXPECT_TRUE(Frozen());
        // The wait stops two frames short of the delay and the three frames below end one frame
        // past it, so the reveal must fall between them.
        FramesFor(PieceTriggeredReveal::kRevealDelay - 2 * kFrameTime);
        EXPECT_FALSE(reveal->poppedObject->get_activeSelf());
        Frames(3);
        EXPECT_TRUE(reveal->poppedObject->get_activeSelf());
        Frames(2); // a duration of 0 completes both tweens as soon as they start
        // The scale is not reset between entries, so the second pass shows that 1.3 is a fixed
        // target; a factor on the current scale would give 1.69.
        EXPECT_NEAR(reveal->poppedObject->get_transform()->get_localScale().y, 1.3f, kEpsilon);
        const Api::Vector3 moved = reveal->movedObject->get_transform()->get_position();
        EXPECT_NEAR(moved.x, 2.0f, kEpsilon);
        EXPECT_NEAR(moved.y, 1.0f, kEpsilon);
        EXPECT_NEAR(moved.z, -1.0f, kEpsilon);
    }
    EXPECT_FALSE(Finished());
}
