/*
 * Drives a ReparentSequence on a trigger volume through real contacts and hub messages, then reads
 * back parents, poses, controller flags and the log. A player who touches the volume is hung under
 * the anchor's parent, while a tagged piece of a group brings the whole group onto the anchor's
 * own pose. Turn messages from the hub switch docking off and on again, and swappers are started a
 * fixed delay after a docking. The fixture rebuilds the level for a test, and a frame has to pass
 * after the components are added so that their start messages run before the first contact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/Mechanics/ReparentSequence.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Text;
using Game::ReparentSequence;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The tap-to-move level with a docking volume whose anchor sits at (1, 2, 0) under a turned dock at
// (5, 0, 0); the player can touch the volume.
class ReparentSequenceTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        m_Dock = Object("Dock", {}, Vector3f(5.0f, 0.0f, 0.0f));
        // The dock's yaw and the anchor's own roll and offset make the two poses differ in both
        // place and angle, so a test can tell which transform a docked object took its position
        // from and which its rotation.
        m_Dock->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 90.0f, 0.0f));
        Api::GameObject* anchor = Object("Anchor");
        anchor->get_transform()->SetParentKeepWorld(m_Dock->get_transform());
        // Set after the parenting, because keeping the world pose while changing parent rewrites
        // the local values; set earlier, (1, 2, 0) would not remain the offset from the dock.
        anchor->get_transform()->set_localPosition(Api::Vector3(1.0f, 2.0f, 0.0f));
        anchor->get_transform()->SetLocalEulerDegrees(Api::Vector3(0.0f, 0.0f, 90.0f));
        m_Volume = Object("Volume", {"BoxCollider"}, Vector3f(0.0f, 6.0f, 0.0f));
        MakeTrigger(m_Volume);
        m_Sequence = m_Volume->AddComponentOfType<ReparentSequence>();
        m_Sequence->anchor = anchor->get_transform();
        MakeToucher(m_Player);
        Frame(); // both start messages
    }
    // A swapper-tagged object; with its component unless bare (then starting its sequence fails).
    Api::GameObject* Swapper(bool bare)
    {
        Api::GameObject* swapper = Object("Swapper");
        // The tag alone is what makes an object count as a swapper here; a bare one is found by it
        // and then fails for lack of the component.
        swapper->set_tag(Text(Texts::kSwapperTag));
        // A walking swapper's sequence ends at once: what the docking starts, not the walk, is tested.
        if (!bare)
            swapper->AddComponentOfType<Game::TaggedParentSwapper>()->walking = true;
        return swapper;
    }
    void Post(const char* message) { Game::MessageHub::GetInstance()->Post(m_Player, Text(message)); }
    Api::Transform* Anchor() const { return m_Sequence->anchor; }
    static float Gap(Api::Vector3 a, Api::Vector3 b) { return Api::Vector3::Distance(a, b); }
    // 1 - |dot| of the two rotations: 0 when they agree.
    static float AngleGap(Api::Transform* a, Api::Transform* b) { return 1.0f - std::fabs(Api::Quaternion::Dot(a->get_rotation(), b->get_rotation())); }

    Api::GameObject* m_Dock = nullptr;
    Api::GameObject* m_Volume = nullptr;
    ReparentSequence* m_Sequence = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(ReparentSequenceTest, ThePlayerDocksAtTheAnchorParentsOriginWithTheAnchorsAngles)
{
    Support::Tweener::TweenPositionTo(m_Player, Api::Vector3(-3.0f, 0.0f, 0.0f), 5.0f); // stopped by the dock
    Frame();
    // Cleared first, so that the true read after the contact must have been written by the
    // docking.
    m_Controller->ready = false;
    Touch(m_Player, m_Volume);
    EXPECT_EQ(m_Log.CountContaining(Texts::kPlayerTag), 1u);
    EXPECT_EQ(ParentName(), "Dock");
    Api::Transform* player = m_Player->get_transform();
    // The position is the dock's origin, not the anchor's, which lies sqrt(5), about 2.24, away;
    // only the angles come from the anchor.
    EXPECT_LT(Gap(player->get_position(), m_Dock->get_transform()->get_position()), kEpsilon);
    // The dot of two unit quaternions is the cosine of half the angle between them, so a gap of
    // 1e-5 allows about half a degree.
    EXPECT_LT(AngleGap(player, Anchor()), 1e-5f);
    EXPECT_TRUE(m_Controller->inputEnabled);
    EXPECT_TRUE(m_Controller->ready);
    // Checked again after some frames: a tween that had survived the docking would by now have
    // pulled the player off towards (-3, 0, 0).
    FramesFor(kSettleSeconds);
    EXPECT_LT(Gap(player->get_position(), m_Dock->get_transform()->get_position()), kEpsilon);
    EXPECT_EQ(m_Player->GetComponentsOfType<Support::Tweener>()->Length(), 0);
}

TEST_F(ReparentSequenceTest, AContactDuringADragTurnOnlyLogsItsTag)
{
    Post(Texts::kTurnStartedMessage);
    // Put into the state a docking would change, so an untouched false shows that the contact
    // stopped after its log line.
    m_Controller->inputEnabled = false;
    Touch(m_Player, m_Volume);
    EXPECT_EQ(m_Log.CountContaining(Texts::kPlayerTag), 1u);
    EXPECT_EQ(ParentName(), "Start");
    EXPECT_FALSE(m_Controller->inputEnabled);
    // The same contact docks once the turn is reported finished, so the block lasts just from the
    // one message to the other.
    Post(Texts::kTurnFinishedMessage);
    Touch(m_Player, m_Volume);
    EXPECT_EQ(ParentName(), "Dock");
    EXPECT_TRUE(m_Controller->inputEnabled);
}

TEST_F(ReparentSequenceTest, EveryDockingStartsTheSwappersAfterItsWaitAndNoneIsFine)
{
    Touch(m_Player, m_Volume); // no swappers: the sequence ends right after the wait
    FramesFor(ReparentSequence::kSwapperDelay + kSettleSeconds);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);

    // A swapper object without its component fails when its sequence is started: once per docking.
    Swapper(false);
    Swapper(true);
    Touch(m_Player, m_Volume);
    // Sets the two dockings apart in time, so that their waits overlap but end on different
    // frames.
    Frames(2);
    Touch(m_Player, m_Volume);
    // Four frames short of the delay, of which the two frames above use up two for the earlier
    // docking; neither wait may have run out yet.
    FramesFor(ReparentSequence::kSwapperDelay - 4 * kFrameTime);
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 0u);
    FramesFor(kSettleSeconds);
    // One failure for each of the two dockings: a second docking does not cancel or replace the
    // wait of the first, which would leave a count of 1.
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 2u);
    EXPECT_EQ(ParentName(), "Dock");
}

TEST_F(ReparentSequenceTest, AGroupTravelsOntoTheAnchorPoseAndIsReleasedIntoTheAnchorsParent)
{
    struct Case
    {
        const char* memberTag;
        int32_t members;
    };
    // The cases cover both group tags, and the second also a group whose waypoint array is empty.
    for (const Case c : {Case{Texts::kGroupMemberTagA, 2}, Case{Texts::kGroupMemberTagB, 0}})
    {
        SCOPED_TRACE(c.members);
        // Gives the case a fresh level. The framework has already called SetUp once and calls
        // TearDown once at the end, so the pairs still match.
        TearDown();
        SetUp();
        Api::GameObject* group = Object("Group", {}, Vector3f(0.0f, 0.0f, -3.0f));
        auto* swapper = group->AddComponentOfType<Game::TaggedParentSwapper>();
        swapper->waypoints = System::ArrayOf<Api::Transform*>::New(c.members);
        // Members start as roots beside the group, at x = 1 and x = 2, and belong to it only
        // through the waypoint array.
        for (int32_t i = 0; i < c.members; ++i)
            (*swapper->waypoints)[i] = Object("Member", {}, Vector3f(1.0f + i, 0.0f, -3.0f))->get_transform();
        Api::GameObject* edge = Object("Edge", {}, Vector3f(0.0f, 0.0f, -3.0f));
        edge->set_tag(Text(c.memberTag));
        MakeToucher(edge);
        // The touching piece is a child of the group, since the sequence looks for the swapper on
        // the parent of what touched it.
        edge->get_transform()->SetParentKeepWorld(group->get_transform());

        // A capture for this case alone; m_Log lives as long as the fixture and would add up the
        // lines of both cases.
        LogCapture log;
        Touch(edge, m_Volume);
        EXPECT_EQ(log.CountContaining(Texts::kGroupDockText), 1u);
        EXPECT_EQ(group->get_transform()->GetParent(), m_Dock->get_transform());
        EXPECT_LT(Gap(group->get_transform()->get_position(), Anchor()->get_position()), kEpsilon);
        EXPECT_LT(AngleGap(group->get_transform(), Anchor()), 1e-5f);
        for (int32_t i = 0; i < c.members; ++i)
        {
            Api::Transform* member = (*swapper->waypoints)[i];
            // Members end as siblings of the group under the dock, not as its children, although
            // they moved with it.
            EXPECT_EQ(member->GetParent(), m_Dock->get_transform());
            // It kept its place in the group: (1 + i) along the group's x.
            const Api::Vector3 expected = Anchor()->get_position() + group->get_transform()->GetRightAxis() * (1.0f + i);
            EXPECT_LT(Gap(member->get_position(), expected), kEpsilon) << i;
        }
        EXPECT_EQ(ParentName(), "Start"); // the player was not docked
    }
}

TEST_F(ReparentSequenceTest, AGroupMemberWhoseParentHasNoSwapperIsIgnored)
{
    Api::GameObject* loose = Object("Loose", {}, Vector3f(0.0f, 0.0f, -3.0f));
    Api::GameObject* edge = Object("Edge", {}, Vector3f(0.0f, 0.0f, -3.0f));
    edge->set_tag(Text(Texts::kGroupMemberTagA));
    MakeToucher(edge);
    edge->get_transform()->SetParentKeepWorld(loose->get_transform());
    Touch(edge, m_Volume);
    // Neither parent nor place may change: without a swapper on the parent the contact ends
    // quietly, with no exception in the log.
    EXPECT_EQ(loose->get_transform()->GetParent(), nullptr);
    EXPECT_NEAR(loose->get_transform()->get_position().z, -3.0f, kEpsilon);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}
