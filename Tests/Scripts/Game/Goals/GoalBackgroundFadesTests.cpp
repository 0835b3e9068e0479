/*
 * Checks three goal scripts against the shared background: a goal that locks dragging and reveals
 * an object once the character is ready, a dismiss control that can undo that, and a celebration
 * that starts after a delay. The first two meet in the drag controller's pick mask and the goal's
 * fade-back progress, which the dismiss control changes from outside. Script errors are expected
 * to end a sequence midway, so those tests count the logged null references and check which steps
 * had already run.
 */
#include <gtest/gtest.h>

#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Goals/GoalBackgroundFades.h"
#include "Tests/Scripts/Game/Goals/GoalProbes.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using Game::GoalBackgroundFade;
using Game::GoalCelebration;
using Game::GoalDismiss;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The scene's background starts blue over white. Red on top and green below move the red channel
// in opposite directions, which the easing test relies on.
const Api::Color kTop(1.0f, 0.0f, 0.0f, 1.0f);
const Api::Color kBottom(0.0f, 1.0f, 0.0f, 1.0f);

// A goal under a parent under a level root that tallies the goal-reached message, the drag controller
// (its frames off: only its pick mask matters here), the background and the object the goal reveals.
class GoalBackgroundFadeTest : public GoalScene
{
public:
    void SetUp() override
    {
        GoalScene::SetUp();
        // Called for the background it builds; the result is unused, as the goal is handed no
        // reference to it.
        BackgroundOwner();
        m_Root = Object("Level Root");
        // The tally sits two levels above the goal, so a count here means the message got from the
        // goal up to the root.
        m_Root->AddComponentOfType<GoalMessageTally>();
        Api::GameObject* parent = Object("Goal Parent");
        parent->get_transform()->SetParentKeepWorld(m_Root->get_transform());
        // Starts at height 1 so that sinking by one unit ends at 0.
        Api::GameObject* goalObject = Object("Goal", {"BoxCollider", "AudioSource"}, Vector3f(0.0f, 1.0f, 0.0f));
        goalObject->get_transform()->SetParentKeepWorld(parent->get_transform());
        m_Goal = goalObject->AddComponentOfType<GoalBackgroundFade>();
        m_Drag = Object("Drag")->AddComponentOfType<Game::DragRotatorA>();
        m_Drag->set_enabled(false);
        // A non-zero mask, so that the goal's change to 0 and the dismissal's return to 256 can
        // both be seen.
        m_Drag->pickMask = Api::LayerMask(256);
        m_Goal->dragOwner = m_Drag->get_gameObject();
        m_Goal->revealObject = Object("Reveal");
        m_Goal->revealObject->SetActive(false);
        m_Goal->topTarget = kTop;
        m_Goal->bottomTarget = kBottom;
        Frame();
    }
    int32_t GoalReached() const { return m_Root->GetComponentOfType<GoalMessageTally>()->goalReached; }
    // Enters and runs the frames up to the end of the 0.3 s lock: the fade-out has not yet stepped.
    void EnterAndLock()
    {
        // A ready character would be revealed on the next frame; keeping it unready holds the goal
        // in its waiting state for the caller.
        m_Controller->ready = false;
        Enter(m_Goal, m_Character);
        // Stops on the frame that raises the flag. The cap of 60 ends the loop if the flag never
        // comes, for instance after a script error.
        for (int frame = 0; frame < 60 && !m_Goal->waitingForSettle; ++frame)
            Frame();
    }

    Api::GameObject* m_Root = nullptr;
    GoalBackgroundFade* m_Goal = nullptr;
    Game::DragRotatorA* m_Drag = nullptr;
};
} // namespace

