/*
 * Runs the level's saved progress end to end: a preference is written, objects are built on a
 * tap-to-move level, frames and contacts are played, and the outcome is read back from
 * preferences, transforms and active flags. The checkpoint tests start from a stored index, while
 * the others watch a stored key or count being written or obeyed. Tests that loop over cases call
 * TearDown and SetUp by hand to get a fresh level, and write their preference after that but
 * before the first frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Mechanics/LevelProgress.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
void SetPreference(const char* key, int32_t value)
{
    Api::PlayerPrefs::SetIntOrThrow(Text(key), value);
}

int32_t Preference(const char* key)
{
    return Api::PlayerPrefs::GetIntOrZero(Text(key));
}

// The tap-to-move level with three checkpoints, a follower and an intro object a resume hides.
class CheckpointRestorerTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        Api::GameObject* restorerObject = Object("Restorer");
        m_Restorer = restorerObject->AddComponentOfType<Game::CheckpointRestorer>();
        m_Restorer->follower = Object("Follower", {}, Vector3f(0.0f, 3.0f, 0.0f))->get_transform();
        m_Restorer->hideOnResume = Object("Intro");
        m_Restorer->checkpoints = System::ArrayOf<Api::Transform*>::New(3);
        // Gives x = 10, 20 and 30, so even checkpoint 0 lies away from the origin where the player
        // starts, and a placement can't be mistaken for no move.
        for (int32_t i = 0; i < 3; ++i)
            (*m_Restorer->checkpoints)[i] = Object("Checkpoint", {}, Vector3f(10.0f * (i + 1), 0.0f, 0.0f))->get_transform();
    }
    Api::Vector3 PlayerAt() const { return m_Player->get_transform()->get_position(); }

    Game::CheckpointRestorer* m_Restorer = nullptr;
};

class LevelProgressTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        // The count tests expect absolute values, so a count left by an earlier case must not
        // carry over.
        SetPreference(Texts::kCountKey, 0);
    }
    // Reaches the markers through the hub rather than by a direct call, so the count test also
    // depends on their being subscribed.
    void PostCount() { Game::MessageHub::GetInstance()->Post(m_Player, Text(Texts::kCountMessage)); }
};
} // namespace

TEST_F(CheckpointRestorerTest, TheSavedCheckpointPlacesThePlayerAFrameAfterStartUp)
{
    // Index 0 is a valid checkpoint but not a resume, so the intro stays; index 2 is the last
    // valid one and hides it.
    for (int32_t saved : {0, 2})
    {
        SCOPED_TRACE(saved);
        TearDown();
        SetUp();
        SetPreference(Texts::kCheckpointKey, saved);
        LogCapture log;
        Frame(); // every start reads the checkpoint; nobody is placed yet
        EXPECT_EQ(m_Restorer->savedCheckpoint, saved);
        EXPECT_NEAR(PlayerAt().x, 0.0f, kEpsilon);
        Frame();
        Api::Transform* checkpoint = (*m_Restorer->checkpoints)[saved];
        EXPECT_LT(Api::Vector3::Distance(PlayerAt(), checkpoint->get_position()), kEpsilon);
        EXPECT_EQ(m_Player->get_transform()->GetParent(), checkpoint);
        // Exactly one captured line may contain the digit, so another message with a 0 or 2 in it
        // during these frames would fail the test.
        EXPECT_EQ(log.CountContaining(std::to_string(saved)), 1u);
        EXPECT_EQ(m_Restorer->hideOnResume->get_activeSelf(), saved == 0);
        Frame(); // the follower follows the player
        EXPECT_LT(Api::Vector3::Distance(m_Restorer->follower->get_position(), PlayerAt()), kEpsilon);
    }
}

TEST_F(CheckpointRestorerTest, AResumeLowersTheFollowerSevenAndHidesTheIntro)
{
    for (int32_t saved : {0, 1})
    {
        SCOPED_TRACE(saved);
        TearDown();
        SetUp();
        SetPreference(Texts::kCheckpointKey, saved);
        // Called directly with no frame run, so the following has not moved the follower yet and
        // the drop itself shows: 3 - 7 = -4 for index 1, still 3 for index 0.
        m_Restorer->ReadCheckpoint();
        EXPECT_NEAR(m_Restorer->follower->get_position().y, saved > 0 ? 3.0f - 7.0f : 3.0f, kEpsilon);
        EXPECT_EQ(m_Restorer->hideOnResume->get_activeSelf(), saved == 0);
    }
}

TEST_F(CheckpointRestorerTest, ACheckpointPastTheEndRaisesTheIndexErrorAndThePlayerStaysPut)
{
    // Three checkpoints take indexes 0 to 2, so 3 is the first one past the end. The read accepts
    // it; the error comes at placement, before the player is moved or given a new parent.
    SetPreference(Texts::kCheckpointKey, 3);
    m_Restorer->ReadCheckpoint();
    EXPECT_EQ(Raised([&] { m_Restorer->PlaceAtCheckpoint(); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_NEAR(Api::Vector3::Magnitude(PlayerAt()), 0.0f, kEpsilon);
    EXPECT_EQ(ParentName(), "Start");
}

TEST_F(LevelProgressTest, PrefFlagSetterMarksItsKeyDone)
{
    SetPreference(Texts::kCheckpointKey, 0);
    auto* setter = Object("Flag")->AddComponentOfType<Game::PrefFlagSetter>();
    setter->prefKey = Text(Texts::kCheckpointKey);
    setter->get_gameObject()->SendMessage(Text("MarkDone"), nullptr, Api::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(Preference(Texts::kCheckpointKey), 1);
}

// On a chapter's last goal: the character's arrival stores the chapter's completion key through the
// flag setter beside it; a tile entering the trigger stores nothing.
TEST_F(LevelProgressTest, TheArrivalOfTheCharacterMarksTheChaptersCompletionKey)
{
    const char* key = Texts::kChapterCompleteKeys[1];
    SetPreference(key, 0);
    Api::GameObject* goal = Object("Goal", {"BoxCollider"});
    MakeTrigger(goal);
    goal->AddComponentOfType<Game::PrefFlagSetter>()->prefKey = Text(key);
    goal->AddComponentOfType<Game::MarkDoneOnArrival>();
    Frame();
    // The tile has to go first: both walkers use the same goal and key, and after the character's
    // arrival the key would already hold 1.
    for (const char* tag : {Texts::kTileTag, Texts::kCharacterTag})
    {
        Api::GameObject* walker = Object("Walker");
        walker->set_tag(Text(tag));
        MakeToucher(walker);
        Touch(walker, goal);
        // Compares addresses, not text, which holds because the loop takes its tags from the same
        // constants.
        EXPECT_EQ(Preference(key), tag == Texts::kCharacterTag ? 1 : 0) << tag;
    }
}

TEST_F(LevelProgressTest, TheCountMarkerCountsATurnedPieceAtMostOnce)
{
    struct Case
    {
        const char* what;
        bool hasWatched;
        float pieceAngle;
        int32_t targetAngle;
        int32_t expectedCount;
    };
    // A rest angle of -180 counts whatever the piece's angle, even at 180, which is the same
    // heading. With a rest angle of 90, a piece at 100 is taken as at rest and one at 180 as
    // turned; the table does not fix where between them the limit lies.
    const Case cases[] = {
        {"default rest angle: always counts", true, 0.0f, -180, 1},
        {"default rest angle, the piece at 180", true, 180.0f, -180, 1},
        {"at its rest angle", true, 90.0f, 90, 0},
        {"near its rest angle snaps onto it", true, 100.0f, 90, 0},
        {"turned away", true, 180.0f, 90, 1},
        {"no piece watched", false, 0.0f, 90, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A marker that did not count stays active, so without a fresh level it could answer the
        // next case's message as well.
        TearDown();
        SetUp();
        Api::GameObject* markerObject = Object("Counted");
        auto* marker = markerObject->AddComponentOfType<Game::RotationCountMarker>();
        marker->targetAngle = c.targetAngle;
        if (c.hasWatched)
        {
            marker->watched = Object("Piece")->get_transform();
            marker->watched->SetEulerDegrees(Api::Vector3(0.0f, c.pieceAngle, 0.0f));
        }
        Frame();
        PostCount();
        EXPECT_EQ(Preference(Texts::kCountKey), c.expectedCount);
        EXPECT_EQ(markerObject->get_activeSelf(), c.expectedCount == 0);
        // Tries both ways in, the direct call and the hub. For a piece at rest this also shows
        // that asking again does not turn a 0 into a 1.
        marker->CountIfTurned(); // a second message never counts again
        PostCount();
        EXPECT_EQ(Preference(Texts::kCountKey), c.expectedCount);
    }
}

TEST_F(LevelProgressTest, TheGateOpensForThePlayerAtACountOfThreeOrLess)
{
    struct Case
    {
        int32_t count;
        const char* tag;
        bool opens;
    };
    // 3 and 4 sit on either side of the limit; the tile at count 0 shows that a low count alone
    // does not open the gate.
    const Case cases[] = {{3, Texts::kPlayerTag, true}, {0, Texts::kPlayerTag, true}, {4, Texts::kPlayerTag, false}, {0, Texts::kTileTag, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.tag);
        TearDown();
        SetUp();
        SetPreference(Texts::kCountKey, c.count);
        Api::GameObject* wall = Object("Wall");
        Api::GameObject* gate = Object("Gate", {"BoxCollider"});
        MakeTrigger(gate);
        // The gate hangs under the wall it opens: success switches off this parent and reveals the
        // way, which starts hidden so that the change can be seen.
        gate->get_transform()->SetParentKeepWorld(wall->get_transform());
        gate->AddComponentOfType<Game::CountGatedSwitch>()->revealObject = Object("Way");
        Api::GameObject* way = gate->GetComponentOfType<Game::CountGatedSwitch>()->revealObject;
        way->SetActive(false);
        Api::GameObject* walker = Object("Walker");
        walker->set_tag(Text(c.tag));
        MakeToucher(walker);
        Frame();
        Touch(walker, gate);
        EXPECT_EQ(way->get_activeSelf(), c.opens);
        EXPECT_EQ(wall->get_activeSelf(), !c.opens);
    }
}
