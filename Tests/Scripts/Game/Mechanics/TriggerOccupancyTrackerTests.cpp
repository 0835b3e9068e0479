#include <gtest/gtest.h>

#include "Scripts/Game/Mechanics/TriggerOccupancyTracker.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Mechanics/TriggerContactScene.h"

using namespace TapToMoveTests;
using Game::TriggerOccupancyTracker;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
const Vector3f kInside(0.0f, 0.0f, 0.0f);
const Vector3f kOutside(0.0f, 0.0f, 5.0f);

// A tracker on a trigger at the origin; pieces walk in and out on the engine's physics.
class TriggerOccupancyTrackerTest : public TriggerContactScene
{
public:
    void SetUp() override
    {
        TriggerContactScene::SetUp();
        m_Tracker = TriggerBox("Dock Zone", {}, kInside)->AddComponentOfType<TriggerOccupancyTracker>();
        Step();
    }
    Api::GameObject* Piece(const char* tag) { return Walker("Piece", tag, kOutside); }
    int32_t Entries() const { return m_Tracker->occupants->get_Count(); }
    bool Holds(Api::GameObject* piece) const { return m_Tracker->occupants->Contains(piece->get_transform()); }

    TriggerOccupancyTracker* m_Tracker = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(TriggerOccupancyTrackerTest, StartsEmptyWithAListOfItsOwn)
{
    EXPECT_FALSE(m_Tracker->occupied);
    ASSERT_NE(m_Tracker->occupants, nullptr);
    EXPECT_EQ(Entries(), 0);
    auto* other = Object("Other Zone")->AddComponentOfType<TriggerOccupancyTracker>();
    EXPECT_NE(other->occupants, m_Tracker->occupants);
}

// Each tracked tag records its piece and sets the flag; leaving forgets it and, last out, clears it.
TEST_F(TriggerOccupancyTrackerTest, TrackedPiecesComeAndGo)
{
    for (const char* tag : {Texts::kGroupMemberTagA, Texts::kObstacleTag, Texts::kGroupMemberTagB})
    {
        SCOPED_TRACE(tag);
        Api::GameObject* piece = Piece(tag);
        MoveTo(piece, kInside);
        EXPECT_TRUE(m_Tracker->occupied);
        EXPECT_EQ(Entries(), 1);
        EXPECT_TRUE(Holds(piece));
        MoveTo(piece, kOutside);
        EXPECT_FALSE(m_Tracker->occupied);
        EXPECT_EQ(Entries(), 0);
    }
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

TEST_F(TriggerOccupancyTrackerTest, TheFlagStaysWhileAnyTrackedPieceIsInside)
{
    Api::GameObject* member = Piece(Texts::kGroupMemberTagA);
    Api::GameObject* obstacle = Piece(Texts::kObstacleTag);
    MoveTo(member, kInside);
    MoveTo(obstacle, kInside);
    EXPECT_EQ(Entries(), 2);
    MoveTo(member, kOutside);
    EXPECT_TRUE(m_Tracker->occupied);
    EXPECT_FALSE(Holds(member));
    EXPECT_TRUE(Holds(obstacle));
    MoveTo(obstacle, kOutside);
    EXPECT_FALSE(m_Tracker->occupied);
}

// Untracked tags change nothing either way: the player, a tile, no tag at all.
TEST_F(TriggerOccupancyTrackerTest, UntrackedPiecesChangeNothing)
{
    Api::GameObject* member = Piece(Texts::kGroupMemberTagB);
    MoveTo(member, kInside);
    for (const char* tag : {Texts::kPlayerTag, Texts::kTileTag, static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(tag != nullptr ? tag : "untagged");
        Api::GameObject* stranger = Piece(tag);
        MoveTo(stranger, kInside);
        EXPECT_EQ(Entries(), 1);
        MoveTo(stranger, kOutside);
        EXPECT_TRUE(m_Tracker->occupied);
        EXPECT_EQ(Entries(), 1);
    }
    MoveTo(member, kOutside);
    Api::GameObject* stranger = Piece(Texts::kPlayerTag);
    MoveTo(stranger, kInside);
    EXPECT_FALSE(m_Tracker->occupied);
}

// A piece that became tracked while inside leaves unrecorded: an empty list still clears the flag.
TEST_F(TriggerOccupancyTrackerTest, AnUnrecordedExitClearsTheFlagOfAnEmptyList)
{
    Api::GameObject* piece = Piece(nullptr);
    MoveTo(piece, kInside);
    piece->set_tag(System::String::New(Texts::kObstacleTag));
    m_Tracker->occupied = true;
    MoveTo(piece, kOutside);
    EXPECT_FALSE(m_Tracker->occupied);
    EXPECT_EQ(Entries(), 0);
}

// The identity is the transform: two colliders of one piece make one entry.
TEST_F(TriggerOccupancyTrackerTest, TwoCollidersOfOnePieceCountOnce)
{
    Api::GameObject* piece = Piece(Texts::kGroupMemberTagA);
    AddComponentByName(Native(piece), "SphereCollider", nullptr);
    MoveTo(piece, kInside);
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(m_Tracker->occupied);
    MoveTo(piece, kOutside);
    EXPECT_EQ(Entries(), 0);
    EXPECT_FALSE(m_Tracker->occupied);
}