TEST_F(GoalBackgroundFadeTest, TheGoalLocksDraggingSinksAndRevealsOnceTheCharacterIsReady)
{
    Enter(m_Goal, Tagged("Stranger", Texts::kTileTag));
    Frame();
    EXPECT_EQ(static_cast<int32_t>(m_Drag->pickMask), 256);

    m_Controller->ready = false;
    Enter(m_Goal, m_Character);
    EXPECT_EQ(static_cast<int32_t>(m_Drag->pickMask), 0);
    // Stops two frames short of the delay, then runs three more, so the check brackets the moment
    // without depending on rounding of the frame times.
    FramesFor(GoalBackgroundFade::kLockDelay - 2 * kFrameTime);
    EXPECT_FALSE(m_Goal->waitingForSettle);
    Frames(3);
    ASSERT_TRUE(m_Goal->waitingForSettle);
    EXPECT_FALSE(ColliderEnabled(m_Goal));
    FramesFor(1.0 + TapToMoveTests::kSettleSeconds);
    EXPECT_NEAR(m_Goal->get_transform()->get_position().y, 0.0f, kEpsilon); // one unit against the character's up
    // The sink has ended, but the reveal and the message still wait for the character.
    EXPECT_FALSE(m_Goal->revealObject->get_activeSelf());
    EXPECT_EQ(GoalReached(), 0);

    m_Controller->ready = true;
    Frame();
    EXPECT_TRUE(m_Goal->revealObject->get_activeSelf());
    EXPECT_FALSE(m_Goal->waitingForSettle);
    EXPECT_EQ(GoalReached(), 1);
    // The message is sent once; later frames with the character still ready must not repeat it.
    Frames(5);
    EXPECT_EQ(GoalReached(), 1);
}

TEST_F(GoalBackgroundFadeTest, AReadyCharacterIsRevealedOnTheFirstFrameAfterTheLock)
{
    EnterAndLock();
    m_Controller->ready = true;
    Frame();
    EXPECT_EQ(GoalReached(), 1);
    EXPECT_TRUE(m_Goal->revealObject->get_activeSelf());
    // The reveal doesn't wait for the sink, so the height must still be above 0.
    const float y = m_Goal->get_transform()->get_position().y; // the sink from 1 to 0 still runs
    EXPECT_GT(y, kEpsilon);
    EXPECT_LE(y, 1.0f);
}

TEST_F(GoalBackgroundFadeTest, FadesRunAHundredAndOneFramesFromTheCapturedColours)
{
    EnterAndLock();
    const struct
    {
        int frames;
        // The counts add up to 1, 100 and 101 frames. The progress is still below 1 after a
        // hundred steps, as a float sum of a hundred 0.01s is, and the next step ends the fade.
        bool fading;
    } steps[] = {{1, true}, {99, true}, {1, false}};
    for (const auto& step : steps)
    {
        Frames(step.frames);
        EXPECT_EQ(m_Goal->fadeOutProgress < 1.0f, step.fading);
    }
    // Corners 0 and 1 are the top, 2 and 3 the bottom. Zero tolerance means the fade ends exactly
    // on its targets.
    ExpectColour(QuadColour(0), kTop, 0.0f);
    ExpectColour(QuadColour(1), kTop, 0.0f);
    ExpectColour(QuadColour(2), kBottom, 0.0f);
    ExpectColour(QuadColour(3), kBottom, 0.0f);

    // The fade back starts from black toward the colours captured at the goal (blue over white).
    m_Goal->fadeBackProgress = 0.0f;
    Frame();
    // One step of 0.01 from black toward blue; the fade ignores the red on the quad at that
    // moment.
    ExpectColour(QuadColour(0), Api::Color(0.0f, 0.0f, 0.01f, 1.0f));
    // With the frame above this makes 101 again, the same length as the fade-out.
    Frames(100);
    EXPECT_GE(m_Goal->fadeBackProgress, 1.0f);
    ExpectColour(QuadColour(0), Api::Color::Blue(), 0.0f);
    ExpectColour(QuadColour(3), Api::Color::White(), 0.0f);
}

TEST_F(GoalBackgroundFadeTest, AFadeBackDuringTheFadeOutWins)
{
    EnterAndLock();
    Frames(10);
    m_Goal->fadeBackProgress = 0.0f;
    Frame();
    EXPECT_LT(m_Goal->fadeOutProgress, 1.0f);
    // Both fades are under way, and this bottom corner shows 0.01 grey, one step from black to
    // white. The fade back therefore has the last word on the quad.
    ExpectColour(QuadColour(2), Api::Color(0.01f, 0.01f, 0.01f, 1.0f));
}

