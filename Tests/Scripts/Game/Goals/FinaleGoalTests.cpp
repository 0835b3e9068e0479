/*
 * Plays the finale goal's staged sequence frame by frame and compares what is shown, moved and
 * coloured with its timeline. The fixture adds the staging to the goal scene, fills in the goal's
 * references and runs one frame, so a test starts with the goal's start already done. A test then
 * changes what it needs, sends the character into the trigger and advances time. The end of a
 * sequence is read from the loading screen, whose fields stay set until a test clears them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Goals/FinaleGoal.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using Game::FinaleGoal;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The movingAtHalf table has one entry per riser, so a new count needs that table and the i < 4
// bound worked out again.
constexpr int kRisers = 7;

// The finale with every object of its staging, seven risers at y 0, two materials, a cloth and the
// background.
class FinaleGoalTest : public GoalScene
{
public:
    void SetUp() override
    {
        GoalScene::SetUp();
        // The holder is the owner's first child, not the owner itself as in the button and
        // celebration tests.
        Api::GameObject* background = BackgroundOwner()->get_transform()->GetChild(0)->get_gameObject();
        Api::GameObject* goalObject = Object("Finale", {"BoxCollider", "AudioSource"});
        Object("Finale Child")->get_transform()->SetParentKeepWorld(goalObject->get_transform());
        m_Goal = goalObject->AddComponentOfType<FinaleGoal>();
        m_Goal->backgroundHolder = background;
        m_Goal->animatedObject = Object("Animated", {"Animation"});
        m_Goal->windCloth = Object("Cloth", {"Cloth"})->GetComponentOfType<Api::Cloth>();
        m_Goal->slidingObject = Object("Slider");
        // The loop goes through the addresses of the fields, so each gets its own object. All
        // start inactive, so one found active later was shown by the goal.
        for (Api::GameObject** hidden : {&m_Goal->growingObject, &m_Goal->shownAtGoal, &m_Goal->poppingObject, &m_Goal->shownLast,
                                         &m_Goal->shownInThirdStep, &m_Goal->shownFirst})
        {
            *hidden = Object("Staged");
            (*hidden)->SetActive(false);
        }
        m_Goal->hiddenAtGoal = Object("Hidden");
        m_Goal->risingObjects = System::ArrayOf<Api::Component*>::New(kRisers);
        for (int i = 0; i < kRisers; ++i)
            (*m_Goal->risingObjects)[i] = Object(("Riser " + std::to_string(i)).c_str())->get_transform();
        // The two alphas differ, 1 and 0.5, so the start has to bring both to 0 itself.
        m_Goal->fadeMaterialA = Paint(Api::Color(1.0f, 0.5f, 0.0f, 1.0f));
        m_Goal->fadeMaterialB = Paint(Api::Color(0.0f, 0.5f, 1.0f, 0.5f));
        // Runs after the wiring, so the goal's start already finds the materials.
        Frame();
    }
    void TearDown() override
    {
        // The base scene is torn down first and the materials after it, because the goal's fields
        // refer to them.
        GoalScene::TearDown();
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
    }
    // Creates a native material, records it for TearDown to free, and returns its script object.
    Api::Material* Paint(Api::Color colour)
    {
        ::Material* native = NewObject<::Material>();
        m_Materials.push_back(native);
        auto* material = static_cast<Api::Material*>(GetScriptingObjectForNative(native));
        material->SetMainColor(colour);
        return material;
    }
    float RiserY(int i) const { return (*m_Goal->risingObjects)[i]->get_transform()->get_position().y; }

    FinaleGoal* m_Goal = nullptr;
    std::vector<::Material*> m_Materials;
};
} // namespace

TEST_F(FinaleGoalTest, TheStartHidesTheMaterialsAndTheFadeWaitsForTheGoal)
{
    EXPECT_EQ(m_Goal->fadeMaterialA->GetMainColor().a, 0.0f);
    // Only the alpha is cleared; the red painted in SetUp stays.
    EXPECT_EQ(m_Goal->fadeMaterialA->GetMainColor().r, 1.0f);
    EXPECT_EQ(m_Goal->fadeMaterialB->GetMainColor().a, 0.0f);
    Frames(10);
    EXPECT_EQ(m_Goal->fadeProgress, FinaleGoal::kFadeIdle);
    ExpectColour(QuadColour(0), Api::Color::Blue(), 0.0f);
}

TEST_F(FinaleGoalTest, TheSequenceRunsItsTimelineAndFinishesAfterSixPointOneSeconds)
{
    // The stranger has a collider but the wrong tag, so its entry must change nothing.
    Enter(m_Goal, Tagged("Stranger", Texts::kTileTag));
    Frame();
    EXPECT_TRUE(m_Goal->hiddenAtGoal->get_activeSelf());

    Enter(m_Goal, m_Character);
    // No frame has run since the entry, so everything down to the fade progress happens inside the
    // trigger message itself.
    EXPECT_TRUE(Frozen());
    EXPECT_FALSE(m_Goal->hiddenAtGoal->get_activeSelf());
    EXPECT_TRUE(m_Goal->shownFirst->get_activeSelf());
    EXPECT_TRUE(m_Goal->shownAtGoal->get_activeSelf());
    EXPECT_EQ(m_Goal->quadMesh, m_Background->quadMesh);
    EXPECT_EQ(m_Goal->fadeProgress, 0.0f);

    // The risers start two a second: 0, 0, 1, 1, 2, 2, 3 s; each rises for 2 s.
    FramesFor(0.5);
    const bool movingAtHalf[kRisers] = {true, true, false, false, false, false, false};
    for (int i = 0; i < kRisers; ++i)
        EXPECT_EQ(RiserY(i) > kEpsilon, movingAtHalf[i]) << "riser " << i;
    FramesFor(0.9);
    // 0.5 + 0.9 = 1.4 s, still before the wind; it must be blowing by 1.6 s.
    EXPECT_EQ(m_Goal->windCloth->get_externalAcceleration().x, 0.0f);
    FramesFor(0.2); // 1.6 s
    EXPECT_EQ(m_Goal->windCloth->get_externalAcceleration().x, 207.0f);
    EXPECT_EQ(m_Goal->windCloth->get_externalAcceleration().y, -30.0f);
    // At 1.6 s the pairs started at 0 and 1 s have moved; the third pair waits until 2 s.
    for (int i = 0; i < kRisers; ++i)
        EXPECT_EQ(RiserY(i) > kEpsilon, i < 4) << "riser " << i;

    FramesFor(1.9); // 3.5 s
    EXPECT_FALSE(m_Goal->growingObject->get_activeSelf());
    FramesFor(0.2); // 3.7 s
    EXPECT_TRUE(m_Goal->growingObject->get_activeSelf());
    EXPECT_TRUE(m_Goal->poppingObject->get_activeSelf());
    EXPECT_TRUE(m_Goal->shownInThirdStep->get_activeSelf());
    // Barely visible right after it appears: the growth starts from near zero height.
    EXPECT_LT(m_Goal->growingObject->get_transform()->get_localScale().y, 0.1f);
    EXPECT_FALSE(m_Goal->shownLast->get_activeSelf());
    FramesFor(0.2); // 3.9 s
    EXPECT_TRUE(m_Goal->shownLast->get_activeSelf());
    EXPECT_NEAR(m_Goal->slidingObject->get_transform()->get_position().x, FinaleGoal::kSlideX, kEpsilon);
    // Riser 0 started at 0 s and took 2 s, so by 3.9 s it rests at its full height of 10.
    EXPECT_NEAR(RiserY(0), 10.0f, kEpsilon);

    FramesFor(2.1); // 6.0 s
    EXPECT_FALSE(Finished());
    FramesFor(0.2);
    EXPECT_TRUE(Finished());
    // The level finishes while the materials are still fading in; the finish doesn't wait for the
    // fade.
    EXPECT_GT(m_Goal->fadeMaterialA->GetMainColor().a, 0.0f);
    EXPECT_LT(m_Goal->fadeMaterialA->GetMainColor().a, 1.0f);
}

TEST_F(FinaleGoalTest, TheFadeClosesInOnTheTargetsAsItsProgressGrows)
{
    m_Goal->fadeTopColour = Api::Color(1.0f, 0.0f, 0.0f, 1.0f);
    m_Goal->fadeBottomColour = Api::Color(0.0f, 0.0f, 0.0f, 1.0f);
    Enter(m_Goal, m_Character);
    FramesFor(20.0);
    // Twenty seconds bring the progress only to 0.1, yet the colours have all but arrived. A
    // single blend from blue to red at 0.1 would give a red of 0.1, so each step must start from
    // the current colour.
    EXPECT_NEAR(m_Goal->fadeProgress, 0.1f, 1e-3f);
    EXPECT_GT(QuadColour(0).r, 0.99f);
    EXPECT_LT(QuadColour(2).r, 0.01f);
    EXPECT_GT(m_Goal->fadeMaterialB->GetMainColor().a, 0.99f);
}

TEST_F(FinaleGoalTest, WithoutABackgroundTheSequenceStopsAndNeverFinishes)
{
    m_Goal->backgroundHolder = nullptr;
    Enter(m_Goal, m_Character);
    FramesFor(7.0);
    // The object is hidden before the background is needed and shownFirst comes after, so the
    // sequence breaks off between the two. Seven seconds is past the usual finish.
    EXPECT_FALSE(m_Goal->hiddenAtGoal->get_activeSelf());
    EXPECT_FALSE(m_Goal->shownFirst->get_activeSelf());
    EXPECT_EQ(m_Goal->fadeProgress, FinaleGoal::kFadeIdle);
    EXPECT_FALSE(Finished());
}

TEST_F(FinaleGoalTest, ASecondEntryRunsASecondSequenceAndBothFinish)
{
    Enter(m_Goal, m_Character);
    FramesFor(1.0);
    Enter(m_Goal, m_Character);
    // The first sequence is now at 6.2 s and done, the second at 5.2 s. Clearing the screen's
    // fields lets the second finish show on its own, due about 7.1 s after the first entry.
    FramesFor(5.2);
    ASSERT_TRUE(Finished());
    m_Screen->fadingOut = false;
    m_Screen->levelOffset = 0;
    FramesFor(1.0);
    EXPECT_TRUE(Finished());
}

TEST_F(FinaleGoalTest, AnEmptyRowRisesNothingAndTheSequenceGoesOn)
{
    m_Goal->risingObjects = System::ArrayOf<Api::Component*>::New(0);
    Enter(m_Goal, m_Character);
    FramesFor(6.2);
    EXPECT_TRUE(Finished());
}
