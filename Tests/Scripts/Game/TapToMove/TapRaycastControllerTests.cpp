/*
 * Taps tiles of a small level and checks how the tap controller answers: which tile the player is
 * parented to, where it stands and faces, how many steps were counted and whether the controller
 * is ready again. The fixture runs one frame after building the level, so the tests meet a
 * controller that has started. Tests that try several setups rebuild the level for each one. Where
 * tile heights matter, a Tweener component on a tile is taken as the sign that its sinking was
 * begun.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveProbes.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using Game::TapRaycastController;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{

class TapRaycastControllerTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        Frame(); // Start
    }
};

struct TapCase
{
    const char* what;
    std::function<void(TapRaycastControllerTest&, TapRaycastController&)> arrange;
    float x, z;
    // The name "Start" doubles as "no move": the test derives from it that no step is counted, and
    // then leaves expectedYaw unchecked.
    const char* expectedTile;
    float expectedYaw; // after the turn has settled
};
} // namespace

TEST_F(TapRaycastControllerTest, ATapMovesOnlyOntoTheFreeTopFaceOfANeighbour)
{
    const auto none = [](TapRaycastControllerTest&, TapRaycastController&) {};
    const TapCase cases[] = {
        {"own tile", none, 0.0f, 0.0f, "Start", 0.0f},
        {"along the right axis: no turn", none, 1.0f, 0.0f, "Right", 0.0f},
        {"against the right axis: a quarter turn", none, -1.0f, 0.0f, "Left", 90.0f},
        {"perpendicular: a quarter turn back", none, 0.0f, 1.0f, "Ahead", 270.0f},
        {"two away", none, 2.0f, 0.0f, "Start", 0.0f},
        {"empty ground", none, 0.0f, -2.0f, "Start", 0.0f},
        {"a side face as the player stands",
         [](TapRaycastControllerTest& t, TapRaycastController&) { t.m_Player->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 0.0f, 90.0f)); },
         1.0f, 0.0f, "Start", 0.0f},
        {"a face blocked by an obstacle",
         [](TapRaycastControllerTest& t, TapRaycastController&) {
             Api::GameObject* rock = t.Object("Rock");
             rock->set_tag(Text(Texts::kObstacleTag));
             rock->get_transform()->SetParentKeepWorld(t.Find("Right")->get_transform());
         },
         1.0f, 0.0f, "Start", 0.0f},
        {"an obstacle turned away leaves the face free",
         [](TapRaycastControllerTest& t, TapRaycastController&) {
             Api::GameObject* rock = t.Object("Rock");
             rock->set_tag(Text(Texts::kObstacleTag));
             // The same rock as in the row above, tilted before it is parented; keeping the world
             // pose preserves the tilt, which alone decides between a blocked and a free face.
             rock->get_transform()->SetEulerDegrees(Api::Vector3(90.0f, 0.0f, 0.0f));
             rock->get_transform()->SetParentKeepWorld(t.Find("Right")->get_transform());
         },
         1.0f, 0.0f, "Right", 0.0f},
        {"input switched off", [](TapRaycastControllerTest&, TapRaycastController& c) { c.inputEnabled = false; }, 1.0f, 0.0f, "Start", 0.0f},
        {"ready off without swappers is ignored", [](TapRaycastControllerTest&, TapRaycastController& c) { c.ready = false; }, 1.0f, 0.0f,
         "Right", 0.0f},
        {"ready off with a swapper refuses",
         [](TapRaycastControllerTest& t, TapRaycastController& c) {
             // The previous row moves with ready off, so it is the swapper's presence that makes
             // ready count. It is added after the controller's Start, so a search made just there
             // would miss it.
             Api::GameObject* swapper = t.Object("Swapper");
             swapper->set_tag(Text(Texts::kSwapperTag));
             swapper->AddComponentOfType<Game::TaggedParentSwapper>();
             c.ready = false;
         },
         1.0f, 0.0f, "Start", 0.0f},
    };
    for (const TapCase& tapCase : cases)
    {
        SCOPED_TRACE(tapCase.what);
        // gtest has already run SetUp once and will run TearDown once at the end, so this order
        // keeps the pairs balanced while each row gets an unmoved player and a step count of zero.
        TearDown();
        SetUp();
        tapCase.arrange(*this, *m_Controller);
        Tap(tapCase.x, tapCase.z);
        FramesFor(TapRaycastController::kTurnSeconds + kSettleSeconds);
        EXPECT_EQ(ParentName(), tapCase.expectedTile);
        const Api::Vector3 at = m_Player->get_transform()->get_position();
        const Api::Vector3 tileAt = m_Player->get_transform()->GetParent()->get_position();
        EXPECT_NEAR(Api::Vector3::Magnitude(at - tileAt), 0.0f, kEpsilon);
        const bool moved = std::string(tapCase.expectedTile) != "Start";
        EXPECT_EQ(m_Counter->steps, moved ? 1 : 0);
        if (moved)
        {
            EXPECT_NEAR(m_Player->get_transform()->GetEulerDegrees().y, tapCase.expectedYaw, kEpsilon);
        }
    }
}

TEST_F(TapRaycastControllerTest, AStartTileOffTheQuarterTurnsHoldsTapsAndMotion)
{
    // 44 degrees is no multiple of 90, so a tap on a neighbour that is otherwise reachable is
    // refused. motionValue begins at 3 so that its reset to zero can be seen.
    m_Start->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 44.0f, 0.0f));
    m_Controller->motionValue = 3.0f;
    Tap(1.0f, 0.0f);
    FramesFor(TapRaycastController::kMoveSeconds);
    EXPECT_EQ(ParentName(), "Start");
    EXPECT_EQ(m_Controller->motionValue, 0.0f);
    EXPECT_EQ(m_Counter->steps, 0);
}

TEST_F(TapRaycastControllerTest, AMoveBlocksReadyUntilItHasSettled)
{
    Tap(1.0f, 0.0f);
    EXPECT_EQ(ParentName(), "Right"); // re-parented at once
    Frame();
    EXPECT_FALSE(m_Controller->ready);
    FramesFor(TapRaycastController::kMoveSeconds + kSettleSeconds);
    EXPECT_TRUE(m_Controller->ready);
    EXPECT_EQ(m_Counter->steps, 1);
}

TEST_F(TapRaycastControllerTest, FinishMoveCompletesAMoveAtOnce)
{
    Tap(-1.0f, 0.0f);
    Frame();
    // One frame in, the player is already a child of the left tile but still on its way;
    // FinishMove has to place it there and set ready without further frames.
    m_Controller->FinishMove();
    EXPECT_EQ(ParentName(), "Left");
    EXPECT_NEAR(m_Player->get_transform()->get_position().x, -1.0f, kEpsilon);
    EXPECT_TRUE(m_Controller->ready);
    // The tweens were stopped: nothing moves or turns the player any more, and the turn just begun
    // snapped back to no turn.
    FramesFor(TapRaycastController::kTurnSeconds + kSettleSeconds);
    EXPECT_NEAR(m_Player->get_transform()->get_position().x, -1.0f, kEpsilon);
    // Left alone, the same tap ends at a yaw of 90, as the table test shows; here the turn is cut
    // off after its first frame.
    EXPECT_NEAR(m_Player->get_transform()->GetEulerDegrees().y, 0.0f, kEpsilon);
}

TEST_F(TapRaycastControllerTest, FarTilesSinkFromADifferenceOfEight)
{
    struct Height
    {
        const char* tile;
        int32_t index;
        float expectedY;
    };
    // The player's tile has index 3. Differences of 7 (10 and -4) stay up, differences of 8 (11
    // and -5) sink by ten units, so the limit holds in both directions.
    const Height heights[] = {{"Start", 3, 0.0f}, {"Right", 10, 0.0f}, {"Left", 11, -10.0f}, {"Ahead", -4, 0.0f}, {"Far", -5, -10.0f}};
    for (const Height& height : heights)
        Find(height.tile)->AddComponentOfType<Game::TileHeightMarker>()->heightIndex = height.index;
    m_Controller->SinkFarTiles();
    FramesFor(TapRaycastController::kSinkSeconds + kSettleSeconds);
    for (const Height& height : heights)
        EXPECT_NEAR(Find(height.tile)->get_transform()->get_position().y, height.expectedY, kEpsilon) << height.tile;
}

TEST_F(TapRaycastControllerTest, ATileWithoutItsHeightMarkerEndsTheSinkingThere)
{
    m_Start->AddComponentOfType<Game::TileHeightMarker>();
    // Every tile but the last one of the cached list has a marker.
    const int32_t count = m_Controller->tiles->Length();
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        Api::GameObject* tile = m_Controller->tiles->Data()[i]->get_gameObject();
        if (tile != m_Start)
            tile->AddComponentOfType<Game::TileHeightMarker>();
    }
    // The tiles are worked through in list order with a tween begun on each, so the raise at the
    // last one leaves the earlier tiles with one Tweener and the last with none.
    EXPECT_EQ(Raised([&] { m_Controller->SinkFarTiles(); }), "System.NullReferenceException: Object reference not set to an instance of an object");
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(m_Controller->tiles->Data()[i]->get_gameObject()->GetComponentsOfType<Support::Tweener>()->Length(), i + 1 < count ? 1 : 0);
}

TEST(TapRaycastControllerRules, AnglesSnapToQuarterTurnsWithHalvesToEven)
{
    // Counted in quarter turns, 45 is 0.5 and goes to 0, 135 is 1.5 and goes to 2, 225 is 2.5 and
    // also goes to 2, 315 is 3.5 and goes to 4. That last result is 360, not wrapped to 0.
    const float cases[][2] = {{45.0f, 0.0f}, {135.0f, 180.0f}, {225.0f, 180.0f}, {315.0f, 360.0f}, {-45.0f, 0.0f}, {89.9f, 90.0f}, {269.99f, 270.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(TapRaycastController::SnapAngle(c[0]), c[1]) << c[0];
}

TEST_F(TapRaycastControllerTest, TheDelayedCallSinksFarTilesATenthOfASecondLaterWhenEnabled)
{
    for (bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled);
        TearDown();
        SetUp();
        // A tile without a marker would make the sinking raise, so the near ones get index 0. Far
        // differs from the player's tile by 9, enough to sink.
        for (const char* tile : {"Start", "Right", "Left", "Ahead", "Far"})
            Find(tile)->AddComponentOfType<Game::TileHeightMarker>()->heightIndex = std::string(tile) == "Far" ? 9 : 0;
        m_Controller->sinkEnabled = enabled;
        m_Controller->ScheduleDelayedCall();
        Frames(3);
        EXPECT_EQ(Find("Far")->GetComponentsOfType<Support::Tweener>()->Length(), 0);
        FramesFor(TapRaycastController::kDelayedCallSeconds);
        EXPECT_EQ(Find("Far")->GetComponentsOfType<Support::Tweener>()->Length(), enabled ? 1 : 0);
    }
}