TEST_F(GoalBackgroundFadeTest, WithoutTheQuadTheSequenceStopsWithDraggingOff)
{
    // Removes the background before the entry. The mask is cleared first and the quad is needed
    // next, so dragging stays off while the lock, the collider's closing and the wait never
    // happen.
    DestroyBuilt();
    Enter(m_Goal, m_Character);
    FramesFor(1.0);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_EQ(static_cast<int32_t>(m_Drag->pickMask), 0);
    EXPECT_FALSE(m_Goal->waitingForSettle);
    EXPECT_TRUE(ColliderEnabled(m_Goal));
}

TEST_F(GoalBackgroundFadeTest, DismissWithAndWithoutRestore)
{
    for (bool restore : {false, true})
    {
        SCOPED_TRACE(restore);
        // Both passes share one goal and one drag controller, so the state is put back to locked
        // and idle each time.
        m_Drag->pickMask = Api::LayerMask(0);
        m_Goal->fadeBackProgress = GoalBackgroundFade::kFadeIdle;
        Api::GameObject* parent = Object("Dismiss Parent");
        Api::GameObject* control = Object("Dismiss");
        control->get_transform()->SetParentKeepWorld(parent->get_transform());
        auto* tally = control->AddComponentOfType<GoalMessageTally>();
        auto* dismiss = control->AddComponentOfType<GoalDismiss>();
        dismiss->restoreLevel = restore;
        dismiss->fadeOwner = m_Goal->get_gameObject();
        dismiss->soundOwner = m_Goal->get_gameObject();
        dismiss->dragOwner = m_Drag->get_gameObject();
        dismiss->extraObject = Object("Extra");
        // Tied to restore, so the two passes also cover a parent that is kept and one that is
        // destroyed.
        dismiss->destroyParent = restore;
        // Kept aside before the call, to ask afterwards whether the object is still alive.
        Api::GameObject* extra = static_cast<Api::GameObject*>(dismiss->extraObject);
        dismiss->Dismiss();
        // The broadcast arrives within the call, while the destruction is checked only after a
        // frame.
        EXPECT_EQ(tally->absorbed, 1);
        Frame();
        EXPECT_FALSE(Api::Object::IsAlive(control));
        EXPECT_FALSE(Api::Object::IsAlive(extra));
        EXPECT_EQ(Api::Object::IsAlive(parent), !restore);
        EXPECT_EQ(static_cast<int32_t>(m_Drag->pickMask), restore ? 256 : 0);
        // The idle value isn't below 1, so a progress under 1 means the fade back was started.
        EXPECT_EQ(m_Goal->fadeBackProgress < 1.0f, restore);
    }
}

TEST_F(GoalBackgroundFadeTest, DismissRestoringWithoutAGoalFadeFailsBeforeItBroadcasts)
{
    Api::GameObject* control = Object("Dismiss");
    auto* tally = control->AddComponentOfType<GoalMessageTally>();
    auto* dismiss = control->AddComponentOfType<GoalDismiss>();
    dismiss->restoreLevel = true;
    dismiss->soundOwner = m_Goal->get_gameObject();
    // The drag object carries no goal fade, so the restore fails on a null reference before the
    // broadcast and before anything is destroyed.
    dismiss->fadeOwner = m_Drag->get_gameObject();
    dismiss->dragOwner = m_Drag->get_gameObject();
    // Sent as a message, so the script's error ends up in the log, where the test counts it.
    control->SendMessage(Text(Api::SendMouseEvents::kClickMessage), nullptr, Api::SendMessageOptions::DontRequireReceiver);
    Frame();
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_EQ(tally->absorbed, 0);
    EXPECT_TRUE(Api::Object::IsAlive(control));
}

namespace
{
// A celebration goal on the background; its two animated objects carry legacy animations.
class GoalCelebrationTest : public GoalScene
{
public:
    void SetUp() override
    {
        GoalScene::SetUp();
        Api::GameObject* owner = BackgroundOwner();
        m_Goal = Object("Celebration", {"BoxCollider", "AudioSource"})->AddComponentOfType<GoalCelebration>();
        m_Goal->backgroundOwner = owner;
        m_Goal->animatedObjectA = Object("Animated A", {"Animation"});
        m_Goal->animatedObjectB = Object("Animated B", {"Animation"});
        Api::GameObject* root = Object("Celebration Root");
        // The root and the final object start inactive, so each shows separately how far the
        // celebration got.
        root->SetActive(false);
        m_Goal->celebrationRoot = root->get_transform();
        m_Goal->finalObject = Object("Final");
        m_Goal->finalObject->SetActive(false);
        m_Goal->topTarget = kTop;
        m_Goal->bottomTarget = kBottom;
        Frame();
    }
    GoalCelebration* m_Goal = nullptr;
};
} // namespace

TEST_F(GoalCelebrationTest, ThePartyStartsAfterThreeAndAHalfSecondsAndTheExitClosesTheGoal)
{
    // Already resolved by the frame in SetUp, before any entry.
    EXPECT_EQ(m_Goal->quadMesh, m_Background->quadMesh);
    Enter(m_Goal, m_Character);
    EXPECT_EQ(m_Goal->fadeProgress, 0.0f);
    FramesFor(GoalCelebration::kCelebrationDelay - 2 * kFrameTime);
    EXPECT_FALSE(m_Goal->finalObject->get_activeSelf());
    Frames(3);
    EXPECT_TRUE(m_Goal->celebrationRoot->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(m_Goal->finalObject->get_activeSelf());

    EXPECT_TRUE(ColliderEnabled(m_Goal));
    // Leaving is filtered by tag like entering: a stranger's exit keeps the collider on.
    Send(m_Goal, "OnTriggerExit", Tagged("Stranger", Texts::kTileTag));
    EXPECT_TRUE(ColliderEnabled(m_Goal));
    Send(m_Goal, "OnTriggerExit", m_Character);
    EXPECT_FALSE(ColliderEnabled(m_Goal));
}

TEST_F(GoalCelebrationTest, AChildWithoutAnimationStopsTheSpeedUpsBeforeTheFinalObject)
{
    // The root is activated first, then its children's animations are sped up. This child has
    // none, so the error comes before the final object is shown.
    Object("Plain Child")->get_transform()->SetParentKeepWorld(m_Goal->celebrationRoot);
    Enter(m_Goal, m_Character);
    FramesFor(GoalCelebration::kCelebrationDelay + kFrameTime);
    EXPECT_TRUE(m_Goal->celebrationRoot->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(m_Goal->finalObject->get_activeSelf());
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
}

TEST_F(GoalCelebrationTest, TheEaseClosesAGrowingShareOfTheRemainingWayEachFrame)
{
    Enter(m_Goal, m_Character);
    Frame();
    ExpectColour(QuadColour(0), Api::Color::Blue(), 0.0f); // the first step uses 0
    FramesFor(1.0);
    // Read before the frame, because a step blends with the progress as it stood and raises it
    // afterwards; that is also why the first step changed nothing.
    const float t = m_Goal->fadeProgress;
    // A hundredth per second, so the progress alone would need 100 s to reach 1.
    EXPECT_NEAR(t, 1.0f / 100.0f, 1e-3f);
    const Api::Color before = QuadColour(0);
    Frame();
    const Api::Color after = QuadColour(0);
    // Red closes t of the way to 1 on this frame.
    EXPECT_NEAR(after.r - before.r, t * (1.0f - before.r), 1e-5f);
    const float bottomRed = QuadColour(3).r; // white eases toward green
    EXPECT_LT(bottomRed, 1.0f);
    // The small shares compound. At sixty frames a second, for example, shares rising from 0 to
    // 0.01 would leave a red of about 0.74.
    EXPECT_GT(bottomRed, 0.5f);
}
